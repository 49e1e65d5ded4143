#include "game/game_table.h"

#include <vector>

#include "game/benchmark_arena/arena.h"
#include "game/arenas/arenas.h"
#include "game/game_builtins.h"
#include "game/game_functions.h"
#include "game/game_scripts.h"
#include "game/pieces/catalogue/catalogue.h"
#include "game/rules/base/base.h"
#include "game/game_variables.h"
#include "game/rules/runs/runs_handlers.h"
#include "game/testgame/testgame.h"

#define ZV_GAME_VARIABLE_DEFINE(name) CompiledNameEntry g_VAR_##name{#name, -1};
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DEFINE)
#undef ZV_GAME_VARIABLE_DEFINE

#define ZV_GAME_BUILTIN_DEFINE(name) ScriptBuiltin f_##name(#name);
ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_DEFINE)
#undef ZV_GAME_BUILTIN_DEFINE

namespace {

// Handlers and scripts share one pointer type; the runner casts event handlers back by their name.
template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

// The game's functions, then the text library's (the order of kGameFunctionNames).
#define ZV_GAME_TABLE_ENTRY(name) {#name, AsCompiled(&name)},
const CompiledFunctionDef kEntries[] = {ZV_GAME_FUNCTIONS(ZV_GAME_TABLE_ENTRY)
                                            ZV_TEXTLIB_FUNCTIONS(ZV_GAME_TABLE_ENTRY)};
#undef ZV_GAME_TABLE_ENTRY

#define ZV_GAME_VARIABLE_ENTRY(name) &g_VAR_##name,
CompiledNameEntry* const kGameVariableNames[] = {ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_ENTRY) nullptr};
#undef ZV_GAME_VARIABLE_ENTRY

#define ZV_GAME_BUILTIN_ENTRY(name) &f_##name.entry,
CompiledNameEntry* const kGameBuiltinNames[] = {ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_ENTRY) nullptr};
#undef ZV_GAME_BUILTIN_ENTRY

// The game's names and the text library's as one null-terminated list.
std::vector<CompiledNameEntry*> Joined(CompiledNameEntry* const* game, CompiledNameEntry* const* library) {
    std::vector<CompiledNameEntry*> all;
    for (CompiledNameEntry* const* n = game; *n; ++n) all.push_back(*n);
    for (CompiledNameEntry* const* n = library; *n; ++n) all.push_back(*n);
    all.push_back(nullptr);
    return all;
}

}  // namespace

const CompiledFunctionTable& Game_CompiledFunctions() {
    static const std::vector<CompiledNameEntry*> functionNames =
        Joined(kGameBuiltinNames, Textlib_BuiltinNames());
    static const std::vector<CompiledNameEntry*> variableNames = Joined(kGameVariableNames, Textlib_VariableNames());
    // Instance and global variables share one numbering, so every name has a slot in both.
    static const int32_t variableCount = static_cast<int32_t>(variableNames.size() - 1);
    static const CompiledFunctionTable table{kEntries,
                                             sizeof(kEntries) / sizeof(kEntries[0]),
                                             functionNames.data(),
                                             variableNames.data(),
                                             variableCount,
                                             variableCount};
    return table;
}
