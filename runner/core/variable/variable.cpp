#include "runner/core/variable/variable.h"

#include <cstring>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/string_index_map.h"

ManagedObjectState g_ManagedObjectState;
bool g_InstanceNotFound = false;

namespace {

BuiltinVariableEntry g_builtins[kBuiltinVarCapacity];
int32_t g_builtinCount = 0;
int32_t g_builtinInstanceCount = 0;
StringIndexMap* g_builtinMap = nullptr;

VariableWorld g_world;

int32_t g_globalSlotCount = 0;
uint8_t* g_globalFlags = nullptr;
int32_t g_globalFlagCount = 0;
constexpr int32_t kGlobalFlagDefaultCount = 10000;

constexpr uint32_t kNotLive = kInstanceFlagDestroyed | kInstanceFlagDeactivated | kInstanceFlagDestroyPending;
constexpr uint32_t kGone = kInstanceFlagDestroyed | kInstanceFlagDestroyPending;
constexpr int32_t kObjectIndexLimit = 100000;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;

StringIndexMap& BuiltinMap() {
    if (!g_builtinMap) g_builtinMap = new StringIndexMap();
    return *g_builtinMap;
}

bool IsInstance(const KKObjectBase* object) {
    return object && object->objectKind == OBJECT_KIND_INSTANCE;
}

uint32_t FlagsOf(CInstance* instance) {
    return g_world.instanceFlags ? g_world.instanceFlags(instance) : 0;
}
bool IsLive(CInstance* instance) {
    return (FlagsOf(instance) & kNotLive) == 0;
}

CInstance* FindInstance(int32_t id) {
    return g_world.findInstance ? g_world.findInstance(id) : nullptr;
}

// The instance of an id unless it is missing, destroyed or about to be.
CInstance* FindPresentInstance(int32_t id) {
    CInstance* instance = FindInstance(id);
    return instance && (FlagsOf(instance) & kGone) == 0 ? instance : nullptr;
}

int32_t ObjectIndexOf(KKObjectBase* object) {
    if (!IsInstance(object) || !g_world.instanceObjectIndex) return -1;
    return g_world.instanceObjectIndex(Object_AsSelf(object));
}

const char* ObjectNameOrNull(int32_t objectIndex) {
    const char* name = g_world.objectName ? g_world.objectName(objectIndex) : nullptr;
    return name ? name : "(null)";
}

bool ForEachRoomInstance(InstanceVisitor visit, void* context) {
    return g_world.forEachRoomInstance && g_world.forEachRoomInstance(visit, context);
}

void ForEachObjectInstance(int32_t objectIndex, ObjectInstanceLists lists, InstanceVisitor visit,
                           void* context) {
    if (g_world.forEachObjectInstance) g_world.forEachObjectInstance(objectIndex, lists, visit, context);
}

bool TakeFirstLive(CInstance* instance, void* context) {
    if (!IsLive(instance)) return true;
    *static_cast<CInstance**>(context) = instance;
    return false;
}

// First live instance of the room; `hasRoom` tells whether there is a room at all.
CInstance* FirstLiveRoomInstance(bool* hasRoom) {
    CInstance* found = nullptr;
    *hasRoom = ForEachRoomInstance(TakeFirstLive, &found);
    return found;
}

CInstance* FirstLiveObjectInstance(int32_t objectIndex) {
    CInstance* found = nullptr;
    ForEachObjectInstance(objectIndex, ObjectInstanceLists::OwnThenChanged, TakeFirstLive, &found);
    return found;
}

void SetUnset(RValue* v) {
    v->bits = 0;
    v->kind = VALUE_UNSET;
}

// Publishes the object being accessed for the write barrier of indexed access, and restores the
// previous owner when the access ends.
class AccessOwnerScope {
  public:
    explicit AccessOwnerScope(KKObjectBase* owner) : saved_(g_CurrentAccessOwner) {
        g_CurrentAccessOwner = owner;
    }
    ~AccessOwnerScope() { g_CurrentAccessOwner = saved_; }
    void Set(KKObjectBase* owner) { g_CurrentAccessOwner = owner; }
    AccessOwnerScope(const AccessOwnerScope&) = delete;
    AccessOwnerScope& operator=(const AccessOwnerScope&) = delete;

  private:
    KKObjectBase* saved_;
};

bool IsNumberTargetKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

int32_t TargetFromValue(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<int32_t>(static_cast<uint32_t>(v->bits));
        case VALUE_REAL:
            if (v->real > -2147483649.0 && v->real < 2147483648.0) return static_cast<int32_t>(v->real);
            return INT32_MIN;
        default:
            return RValue_ToInt32(v);
    }
}

void ClearReadErrors() {
    g_ArrayIndexError.raised = 0;
    g_InstanceNotFound = false;
}

// Report of a failed read from a numeric target or an object.
void ReportReadFailure(int32_t objectIndex, int32_t id, int32_t arrayIndex, bool variableGetFallback,
                       int32_t target, KKObjectBase* object) {
    if (g_ArrayIndexError.raised) {
        Error_Raise("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                    g_ArrayIndexError.length, objectIndex, id, id, arrayIndex);
    } else if (g_InstanceNotFound) {
        Error_Raise("Unable to find any instance for object index '%d' name '%s'", objectIndex,
                    ObjectNameOrNull(objectIndex));
    } else if (variableGetFallback) {
        if (target == -1) {
            const int32_t self = VM_RunningSelfId();
            if (self >= 0) target = self;
        }
        Error_Raise("Variable Get %d (%d, %d)", target, id, arrayIndex);
    } else {
        Error_Raise("Unable to get variable %s from object %p\n", Variable_GetName(id),
                    static_cast<void*>(object));
    }
}

}  // namespace

// ---- built-in variable table ----------------------------------------------------------------

namespace {
// Bumped whenever the table is made or freed, so that callers caching an index know to look again.
uint32_t g_builtinGeneration = 1;
}  // namespace

uint32_t BuiltinVar_TableGeneration() {
    return g_builtinGeneration;
}

void BuiltinVar_InitTable() {
    ++g_builtinGeneration;
    BuiltinMap().Clear();
    for (auto& entry : g_builtins) {
        MemoryManager_FreeDefault(entry.name);
        entry = BuiltinVariableEntry{};
    }
    g_builtinCount = 0;
    g_builtinInstanceCount = 0;
    BuiltinCatalogue_RegisterInstanceGroup();
    g_builtinInstanceCount = g_builtinCount;
    BuiltinCatalogue_RegisterGlobalGroup();
}

void BuiltinVar_Register(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter, int32_t) {
    if (g_builtinCount >= kBuiltinVarCapacity) {
        const char* text = "INTERNAL ERROR: Adding too many variables";
        if (g_world.showMessage)
            g_world.showMessage(text);
        else if (MainConsole)
            MainConsole->Output("%s\n", text);
        return;
    }
    BuiltinVariableEntry& entry = g_builtins[g_builtinCount];
    MemoryManager_FreeDefault(entry.name);
    entry.name = String_Duplicate(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    BuiltinMap().Insert(name, g_builtinCount);
    ++g_builtinCount;
}

int32_t BuiltinVar_FindIndex(const char* name) {
    if (!name || !g_builtinMap) return -1;
    // Texts are compared too: two names with one hash must not stand for each other.
    const int32_t* index = g_builtinMap->Find(name);
    return index ? *index : -1;
}

const char* BuiltinVar_GetName(int32_t index) {
    if (index < 0 || index >= g_builtinCount) return "<unknown built-in variable>";
    return g_builtins[index].name;
}

bool BuiltinVar_Read(CInstance* self, int32_t index, int32_t arrayIndex, RValue* result) {
    result->kind = VALUE_UNSET;
    if (index < 0 || index >= g_builtinCount) return false;
    return g_builtins[index].getter(self, arrayIndex, result);
}

bool BuiltinVar_Write(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value) {
    if (index < 0 || index >= g_builtinCount || !g_builtins[index].setter) return false;
    return g_builtins[index].setter(self, arrayIndex, value);
}

void BuiltinVar_FreeTable() {
    ++g_builtinGeneration;
    for (auto& entry : g_builtins) {
        MemoryManager_FreeDefault(entry.name);
        entry = BuiltinVariableEntry{};
    }
    g_builtinCount = 0;
    g_builtinInstanceCount = 0;
    if (g_builtinMap) g_builtinMap->Clear();
    MemoryManager_FreeDefault(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
}

int32_t BuiltinVar_Count() {
    return g_builtinCount;
}
int32_t BuiltinVar_InstanceCount() {
    return g_builtinInstanceCount;
}

const BuiltinVariableEntry* BuiltinVar_EntryAt(int32_t index) {
    return index >= 0 && index < g_builtinCount ? &g_builtins[index] : nullptr;
}

const StringIndexMap& BuiltinVar_NameMap() {
    return BuiltinMap();
}

void BuiltinVar_CopyArgument(RValue* result, const RValue* source) {
    CopyValue(result, source);
}

void RValue_SetDirectory(RValue* result, const char* path) {
    if (!path) path = "";
    const size_t length = std::strlen(path);
    if (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\')) {
        RValue_AssignString(result, path);
        return;
    }
    auto* text = static_cast<char*>(MemoryManager_Alloc(length + 2, "Variable_BuiltIn", 0, false));
    std::memcpy(text, path, length);
    text[length] = '\\';
    text[length + 1] = 0;
    RValue_AssignString(result, text);
    MemoryManager_FreeDefault(text);
}

// ---- world ----------------------------------------------------------------------------------

void Variable_SetWorld(const VariableWorld& world) {
    g_world = world;
}
const VariableWorld& Variable_World() {
    return g_world;
}

// ---- reading --------------------------------------------------------------------------------

bool Variable_GetFromObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result,
                            bool forWriting, bool passThrough) {
    if (id >= 0 && id < kVariableIdBuiltinLimit && id < g_builtinInstanceCount && IsInstance(object))
        return g_builtins[id].getter(Object_AsSelf(object), arrayIndex, result);

    RValue* member = object->FindMapMember(id);
    AccessOwnerScope owner(object);
    if (!member) {
        KKObjectBase* next = object->prototype;
        if (!next) next = VM_RunningStaticStruct();
        for (; next && !member; next = next->prototype) {
            member = next->FindMapMember(id);
            if (member) owner.Set(next);
        }
    }
    if (!member) {
        if (!forWriting) {
            SetUnset(result);
            return false;
        }
        member = object->FindOrAddOwnMember(id);
        ScriptArray* array = Array_Create();
        member->arr = array;
        member->kind = VALUE_ARRAY;
        GC_WriteBarrier(object, array->holder);
        owner.Set(object);
    }
    return Variable_GetIndexed(result, member, Object_AsSelf(object), arrayIndex, forWriting, passThrough);
}

bool Variable_GetFromTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* result, bool forWriting,
                            bool passThrough) {
    if (RValue_Kind(target) == VALUE_OBJECT && target->obj) {
        KKObjectBase* object = target->obj;
        ClearReadErrors();
        if (Variable_GetFromObject(object, id, arrayIndex, result, forWriting, passThrough)) return true;
        ReportReadFailure(ObjectIndexOf(object), id, arrayIndex, false, 0, object);
        return false;
    }
    return Variable_GetFromNumericTarget(TargetFromValue(target), id, arrayIndex, result, forWriting,
                                         passThrough);
}

void Variable_GetFromTargetSelfOther(RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                                     CInstance* self, CInstance* other) {
    if (RValue_Kind(target) == VALUE_OBJECT && target->obj) {
        Variable_GetFromObject(target->obj, id, arrayIndex, result, false, false);
        return;
    }
    if (!IsNumberTargetKind(RValue_Kind(target))) return;
    int32_t number = TargetFromValue(target);
    if (number == -1 && self && g_world.instanceId) number = g_world.instanceId(self);
    if (number == -2 && other && g_world.instanceId) number = g_world.instanceId(other);
    Variable_GetFromInstanceId(number, id, arrayIndex, result);
}

bool Variable_GetFromInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* result) {
    ClearReadErrors();
    if (Variable_GetFromInstanceTarget(target, id, arrayIndex, result, false, false)) return true;
    ReportReadFailure(target, id, arrayIndex, true, target, nullptr);
    return false;
}

bool Variable_GetFromNumericTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result,
                                   bool forWriting, bool passThrough) {
    ClearReadErrors();
    bool ok = false;
    if (target == kTargetGlobal) {
        ok = g_GlobalObject &&
             Variable_GetFromObject(g_GlobalObject, id, arrayIndex, result, forWriting, passThrough);
    } else if (target == kTargetNoone) {
        FreeValueIfCounted(result);
        result->bits = 0;
        result->kind = VALUE_UNDEFINED;
        return true;
    } else if (target == kTargetAll) {
        bool hasRoom = false;
        CInstance* instance = FirstLiveRoomInstance(&hasRoom);
        if (!hasRoom) return false;
        if (instance)
            return Variable_GetFromObject(Self_AsObject(instance), id, arrayIndex, result, forWriting,
                                          passThrough);
    } else if (target >= 0 && target < kObjectIndexLimit) {
        ok = Variable_GetFromObjectIndex(target, id, arrayIndex, result, forWriting, passThrough);
    } else if (target >= kObjectIndexLimit) {
        CInstance* instance = FindPresentInstance(target);
        if (!instance) return true;
        ok = Variable_GetFromObject(Self_AsObject(instance), id, arrayIndex, result, forWriting, passThrough);
    }
    if (!ok) ReportReadFailure(target, id, arrayIndex, true, target, nullptr);
    return ok;
}

bool Variable_GetFromObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                 bool forWriting, bool passThrough) {
    CInstance* instance = FirstLiveObjectInstance(objectIndex);
    if (!instance) return true;
    return Variable_GetFromObject(Self_AsObject(instance), id, arrayIndex, result, forWriting, passThrough);
}

bool Variable_GetFromObjectIndexStrict(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                       bool forWriting, bool passThrough) {
    CInstance* instance = FirstLiveObjectInstance(objectIndex);
    if (!instance) {
        g_InstanceNotFound = true;
        return false;
    }
    return Variable_GetFromObject(Self_AsObject(instance), id, arrayIndex, result, forWriting, passThrough);
}

bool Variable_GetFromInstanceTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* result,
                                    bool forWriting, bool passThrough) {
    g_InstanceNotFound = false;
    CInstance* instance = nullptr;
    if (target == kTargetAll) {
        bool hasRoom = false;
        instance = FirstLiveRoomInstance(&hasRoom);
    } else if (target >= 0 && target < kObjectIndexLimit) {
        return Variable_GetFromObjectIndexStrict(target, id, arrayIndex, result, forWriting, passThrough);
    } else if (target >= kObjectIndexLimit) {
        instance = FindPresentInstance(target);
    }
    if (!instance) {
        g_InstanceNotFound = true;
        return false;
    }
    return Variable_GetFromObject(Self_AsObject(instance), id, arrayIndex, result, forWriting, passThrough);
}

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* result, bool forWriting, bool passThrough) {
    KKObjectBase* global = g_GlobalObject;
    if (!global || g_globalSlotCount == 0) return false;
    RValue* member = global->FindOrAddOwnMember(id);
    if (forWriting && RValue_Kind(member) != VALUE_ARRAY) {
        FreeValueIfCounted(member);
        ScriptArray* array = Array_Create();
        member->arr = array;
        member->kind = VALUE_ARRAY;
        GC_WriteBarrier(global, array->holder);
    }
    bool ok;
    {
        AccessOwnerScope owner(global);
        ok = Variable_GetIndexed(result, member, Object_AsSelf(global), arrayIndex, forWriting, passThrough);
    }
    if (result->kind == VALUE_UNSET) {
        int32_t functionId;
        if (Function_FindIdByName(Variable_GetName(id), &functionId) && functionId >= 0 &&
            functionId < Function_Count()) {
            // A method value over the built-in.
            result->flags = 0;
            if (!Method_CreateForFunctionId(functionId, result)) *result = MakeUndefined();
            return true;
        }
    }
    return ok;
}

// ---- writing --------------------------------------------------------------------------------

bool Variable_SetOnObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value) {
    const bool instance = IsInstance(object);
    if (g_ManagedObjectState.enabled && instance && g_world.objectIsManaged) {
        const int32_t objectIndex = ObjectIndexOf(object);
        if (g_world.objectIsManaged(objectIndex)) {
            if (g_ManagedObjectState.readOnlyDepth > 0) {
                Error_Raise("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                            Variable_GetName(id), ObjectNameOrNull(objectIndex), g_ManagedObjectState.reason);
                return true;
            }
            if (RValue_Kind(value) == VALUE_REF) {
                CInstance* referenced =
                    FindInstance(static_cast<int32_t>(static_cast<uint32_t>(value->bits)));
                if (referenced && (FlagsOf(referenced) & kInstanceFlagManaged) == 0) {
                    Error_Raise(
                        "Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                        ObjectNameOrNull(ObjectIndexOf(Self_AsObject(referenced))), Variable_GetName(id),
                        ObjectNameOrNull(objectIndex));
                    return true;
                }
            }
        }
    }
    if (id >= 0 && id < kVariableIdBuiltinLimit && instance && id < g_builtinInstanceCount) {
        const BuiltinVariableEntry& entry = g_builtins[id];
        if (entry.setter) return entry.setter(Object_AsSelf(object), arrayIndex, value);
        Error_Raise("unable to set built in variable %s\n", entry.name);
        return false;
    }
    WriteOwnerScope owner(object);
    RValue* member = object->FindMapMember(id);
    if (!member && object->prototype) {
        RValue* inherited = object->prototype->FindMapMember(id);
        if (inherited && RValue_IsAccessorProperty(inherited)) {
            Array_SetElementInValue(inherited, value, Object_AsSelf(object), arrayIndex);
            return true;
        }
    }
    if (!member) member = object->FindOrAddOwnMember(id);
    Array_SetElementInValue(member, value, Object_AsSelf(object), arrayIndex);
    return true;
}

bool Variable_SetOnTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* value) {
    if (RValue_Kind(target) == VALUE_OBJECT && target->obj)
        return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    if (IsNumberTargetKind(RValue_Kind(target)))
        return Variable_SetOnInstances(RValue_ToInt32(target), id, arrayIndex, value);
    return false;
}

namespace {

struct WriteEach {
    int32_t id;
    int32_t arrayIndex;
    RValue* value;
    bool slot;  // straight member store, no built-ins and no checks
    int32_t written = 0;
    bool result = false;
};

void WriteTo(CInstance* instance, WriteEach* write) {
    KKObjectBase* object = Self_AsObject(instance);
    if (write->slot) {
        WriteOwnerScope owner(object);
        Array_SetElementInValue(object->FindOrAddOwnMember(write->id), write->value, instance,
                                write->arrayIndex);
        write->result = true;
    } else {
        write->result = Variable_SetOnObject(object, write->id, write->arrayIndex, write->value);
    }
    ++write->written;
}

bool WriteToLive(CInstance* instance, void* context) {
    if (IsLive(instance)) WriteTo(instance, static_cast<WriteEach*>(context));
    return true;
}

}  // namespace

bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
    WriteEach write{id, arrayIndex, value, false};
    if (target == kTargetAll) {
        if (ForEachRoomInstance(WriteToLive, &write) && write.written == 0)
            Error_Raise("Unable to find any instance for object index '%d'", target);
    } else if (target >= kObjectIndexLimit) {
        CInstance* instance = FindInstance(target);
        if (!instance)
            Error_Raise("Unable to find any instance for object index '%d'", target);
        else if ((FlagsOf(instance) & kGone) == 0)
            write.result = Variable_SetOnObject(Self_AsObject(instance), id, arrayIndex, value);
    } else if (target >= 0) {
        ForEachObjectInstance(target, ObjectInstanceLists::OwnThenChanged, WriteToLive, &write);
        if (write.written == 0)
            Error_Raise("Unable to find any instance for object index '%d' name '%s'", target,
                        ObjectNameOrNull(target));
    }
    return write.result;
}

void Variable_SetSlotOnTarget(RValue* target, int32_t id, int32_t arrayIndex, RValue* value) {
    if (RValue_Kind(target) == VALUE_OBJECT && target->obj) {
        Variable_SetOnObject(target->obj, id, arrayIndex, value);
        return;
    }
    Variable_SetSlotOnInstances(RValue_ToInt32(target), id, arrayIndex, value);
}

bool Variable_SetSlotOnInstances(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
    WriteEach write{id, arrayIndex, value, true};
    if (target == kTargetAll) {
        ForEachRoomInstance(WriteToLive, &write);
    } else if (target >= kObjectIndexLimit) {
        // Named by its id, a deactivated instance takes the store too.
        if (CInstance* instance = FindPresentInstance(target)) WriteTo(instance, &write);
    } else if (target >= 0) {
        ForEachObjectInstance(target, ObjectInstanceLists::OwnThenFirstGlobal, WriteToLive, &write);
    } else {
        return false;
    }
    return true;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value) {
    KKObjectBase* global = g_GlobalObject;
    if (!global || g_globalSlotCount <= 0) return;
    WriteOwnerScope owner(global);
    RValue* member = global->FindOrAddOwnMember(id);
    const bool wasUnset = member->kind == VALUE_UNSET;
    const uint32_t flags = member->flags;
    Array_SetElementInValue(member, value, Object_AsSelf(global), arrayIndex);
    member->flags = wasUnset ? 7u : flags;
}

// ---- global scope ---------------------------------------------------------------------------

int32_t Variable_GlobalSlotCount() {
    return g_globalSlotCount;
}
void Variable_SetGlobalSlotCount(int32_t count) {
    g_globalSlotCount = count;
}

namespace {

// Resizes the flag bytes to n zero bytes (freed for 0); false when the memory is not there.
bool ResizeGlobalFlags(int32_t n, const char* file, int line) {
    MemoryManager_FreeDefault(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
    if (n <= 0) return true;
    g_globalFlags = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<uint64_t>(n), file, line, true));
    if (!g_globalFlags) return false;
    g_globalFlagCount = n;
    return true;
}

}  // namespace

void Variable_Global_Init() {
    ResizeGlobalFlags(kGlobalFlagDefaultCount, "cARRAY_STRUCTURE", 93);
}

bool Variable_IsGlobal(int32_t id) {
    const int64_t n = static_cast<int64_t>(id) - kVariableIdBase;
    return n >= 0 && n < g_globalFlagCount && g_globalFlags[n] != 0;
}

int32_t Variable_GlobalFlagCount() {
    return g_globalFlagCount;
}
uint8_t* Variable_GlobalFlags() {
    return g_globalFlags;
}

namespace {

void WriteInt32(IBuffer* buffer, int32_t n) {
    RValue v = MakeReal(n);
    buffer->Write(BUFFER_S32, &v);
}

}  // namespace

void Variable_GlobalsWriteToBuffer(IBuffer* buffer) {
    KKObjectBase* global = g_GlobalObject;
    const int32_t count = global ? g_globalSlotCount : 0;
    WriteInt32(buffer, count);
    for (int32_t n = 0; n < count; ++n)
        RValue_WriteToBuffer(global->FindOrAddOwnMember(kVariableIdBase + n), buffer);
    WriteInt32(buffer, g_globalFlagCount);
    for (int32_t n = 0; n < g_globalFlagCount; ++n) WriteInt32(buffer, g_globalFlags[n]);
}

SavedGlobals::~SavedGlobals() {
    for (RValue& v : values) FreeValueIfCounted(&v);
}

SavedGlobalsRead Variable_GlobalsReadStaged(IBuffer* buffer, SavedGlobals* saved) {
    KKObjectBase* global = g_GlobalObject;
    const int32_t count = RValue_ReadInt32FromBuffer(buffer);
    if (count != (global ? g_globalSlotCount : 0)) return SavedGlobalsRead::FormatChanged;
    // Values and flags arrive one at a time, so a count beyond the data stops at its end.
    bool ok = true;
    for (int32_t n = 0; ok && n < count; ++n) {
        RValue loaded = MakeUnset();
        ok = RValue_ReadFromBuffer(&loaded, buffer);
        saved->values.push_back(loaded);
    }
    RValue word = MakeUnset();
    ok = ok && buffer->Read(BUFFER_S32, &word) == 0;
    const int32_t flagCount = ok ? RValue_ToInt32(&word) : -1;
    ok = ok && flagCount >= 0;
    for (int32_t n = 0; ok && n < flagCount; ++n) {
        RValue flag = MakeUnset();
        ok = buffer->Read(BUFFER_S32, &flag) == 0;
        if (ok) saved->flags.push_back(Arg_GetBool(&flag, 0) ? 1 : 0);
        FreeValueIfCounted(&flag);
    }
    return ok ? SavedGlobalsRead::Complete : SavedGlobalsRead::Damaged;
}

bool Variable_GlobalsApply(const SavedGlobals& saved) {
    KKObjectBase* global = g_GlobalObject;
    const int32_t flagCount = static_cast<int32_t>(saved.flags.size());
    if (!ResizeGlobalFlags(flagCount, "cARRAY_STRUCTURE", 93)) return false;
    for (size_t n = 0; global && n < saved.values.size(); ++n) {
        WriteOwnerScope owner(global);
        AssignValue(global->FindOrAddOwnMember(kVariableIdBase + static_cast<int32_t>(n)), &saved.values[n]);
    }
    if (flagCount > 0) std::memcpy(g_globalFlags, saved.flags.data(), saved.flags.size());
    return true;
}

bool Variable_GlobalsReadFromBuffer(IBuffer* buffer) {
    // The whole block is read before any global changes: a short or damaged block changes nothing.
    SavedGlobals saved;
    if (Variable_GlobalsReadStaged(buffer, &saved) != SavedGlobalsRead::Complete ||
        !Variable_GlobalsApply(saved)) {
        Error_Raise("Save game format has changed");
        return false;
    }
    return true;
}
