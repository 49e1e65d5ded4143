// obj_arena_manager: sets the scene up, drops pieces in, draws the score line and times the frames.
#include "game/benchmark_arena/arena.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"

using namespace arena;
using namespace zv;

namespace {

constexpr int32_t tm_none = 2;  // frames unpaced: the scene is a benchmark
// Metres per second squared; the room record keeps whole numbers only, so the scene sets it itself.
constexpr double kGravity = 12.753;

// A whole number from the environment, or fallback when the variable is unset or not digits.
Value CountFromEnvironment(const char* variable, int32_t fallback) {
    Value text = Call(f_environment_get_variable, variable);
    if (text != ""_k && Call(f_string_digits, text) == text && Call(f_real, text) > 0) return Call(f_real, text);
    return fallback;
}

// Drops one piece of tier at (x, y).
void DropPiece(const Value& tier, const Value& x, const Value& y) {
    global[g_VAR_next_tier] = tier;
    Call(f_instance_create_depth, x, y, 0, obj_arena_piece);
}

}  // namespace

void zvl_Object_obj_arena_manager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // random_set_seed(1);
    Call(f_random_set_seed, 1);
    Line(2);  // physics_world_gravity(0, 12.753);
    Call(f_physics_world_gravity, 0, kGravity);
    Line(3);  // display_set_timing_method(tm_none);
    Call(f_display_set_timing_method, tm_none);
    Line(4);  // piece_goal = count_from_environment("PIECES", 150);
    self[g_VAR_piece_goal] = CountFromEnvironment("PIECES", kDefaultPieces);
    Line(5);  // frame_goal = count_from_environment("FRAMES", 600);
    self[g_VAR_frame_goal] = CountFromEnvironment("FRAMES", kDefaultFrames);
    Line(6);  // frame_count = 0; frame_times = []; last_timer = get_timer();
    self[g_VAR_frame_count] = 0;
    self[g_VAR_frame_times] = Value::Array({});
    self[g_VAR_last_timer] = Call(f_get_timer);
    Line(7);  // global.merge_score = 0; global.merges = 0;
    global[g_VAR_merge_score] = 0;
    global[g_VAR_merges] = 0;
    Line(8);  // for (var i = 0; i < piece_goal; i++)
    for (Value i = 0; i < self[g_VAR_piece_goal]; ++i) {
        Line(9);  // var tier = irandom(3);
        Value tier = Call(f_irandom, 3);
        Line(10);  // drop_piece(tier, 600 + random(720), 200 - 40 * i);
        DropPiece(tier, 600 + Call(f_random, 720), 200 - 40 * i);
    }
}

// Begin Step: one frame has passed since the last; after the warm-up its time is kept, and at the
// wanted count the line is printed and the game ends.
void zvl_Object_obj_arena_manager_Step_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // frame_count += 1;
    self[g_VAR_frame_count] += 1;
    Line(2);  // var now = get_timer();
    Value now = Call(f_get_timer);
    Line(3);  // if (frame_count > 60) array_push(frame_times, (now - last_timer) / 1000);
    if (self[g_VAR_frame_count] > kWarmUpFrames)
        Call(f_array_push, self[g_VAR_frame_times], (now - self[g_VAR_last_timer]) / 1000);
    Line(4);  // last_timer = now;
    self[g_VAR_last_timer] = now;
    Line(5);  // var n = array_length(frame_times);
    Value n = Call(f_array_length, self[g_VAR_frame_times]);
    Line(6);  // if (n < frame_goal) exit;
    if (n < self[g_VAR_frame_goal]) return;
    Line(7);  // var times = frame_times; array_sort(times, true);
    Value times = self[g_VAR_frame_times];
    Call(f_array_sort, times, true);
    Line(8);  // var total = 0; for (var i = 0; i < n; i++) total += times[i];
    Value total = 0;
    for (Value i = 0; i < n; ++i) total += times[i.Int()];
    Line(9);  // var half = n div 2;
    const int32_t half = n.Int() / 2;
    Line(10);  // var median = (n mod 2 == 1) ? times[half] : (times[half - 1] + times[half]) / 2;
    Value median = n % 2 == 1 ? Value(times[half]) : (times[half - 1] + times[half]) / 2;
    Line(11);  // show_debug_message("arena pieces=" + ... );
    Call(f_show_debug_message, "arena pieces="_k + Call(f_string, self[g_VAR_piece_goal]) +
                                   " frames="_k + Call(f_string, n) +
                                   " mean_ms="_k + Call(f_string_format, total / n, 1, 3) +
                                   " median_ms="_k + Call(f_string_format, median, 1, 3));
    Line(12);  // game_end();
    Call(f_game_end);
}

// Step: while fewer pieces live than wanted, every 10th frame drops one more.
void zvl_Object_obj_arena_manager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(obj_arena_piece) < piece_goal && frame_count mod 10 == 0)
    if (Call(f_instance_number, obj_arena_piece) < self[g_VAR_piece_goal] && self[g_VAR_frame_count] % 10 == 0) {
        Line(2);  // drop_piece(irandom(3), 700 + random(500), 100);
        Value tier = Call(f_irandom, 3);
        DropPiece(tier, 700 + Call(f_random, 500), 100);
    }
}

void zvl_Object_obj_arena_manager_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // draw_set_font(fnt_arena); draw_set_colour(c_white);
    Call(f_draw_set_font, fnt_arena);
    Call(f_draw_set_colour, c_white);
    Line(2);  // draw_text(32, 32, "Score: " + string(global.merge_score) + "   Pieces: " + string(instance_number(obj_arena_piece)));
    Call(f_draw_text, 32, 32,
         "Score: "_k + Call(f_string, global[g_VAR_merge_score]) + "   Pieces: "_k +
             Call(f_string, Call(f_instance_number, obj_arena_piece)));
}

// obj_arena_wall: the U as three edges of one static body.
void zvl_Object_obj_arena_wall_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var f = physics_fixture_create();
    Value f = Call(f_physics_fixture_create);
    Line(2);  // physics_fixture_set_edge_shape(f, 560 - x, 200 - y, 560 - x, 1000 - y); physics_fixture_bind(f, id);
    Call(f_physics_fixture_set_edge_shape, f, kLeft - self.x(), kTop - self.y(), kLeft - self.x(), kBottom - self.y());
    Call(f_physics_fixture_bind, f, self.id());
    Line(3);  // physics_fixture_set_edge_shape(f, 560 - x, 1000 - y, 1360 - x, 1000 - y); physics_fixture_bind(f, id);
    Call(f_physics_fixture_set_edge_shape, f, kLeft - self.x(), kBottom - self.y(), kRight - self.x(), kBottom - self.y());
    Call(f_physics_fixture_bind, f, self.id());
    Line(4);  // physics_fixture_set_edge_shape(f, 1360 - x, 1000 - y, 1360 - x, 200 - y); physics_fixture_bind(f, id);
    Call(f_physics_fixture_set_edge_shape, f, kRight - self.x(), kBottom - self.y(), kRight - self.x(), kTop - self.y());
    Call(f_physics_fixture_bind, f, self.id());
    Line(5);  // physics_fixture_delete(f);
    Call(f_physics_fixture_delete, f);
}
