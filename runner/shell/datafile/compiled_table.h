// The one list of the game's compiled functions by name. The data-file builder writes the CODE,
// SCPT, OBJT and GLOB entries from it, and the runner links each CODE entry back to it by name, so
// code indices always agree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runner/core/code/code.h"

struct CompiledFunctionDef {
    const char* name;
    CompiledFunction function;
};

struct CompiledFunctionTable {
    const CompiledFunctionDef* entries = nullptr;
    size_t count = 0;

    // The index of name in the list, or -1.
    int32_t IndexOf(const char* name) const;
};

// One compiled-function entry per entry of the current CODE chunk, found by the entry's name. False,
// with GameData_FailFatal naming it, when an entry has no name or a name the list does not hold.
bool CompiledTable_LinkCode(const CompiledFunctionTable& table, std::vector<CompiledFunctionEntry>* out);
