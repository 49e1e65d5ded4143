// obj_arena_piece: a circle body of its tier's radius that merges with a touching piece of its tier.
#include "game/benchmark_arena/arena.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"

using namespace arena;
using namespace zv;

namespace {
// The sprite's disc is 128 pixels across: a scale of radius / 64 gives the body's size.
constexpr double kSpriteRadius = 64;
}  // namespace

void zvl_Object_obj_arena_piece_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // tier = global.next_tier; merged = false;
    self[g_VAR_tier] = global[g_VAR_next_tier];
    self[g_VAR_merged] = false;
    Line(2);  // var f = physics_fixture_create();
    Value f = Call(f_physics_fixture_create);
    Line(3);  // physics_fixture_set_circle_shape(f, 18 + 9 * tier);
    Call(f_physics_fixture_set_circle_shape, f, 18 + 9 * self[g_VAR_tier]);
    Line(4);  // physics_fixture_set_density(f, 1);
    Call(f_physics_fixture_set_density, f, 1);
    Line(5);  // physics_fixture_set_friction(f, 0.2);
    Call(f_physics_fixture_set_friction, f, 0.2);
    Line(6);  // physics_fixture_set_restitution(f, 0.1);
    Call(f_physics_fixture_set_restitution, f, 0.1);
    Line(7);  // physics_fixture_bind(f, id);
    Call(f_physics_fixture_bind, f, self.id());
    Line(8);  // physics_fixture_delete(f);
    Call(f_physics_fixture_delete, f);
}

// Both pieces of a touching pair see the event; the first to see it merges them.
void zvl_Object_obj_arena_piece_Collision_obj_arena_piece(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (merged || other.merged || other.tier != tier || tier >= 10) exit;
    if (self[g_VAR_merged] || other[g_VAR_merged] || other[g_VAR_tier] != self[g_VAR_tier] ||
        self[g_VAR_tier] >= kTopTier)
        return;
    Line(2);  // merged = true; other.merged = true;
    self[g_VAR_merged] = true;
    other[g_VAR_merged] = true;
    Line(3);  // global.next_tier = tier + 1;
    global[g_VAR_next_tier] = self[g_VAR_tier] + 1;
    Line(4);  // instance_create_depth((x + other.x) / 2, (y + other.y) / 2, 0, obj_arena_piece);
    Call(f_instance_create_depth, (self.x() + other.x()) / 2, (self.y() + other.y()) / 2, 0, obj_arena_piece);
    Line(5);  // global.merge_score += 2 * (tier + 1); global.merges += 1;
    global[g_VAR_merge_score] += 2 * (self[g_VAR_tier] + 1);
    global[g_VAR_merges] += 1;
    Line(6);  // instance_destroy(other); instance_destroy();
    Call(f_instance_destroy, other.id());
    Call(f_instance_destroy);
}

// Touching a wall needs a handler for the two to collide at all.
void zvl_Object_obj_arena_piece_Collision_obj_arena_wall(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
}

void zvl_Object_obj_arena_piece_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var s = (18 + 9 * tier) / 64;
    Value s = (18 + 9 * self[g_VAR_tier]) / kSpriteRadius;
    Line(2);  // draw_sprite_ext(spr_arena_piece, 0, x + 6, y + 6, s, s, image_angle, c_black, 0.4);
    Call(f_draw_sprite_ext, spr_arena_piece, 0, self.x() + 6, self.y() + 6, s, s, self.image_angle(), c_black, 0.4);
    Line(3);  // draw_sprite_ext(spr_arena_piece, 0, x, y, s, s, image_angle, c_white, 1);
    Call(f_draw_sprite_ext, spr_arena_piece, 0, self.x(), self.y(), s, s, self.image_angle(), c_white, 1);
}
