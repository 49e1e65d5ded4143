// The game's compiled functions, by name: the table the runner links CODE entries to, with the
// built-in and variable names the compiled code uses, which loading binds to ids.
#pragma once

#include "runner/shell/datafile/compiled_table.h"

const CompiledFunctionTable& Game_CompiledFunctions();
