#include "runner/shell/datafile/compiled_table.h"

#include <cstring>

#include "runner/shell/datafile/game_data.h"

int32_t CompiledFunctionTable::IndexOf(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].name && std::strcmp(entries[i].name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool CompiledTable_LinkCode(const CompiledFunctionTable& table, std::vector<CompiledFunctionEntry>* out) {
    out->clear();
    for (uint32_t i = 0; i < g_CodeChunk.count; ++i) {
        CodeEntry entry;
        if (!Code_ReadEntry(&g_CodeChunk, i, &entry) || !entry.name)
            return GameData_FailFatal("Error on load\nCode entry %u has no name\n", i);
        const int32_t at = table.IndexOf(entry.name);
        if (at < 0) return GameData_FailFatal("Error on load\nUnable to find compiled code %s\n", entry.name);
        out->push_back({table.entries[at].name, table.entries[at].function, nullptr});
    }
    return true;
}
