// The names of the game's compiled functions, in code-index order, and nothing else: the data-file
// builder writes CODE, SCPT, OBJT and GLOB from this list without linking the functions, and
// game_table.cpp pairs each name with its function. X(name) is applied to every name.
//
// Names follow the compiled code's convention: "zvl_Object_<object>_<Event>_<number>" for event
// handlers, "zvl_Script_<script>" for scripts and "zvl_GlobalScript_<name>" for the code run once at
// game start.
#pragma once

#include "textlib/textlib_functions.h"
#include "game/manager/manager_functions.h"
#include "game/rules/rules_functions.h"
#include "game/pieces/pieces_functions.h"
#include "game/arenas/arenas_functions.h"
#include "game/hud/hud_functions.h"
#include "game/shop/shop_functions.h"
#include "game/menus/menus_functions.h"
#include "game/settings/settings_functions.h"
#include "game/effects/effects_functions.h"

#define ZV_GAME_FUNCTIONS(X)              \
    X(zvl_GlobalScript_init_counters)     \
    X(zvl_Script_save_progress)           \
    X(zvl_Script_language_fonts)          \
    X(zvl_Script_typist_heard)            \
    X(zvl_Object_obj_base_Create_0)       \
    X(zvl_Object_obj_counter_Create_0)    \
    X(zvl_Object_obj_counter_Step_0)      \
    X(zvl_Object_obj_counter_KeyPress_32) \
    X(zvl_Object_obj_counter_KeyPress_78) \
    X(zvl_Object_obj_counter_Draw_0)      \
    X(zvl_Object_obj_spark_Create_0)      \
    X(zvl_Object_obj_spark_Step_0)        \
    X(zvl_Object_obj_spark_Destroy_0)     \
    X(zvl_Object_obj_spark_Draw_0)        \
    X(zvl_Object_obj_goal_Create_0)       \
    X(zvl_Object_obj_goal_Step_0)         \
    X(zvl_Object_obj_goal_Draw_0)                            \
    X(zvl_Object_obj_library_text_Draw_0)                    \
    X(zvl_Object_obj_library_typist_Create_0)                \
    X(zvl_Object_obj_library_typist_Step_0)                  \
    X(zvl_Object_obj_library_typist_Draw_0)                  \
    X(zvl_Object_obj_arena_manager_Create_0)                 \
    X(zvl_Object_obj_arena_manager_Step_1)                   \
    X(zvl_Object_obj_arena_manager_Step_0)                   \
    X(zvl_Object_obj_arena_manager_Draw_64)                  \
    X(zvl_Object_obj_arena_wall_Create_0)                    \
    X(zvl_Object_obj_arena_piece_Create_0)                   \
    X(zvl_Object_obj_arena_piece_Collision_obj_arena_piece)  \
    X(zvl_Object_obj_arena_piece_Collision_obj_arena_wall)   \
    X(zvl_Object_obj_arena_piece_Draw_0)                     \
    ZV_GAME_MANAGER_FUNCTIONS(X) \
    ZV_GAME_RULES_FUNCTIONS(X) \
    ZV_GAME_PIECES_FUNCTIONS(X) \
    ZV_GAME_ARENAS_FUNCTIONS(X) \
    ZV_GAME_HUD_FUNCTIONS(X) \
    ZV_GAME_SHOP_FUNCTIONS(X) \
    ZV_GAME_MENUS_FUNCTIONS(X) \
    ZV_GAME_SETTINGS_FUNCTIONS(X) \
    ZV_GAME_EFFECTS_FUNCTIONS(X)

// The list as plain texts, for tools that only need the names: the game's, then the text library's
// (textlib/textlib_functions.h), the order of the joined table.
#define ZV_GAME_FUNCTION_NAME(name) #name,
inline constexpr const char* kGameFunctionNames[] = {ZV_GAME_FUNCTIONS(ZV_GAME_FUNCTION_NAME)
                                                         ZV_TEXTLIB_FUNCTIONS(ZV_GAME_FUNCTION_NAME)};
// The constructor scripts: the game's, then the text library's.
#define ZV_GAME_CONSTRUCTORS(X) ZV_GAME_EFFECTS_CONSTRUCTORS(X)
inline constexpr const char* kGameConstructorNames[] = {ZV_GAME_CONSTRUCTORS(ZV_GAME_FUNCTION_NAME)
                                                            ZV_TEXTLIB_CONSTRUCTORS(ZV_GAME_FUNCTION_NAME)};
#undef ZV_GAME_FUNCTION_NAME
