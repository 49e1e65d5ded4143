// The compiled functions of the game's menus code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "game/menus/navigation/navigation_functions.h"
#include "game/menus/buttons/buttons_functions.h"

#define ZV_GAME_MENUS_FUNCTIONS(X) ZV_GAME_MENUS_NAVIGATION_FUNCTIONS(X) ZV_GAME_MENUS_BUTTONS_FUNCTIONS(X)
