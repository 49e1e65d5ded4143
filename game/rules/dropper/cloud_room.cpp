// Cloud's room start (the arena made ready, a saved run loaded, the save and gift on the way back
// from the shop) and room end (the arena's snapshot for the arena copy room).
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/gui_frame.h"
#include "game/rules/dropper/dropper.h"

using namespace dropper;
using namespace zv;

namespace {

// The snapshot's record of one piece, its fields set in this order.
Value ArenaRecord(const Value& obj, const Value& y, const Value& x, const Value& rot, const Value& speedx,
                  const Value& speedy) {
    Value record = Value::Struct();
    Call(f_variable_struct_set, record, "obj"_k, obj);
    Call(f_variable_struct_set, record, "y"_k, y);
    Call(f_variable_struct_set, record, "x"_k, x);
    Call(f_variable_struct_set, record, "rot"_k, rot);
    Call(f_variable_struct_set, record, "_speedx"_k, speedx);
    Call(f_variable_struct_set, record, "_speedy"_k, speedy);
    return record;
}

// The Triangle34 gift: the item of the roll's band. The roll 98 gives coins.
int32_t GiftOfRoll(const Value& r) {
    if (r <= 14) return game::Bomb;
    if (r <= 28) return game::Heart;
    if (r <= 42) return game::Coins;
    if (r <= 56) return game::ChristmasBall;
    if (r <= 70) return game::Eyeball;
    if (r <= 84) return game::Bullet;
    if (r <= 91) return game::Donut;
    if (r <= 96) return game::GoldenEyeball;
    if (r == 97) return game::TNT;
    if (r == 98) return game::Coins;
    if (r == 99) return game::EvilWheel;
    return game::Wheel;
}

void ShowButton(int32_t button) {
    Call(f_instance_activate_object, button);
    Of(Value(button)).visible() = true;
}

}  // namespace

void zvl_Object_Cloud_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // physics_world_update_speed(global.phy_perf);
    Call(f_physics_world_update_speed, global[g_VAR_phy_perf]);
    Line(2);  // if (global.difficulty > -1)
    if (global[g_VAR_difficulty] > -1) {
        Line(3);  // instance_activate_object(B_Wiki); B_Wiki.visible = true;
        ShowButton(game::B_Wiki);
        Line(4);  // instance_activate_object(B_Inventory); B_Inventory.visible = true;
        ShowButton(game::B_Inventory);
    }
    Line(5);  // if (global.difficulty == -1)
    if (global[g_VAR_difficulty] == -1) {
        Line(6);  // if (global.scoreobjectiveid > 7 && global.tutorialstep < 13) global.tutorialstep = 13;
        if (global[g_VAR_scoreobjectiveid] > 7 && global[g_VAR_tutorialstep] < 13)
            global[g_VAR_tutorialstep] = 13;
        Line(
            7);  // if (global.tutorialstep > 10) { instance_activate_object(B_Wiki); B_Wiki.visible = true; }
        if (global[g_VAR_tutorialstep] > 10) ShowButton(game::B_Wiki);
        Line(8);  // if (global.tutorialstep > 11 && global.difficultyunlocked < 0) global.difficultyunlocked
                  // = 0;
        if (global[g_VAR_tutorialstep] > 11 && global[g_VAR_difficultyunlocked] < 0)
            global[g_VAR_difficultyunlocked] = 0;
    }
    Line(9);  // if (room == Arena)
    if (builtin.room() == RoomRef(game::Arena)) {
        Line(10);  // instance_activate_layer("UI_Managers"); layer_set_visible("UI_Managers", true);
        Call(f_instance_activate_layer, "UI_Managers"_k);
        Call(f_layer_set_visible, "UI_Managers"_k, true);
        Line(11);  // instance_activate_layer("Buttons"); layer_set_visible("Buttons", true);
        manager::ActivateRunButtons();
        Line(12);  // layer_set_visible("Buttons_1", false); instance_deactivate_layer("Buttons_1");
        Call(f_layer_set_visible, "Buttons_1"_k, false);
        Call(f_instance_deactivate_layer, "Buttons_1"_k);
    }
    Line(13);  // if (global.loadgame == true) script_execute(LoadGameStatus);
    if (global[g_VAR_loadgame] == true) Call(zvl_Script_LoadGameStatus);
    Line(14);  // WallManagement();
    Call(zvl_Script_WallManagement);
    Line(15);  // if (sequence_instance_exists(Sequence3))
    if (Call(f_sequence_instance_exists, game::Sequence3)) {
        Line(16);  // if (!(global.Lives > 0 && pile empty && global.scoreobjectiveid == 13))
                   // layer_sequence_destroy(finalcountdown);
        if (!(global[g_VAR_Lives] > 0 && !PileHasPieces() && global[g_VAR_scoreobjectiveid] == kBossRound))
            Call(f_layer_sequence_destroy, self[g_VAR_finalcountdown]);
    }
    Line(17);  // if (global.lastactiveroom == Shop)
    if (!(global[g_VAR_lastactiveroom] == RoomRef(game::Shop))) return;
    Line(18);  // with (ArenaParent) { global.arenarot = phy_rotation; global.arenax = phy_position_x;
               // global.arenay = phy_position_y; }
    With(Value(game::ArenaParent), [&] {
        global[g_VAR_arenarot] = self.phy_rotation();
        global[g_VAR_arenax] = self.phy_position_x();
        global[g_VAR_arenay] = self.phy_position_y();
    });
    Line(19);  // global.timertotal = (get_timer() - global.timestart) + global.timertotal;
    global[g_VAR_timertotal] = (Call(f_get_timer) - global[g_VAR_timestart]) + global[g_VAR_timertotal];
    Line(20);  // global.timestart = get_timer();
    global[g_VAR_timestart] = Call(f_get_timer);
    Line(21);  // alarm[0] = 1;
    self.alarm[0] = 1;
    Line(22);  // if (instance_exists(Triangle34))
    if (!Call(f_instance_exists, game::Triangle34)) return;
    Line(23);  // var r = irandom_range(1, 100);
    const Value r = Call(f_irandom_range, 1, 100);
    Line(24);  // repeat (5) Generate(gift of r);
    const int32_t gift = GiftOfRoll(r);
    for (int32_t i = 0; i < 5; ++i) Call(zvl_Script_Generate, gift);
}

void zvl_Object_Cloud_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.arrayObjectArena = array_create(0);
    global[g_VAR_arrayObjectArena] = Call(f_array_create, 0);
    Line(2);  // with (CirclesBehavior) array_push(global.arrayObjectArena, new ArenaRecord(...));
    With(Value(game::CirclesBehavior), [&] {
        Call(f_array_push, global[g_VAR_arrayObjectArena],
             ArenaRecord(Call(f_object_get_name, self.object_index()), self.y(), self.x(),
                         self.phy_rotation(), self[g_VAR_speedx], self[g_VAR_speedy]));
    });
}
