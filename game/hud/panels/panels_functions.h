// The compiled functions of the HUD's counters, tooltips and help panels, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_HUD_PANELS_FUNCTIONS(X) \
    X(zvl_Object__CameraManager_Other_4) \
    X(zvl_Object_UI_Score_Draw_64) \
    X(zvl_Object_UI_Money_Draw_64) \
    X(zvl_Object_UI_Objective_Draw_64) \
    X(zvl_Object_UI_Deleter_Draw_64) \
    X(zvl_Object_UIManager_Create_0) \
    X(zvl_Object_UIManager_Step_0) \
    X(zvl_Object_UIManager_Draw_64) \
    X(zvl_Object_RoundDisplay_Draw_64) \
    X(zvl_Object_UI_BossName_Create_0) \
    X(zvl_Object_UI_BossName_Draw_64) \
    X(zvl_Object_ScoreTextDraw_PreCreate_0) \
    X(zvl_Object_ScoreTextDraw_Draw_64) \
    X(zvl_Object_GoldTextDraw_PreCreate_0) \
    X(zvl_Object_GoldTextDraw_Draw_64) \
    X(zvl_Object_HeartTextDraw_PreCreate_0) \
    X(zvl_Object_HeartTextDraw_Draw_64) \
    X(zvl_Object_DeleterTextDraw_PreCreate_0) \
    X(zvl_Object_DeleterTextDraw_Draw_64) \
    X(zvl_Object_HeartDrawArenaCopy_Draw_0) \
    X(zvl_Object_UI_CursorQuestion_Create_0) \
    X(zvl_Object_UI_CursorQuestion_Mouse_3) \
    X(zvl_Object_UI_CursorQuestion_Mouse_11) \
    X(zvl_Object_UI_CursorQuestion_Draw_0) \
    X(zvl_Object_UI_CursorQuestion_Draw_64) \
    X(zvl_Object_UI_DeletersQuestion_Create_0) \
    X(zvl_Object_UI_DeletersQuestion_Draw_0) \
    X(zvl_Object_UI_DeletersQuestion_Draw_64) \
    X(zvl_Object_UI_HealthQuestion_Create_0) \
    X(zvl_Object_UI_HealthQuestion_Draw_0) \
    X(zvl_Object_UI_HealthQuestion_Draw_64) \
    X(zvl_Object_UI_MoneyQuestion_Create_0) \
    X(zvl_Object_UI_MoneyQuestion_Draw_0) \
    X(zvl_Object_UI_MoneyQuestion_Draw_64) \
    X(zvl_Object_UI_ObjectiveQuestion_Create_0) \
    X(zvl_Object_UI_ObjectiveQuestion_Draw_0) \
    X(zvl_Object_UI_ObjectiveQuestion_Draw_64) \
    X(zvl_Object_UI_ScoreQuestion_Create_0) \
    X(zvl_Object_UI_ScoreQuestion_Mouse_3) \
    X(zvl_Object_UI_ScoreQuestion_Mouse_11) \
    X(zvl_Object_UI_ScoreQuestion_Draw_0) \
    X(zvl_Object_UI_ScoreQuestion_Draw_64) \
    /* the list ends here */

#define ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_HUD_PANELS_FUNCTIONS(ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE)
#undef ZV_GAME_HUD_PANELS_FUNCTIONS_DECLARE
