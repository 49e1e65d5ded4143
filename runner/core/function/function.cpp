#include "runner/core/function/function.h"

#include <cstring>
#include <memory>

#include "runner/core/error/error.h"
#include "runner/core/function/argument_slots.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"

namespace {

FunctionEntry* g_table = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;
const FunctionEntry* g_current = nullptr;
FunctionNameLookup g_scriptLookup = nullptr;
FunctionNameLookup g_extensionLookup = nullptr;

// Arguments of most calls fit here; longer lists go to the heap.
constexpr int32_t kStackArguments = 16;

}  // namespace

void Function_Register(const char* name, BuiltinFunction implementation, int32_t argumentCount, int32_t) {
    if (g_count == g_capacity) {
        g_capacity += kFunctionTableGrowth;
        void* block = g_table;
        g_table = static_cast<FunctionEntry*>(MemoryManager_SetLength(
            &block, static_cast<uint64_t>(g_capacity) * sizeof(FunctionEntry), "Code_Function", 58));
    }
    g_table[g_count++] = FunctionEntry{name, implementation, argumentCount};
}

bool Function_FindIdByName(const char* name, int32_t* id) {
    *id = kFunctionIdNone;
    if (!name || !*name) return false;
    if (g_scriptLookup) {
        const int32_t script = g_scriptLookup(name);
        if (script >= 0) {
            *id = kFunctionIdScriptBase + script;
            return true;
        }
    }
    if (g_extensionLookup) {
        const int32_t extension = g_extensionLookup(name);
        if (extension >= 0) {
            *id = kFunctionIdExtensionBase + extension;
            return true;
        }
    }
    for (int32_t i = 0; i < g_count; ++i) {
        if (std::strcmp(g_table[i].name, name) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

void Function_GetByIndex(int32_t index, const char** name, BuiltinFunction* implementation,
                         int32_t* argumentCount) {
    if (index < 0 || index >= g_count) return;
    *name = g_table[index].name;
    *implementation = g_table[index].implementation;
    *argumentCount = g_table[index].argumentCount;
}

int32_t Function_ReplaceByName(const char* name, BuiltinFunction implementation) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i) {
        if (std::strcmp(g_table[i].name, name) == 0) {
            g_table[i].implementation = implementation;
            return i;
        }
    }
    return -1;
}

void Function_FreeTable() {
    MemoryManager_FreeDefault(g_table);
    g_table = nullptr;
    g_count = 0;
    g_capacity = 0;
}

int32_t Function_Count() {
    return g_count;
}

const FunctionEntry* Function_EntryAt(int32_t index) {
    return index >= 0 && index < g_count ? &g_table[index] : nullptr;
}

const FunctionEntry* Function_GetCurrentEntry() {
    return g_current;
}
void Function_SetCurrentEntry(const FunctionEntry* entry) {
    g_current = entry;
}

const char* Function_EntryName(const FunctionEntry* entry) {
    return entry ? entry->name : "Unknown Function";
}

int32_t Function_ArgumentSlots(const FunctionEntry* entry, int32_t argc) {
    return entry && entry->argumentCount > argc ? entry->argumentCount : argc;
}

void Function_PadArguments(RValue* values, int32_t argc, int32_t slots) {
    for (int32_t i = argc; i < slots; ++i) {
        values[i].bits = 0;
        values[i].flags = 0;
        values[i].kind = VALUE_UNDEFINED;
    }
}

namespace {

// Runs the entry with the current entry set around the call.
inline void CallEntry(const FunctionEntry* entry, CInstance* self, CInstance* other, RValue& result,
                      int32_t argc, RValue* copies) {
    // Restored also when the built-in raises: a stale entry would name the wrong function in the
    // next argument error, or outlive the table it points into.
    struct Restore {
        const FunctionEntry* saved;
        ~Restore() { g_current = saved; }
    } restore{g_current};
    g_current = entry;
    entry->implementation(result, self, other, argc, copies);
}

// Argument lists too long for the native-stack block.
__attribute__((noinline)) void CallWithHeapArguments(const FunctionEntry* entry, CInstance* self,
                                                     CInstance* other, RValue& result, int32_t argc,
                                                     int32_t slots, RValue** args) {
    std::unique_ptr<RValue[]> copies(new RValue[slots]);
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&copies[i], args[i], sizeof(RValue));
    Function_PadArguments(copies.get(), argc, slots);
    CallEntry(entry, self, other, result, argc, copies.get());
}

}  // namespace

RValue& Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t index,
                             RValue** args) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    // Ids of unbound names (-1) and of scripts or extension functions never reach the table.
    if (index < 0 || index >= g_count) [[unlikely]] {
        Error_Raise("attempting to call invalid built-in function with index %d", index);
        return result;
    }
    const FunctionEntry* entry = &g_table[index];
    const int32_t slots = Function_ArgumentSlots(entry, argc);
    if (slots > kStackArguments) [[unlikely]] {
        CallWithHeapArguments(entry, self, other, result, argc, slots, args);
        return result;
    }
    // Bit copies: the built-in borrows the caller's values.
    RValue copies[kStackArguments];
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&copies[i], args[i], sizeof(RValue));
    Function_PadArguments(copies, argc, slots);
    CallEntry(entry, self, other, result, argc, copies);
    return result;
}

namespace {

FunctionGroupRegistrar g_groups[static_cast<int>(FunctionGroup::Count)] = {};

constexpr const char* kGroupLabels[] = {
    "HighScore..", "Game..",     "Math..",       "Graphic..", "File..",   "Resource..",    "Interaction..",
    "3D..",        "Particle..", "Misc..",       "Time..",    "DS..",     "Sound..",       "Physics..",
    "Gamepad..",   "Buffers..",  "Networking..", "Shaders..", "Kavoko..", "Multiplayer..",
};
static_assert(sizeof(kGroupLabels) / sizeof(kGroupLabels[0]) == static_cast<size_t>(FunctionGroup::Count));

}  // namespace

void Function_SetGroupRegistrar(FunctionGroup group, FunctionGroupRegistrar registrar) {
    const auto i = static_cast<int>(group);
    if (i >= 0 && i < static_cast<int>(FunctionGroup::Count)) g_groups[i] = registrar;
}

void InitZVLFunctions() {
    for (int i = 0; i < static_cast<int>(FunctionGroup::Count); ++i) {
        if (MainConsole) MainConsole->Output("%s", kGroupLabels[i]);
        if (g_groups[i]) g_groups[i]();
    }
    if (MainConsole) MainConsole->Output("Fini\n");
}

void Function_SetScriptLookup(FunctionNameLookup lookup) {
    g_scriptLookup = lookup;
}
void Function_SetExtensionLookup(FunctionNameLookup lookup) {
    g_extensionLookup = lookup;
}

int32_t Function_BindCompiledNames(CompiledNameEntry* const* entries) {
    int32_t unbound = 0;
    if (!entries) return 0;
    for (; *entries; ++entries) {
        CompiledNameEntry* entry = *entries;
        if (!Function_FindIdByName(entry->name, &entry->id)) {
            ++unbound;
            if (MainConsole)
                MainConsole->Output("Unable to find function %s\n", entry->name ? entry->name : "");
        }
    }
    return unbound;
}

int32_t Function_BindCompiledLinkData(const CompiledLinkData* link) {
    if (!link) return 0;
    const int32_t unbound = Function_BindCompiledNames(link->functionNames);
    if (link->functions) {
        for (int32_t i = 0; i < link->codeCount; ++i) {
            const CompiledFunctionEntry& function = link->functions[i];
            if (!function.nameEntry || !function.nameEntry->name) continue;
            int32_t id;
            Function_FindIdByName(function.nameEntry->name, &id);
            if (id > 0) function.nameEntry->id = id;
        }
    }
    return unbound;
}
