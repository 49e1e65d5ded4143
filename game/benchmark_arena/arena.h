// The arena: the merge game's core loop and nothing else, to measure the runner's cost per frame.
// Pieces (circle bodies) fall into a U of three static edges; two touching pieces of one tier merge
// into one of the next tier at their midpoint; new pieces drop in while fewer than the wanted count
// live. After a warm-up the manager times every frame and, at the wanted count, prints one line and
// ends the game. PIECES and FRAMES in the environment set the counts.
#pragma once

#include <cstdint>

#include "content_ids/arena.h"

class CCode;
class CInstance;
struct RValue;

// Asset ids (obj_arena_piece, spr_arena_piece, fnt_arena, ...) come from the header zvpack makes from
// content/benchmark_arena.
namespace arena {
constexpr int32_t kDefaultPieces = 150;
constexpr int32_t kDefaultFrames = 600;
constexpr int32_t kWarmUpFrames = 60;
constexpr int32_t kTopTier = 10;
// The walls: (560, 200) down to (560, 1000), across to (1360, 1000), up to (1360, 200).
constexpr float kLeft = 560, kRight = 1360, kTop = 200, kBottom = 1000;
}  // namespace arena

void zvl_Object_obj_arena_manager_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_manager_Step_1(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_manager_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_manager_Draw_64(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_wall_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_piece_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_arena_piece_Collision_obj_arena_piece(CInstance* self, CInstance* other, CCode* code,
                                                          RValue* result);
void zvl_Object_obj_arena_piece_Collision_obj_arena_wall(CInstance* self, CInstance* other, CCode* code,
                                                         RValue* result);
void zvl_Object_obj_arena_piece_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
