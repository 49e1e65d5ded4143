// The compiled functions of the end screens, recaps, tutorial, camera and music, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_HUD_SCREENS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_HUD_SCREENS_FUNCTIONS(ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE)
#undef ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE
