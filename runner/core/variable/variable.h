// Variables: the table of built-in variables (names bound to getters and setters of the runner) and
// the reads and writes of a variable by id on an object, on a target given as a value or number, and
// on the global scope.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/variable/varnames.h"

struct RValue;
class CInstance;
class KKObjectBase;
class IBuffer;
class StringIndexMap;

// ---- built-in variable table ----------------------------------------------------------------

using BuiltinVarGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* result);
using BuiltinVarSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableEntry {
    char* name;  // the table's own copy
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;  // null: read-only
    bool canSet;
};

constexpr int32_t kBuiltinVarCapacity = 500;

// Makes the table afresh from the catalogue of built-in variables (builtin_catalogue.h), instance
// group first.
void BuiltinVar_InitTable();
void BuiltinVar_Register(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter,
                         int32_t unused = 0);
int32_t BuiltinVar_FindIndex(const char* name);
const char* BuiltinVar_GetName(int32_t index);
bool BuiltinVar_Read(CInstance* self, int32_t index, int32_t arrayIndex, RValue* result);
bool BuiltinVar_Write(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value);
void BuiltinVar_FreeTable();
int32_t BuiltinVar_Count();
// Changes each time the table is made again or freed: an index cached under one generation holds
// until it changes.
uint32_t BuiltinVar_TableGeneration();
// Entries below this count are per-instance variables.
int32_t BuiltinVar_InstanceCount();
const BuiltinVariableEntry* BuiltinVar_EntryAt(int32_t index);  // null outside the table
// Name map of the table (caller's name text -> index), shared with the name lookups.
const StringIndexMap& BuiltinVar_NameMap();

// Completes the copy of a counted value into a result whose kind and flags are already set.
void BuiltinVar_CopyArgument(RValue* result, const RValue* source);
// Makes result a string of the path with a trailing backslash unless it ends in a separator.
void RValue_SetDirectory(RValue* result, const char* path);

// ---- the world the variable operations reach into -------------------------------------------

// Instance flags read here.
constexpr uint32_t kInstanceFlagDestroyed = 1u << 0;
constexpr uint32_t kInstanceFlagDeactivated = 1u << 1;
constexpr uint32_t kInstanceFlagDestroyPending = 1u << 20;
constexpr uint32_t kInstanceFlagManaged = 1u << 21;

// Which further lists follow an object's own instance list when its instances are walked.
enum class ObjectInstanceLists {
    OwnThenChanged,      // the frame's two lists of changed instances
    OwnThenAllChanged,   // the same, every instance whose activation changed (not only those coming back)
    OwnThenFirstGlobal,  // the first global instance list only
};

// Instances, objects and rooms belong to the objects subsystem; it fills this table at start-up.
// Walkers call the visitor in list order and stop when it answers false.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);
struct VariableWorld {
    CInstance* (*findInstance)(int32_t id) = nullptr;  // any state, null when missing
    // False when there is no current room.
    bool (*forEachRoomInstance)(InstanceVisitor visit, void* context) = nullptr;
    // The object's own list, then the named lists' instances whose object is or descends from it.
    void (*forEachObjectInstance)(int32_t objectIndex, ObjectInstanceLists lists, InstanceVisitor visit,
                                  void* context) = nullptr;
    uint32_t (*instanceFlags)(CInstance* instance) = nullptr;
    int32_t (*instanceId)(CInstance* instance) = nullptr;
    int32_t (*instanceObjectIndex)(CInstance* instance) = nullptr;  // -1 when it has no object
    const char* (*objectName)(int32_t objectIndex) = nullptr;       // null when no such object
    bool (*objectIsManaged)(int32_t objectIndex) = nullptr;
    void (*showMessage)(const char* text) = nullptr;
    // First object of a target's instance iteration, or null.
    KKObjectBase* (*firstTargetObject)(CInstance* self, CInstance* other, int32_t target) = nullptr;
};
void Variable_SetWorld(const VariableWorld& world);
const VariableWorld& Variable_World();

// Rollback layer's managed-object state.
struct ManagedObjectState {
    bool enabled = false;
    int32_t readOnlyDepth = 0;
    const char* reason = "No error";
};
extern ManagedObjectState g_ManagedObjectState;

// Raised by instance-target reads that find no instance.
extern bool g_InstanceNotFound;

// ---- reading --------------------------------------------------------------------------------

bool Variable_GetFromObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result,
                            bool forWriting, bool passThrough);
bool Variable_GetFromTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* result, bool forWriting,
                            bool passThrough);
void Variable_GetFromTargetSelfOther(RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                                     CInstance* self, CInstance* other);
// Reads through Variable_GetFromInstanceTarget and raises the read's failure report.
bool Variable_GetFromInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* result);
bool Variable_GetFromNumericTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result,
                                   bool forWriting, bool passThrough);
bool Variable_GetFromObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                 bool forWriting, bool passThrough);
bool Variable_GetFromObjectIndexStrict(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                       bool forWriting, bool passThrough);
bool Variable_GetFromInstanceTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result,
                                    bool forWriting, bool passThrough);
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* result, bool forWriting, bool passThrough);

// ---- writing --------------------------------------------------------------------------------

bool Variable_SetOnObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetOnTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
void Variable_SetSlotOnTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetSlotOnInstances(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);

// ---- global scope ---------------------------------------------------------------------------

// The global object itself is g_GlobalObject (value/collected.h).
int32_t Variable_GlobalSlotCount();
void Variable_SetGlobalSlotCount(int32_t count);
void Variable_Global_Init();
bool Variable_IsGlobal(int32_t id);
int32_t Variable_GlobalFlagCount();
uint8_t* Variable_GlobalFlags();

// Saved-game globals block, inside the game save stream.
void Variable_GlobalsWriteToBuffer(IBuffer* buffer);
bool Variable_GlobalsReadFromBuffer(IBuffer* buffer);
// The same block read in two steps, so a saved game can read all of its blocks before it changes
// anything: the staged values are owned by the record until it goes.
struct SavedGlobals {
    SavedGlobals() = default;
    ~SavedGlobals();
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    std::vector<RValue> values;
    std::vector<uint8_t> flags;
};
enum class SavedGlobalsRead { Complete, FormatChanged, Damaged };
SavedGlobalsRead Variable_GlobalsReadStaged(IBuffer* buffer, SavedGlobals* saved);
// False when the flag table cannot be made (nothing changed then).
bool Variable_GlobalsApply(const SavedGlobals& saved);
