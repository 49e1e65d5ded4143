// The compiled functions of the merge rules' base code, in code-index order.
#pragma once

// CirclesBehavior's and the shadow manager's event handlers: the first of the base code's functions.
#define ZV_GAME_RULES_BASE_HANDLERS(X)                      \
    X(zvl_Object_CirclesBehavior_PreCreate_0)               \
    X(zvl_Object_CirclesBehavior_Create_0)                  \
    X(zvl_Object_CirclesBehavior_Destroy_0)                 \
    X(zvl_Object_CirclesBehavior_Step_0)                    \
    X(zvl_Object_CirclesBehavior_Other_5)                   \
    X(zvl_Object_CirclesBehavior_Other_4)                   \
    X(zvl_Object_CirclesBehavior_Collision_CirclesBehavior) \
    X(zvl_Object_CirclesBehavior_Collision_Donut)           \
    X(zvl_Object_CirclesBehavior_Collision_DeathLine)       \
    X(zvl_Object_CirclesBehavior_Mouse_4)                   \
    X(zvl_Object_CirclesBehavior_Draw_0)                    \
    X(zvl_Object_CirclesBehavior_Draw_64)                   \
    X(zvl_Object_ShadowManager_Draw_0)

#define ZV_GAME_RULES_BASE_FUNCTIONS(X)                     \
    ZV_GAME_RULES_BASE_HANDLERS(X)                          \
    X(zvl_Script_ObjectCombine)                             \
    X(zvl_Script_BurstLooseLife)                            \
    X(zvl_Script_CirclePurchase)                            \
    X(zvl_Script_Generate)                                  \
    X(zvl_Script_GenerateMiddle)                            \
    X(zvl_Script_Approach)                                  \
    X(zvl_Script_ScoreText)                                 \
    X(zvl_Script_ScoreTextGold)                             \
    X(zvl_Script_ScoreTextHeart)                            \
    X(zvl_Script_ScoreTextDeleter)                          \
    X(zvl_GlobalScript_ScoreText)                           \
    X(zvl_GlobalScript_ScoreTextGold)                       \
    X(zvl_GlobalScript_ScoreTextHeart)                      \
    X(zvl_GlobalScript_ScoreTextDeleter)                    \
    /* the list ends here */
