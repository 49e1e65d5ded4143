// The compiled functions of the game's merge rules, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "game/rules/base/base_functions.h"
#include "game/rules/dropper/dropper_functions.h"
#include "game/rules/runs/runs_functions.h"

#define ZV_GAME_RULES_FUNCTIONS(X) \
    ZV_GAME_RULES_BASE_FUNCTIONS(X) ZV_GAME_RULES_RUNS_FUNCTIONS(X) ZV_GAME_RULES_DROPPER_FUNCTIONS(X)
