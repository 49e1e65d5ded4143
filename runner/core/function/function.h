// The table of built-in functions that scripts call by index, and the lookups that turn a function
// name into a function id (built-in index, script, or extension function).
#pragma once

#include <cstdint>

#include "runner/core/code/code.h"  // CompiledNameEntry, CompiledLinkData

struct RValue;
class CInstance;

// Every built-in has this shape: it borrows its arguments and leaves its answer in result.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                 RValue* args);

struct FunctionEntry {
    const char* name;  // caller's constant text, never copied or freed
    BuiltinFunction implementation;
    int32_t argumentCount;  // -1: any number; the built-in checks its own arguments
};

// Function id ranges handed out by Function_FindIdByName.
constexpr int32_t kFunctionIdScriptBase = 100000;
constexpr int32_t kFunctionIdExtensionBase = 500000;
constexpr int32_t kFunctionIdNone = -1;

// Growth step of the table, in entries.
constexpr int32_t kFunctionTableGrowth = 500;

// Appends one entry; the index it gets is its registration position for the whole run. The last
// argument is accepted for the call sites' sake and not stored.
void Function_Register(const char* name, BuiltinFunction implementation, int32_t argumentCount,
                       int32_t unused = 0);

// Sets *id to -1 first; then scripts, extension functions, and the table are searched in that order.
bool Function_FindIdByName(const char* name, int32_t* id);

// Copies the three fields of entry `index`; outputs stay untouched for an index outside the table.
void Function_GetByIndex(int32_t index, const char** name, BuiltinFunction* implementation,
                         int32_t* argumentCount);

// Replaces the implementation of the first entry with this exact name; returns its index, or -1.
int32_t Function_ReplaceByName(const char* name, BuiltinFunction implementation);

void Function_FreeTable();

// Read access for the call gateways.
int32_t Function_Count();
const FunctionEntry* Function_EntryAt(int32_t index);  // null outside the table

// The entry of the built-in that is running (null before the first call). The gateways save, set and
// restore it; a runtime error raised inside a built-in leaves it set.
const FunctionEntry* Function_GetCurrentEntry();
void Function_SetCurrentEntry(const FunctionEntry* entry);

// The entry's name, or "Unknown Function" for null.
const char* Function_EntryName(const FunctionEntry* entry);

namespace function_detail {
// The table and the running entry, read by the inline call path below.
extern FunctionEntry* g_table;
extern int32_t g_count;
extern const FunctionEntry* g_current;
// Arguments of most calls fit on the native stack; longer lists go to the heap.
constexpr int32_t kStackArguments = 16;
// Sets the running entry for a call and restores it on every exit, a raising built-in included: a
// stale entry would name the wrong function in the next argument error, or outlive its table.
struct CurrentEntryScope {
    explicit CurrentEntryScope(const FunctionEntry* entry) : saved(g_current) { g_current = entry; }
    ~CurrentEntryScope() { g_current = saved; }
    CurrentEntryScope(const CurrentEntryScope&) = delete;
    CurrentEntryScope& operator=(const CurrentEntryScope&) = delete;
    const FunctionEntry* saved;
};
// The result is released and made undefined before every call.
inline void ResetResult(RValue& result) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
}
// Bad indices and argument lists too long for the stack block.
RValue& CallByIndexSlow(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t index,
                        RValue** args);
}  // namespace function_detail

// How many slots a call of `entry` with argc arguments hands over: argc, or the registered count when
// that is more.
// A built-in of any count (registered with -1) may read a few leading slots before it checks the
// count, so its list is padded to kVariadicArgumentSlots as well.
inline constexpr int32_t kVariadicArgumentSlots = 8;
inline int32_t Function_ArgumentSlots(const FunctionEntry* entry, int32_t argc) {
    if (!entry) return argc;
    const int32_t least = entry->argumentCount < 0 ? kVariadicArgumentSlots : entry->argumentCount;
    return least > argc ? least : argc;
}
// Fills slots [argc, slots) with undefined values.
inline void Function_PadArguments(RValue* values, int32_t argc, int32_t slots) {
    for (int32_t i = argc; i < slots; ++i) {
        values[i].bits = 0;
        values[i].flags = 0;
        values[i].kind = VALUE_UNDEFINED;
    }
}

// Calls a built-in reached other than by its index (a method value, a struct's toString or valueOf,
// an accessor) as the index gateway would: over at least the slots the entry reads, the ones past argc
// undefined, with the entry running. args may be null when argc is 0; what the built-in leaves in the
// given slots stays there. `entry` is null for a native function outside the table, whose list is
// padded to kVariadicArgumentSlots and which runs with no entry.
void Function_CallPadded(const FunctionEntry* entry, BuiltinFunction implementation, RValue& result,
                         CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The same call with `running` as the running entry in place of `entry`: a built-in that hands its
// own arguments on to another (script_execute_ext) stays the one its callee's argument errors name.
void Function_CallPaddedAs(const FunctionEntry* running, const FunctionEntry* entry,
                           BuiltinFunction implementation, RValue& result, CInstance* self, CInstance* other,
                           int32_t argc, RValue* args);

// Calls built-in `index` with bit copies of the pointed-to arguments. The result is released and
// made undefined before the call. An index outside the table raises a runtime error. Inline: the
// call sits on every script's path to a built-in, where an extra frame doubled its cost.
inline RValue& Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                    int32_t index, RValue** args) {
    using namespace function_detail;
    // Ids of unbound names (-1) and of scripts or extension functions never reach the table.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_count)) [[unlikely]]
        return CallByIndexSlow(self, other, result, argc, index, args);
    const FunctionEntry* entry = &g_table[index];
    // A built-in of a fixed count may read every slot it was registered with: a shorter list is
    // padded with undefined values, while the built-in still sees the real count.
    const int32_t slots = Function_ArgumentSlots(entry, argc);
    if (slots > kStackArguments) [[unlikely]]
        return CallByIndexSlow(self, other, result, argc, index, args);
    ResetResult(result);
    // Bit copies: the built-in borrows the caller's values.
    RValue copies[kStackArguments];
    for (int32_t i = 0; i < argc; ++i) copies[i] = *args[i];
    Function_PadArguments(copies, argc, slots);
    CurrentEntryScope running(entry);
    entry->implementation(result, self, other, argc, copies);
    return result;
}

// The built-in groups registered while the game data's general chunk is read, in registration order;
// this order fixes every built-in's index. Each owning subsystem installs its group's registrar.
enum class FunctionGroup : int32_t {
    HighScore,  // registers nothing: loads the high-score table
    Game,
    Math,
    Graphic,
    File,
    Resource,
    Interaction,
    ThreeD,
    Particle,
    Misc,
    Time,
    DS,
    Sound,
    Physics,
    Gamepad,
    Buffers,
    Networking,
    Shaders,
    Kavoko,
    Multiplayer,
    Count,
};
using FunctionGroupRegistrar = void (*)();
void Function_SetGroupRegistrar(FunctionGroup group, FunctionGroupRegistrar registrar);
// Fixes the order of a group whose built-ins several areas register: once its registrar has run, the
// group's entries named in `names` take, in that order, the indices from the first of them registered
// on; entries registered before that one keep their places and the other entries follow the listed
// ones in the order they were registered. The list must outlive start-up.
void Function_SetGroupOrder(FunctionGroup group, const char* const* names, int32_t count);
// Runs the group registrars in order, writing each group's label to the trace console before it and
// "Fini" after the last.
void InitZVLFunctions();
// Where the group's entries lie in the table after the last InitZVLFunctions: its first index and how
// many it holds. False for a group outside the enumeration.
bool Function_GroupRange(FunctionGroup group, int32_t* first, int32_t* count);

// Binds every entry of a null-terminated list of compiled-code name entries to its function id. Each
// name that matches nothing keeps -1 and is reported with one console line; the answer is how many
// did not bind.
int32_t Function_BindCompiledNames(CompiledNameEntry* const* entries);
// Binds the function names of the compiled-code descriptor, then gives each compiled script entry the
// id of its own name when that id is above 0. Answers how many function names did not bind.
int32_t Function_BindCompiledLinkData(const CompiledLinkData* link);
