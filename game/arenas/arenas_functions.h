// The compiled functions of the game's arenas code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#define ZV_GAME_ARENAS_FUNCTIONS(X)
