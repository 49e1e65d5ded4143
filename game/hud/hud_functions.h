// The compiled functions of the game's HUD code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "game/hud/panels/panels_functions.h"
#include "game/hud/screens/screens_functions.h"

#define ZV_GAME_HUD_FUNCTIONS(X) ZV_GAME_HUD_PANELS_FUNCTIONS(X) ZV_GAME_HUD_SCREENS_FUNCTIONS(X)
