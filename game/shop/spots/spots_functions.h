// The compiled functions of the shop's spots, buttons and deck, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_SHOP_SPOTS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_SHOP_SPOTS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_SHOP_SPOTS_FUNCTIONS(ZV_GAME_SHOP_SPOTS_FUNCTIONS_DECLARE)
#undef ZV_GAME_SHOP_SPOTS_FUNCTIONS_DECLARE
