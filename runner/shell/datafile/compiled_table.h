// The one list of the game's compiled functions by name. The data-file builder writes the CODE,
// SCPT, OBJT and GLOB entries from it, and the runner links each CODE entry back to it by name, so
// code indices always agree. Beside it stand the names the compiled code uses, which loading binds
// to ids once so that the code never looks a name up while it runs.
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
    // Null-terminated lists of name entries (null: none): the functions the compiled code calls by
    // name, and its instance and global variables with the slot counts loading gives them.
    CompiledNameEntry* const* functionNames = nullptr;
    CompiledNameEntry* const* variableNames = nullptr;
    int32_t globalCount = 0;
    int32_t instanceCount = 0;

    // The index of name in the list, or -1.
    int32_t IndexOf(const char* name) const;
    // Whether loading has names of this table to bind.
    bool HasNames() const { return functionNames || variableNames; }
};

// One compiled-function entry per entry of the current CODE chunk, found by the entry's name. A
// script ("zvl_Script_<name>") gets a name entry for <name> in scriptNames, which loading binds to
// the script's function id. An entry the list does not hold but that has bytecode gets an entry
// without a function (it runs as bytecode). False, with GameData_FailFatal naming it, when an entry
// has no name, or a name the list does not hold and no bytecode.
bool CompiledTable_LinkCode(const CompiledFunctionTable& table, std::vector<CompiledFunctionEntry>* out,
                            std::vector<CompiledNameEntry>* scriptNames);

// The first entry of a null-terminated list still unbound (id -1), or null when all are bound.
const CompiledNameEntry* CompiledTable_FirstUnbound(CompiledNameEntry* const* names);
