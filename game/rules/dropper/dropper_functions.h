// The compiled functions of the merge rules' dropper code, in code-index order: the dropper, the
// death line, the deleter tool, the gamepad cursor and the pointer body.
#pragma once

#define ZV_GAME_RULES_DROPPER_FUNCTIONS(X)  \
    X(zvl_Object_Cloud_PreCreate_0)         \
    X(zvl_Object_Cloud_Create_0)            \
    X(zvl_Object_Cloud_Step_0)              \
    X(zvl_Object_Cloud_Mouse_53)            \
    X(zvl_Object_Cloud_Alarm_0)             \
    X(zvl_Object_Cloud_Other_4)             \
    X(zvl_Object_Cloud_Other_5)             \
    X(zvl_Object_Cloud_Draw_0)              \
    X(zvl_Object_Cloud_Draw_64)             \
    X(zvl_Object_Cloud_Draw_75)             \
    X(zvl_Object_DeathLine_Other_4)         \
    X(zvl_Object_DeathLine_Alarm_7)         \
    X(zvl_Object_DeleteManager_Other_4)     \
    X(zvl_Object_DeleteManager_Step_0)      \
    X(zvl_Object_CursorController_Create_0) \
    X(zvl_Object_CursorController_Step_0)   \
    X(zvl_Object_CursorController_Alarm_8)  \
    X(zvl_Object_CursorController_Draw_64)  \
    X(zvl_Object_MousePhysicsTest_Step_0)

// Every entry above is an event handler.
class CInstance;
class CCode;
struct RValue;
#define ZV_GAME_RULES_DROPPER_DECLARE(name) \
    void name(CInstance* self, CInstance* other, CCode* code, RValue* result);
ZV_GAME_RULES_DROPPER_FUNCTIONS(ZV_GAME_RULES_DROPPER_DECLARE)
#undef ZV_GAME_RULES_DROPPER_DECLARE
