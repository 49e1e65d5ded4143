// The arenas area: the outline scripts (outline.h), the arena objects and the arena copy.
#pragma once

#include "runner/core/code/code.h"

class CCode;
class CInstance;
struct RValue;

// Every outline script with its script file (one file a script; the triangle arena's file is named
// otherwise).
#define ZV_ARENA_OUTLINES(X)            \
    X(Arena1_L, Arena1_L)               \
    X(Arena1_N, Arena1_N)               \
    X(Arena2_L, Arena2_L)               \
    X(Arena2_Normal, Arena2_Normal)     \
    X(Arena3_L, Arena3_L)               \
    X(Arena3_N, Arena3_N)               \
    X(Arena4_L, Arena4_L)               \
    X(Arena4_N, Arena4_N)               \
    X(Arena5_L, Arena5_L)               \
    X(Arena5_N, Arena5_N)               \
    X(Arena6_L, Arena6_L)               \
    X(Arena6_N, Arena6_N)               \
    X(Arena7_Bis, Arena7_Bis)           \
    X(Arena7_N, Arena7_N)               \
    X(ArenaLarge1, ArenaLarge1)         \
    X(Arene1, Arene1)                   \
    X(FixDC7_N, FixDC7_N)               \
    X(FixDC_1, FixDC_1)                 \
    X(FixDC_1_L, FixDC_1_L)             \
    X(FixDC_2, FixDC_2)                 \
    X(FixDC_2_L, FixDC_2_L)             \
    X(FixDC_3, FixDC_3)                 \
    X(FixDC_3_L, FixDC_3_L)             \
    X(FixDC_4, FixDC_4)                 \
    X(FixDC_4_L, FixDC_4_L)             \
    X(FixDC_5, FixDC_5)                 \
    X(FixDC_5_L, FixDC_5_L)             \
    X(FixDC_6, FixDC_6)                 \
    X(FixDC_6_L, FixDC_6_L)             \
    X(FixDC_7_L, FixDC_7_L)             \
    X(FixDC_8, FixDC_8)                 \
    X(FixDC_8_L, FixDC_8_L)             \
    X(Jshape, Jshape)                   \
    X(Lshape, Lshape)                   \
    X(Sshape, Sshape)                   \
    X(Test_Max, Test_Max)               \
    X(TriangleArena, Arene3_Test)       \
    X(Tshape, Tshape)                   \
    X(Zshape, Zshape)                   \
    X(arena_challenge, arena_challenge) \
    X(fixscrew, fixscrew)

// The arena objects by how they run their outline: plain, with the pose restored after the outline
// at Room Start, with the pose restored at Create, and the daily-challenge arenas, which call theirs
// directly.
#define ZV_ARENA_OBJECTS_PLAIN(X) \
    X(Arena_1, Arena1_N)          \
    X(Arena_1_Large, Arena1_L)    \
    X(Arena_2, Arena2_Normal)     \
    X(Arena_2_Large, Arena2_L)    \
    X(Arena_3_Large, Arena3_L)    \
    X(Arena_4, Arena4_N)          \
    X(Arena_4_Large, Arena4_L)    \
    X(Arena_5, Arena5_N)          \
    X(Arena_5_Large, Arena5_L)    \
    X(Arena_Aux, Arena3_N)        \
    X(Arena_Aux_Large, Arena3_L)

#define ZV_ARENA_OBJECTS_POSE_AT_START(X) \
    X(Arena_3, Arena3_N)                  \
    X(Arena_7, Arena3_N)                  \
    X(Arena_7_Large, Arena3_L)

#define ZV_ARENA_OBJECTS_POSE_AT_CREATE(X) \
    X(Arena_6, Arena6_N)                   \
    X(Arena_6_Large, Arena6_L)

#define ZV_ARENA_OBJECTS_DIRECT(X) \
    X(Arena_DC_1_L, FixDC_1_L)     \
    X(Arena_DC_1, FixDC_1)         \
    X(Arena_DC_2_L, FixDC_2_L)     \
    X(Arena_DC_2, FixDC_2)         \
    X(Arena_DC_3_L, FixDC_3_L)     \
    X(Arena_DC_3, FixDC_3)         \
    X(Arena_DC_4_L, FixDC_4_L)     \
    X(Arena_DC_4, FixDC_4)         \
    X(Arena_DC_5_L, FixDC_5_L)     \
    X(Arena_DC_5, FixDC_5)         \
    X(Arena_DC_6_L, FixDC_6_L)     \
    X(Arena_DC_6, FixDC_6)         \
    X(Arena_DC_7_L, FixDC_7_L)     \
    X(Arena_DC_7, FixDC7_N)        \
    X(Arena_DC_8_L, FixDC_8_L)     \
    X(Arena_DC_8, FixDC_8)

#define ZV_ARENA_SCRIPT_DECLARE(script, file)                                    \
    RValue* zvl_Script_##script(CInstance*, CInstance*, RValue*, int, RValue**); \
    RValue* zvl_GlobalScript_##file(CInstance*, CInstance*, RValue*, int, RValue**);
ZV_ARENA_OUTLINES(ZV_ARENA_SCRIPT_DECLARE)
#undef ZV_ARENA_SCRIPT_DECLARE

#define ZV_ARENA_HANDLER_DECLARE(object, script)                                  \
    void zvl_Object_##object##_Create_0(CInstance*, CInstance*, CCode*, RValue*); \
    void zvl_Object_##object##_Other_4(CInstance*, CInstance*, CCode*, RValue*);
#define ZV_ARENA_POSE_DECLARE(object, script) \
    ZV_ARENA_HANDLER_DECLARE(object, script)  \
    void zvl_Object_##object##_Other_5(CInstance*, CInstance*, CCode*, RValue*);
ZV_ARENA_OBJECTS_PLAIN(ZV_ARENA_HANDLER_DECLARE)
ZV_ARENA_OBJECTS_DIRECT(ZV_ARENA_HANDLER_DECLARE)
ZV_ARENA_OBJECTS_POSE_AT_START(ZV_ARENA_POSE_DECLARE)
ZV_ARENA_OBJECTS_POSE_AT_CREATE(ZV_ARENA_POSE_DECLARE)
#undef ZV_ARENA_POSE_DECLARE
#undef ZV_ARENA_HANDLER_DECLARE

void zvl_Object_ArenaCopyManager_Create_0(CInstance*, CInstance*, CCode*, RValue*);
void zvl_Object_CirclesBehavior_Collision_ArenaParent(CInstance*, CInstance*, CCode*, RValue*);
