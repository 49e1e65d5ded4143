// The compiled functions of the end screens, recaps, tutorial, camera and music, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_HUD_SCREENS_FUNCTIONS(X) \
    X(zvl_Object_AudioManager_Other_4) \
    X(zvl_Object_AudioManager_Alarm_0) \
    X(zvl_Object_AudioManager_Step_0) \
    X(zvl_Object_UI_GameOver_PreCreate_0) \
    X(zvl_Object_UI_GameOver_Draw_0) \
    X(zvl_Object_UI_GameOver_Draw_64) \
    X(zvl_Object_UI_Victory_PreCreate_0) \
    X(zvl_Object_UI_Victory_Other_4) \
    X(zvl_Object_UI_Victory_Alarm_0) \
    X(zvl_Object_UI_Victory_Draw_0) \
    X(zvl_Object_UI_Victory_Draw_64) \
    X(zvl_Object_GoldRecap_Create_0) \
    X(zvl_Object_GoldRecap_Step_0) \
    X(zvl_Object_GoldRecap_KeyPress_32) \
    X(zvl_Object_GoldRecap_Other_10) \
    X(zvl_Object_GoldRecap_Draw_64) \
    X(zvl_Object_UI_PostGameRecap_Draw_64) \
    X(zvl_Object_UI_PostGameMedals_Draw_64) \
    X(zvl_Object_UI_PostGameNoMedals_Draw_64) \
    X(zvl_Object_UI_PostGameObjects_Draw_64) \
    X(zvl_Object_EndRecapManager_Step_0) \
    X(zvl_Object_EndRecapManager_Draw_64) \
    X(zvl_Object_UI_Tuto_Create_0) \
    X(zvl_Object_UI_Tuto_Draw_64) \
    X(zvl_Object_ArrowTuto_Step_0) \
    /* the list ends here */

#define ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_HUD_SCREENS_FUNCTIONS(ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE)
#undef ZV_GAME_HUD_SCREENS_FUNCTIONS_DECLARE
