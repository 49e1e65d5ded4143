// The compiled functions of the HUD's counters, tooltips and help panels, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_HUD_PANELS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_HUD_PANELS_FUNCTIONS(ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE)
#undef ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE
