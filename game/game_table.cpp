#include "game/game_table.h"

#include "game/game_functions.h"
#include "game/game_variables.h"
#include "game/testgame/testgame.h"

namespace {

// Handlers and scripts share one pointer type; the runner casts event handlers back by their name.
template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

#define ZV_GAME_TABLE_ENTRY(name) {#name, AsCompiled(&name)},
const CompiledFunctionDef kEntries[] = {ZV_GAME_FUNCTIONS(ZV_GAME_TABLE_ENTRY)};
#undef ZV_GAME_TABLE_ENTRY

const CompiledFunctionTable kTable{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};

}  // namespace

#define ZV_GAME_VARIABLE_DEFINE(name) CompiledNameEntry g_VAR_##name{#name, -1};
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DEFINE)
#undef ZV_GAME_VARIABLE_DEFINE

namespace {

#define ZV_GAME_VARIABLE_ENTRY(name) &g_VAR_##name,
CompiledNameEntry* const kVariableNames[] = {ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_ENTRY) nullptr};
#undef ZV_GAME_VARIABLE_ENTRY

constexpr int32_t kVariableCount =
    static_cast<int32_t>(sizeof(kVariableNames) / sizeof(kVariableNames[0]) - 1);
const CompiledVariableList kVariables{kVariableCount, kVariableCount, kVariableNames};

}  // namespace

const CompiledFunctionTable& Game_CompiledFunctions() {
    return kTable;
}

const CompiledVariableList& Game_CompiledVariables() {
    return kVariables;
}
