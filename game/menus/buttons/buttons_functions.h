// The compiled functions of the menus' room buttons, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_MENUS_BUTTONS_FUNCTIONS(X) \
    X(zvl_Object_B_EndRound_PreCreate_0) \
    X(zvl_Object_B_EndRound_Step_0) \
    X(zvl_Object_B_EndRound_KeyPress_32) \
    X(zvl_Object_B_EndRound_Other_10) \
    X(zvl_Object_B_EndRound_Draw_64) \
    X(zvl_Object_B_InfiniteMode_PreCreate_0) \
    X(zvl_Object_B_InfiniteMode_Other_10) \
    X(zvl_Object_B_InfiniteMode_Draw_0) \
    X(zvl_Object_B_InfiniteMode_Draw_64) \
    X(zvl_Object_B_AccessShop_PreCreate_0) \
    X(zvl_Object_B_AccessShop_Create_0) \
    X(zvl_Object_B_AccessShop_Alarm_0) \
    X(zvl_Object_B_AccessShop_Step_0) \
    X(zvl_Object_B_AccessShop_KeyPress_32) \
    X(zvl_Object_B_AccessShop_Other_10) \
    X(zvl_Object_B_AccessShop_Draw_64) \
    X(zvl_Object_B_Arena_PreCreate_0) \
    X(zvl_Object_B_Arena_Other_10) \
    X(zvl_Object_B_Arena_Draw_64) \
    X(zvl_Object_B_Back_PreCreate_0) \
    X(zvl_Object_B_Back_Step_0) \
    X(zvl_Object_B_Back_Other_10) \
    X(zvl_Object_B_Back_Draw_64) \
    X(zvl_Object_B_BackHomeMenu_PreCreate_0) \
    X(zvl_Object_B_BackHomeMenu_Step_0) \
    X(zvl_Object_B_BackHomeMenu_Other_10) \
    X(zvl_Object_B_BackHomeMenu_Draw_64) \
    X(zvl_Object_B_PauseButton_Step_0) \
    X(zvl_Object_B_PauseButton_Other_10) \
    X(zvl_Object_B_PauseButton_Draw_0)  \
    X(zvl_Object_B_PauseButton_Draw_64) \
    X(zvl_Object_B_ContinueGame_PreCreate_0) \
    X(zvl_Object_B_ContinueGame_Other_4) \
    X(zvl_Object_B_ContinueGame_Other_10) \
    X(zvl_Object_B_EndGame_PreCreate_0) \
    X(zvl_Object_B_EndGame_Other_10) \
    X(zvl_Object_B_EndGame_Draw_0) \
    X(zvl_Object_B_EndGame_Draw_64) \
    X(zvl_Object_B_Credits_PreCreate_0) \
    X(zvl_Object_B_Credits_Other_10) \
    X(zvl_Object_B_CreditsEndGame_PreCreate_0) \
    X(zvl_Object_B_CreditsEndGame_Create_0) \
    X(zvl_Object_B_CreditsEndGame_Alarm_0) \
    X(zvl_Object_B_CreditsEndGame_Other_10) \
    X(zvl_Object_B_Discord_Step_0) \
    X(zvl_Object_B_Discord_Other_10) \
    X(zvl_Object_UI_Title_Draw_64) \
    X(zvl_Object_UI_Credits_Draw_64) \
    /* the list ends here */

#define ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_MENUS_BUTTONS_FUNCTIONS(ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE)
#undef ZV_GAME_MENUS_BUTTONS_FUNCTIONS_DECLARE
