// The compiled functions of the menus' room buttons, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_MENUS_BUTTONS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_MENUS_BUTTONS_FUNCTIONS(ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE)
#undef ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE
