// The compiled functions of the item pieces (bomb, dart, eyeballs, simple items, heart, TNT) and the
// letter pieces, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_PIECES_ITEMS_FUNCTIONS(X) \
    X(zvl_Object_OtherObjects_Create_0) \
    X(zvl_Object_Brick_Create_0) \
    X(zvl_Object_Brick_Other_4) \
    X(zvl_Object_Bullet_Create_0) \
    X(zvl_Object_ChristmasBall_Create_0) \
    X(zvl_Object_Donut_Collision_CirclesBehavior) \
    X(zvl_Object_Donut_Mouse_4) \
    X(zvl_Object_Bomb_Create_0) \
    X(zvl_Object_Bomb_Alarm_0) \
    X(zvl_Object_Bomb_Destroy_0) \
    X(zvl_Object_TNT_PreCreate_0) \
    X(zvl_Object_TNT_Create_0) \
    X(zvl_Object_TNT_Alarm_0) \
    X(zvl_Object_Dart_Step_0) \
    X(zvl_Object_Dart_Collision_CirclesBehavior) \
    X(zvl_Object_Dart_Other_4) \
    X(zvl_Object_Dart_Other_5) \
    X(zvl_Object_Eyeball_Create_0) \
    X(zvl_Object_Eyeball_Alarm_4) \
    X(zvl_Object_Eyeball_Other_4) \
    X(zvl_Object_GoldenEyeball_Create_0) \
    X(zvl_Object_GoldenEyeball_Alarm_4) \
    X(zvl_Object_Heart_Create_0) \
    X(zvl_Object_Heart_Step_0) \
    X(zvl_Object_Heart_Draw_64) \
    X(zvl_Object_JLetter_Create_0) \
    X(zvl_Object_JLetter_Other_4) \
    X(zvl_Object_JLetter_Step_0) \
    X(zvl_Object_JLetter_Collision_JLetter) \
    X(zvl_Object_LLetter_Create_0) \
    X(zvl_Object_LLetter_Other_4) \
    X(zvl_Object_LLetter_Step_0) \
    X(zvl_Object_LLetter_Collision_LLetter) \
    X(zvl_Object_SLetter_Create_0) \
    X(zvl_Object_SLetter_Other_4) \
    X(zvl_Object_SLetter_Step_0) \
    X(zvl_Object_SLetter_Collision_SLetter) \
    X(zvl_Object_OLetter_Step_0) \
    X(zvl_Object_OLetter_Collision_OLetter) \
    X(zvl_Object_ILetter_Create_0) \
    X(zvl_Object_ILetter_Alarm_0) \
    X(zvl_Object_ILetter_Step_0) \
    X(zvl_Object_ILetter_Collision_CirclesBehavior) \
    X(zvl_Object_TLetter_PreCreate_0) \
    X(zvl_Object_TLetter_Create_0) \
    X(zvl_Object_TLetter_Other_4) \
    X(zvl_Object_TLetter_Step_0) \
    X(zvl_Object_TLetter_Collision_TLetter) \
    X(zvl_Object_ZLetter_PreCreate_0) \
    X(zvl_Object_ZLetter_Create_0) \
    X(zvl_Object_ZLetter_Other_4) \
    X(zvl_Object_ZLetter_Step_0) \
    X(zvl_Object_ZLetter_Collision_ZLetter) \
    /* the list ends here */

#define ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_PIECES_ITEMS_FUNCTIONS(ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE)
#undef ZV_GAME_PIECES_ITEMS_FUNCTIONS_DECLARE
