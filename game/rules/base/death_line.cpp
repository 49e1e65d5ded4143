// The death line: a piece touching it in the arena costs a life, with a burst, a heart popup, a
// screen shake and (with a gamepad in use) a vibration.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
constexpr int32_t kBurstShape = 8;
constexpr int32_t kBurstCount = 1000;
constexpr int32_t kLongestLife = 80;  // steps, the particles' longest life
constexpr int32_t time_source_game = 1;
constexpr int32_t time_source_units_frames = 1;
}  // namespace

void zvl_Object_CirclesBehavior_Collision_DeathLine(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (Room() != game::Arena) return;
    Line(2);  // global.Lives -= 1;
    global[g_VAR_Lives] -= 1;
    Line(3);  // BurstLooseLife(phy_collision_x[0], phy_collision_y[0]);
    Value cx = self.phy_collision_x[0];
    Value cy = self.phy_collision_y[0];
    Call(zvl_Script_BurstLooseLife, cx, cy);
    Line(4);  // ScoreTextHeart(-1);
    Call(zvl_Script_ScoreTextHeart, -1);
    Line(5);  // var shake = fx_create("_filter_screenshake");
    Value shake = Call(f_fx_create, "_filter_screenshake"_k);
    // Data without the shake filter loses the shake, not the rest of the life loss.
    Line(6);  // if (shake != -1) {
    if (shake != -1) {
        Line(7);  // fx_set_parameter(shake, "g_ShakeSpeed", 1);
        Call(f_fx_set_parameter, shake, "g_ShakeSpeed"_k, 1);
        Line(8);  // fx_set_parameter(shake, "g_Magnitude", 3);
        Call(f_fx_set_parameter, shake, "g_Magnitude"_k, 3);
        Line(9);  // layer_set_fx("ScreenShake", shake);
        Call(f_layer_set_fx, "ScreenShake"_k, shake);
    }
    Line(10);  // with (DeathLine) alarm[7] = game_get_speed(gamespeed_fps) * 0.15;
    With(game::DeathLine, [&] { self.alarm[7] = Call(f_game_get_speed, gamespeed_fps) * 0.15; });
    Line(11);  // with (CursorController) alarm[8] = game_get_speed(gamespeed_fps) * 0.5;
    With(game::CursorController, [&] { self.alarm[8] = Call(f_game_get_speed, gamespeed_fps) * 0.5; });
    Line(12);  // if (global.controlleractive == true && global.vibration) gamepad_set_vibration(0, 1, 1);
    if (global[g_VAR_controlleractive] == true && global[g_VAR_vibration])
        Call(f_gamepad_set_vibration, 0, 1, 1);
    Line(13);  // count_all_time(object_get_name(object_index) + "lava");
    rules::CountAllTime(Call(f_object_get_name, self.object_index()) + "lava"_k);
    Line(14);  // instance_destroy();
    Call(f_instance_destroy);
    Line(15);  // audio_play_sound(snd_life_lost, 0, false, 1, undefined, 1);
    Call(f_audio_play_sound, game::snd_life_lost, 0, false, 1, Value(), 1);
}

// BurstLooseLife(x, y): a thousand red particles springing up from the point.
RValue* zvl_Script_BurstLooseLife(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                  RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 2);
    const Value x = Value::Copy(arguments[0]);
    const Value y = Value::Copy(arguments[1]);
    Line(1);  // system = part_system_create_layer("Instances", false, ps_life_lost);
    self[g_VAR_system] = Call(f_part_system_create_layer, "Instances"_k, false, game::ps_life_lost);
    Line(2);  // part_system_clear(system);
    Call(f_part_system_clear, self[g_VAR_system]);
    Line(3);  // type = part_type_create();
    self[g_VAR_type] = Call(f_part_type_create);
    Line(4);  // part_type_direction(type, 83, 97, 0, 0.1);
    Call(f_part_type_direction, self[g_VAR_type], 83, 97, 0, 0.1);
    Line(5);  // part_type_speed(type, 0, 20, -0.08, 0.01);
    Call(f_part_type_speed, self[g_VAR_type], 0, 20, -0.08, 0.01);
    Line(6);  // part_type_shape(type, 8);
    Call(f_part_type_shape, self[g_VAR_type], kBurstShape);
    Line(7);  // part_type_size(type, 0.1, 0.4, -0.001, 0.01);
    Call(f_part_type_size, self[g_VAR_type], 0.1, 0.4, -0.001, 0.01);
    Line(8);  // part_type_life(type, 10, 80);
    Call(f_part_type_life, self[g_VAR_type], 10, kLongestLife);
    Line(9);  // part_type_colour3(type, 255, 7021055, 4722029);
    Call(f_part_type_colour3, self[g_VAR_type], 255, 7021055, 4722029);
    Line(10);  // part_type_alpha3(type, 0.8, 0.5, 0);
    Call(f_part_type_alpha3, self[g_VAR_type], 0.8, 0.5, 0);
    Line(11);  // emitter = part_emitter_create(system);
    self[g_VAR_emitter] = Call(f_part_emitter_create, self[g_VAR_system]);
    Line(12);  // part_emitter_region(system, emitter, x - 15, x + 15, y, y, 1, 0);
    Call(f_part_emitter_region, self[g_VAR_system], self[g_VAR_emitter], x - 15, x + 15, y, y, 1, 0);
    Line(13);  // part_emitter_burst(system, emitter, type, 1000);
    Call(f_part_emitter_burst, self[g_VAR_system], self[g_VAR_emitter], self[g_VAR_type], kBurstCount);
    // The system goes with its last particle, so that lives lost do not pile systems up.
    Line(14);  // var gone = time_source_create(time_source_game, 80, time_source_units_frames,
               // method(undefined, part_system_destroy), [system]);
    Value gone =
        Call(f_time_source_create, time_source_game, kLongestLife, time_source_units_frames,
             Call(f_method, Value(), f_part_system_destroy.Index()), Value::Array({self[g_VAR_system]}));
    Line(15);  // time_source_start(gone);
    Call(f_time_source_start, gone);
    return Return(result, Value());
}
