// The compiled functions of the game's shop code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "game/shop/spots/spots_functions.h"
#include "game/shop/passives/passives_functions.h"

#define ZV_GAME_SHOP_FUNCTIONS(X) ZV_GAME_SHOP_SPOTS_FUNCTIONS(X) ZV_GAME_SHOP_PASSIVES_FUNCTIONS(X)
