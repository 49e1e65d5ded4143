// The compiled functions of the game's pieces code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "game/pieces/catalogue/catalogue_functions.h"
#include "game/pieces/families/families_functions.h"
#include "game/pieces/items/items_functions.h"

#define ZV_GAME_PIECES_FUNCTIONS(X) ZV_GAME_PIECES_CATALOGUE_FUNCTIONS(X) ZV_GAME_PIECES_FAMILIES_FUNCTIONS(X) \
    ZV_GAME_PIECES_ITEMS_FUNCTIONS(X)
