// The manager at every room change: the history of rooms left, the shop rooms' persistence, the
// quality preset on the room's layers, the window mode and the eaten-pieces statistic.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/platform_calls.h"
#include "game/manager/quality_preset.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {

constexpr int32_t kWatchdogDelaySteps = 180;

struct PresetRow {
    ConstantText layer;
    bool background;  // background visible, else the layer's effect
    bool on[3];       // perf 1, 2, 3
};
constexpr PresetRow kPresets[] = {
    {"Ripples"_kt, false, {false, false, true}},     {"NoiseEffect"_kt, false, {false, false, true}},
    {"FractalNoise"_kt, false, {false, true, true}}, {"Posterize"_kt, false, {false, false, true}},
    {"DeathLine"_kt, false, {false, false, true}},   {"Wall0"_kt, false, {true, false, false}},
    {"Background"_kt, true, {false, false, true}},   {"Background_Pic"_kt, true, {true, true, false}},
};

Value Room(int32_t index) {
    return AssetRef(REFTYPE_ROOM, index);
}

}  // namespace

void zvl_Object_GlobalManager_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Home) alarm[6] = 180;
    if (builtin.room() == Room(game::Home)) self.alarm[6] = kWatchdogDelaySteps;
    Line(2);  // the shop rooms are kept only until they are entered again
    if ((builtin.room() == Room(game::Shop) || builtin.room() == Room(game::PassiveShop)) &&
        builtin.room_persistent() == true) {
        Line(3);
        builtin.room_persistent() = false;
        Line(4);  // if (global.lastimportantactiveroom == RoundEnd) room_restart();
        if (global[g_VAR_lastimportantactiveroom] == Room(game::RoundEnd)) Call(f_room_restart);
    }
    Line(5);  // the quality preset on the room's layers
    manager::ApplyQualityPreset(global[g_VAR_perf]);
    Line(6);  // the window mode
    if (global[g_VAR_fullscreenstatus] == 0) Call(f_window_set_fullscreen, false);
    if (global[g_VAR_fullscreenstatus] == 1 || global[g_VAR_fullscreenstatus] == 2)
        Call(f_window_set_fullscreen, true);
    Line(7);  // the count of eaten pieces never falls below the platform's statistic
    if (builtin.room() == Room(game::Home)) {
        const Value eaten = manager::PlatformCall("steam_get_stat_int", 0, "nbfruiteaten"_k);
        if (eaten > global[g_VAR_TotalObjectEaten]) global[g_VAR_TotalObjectEaten] = eaten;
    }
}

void manager::ApplyQualityPreset(const Value& perf) {
    for (int32_t p = 1; p <= 3; ++p) {
        if (perf != p) continue;
        for (const PresetRow& row : kPresets) {
            if (!Call(f_layer_exists, row.layer.value())) continue;
            if (row.background)
                Call(f_layer_background_visible, Call(f_layer_background_get_id, row.layer.value()),
                     row.on[p - 1]);
            else
                Call(f_layer_enable_fx, row.layer.value(), row.on[p - 1]);
        }
    }
}

void Manager_LetGo();

void zvl_Object_GlobalManager_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(0);  // a rope belongs to the room it was made in
    Manager_LetGo();
    Line(1);  // variable = room;
    self[g_VAR_variable] = builtin.room();
    const Value left = self[g_VAR_variable];
    Line(2);  // rooms 3, 1, 9, 5, 6, 8 are remembered for the back buttons
    for (int32_t r : {game::Arena, game::Home, game::Pause, game::RoundEnd, game::Shop, game::PassiveShop})
        if (left == Room(r)) global[g_VAR_lastimportantactiveroom] = left;
    Line(3);  // the rooms of a run: 3, 5, 6, 8
    for (int32_t r : {game::Arena, game::RoundEnd, game::Shop, game::PassiveShop})
        if (left == Room(r)) global[g_VAR_lastactiveroom] = left;
}

void zvl_Object_GlobalManager_Alarm_6(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // start_fps = true;
    self[g_VAR_start_fps] = true;
}
