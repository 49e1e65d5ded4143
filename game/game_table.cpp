#include "game/game_table.h"

#include "game/arena/arena.h"
#include "game/game_builtins.h"
#include "game/game_functions.h"
#include "game/game_variables.h"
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

#define ZV_GAME_TABLE_ENTRY(name) {#name, AsCompiled(&name)},
const CompiledFunctionDef kEntries[] = {ZV_GAME_FUNCTIONS(ZV_GAME_TABLE_ENTRY)};
#undef ZV_GAME_TABLE_ENTRY

#define ZV_GAME_VARIABLE_ENTRY(name) &g_VAR_##name,
CompiledNameEntry* const kVariableNames[] = {ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_ENTRY) nullptr};
#undef ZV_GAME_VARIABLE_ENTRY

#define ZV_GAME_BUILTIN_ENTRY(name) &f_##name.entry,
CompiledNameEntry* const kFunctionNames[] = {ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_ENTRY) nullptr};
#undef ZV_GAME_BUILTIN_ENTRY

// Instance and global variables share one numbering, so every name has a slot in both.
constexpr int32_t kVariableCount =
    static_cast<int32_t>(sizeof(kVariableNames) / sizeof(kVariableNames[0]) - 1);

const CompiledFunctionTable kTable{kEntries,       sizeof(kEntries) / sizeof(kEntries[0]),
                                   kFunctionNames, kVariableNames,
                                   kVariableCount, kVariableCount};

}  // namespace

const CompiledFunctionTable& Game_CompiledFunctions() {
    return kTable;
}
