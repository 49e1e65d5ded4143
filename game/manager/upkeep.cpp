// The manager's every-frame upkeep: the platform's frame, the frame-rate watchdog that picks the
// quality preset once, the best score of the run's difficulty or challenge, the arena's own watch
// that steps the quality down while the arena cannot hold its least rate, and the alarms that a new
// run and a challenge wait for.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/gui_frame.h"
#include "game/manager/platform_calls.h"
#include "game/manager/quality_preset.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

void Manager_GamepadShortcuts();
void Manager_GamepadGrab();

namespace {
constexpr int32_t kWatchdogAlarm = 5;
constexpr int32_t kMeasureSteps = 60;
constexpr int32_t kLowestBelow = 40;
constexpr int32_t kPhysicsSpeed = 180;
// The watchdog measures the home menu, which has none of the arena's full-screen filters: a machine
// that holds 60 frames a second there may draw the arena at high quality at a few frames a second.
// So the arena keeps its own watch while the quality can go lower: once the room's first frames (a
// picture decoded as it is first drawn) have passed, a window of frames most of which took longer
// than the least rate allows lowers the quality by one, laid on the room's layers at once. Most,
// not their sum: one long frame (a file written, a page made) is no sign of a slow machine.
constexpr double kArenaLeastRate = 30;
constexpr int32_t kArenaSettleSteps = 30;
constexpr int32_t kArenaWindowSteps = 60;
constexpr double kMicroseconds = 1e6;

void ArenaQualityWatch() {
    const bool watched = builtin.room() == AssetRef(REFTYPE_ROOM, game::Arena) &&
                         (global[g_VAR_perf] == 2 || global[g_VAR_perf] == 3);
    if (!watched || Value(self[g_VAR_arena_steps]).IsUndefined()) {
        self[g_VAR_arena_steps] = -kArenaSettleSteps;
        self[g_VAR_arena_slow] = 0;
        return;
    }
    self[g_VAR_arena_steps] += 1;
    if (self[g_VAR_arena_steps] <= 0) return;
    if (builtin.delta_time() * kArenaLeastRate > kMicroseconds) self[g_VAR_arena_slow] += 1;
    if (self[g_VAR_arena_steps] < kArenaWindowSteps) return;
    if (self[g_VAR_arena_slow] * 2 > kArenaWindowSteps) {
        global[g_VAR_perf] -= 1;
        manager::ApplyQualityPreset(global[g_VAR_perf]);
    }
    self[g_VAR_arena_steps] = -kArenaSettleSteps;
    self[g_VAR_arena_slow] = 0;
}
}  // namespace

void zvl_Object_GlobalManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // steam_update();
    manager::PlatformCall("steam_update", false);
    Line(2);  // if (global.perf == 0 && room != Loading && start_fps)
    if (global[g_VAR_perf] == 0 && builtin.room() != AssetRef(REFTYPE_ROOM, game::Loading) &&
        self[g_VAR_start_fps]) {
        Line(3);  // if (alarm_get(5) == -1) alarm_set(5, 60);
        if (Call(f_alarm_get, kWatchdogAlarm) == -1) Call(f_alarm_set, kWatchdogAlarm, kMeasureSteps);
        Line(4);  // array_push(fps_history, fps);
        Call(f_array_push, self[g_VAR_fps_history], builtin.fps());
        Line(5);  // if (array_length(fps_history) > fps_history_max) array_delete(fps_history, 0, 1);
        if (Call(f_array_length, self[g_VAR_fps_history]) > self[g_VAR_fps_history_max])
            Call(f_array_delete, self[g_VAR_fps_history], 0, 1);
        Line(6);  // avg_fps = the mean of fps_history
        Value sum = 0;
        const Value samples = self[g_VAR_fps_history];
        const int32_t n = Call(f_array_length, samples).Int();
        for (int32_t k = 0; k < n; ++k) sum += samples[k];
        self[g_VAR_avg_fps] = sum / n;
    }
    Line(7);  // in the arena: the best score of the difficulty or the challenge (none before a run has one)
    if (builtin.room() == AssetRef(REFTYPE_ROOM, game::Arena) && !Value(global[g_VAR_Score]).IsUndefined()) {
        Line(8);
        const Value key = global[g_VAR_id_challenge] != 0
                              ? "highscore_chal"_k + Call(f_string, global[g_VAR_id_challenge])
                              : "highscore"_k + Call(f_string, global[g_VAR_difficulty]);
        Line(9);  // if (!struct_exists(global.DatasRecord, key)) variable_struct_set(global.DatasRecord, key,
                  // global.Score);
        if (!Call(f_struct_exists, global[g_VAR_DatasRecord], key))
            Call(f_variable_struct_set, global[g_VAR_DatasRecord], key, global[g_VAR_Score]);
        Line(10);  // if (global.Score > variable_struct_get(global.DatasRecord, key))
                   // variable_struct_set(...);
        if (global[g_VAR_Score] > Call(f_variable_struct_get, global[g_VAR_DatasRecord], key))
            Call(f_variable_struct_set, global[g_VAR_DatasRecord], key, global[g_VAR_Score]);
    }
    Line(11);  // the gamepad's shortcuts
    Manager_GamepadShortcuts();
    Line(12);  // the gamepad's grab
    Manager_GamepadGrab();
    Line(13);  // the arena's quality held to its least rate
    ArenaQualityWatch();
}

// The watchdog's decision once 60 samples are in.
void zvl_Object_GlobalManager_Alarm_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (avg_fps < fps_threshold)
    if (self[g_VAR_avg_fps] < self[g_VAR_fps_threshold]) {
        Line(2);
        global[g_VAR_perf] = 2;
        global[g_VAR_phy_perf] = kPhysicsSpeed;
        Line(3);  // if (avg_fps < 40) { global.perf = 1; global.phy_perf = 180; }
        if (self[g_VAR_avg_fps] < kLowestBelow) {
            global[g_VAR_perf] = 1;
            global[g_VAR_phy_perf] = kPhysicsSpeed;
        }
    } else {
        Line(4);
        global[g_VAR_perf] = 3;
    }
}

// A new run: the pieces go without their Destroy events and the interface layers come back.
void zvl_Object_GlobalManager_Alarm_3(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // with (CirclesBehavior) instance_destroy(id, false);
    With(AssetRef(REFTYPE_OBJECT, game::CirclesBehavior),
         [&] { Call(f_instance_destroy, self.id(), false); });
    Line(2);  // global.heartpassivecost = false;
    global[g_VAR_heartpassivecost] = false;
    Line(3);
    Call(f_instance_activate_layer, "UI_Managers"_k);
    Call(f_layer_set_visible, "UI_Managers"_k, true);
    Line(4);  // instance_activate_layer("Buttons"); layer_set_visible("Buttons", true); the tutorial's
              // deck button stays away before its step, as at every activation of the layer
    manager::ActivateRunButtons();
    Line(5);
    Call(f_layer_set_visible, "Buttons_1"_k, false);
    Call(f_instance_deactivate_layer, "Buttons_1"_k);
}

void zvl_Object_GlobalManager_Alarm_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // script_execute(StartChallenge);
    Call(zvl_Script_StartChallenge);
}
