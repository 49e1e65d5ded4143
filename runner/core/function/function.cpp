#include "runner/core/function/function.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/function/argument_slots.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/string_index_map.h"

namespace function_detail {
FunctionEntry* g_table = nullptr;
int32_t g_count = 0;
const FunctionEntry* g_current = nullptr;
}  // namespace function_detail

using function_detail::CurrentEntryScope;
using function_detail::g_count;
using function_detail::g_current;
using function_detail::g_table;

namespace {

int32_t g_capacity = 0;

// The built-ins' names to their first index, for the entries registered so far: loading looks up
// every name the game's code calls, and the table holds thousands.
StringIndexMap g_nameIndex;
int32_t g_indexed = 0;

int32_t BuiltinIndexOf(const char* name) {
    if (g_indexed > g_count) {
        g_nameIndex.Clear();
        g_indexed = 0;
    }
    for (; g_indexed < g_count; ++g_indexed)
        if (!g_nameIndex.Find(g_table[g_indexed].name)) g_nameIndex.Insert(g_table[g_indexed].name, g_indexed);
    const int32_t* at = g_nameIndex.Find(name);
    return at ? *at : -1;
}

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
    const int32_t script = Script_FindExact(name);
    if (script >= 0) {
        *id = kFunctionIdScriptBase + script;
        return true;
    }
    const int32_t extension = Extension_FindFunctionId(name);
    if (extension >= 0) {
        *id = kFunctionIdExtensionBase + extension;
        return true;
    }
    const int32_t builtin = BuiltinIndexOf(name);
    if (builtin < 0) return false;
    *id = builtin;
    return true;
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
    const int32_t i = BuiltinIndexOf(name);
    if (i >= 0) g_table[i].implementation = implementation;
    return i;
}

void Function_FreeTable() {
    MemoryManager_FreeDefault(g_table);
    g_table = nullptr;
    g_count = 0;
    g_capacity = 0;
    g_nameIndex.Clear();
    g_indexed = 0;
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

RValue& function_detail::CallByIndexSlow(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                         int32_t index, RValue** args) {
    ResetResult(result);
    if (index < 0 || index >= g_count) {
        Error_Raise("attempting to call invalid built-in function with index %d", index);
        return result;
    }
    const FunctionEntry* entry = &g_table[index];
    const int32_t slots = Function_ArgumentSlots(entry, argc);
    std::unique_ptr<RValue[]> copies(new RValue[slots]);
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&copies[i], args[i], sizeof(RValue));
    Function_PadArguments(copies.get(), argc, slots);
    CurrentEntryScope running(entry);
    entry->implementation(result, self, other, argc, copies.get());
    return result;
}

void Function_CallPadded(const FunctionEntry* entry, BuiltinFunction implementation, RValue& result,
                         CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Function_CallPaddedAs(entry, entry, implementation, result, self, other, argc, args);
}

void Function_CallPaddedAs(const FunctionEntry* runningEntry, const FunctionEntry* entry,
                           BuiltinFunction implementation, RValue& result, CInstance* self, CInstance* other,
                           int32_t argc, RValue* args) {
    if (!implementation) return;
    if (argc < 0 || !args) argc = 0;
    int32_t slots = Function_ArgumentSlots(entry, argc);
    if (!entry && slots < kVariadicArgumentSlots) slots = kVariadicArgumentSlots;
    CurrentEntryScope running(runningEntry);
    if (slots == argc) {
        implementation(result, self, other, argc, args);
        return;
    }
    RValue inlineBlock[function_detail::kStackArguments];
    std::unique_ptr<RValue[]> heapBlock(slots > function_detail::kStackArguments ? new RValue[slots]
                                                                                 : nullptr);
    // What the built-in leaves in the given slots goes back to the caller's, a raising built-in too.
    struct Padded {
        RValue* block;
        RValue* args;
        int32_t argc;
        ~Padded() {
            if (argc > 0)
                std::memcpy(static_cast<void*>(args), block, sizeof(RValue) * static_cast<size_t>(argc));
        }
    } padded{heapBlock ? heapBlock.get() : inlineBlock, args, argc};
    if (argc > 0)
        std::memcpy(static_cast<void*>(padded.block), args, sizeof(RValue) * static_cast<size_t>(argc));
    Function_PadArguments(padded.block, argc, slots);
    implementation(result, self, other, argc, padded.block);
}

namespace {

FunctionGroupRegistrar g_groups[static_cast<int>(FunctionGroup::Count)] = {};
struct GroupOrder {
    const char* const* names = nullptr;
    int32_t count = 0;
};
GroupOrder g_groupOrders[static_cast<int>(FunctionGroup::Count)] = {};
struct GroupRange {
    int32_t first = 0;
    int32_t count = 0;
};
GroupRange g_groupRanges[static_cast<int>(FunctionGroup::Count)] = {};

// Puts entries [first, g_count) in the order's sequence from the place of the first listed entry
// registered: the entries registered before it keep their places, the unlisted ones after it follow
// the listed ones.
void ApplyGroupOrder(int32_t first, const GroupOrder& order) {
    const int32_t n = g_count - first;
    if (n <= 1 || order.count <= 0) return;
    std::vector<int32_t> at(static_cast<size_t>(order.count), -1);
    std::vector<bool> listed(static_cast<size_t>(n), false);
    for (int32_t k = 0; k < order.count; ++k)
        for (int32_t i = 0; i < n; ++i)
            if (!listed[i] && std::strcmp(g_table[first + i].name, order.names[k]) == 0) {
                listed[i] = true;
                at[static_cast<size_t>(k)] = i;
                break;
            }
    int32_t start = 0;
    while (start < n && !listed[start]) ++start;
    if (start == n) return;
    std::vector<FunctionEntry> ordered;
    ordered.reserve(static_cast<size_t>(n - start));
    for (int32_t i : at)
        if (i >= 0) ordered.push_back(g_table[first + i]);
    for (int32_t i = start; i < n; ++i)
        if (!listed[i]) ordered.push_back(g_table[first + i]);
    std::copy(ordered.begin(), ordered.end(), g_table + first + start);
    if (g_indexed > first) {
        g_nameIndex.Clear();
        g_indexed = 0;
    }
}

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

void Function_SetGroupOrder(FunctionGroup group, const char* const* names, int32_t count) {
    const auto i = static_cast<int>(group);
    if (i >= 0 && i < static_cast<int>(FunctionGroup::Count)) g_groupOrders[i] = {names, names ? count : 0};
}

void InitZVLFunctions() {
    // The labels are start-up trace: they show only when -debugoutput asks for it.
    for (int i = 0; i < static_cast<int>(FunctionGroup::Count); ++i) {
        if (TraceConsole) TraceConsole->Output("%s", kGroupLabels[i]);
        const int32_t first = g_count;
        if (g_groups[i]) g_groups[i]();
        ApplyGroupOrder(first, g_groupOrders[i]);
        g_groupRanges[i] = {first, g_count - first};
    }
    if (TraceConsole) TraceConsole->Output("Fini\n");
}

bool Function_GroupRange(FunctionGroup group, int32_t* first, int32_t* count) {
    const auto i = static_cast<int>(group);
    if (i < 0 || i >= static_cast<int>(FunctionGroup::Count)) return false;
    *first = g_groupRanges[i].first;
    *count = g_groupRanges[i].count;
    return true;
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
