// The compiled functions of the game's manager code, in code-index order; game_functions.h joins
// every area's list into the one table.
#pragma once

#include "runner/core/code/code.h"

class CCode;

// Scripts and the code their files run at game start.
#define ZV_GAME_MANAGER_SCRIPTS(X)          \
    X(zvl_GlobalScript_Translation)         \
    X(zvl_Script_InitTranslations)          \
    X(zvl_Script_Text)                      \
    X(zvl_GlobalScript_TextDataGive)        \
    X(zvl_Script_TextDataGive)              \
    X(zvl_GlobalScript_LoadDeviceData)      \
    X(zvl_Script_LoadDeviceData)            \
    X(zvl_GlobalScript_SaveDeviceData)      \
    X(zvl_Script_SaveDeviceData)            \
    X(zvl_GlobalScript_LoadPlayerData)      \
    X(zvl_Script_LoadPlayerData)            \
    X(zvl_GlobalScript_SavePlayerData)      \
    X(zvl_Script_SavePlayerData)            \
    X(zvl_GlobalScript_SaveGameStatus)      \
    X(zvl_Script_SaveGameStatus)            \
    X(zvl_GlobalScript_LoadGameStatus)      \
    X(zvl_Script_LoadGameStatus)            \
    X(zvl_GlobalScript_ShowControllerInput) \
    X(zvl_Script_ShowControllerInput)       \
    X(zvl_GlobalScript_Sequence3_Events121) \
    X(zvl_Script_Survived)

// Event handlers of the manager's objects.
#define ZV_GAME_MANAGER_HANDLERS(X)          \
    X(zvl_Object_GlobalManager_Create_0)     \
    X(zvl_Object_GlobalManager_Other_2)      \
    X(zvl_Object_GlobalManager_Other_3)      \
    X(zvl_Object_GlobalManager_Other_4)      \
    X(zvl_Object_GlobalManager_Other_5)      \
    X(zvl_Object_GlobalManager_Alarm_6)      \
    X(zvl_Object_GlobalManager_Step_0)       \
    X(zvl_Object_GlobalManager_Alarm_3)      \
    X(zvl_Object_GlobalManager_Alarm_4)      \
    X(zvl_Object_GlobalManager_Alarm_5)      \
    X(zvl_Object_GlobalManager_KeyPress_27)  \
    X(zvl_Object_GlobalManager_KeyPress_65)  \
    X(zvl_Object_GlobalManager_KeyPress_68)  \
    X(zvl_Object_GlobalManager_KeyPress_87)  \
    X(zvl_Object_GlobalManager_KeyPress_114) \
    X(zvl_Object_GlobalManager_KeyPress_115) \
    X(zvl_Object_GlobalManager_KeyPress_116) \
    X(zvl_Object_GlobalManager_Draw_0)       \
    X(zvl_Object_GlobalManager_Draw_64)      \
    X(zvl_Object_GlobalManager_Draw_75)    \
    X(zvl_Object_GlobalManager_Mouse_53)   \
    X(zvl_Object_GlobalManager_Mouse_56)   \
    X(zvl_Object_MenuFunThingy_Create_0)   \
    X(zvl_Object_MenuFunThingy_Alarm_0)      \
    X(zvl_Object_LoadingGame_Create_0)       \
    X(zvl_Object_LoadingGame_Step_0)         \
    X(zvl_Object_LoadingGame_Draw_64)        \
    X(zvl_Object_Logo_Storvik_SecondE_Create_0) \
    X(zvl_Object_WallInvisibleMenu_Create_0) \
    X(zvl_Object_WallInvisibleMenu_Collision_CirclesBehavior) \
    X(zvl_Object_ButtonTemplate_PreCreate_0) \
    X(zvl_Object_ButtonTemplate_Create_0)    \
    X(zvl_Object_ButtonTemplate_Step_0)      \
    X(zvl_Object_ButtonTemplate_Other_10)    \
    X(zvl_Object_ButtonTemplate_Draw_64)     \
    X(zvl_Object_GlobalManager_Step_1)

#define ZV_GAME_MANAGER_FUNCTIONS(X) ZV_GAME_MANAGER_SCRIPTS(X) ZV_GAME_MANAGER_HANDLERS(X)

#define ZV_GAME_MANAGER_SCRIPT_DECLARE(name) RValue* name(CInstance*, CInstance*, RValue*, int, RValue**);
ZV_GAME_MANAGER_SCRIPTS(ZV_GAME_MANAGER_SCRIPT_DECLARE)
#undef ZV_GAME_MANAGER_SCRIPT_DECLARE
#define ZV_GAME_MANAGER_HANDLER_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_MANAGER_HANDLERS(ZV_GAME_MANAGER_HANDLER_DECLARE)
#undef ZV_GAME_MANAGER_HANDLER_DECLARE
