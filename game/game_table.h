// The game's compiled functions, by name: the table the runner links CODE entries to; and the
// compiled code's variable names with the slot counts that loading gives them.
#pragma once

#include <cstdint>

#include "runner/core/code/code.h"
#include "runner/shell/datafile/compiled_table.h"

const CompiledFunctionTable& Game_CompiledFunctions();

struct CompiledVariableList {
    int32_t globalCount = 0;                    // global slots (CompiledLinkData::variableCount)
    int32_t instanceCount = 0;                  // instance names (CompiledLinkData::variableCount2)
    CompiledNameEntry* const* names = nullptr;  // null-terminated (CompiledLinkData::variableNames)
};
const CompiledVariableList& Game_CompiledVariables();
