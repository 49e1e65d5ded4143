// The doors between the rooms of a run's pause between rounds: B_AccessShop leads from the round-end
// room to a shop and from the passive shop to the piece shop; B_Arena shows the run's arena from a
// shop, which is kept as it is for the way back.
#include <cmath>

#include "game/menus/buttons/buttons.h"

#include "game/manager/press_runs.h"

using namespace zv;
using namespace buttons;

void zvl_Object_B_AccessShop_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_goshop";
    self[g_VAR_desc] = "tr_b_goshop"_k;
}

void zvl_Object_B_AccessShop_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == RoundEnd): hidden and inactive until the gold recap has typed its text
    if (InRoom(game::RoundEnd)) {
        Line(3);  // B_AccessShop.visible = false;
        With(ObjectRef(game::B_AccessShop), [&] { self.visible() = false; });
        Line(4);  // instance_deactivate_object(B_AccessShop);
        Call(f_instance_deactivate_object, game::B_AccessShop);
    }
    Line(5);  // _var = false; alarm[0] = game_get_speed(gamespeed_fps) * 0.5;
    self[g_VAR__var] = false;
    self.alarm[0] = Call(f_game_get_speed, 0) * 0.5;
}

void zvl_Object_B_AccessShop_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _var = true;
    self[g_VAR__var] = true;
}

void zvl_Object_B_AccessShop_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (gamepad_button_check_pressed(0, gp_shoulderlb)) event_user(0); unless a run of
              // presses of the shoulder came here from another room
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderlb) &&
        !manager::Button_HeldBack(manager::kPressShoulder))
        Call(f_event_user, 0);
}

void zvl_Object_B_AccessShop_KeyPress_32(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0); unless a run of presses of Space came here from another room
    if (!manager::Button_HeldBack(manager::kPressSpace)) Call(f_event_user, 0);
}

void zvl_Object_B_AccessShop_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // global.CountObject = 0; global.nbfamily = 0;
    global[g_VAR_CountObject] = 0;
    global[g_VAR_nbfamily] = 0;
    Line(3);  // if (room == RoundEnd)
    if (InRoom(game::RoundEnd)) {
        Line(4);  // if (global.difficulty == -1 && global.tutorialstep == 3) global.tutorialstep = 4;
        if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 3) global[g_VAR_tutorialstep] = 4;
        Line(5);  // if (global.scoreobjectiveid != 0 && global.scoreobjectiveid % 3 == 2 && global.Score >=
                  // global.ScoreObjective[global.scoreobjectiveid])
        const Value round = global[g_VAR_scoreobjectiveid];
        const Value objectives = global[g_VAR_ScoreObjective];
        const bool known =
            Call(f_is_array, objectives) && round >= 0 && round < Call(f_array_length, objectives);
        if (round != 0 && round % 3 == 2 && known && global[g_VAR_Score] >= objectives[round.Int()]) {
            Line(6);  // global.costpassive = 4;
            global[g_VAR_costpassive] = 4;
            Line(7);  // room_goto(PassiveShop);
            Call(f_room_goto, game::PassiveShop);
        } else {
            Line(8);  // room_goto(Shop);
            Call(f_room_goto, game::Shop);
        }
    }
    Line(9);  // if (room == PassiveShop && _var) room_goto(Shop);
    if (InRoom(game::PassiveShop) && self[g_VAR__var]) Call(f_room_goto, game::Shop);
}

void zvl_Object_B_AccessShop_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the left trigger's prompt, then the label
    Buttons_DrawPromptLabel("lefttrig"_k);
}

void zvl_Object_B_Arena_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_arena";
    self[g_VAR_desc] = "tr_b_arena"_k;
}

void zvl_Object_B_Arena_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Shop || room == PassiveShop) room_persistent = true;
    if (InRoom(game::Shop) || InRoom(game::PassiveShop)) builtin.room_persistent() = true;
    Line(3);  // room_goto(ArenaView);
    Call(f_room_goto, game::ArenaView);
}

void zvl_Object_B_Arena_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the left bumper's prompt, then the label
    Buttons_DrawPromptLabel("leftbump"_k);
}
