// The compiled functions of the merge rules' runs code, in code-index order.
#pragma once

#define ZV_GAME_RULES_RUNS_FUNCTIONS(X) \
    X(zvl_Script_Wave)                  \
    X(zvl_GlobalScript_Wave)            \
    X(zvl_Script_CreateGame)            \
    X(zvl_GlobalScript_CreateGame)      \
    X(zvl_Script_StartChallenge)        \
    X(zvl_GlobalScript_StartChallenge)  \
    X(zvl_Script_StorageGenerate)       \
    X(zvl_GlobalScript_StorageGenerate) \
    X(zvl_Script_WallManagement)        \
    X(zvl_GlobalScript_WallManagement)  \
    X(zvl_Object_BossManager_Create_0)  \
    X(zvl_Object_BossManager_Other_4)   \
    X(zvl_Object_BossManager_Step_0)    \
    X(zvl_Object_BossManager_Alarm_1)   \
    X(zvl_Object_BossManager_Alarm_2)
