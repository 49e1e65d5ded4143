// The compiled functions of the settings room, save slots and the codex, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_SETTINGS_FUNCTIONS(X) \
    /* the list ends here */

#define ZV_GAME_SETTINGS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_SETTINGS_FUNCTIONS(ZV_GAME_SETTINGS_FUNCTIONS_DECLARE)
#undef ZV_GAME_SETTINGS_FUNCTIONS_DECLARE
