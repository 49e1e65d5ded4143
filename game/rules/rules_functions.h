// The compiled functions of the game's rules code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#define ZV_GAME_RULES_FUNCTIONS(X)
