// The compiled functions of the menus' navigation, challenges and run flow, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_MENUS_NAVIGATION_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_MENUS_NAVIGATION_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_MENUS_NAVIGATION_FUNCTIONS(ZV_GAME_MENUS_NAVIGATION_FUNCTIONS_DECLARE)
#undef ZV_GAME_MENUS_NAVIGATION_FUNCTIONS_DECLARE
