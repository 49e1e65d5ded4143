#include "runner/shell/datafile/compiled_table.h"

#include <cstring>

#include "runner/core/variable/string_index_map.h"
#include "runner/shell/datafile/game_data.h"

namespace {
constexpr char kScriptPrefix[] = "zvl_Script_";
constexpr size_t kScriptPrefixLength = sizeof kScriptPrefix - 1;
}  // namespace

int32_t CompiledFunctionTable::IndexOf(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].name && std::strcmp(entries[i].name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool CompiledTable_LinkCode(const CompiledFunctionTable& table, std::vector<CompiledFunctionEntry>* out,
                            std::vector<CompiledNameEntry>* scriptNames) {
    out->clear();
    scriptNames->clear();
    // The entries point into scriptNames: it must not move while it fills.
    scriptNames->reserve(g_CodeChunk.count);
    // Each name of the table to its first index: the table holds every game's functions, and each
    // entry of the chunk looks its name up.
    StringIndexMap index;
    for (size_t i = 0; i < table.count; ++i)
        if (table.entries[i].name && !index.Find(table.entries[i].name))
            index.Insert(table.entries[i].name, static_cast<int32_t>(i));
    for (uint32_t i = 0; i < g_CodeChunk.count; ++i) {
        CodeEntry entry;
        if (!Code_ReadEntry(&g_CodeChunk, i, &entry) || !entry.name)
            return GameData_FailFatal("Error on load\nCode entry %u has no name\n", i);
        const int32_t* found = index.Find(entry.name);
        const int32_t at = found ? *found : -1;
        if (at < 0 && entry.length > 0) {
            // Bytecode: the code object runs it through the bytecode machine.
            out->push_back({entry.name, nullptr, nullptr});
            continue;
        }
        if (at < 0) return GameData_FailFatal("Error on load\nUnable to find compiled code %s\n", entry.name);
        const char* name = table.entries[at].name;
        CompiledNameEntry* own = nullptr;
        if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0) {
            scriptNames->push_back({name + kScriptPrefixLength, -1});
            own = &scriptNames->back();
        }
        out->push_back({name, table.entries[at].function, own});
    }
    return true;
}

const CompiledNameEntry* CompiledTable_FirstUnbound(CompiledNameEntry* const* names) {
    for (; names && *names; ++names)
        if ((*names)->id < 0) return *names;
    return nullptr;
}
