// The compiled functions of the item pieces (bomb, dart, eyeballs, simple items, heart, TNT) and the
// letter pieces, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_PIECES_ITEMS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_PIECES_ITEMS_FUNCTIONS(ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE)
#undef ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE
