// The compiled functions of the passives, medals, fruits and animals, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_SHOP_PASSIVES_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_SHOP_PASSIVES_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_SHOP_PASSIVES_FUNCTIONS(ZV_GAME_SHOP_PASSIVES_FUNCTIONS_DECLARE)
#undef ZV_GAME_SHOP_PASSIVES_FUNCTIONS_DECLARE
