// Cloud: the dropper. It follows the pointer between the arena's limits, sets the round's gravity,
// and drops the last piece of the draw pile.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/dropper/dropper.h"

using namespace dropper;
using namespace zv;

namespace dropper {

Value PileHasPieces() {
    const Value pile = global[g_VAR_deckTemporary];
    return Value(Call(f_is_array, pile) && Call(f_array_length, pile) > 0);
}

Value PileLength() {
    const Value pile = global[g_VAR_deckTemporary];
    return Call(f_is_array, pile) ? Call(f_array_length, pile) : Value(0);
}

Value PointerX() {
    return global[g_VAR_controlleractive] ? Value(Of(Value(game::CursorController))[g_VAR__x])
                                          : Value(builtin.mouse_x());
}

Value PointerY() {
    return global[g_VAR_controlleractive] ? Value(Of(Value(game::CursorController))[g_VAR__y])
                                          : Value(builtin.mouse_y());
}

bool PointerOnCornerButton(const Value& px, const Value& py) {
    return Call(f_position_meeting, px, py, game::B_PauseButton) ||
           Call(f_position_meeting, px, py, game::B_Inventory) || Call(f_position_meeting, px, py, game::B_Wiki);
}

}  // namespace dropper

namespace {

bool BossOf(int32_t level) {
    return global[g_VAR_scoreobjectiveid] == kBossRound && global[g_VAR_difficulty] == level;
}

}  // namespace

void zvl_Object_Cloud_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // _direction = 500;
    self[g_VAR__direction] = 500;
    Line(3);  // _puissance = 5;
    self[g_VAR__puissance] = 5;
}

void zvl_Object_Cloud_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _min_ship_pos = 0;
    self[g_VAR__min_ship_pos] = 0;
    Line(2);  // _max_ship_pos = 0;
    self[g_VAR__max_ship_pos] = 0;
    Line(3);  // _variation_ui_object_secoupe = 0;
    self[g_VAR__variation_ui_object_secoupe] = 0;
    Line(4);  // finalcountdown = -1;  (no countdown yet: a boss round entered with an empty pile reads it)
    self[g_VAR_finalcountdown] = -1;
}

void zvl_Object_Cloud_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _variation_ui_object_secoupe = Wave(0, 30, 5, 0);
    self[g_VAR__variation_ui_object_secoupe] = Call(zvl_Script_Wave, 0, 30, 5, 0);
    Line(2);  // if (gamepad_button_check_pressed(0, gp_face1)) event_perform(ev_mouse, ev_global_left_press);
    if (Call(f_gamepad_button_check_pressed, 0, gp_face1))
        Call(f_event_perform, ev_mouse, ev_global_left_press);
    Line(3);  // if (global.scoreobjectiveid == 13 && global.difficulty == 1)
    if (BossOf(1)) {
        Line(4);  // _direction = Wave(200, 1600, 3, 0);
        self[g_VAR__direction] = Call(zvl_Script_Wave, 200, 1600, 3, 0);
        Line(5);  // _puissance = Wave(3, 10, 5, 0);
        self[g_VAR__puissance] = Call(zvl_Script_Wave, 3, 10, 5, 0);
        Line(6);  // x = Approach(x, _direction, _puissance * 60 / global.fpsnum);
        self.x() = Call(zvl_Script_Approach, self.x(), self[g_VAR__direction],
                        self[g_VAR__puissance] * 60 / global[g_VAR_fpsnum]);
    } else if (!global[g_VAR_controlleractive]) {
        Line(8);  // if (mouse_x > _min_ship_pos && mouse_x < _max_ship_pos) x = mouse_x;
        if (builtin.mouse_x() > self[g_VAR__min_ship_pos] && builtin.mouse_x() < self[g_VAR__max_ship_pos]) {
            self.x() = builtin.mouse_x();
        } else {
            Line(9);  // else if (mouse_x <= _min_ship_pos) x = _min_ship_pos;
            if (builtin.mouse_x() <= self[g_VAR__min_ship_pos]) self.x() = self[g_VAR__min_ship_pos];
            Line(10);  // if (mouse_x >= _max_ship_pos) x = _max_ship_pos;
            if (builtin.mouse_x() >= self[g_VAR__max_ship_pos]) self.x() = self[g_VAR__max_ship_pos];
        }
    } else {
        Line(12);  // if (x >= _min_ship_pos && CursorController._x > 0) x = CursorController._x;
        if (self.x() >= self[g_VAR__min_ship_pos] && Of(Value(game::CursorController))[g_VAR__x] > 0)
            self.x() = Of(Value(game::CursorController))[g_VAR__x];
        Line(13);  // if (x <= _min_ship_pos) x = _min_ship_pos;
        if (self.x() <= self[g_VAR__min_ship_pos]) self.x() = self[g_VAR__min_ship_pos];
        Line(14);  // if (x >= _max_ship_pos) x = _max_ship_pos;
        if (self.x() >= self[g_VAR__max_ship_pos]) self.x() = self[g_VAR__max_ship_pos];
    }
    Line(15);  // if (global.verticalship != true) y = 102;
    if (!(global[g_VAR_verticalship] == true)) {
        self.y() = 102;
    } else {
        Line(17);  // x = room_width / 2;
        self.x() = builtin.room_width() / 2;
        Line(18);  // if (global.scoreobjectiveid == 13 && global.difficulty == 1)
        if (BossOf(1)) {
            Line(19);  // _direction = Wave(100, 900, 5, 0);
            self[g_VAR__direction] = Call(zvl_Script_Wave, 100, 900, 5, 0);
            Line(20);  // _puissance = Wave(5, 10, 5, 0);
            self[g_VAR__puissance] = Call(zvl_Script_Wave, 5, 10, 5, 0);
            Line(21);  // y = Approach(y, _direction, _puissance * 60 / global.fpsnum);
            self.y() = Call(zvl_Script_Approach, self.y(), self[g_VAR__direction],
                            self[g_VAR__puissance] * 60 / global[g_VAR_fpsnum]);
        } else if (global[g_VAR_controlleractive]) {
            Line(23);  // y = CursorController._y;
            self.y() = Of(Value(game::CursorController))[g_VAR__y];
        } else {
            Line(25);  // y = mouse_y;
            self.y() = builtin.mouse_y();
        }
    }
    Line(26);  // if (global.id_challenge == 10 && global.scoreobjectiveid == 13 && global.bossdailyid == 1)
    if (global[g_VAR_id_challenge] == kDailyChallenge && global[g_VAR_scoreobjectiveid] == kBossRound &&
        global[g_VAR_bossdailyid] == 1) {
        Line(27);  // y = Wave(-600, 122, 10, 0);
        self.y() = Call(zvl_Script_Wave, -600, 122, 10, 0);
    }
    Line(28);  // with (Cloud) __dnd_lives = real(global.Lives);
    With(Value(game::Cloud), [&] { self[g_VAR___dnd_lives] = Call(f_real, global[g_VAR_Lives]); });
    Line(29);  // var gx = (global.scoreobjectiveid == 13 && global.difficulty == 0) ? 25 : 0;
    Value gx = BossOf(0) ? 25 : 0;
    Value gy = 0;
    Line(30);  // if (global.scoreobjectiveid == 13 && (global.difficulty == 5 || global.difficulty == 6))
    if (BossOf(5) || BossOf(6)) gx = Call(zvl_Script_Wave, -30, 30, 15, 2);
    Line(31);  // var n = instance_number(Saturn);
    const Value n = Call(f_instance_number, game::Saturn);
    Line(32);  // if (n < 1) gy = 80;
    if (n < 1) {
        gy = 80;
    } else {
        Line(34);  // gy = 100 * (n + 2);
        gy = 100 * (n + 2);
        Line(35);  // if (global.scoreobjectiveid == 13) { ... }
        if (global[g_VAR_scoreobjectiveid] == kBossRound) {
            Line(36);  // if (global.difficulty == 5 || global.difficulty == 6) gx = Wave(-80, 80, 15, 2);
            if (BossOf(5) || BossOf(6)) gx = Call(zvl_Script_Wave, -80, 80, 15, 2);
            Line(37);  // if (global.difficulty == 0) gx = 70;
            if (BossOf(0)) gx = 70;
        }
    }
    Line(38);  // if (global.id_challenge == 6) gx = Wave(-80, 80, 15, 2);
    if (global[g_VAR_id_challenge] == 6) gx = Call(zvl_Script_Wave, -80, 80, 15, 2);
    Line(39);  // if (global.id_challenge == 10 && global.scoreobjectiveid == 13 && global.bossdailyid == 2)
    if (global[g_VAR_id_challenge] == kDailyChallenge && global[g_VAR_scoreobjectiveid] == kBossRound &&
        global[g_VAR_bossdailyid] == 2) {
        Line(40);  // gx = 0; gy = 0.5;
        gx = 0;
        gy = 0.5;
    }
    Line(41);  // physics_world_gravity(gx, gy);
    Call(f_physics_world_gravity, gx, gy);
}

// The drop: a global left press, or the pad's face button through the Step.
void zvl_Object_Cloud_Mouse_53(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var px = pointer x, py = pointer y;
    const Value px = PointerX();
    const Value py = PointerY();
    Line(2);  // if (position_meeting(px, py, B_PauseButton) || ... B_Inventory || ... B_Wiki) exit;
    if (PointerOnCornerButton(px, py)) return;
    Line(3);  // if (!(global.Lives > 0)) exit;
    if (!(global[g_VAR_Lives] > 0)) return;
    Line(4);  // if (!(is_array(deckTemporary) && array_length(deckTemporary) > 0) && scoreobjectiveid == 13)
              // exit;
    if (!PileHasPieces() && global[g_VAR_scoreobjectiveid] == kBossRound) return;
    Line(5);  // if (array_length(global.deckTemporary) == 1 && global.scoreobjectiveid == 13)
    if (PileLength() == 1 && global[g_VAR_scoreobjectiveid] == kBossRound) {
        Line(6);  // finalcountdown = layer_sequence_create("Assets", room_width / 2, room_height / 2,
                  // Sequence3);
        self[g_VAR_finalcountdown] = Call(f_layer_sequence_create, "Assets"_k, builtin.room_width() / 2,
                                          builtin.room_height() / 2, game::Sequence3);
        Line(7);  // layer_sequence_play(finalcountdown);
        Call(f_layer_sequence_play, self[g_VAR_finalcountdown]);
    }
    Line(8);  // if (is_array(global.deckTemporary) && array_length(global.deckTemporary) > 0)
    if (!PileHasPieces()) return;
    Line(9);  // if ((scoreobjectiveid == 13 && (difficulty == 4 || difficulty == 6)) || dailychallengeid ==
              // 12)
    if (BossOf(4) || BossOf(6) || global[g_VAR_dailychallengeid] == 12) {
        Line(10);  // if (BossManager.alarm[1] == -1) BossManager.alarm[1] = 1;
        if (Of(Value(game::BossManager)).alarm[1] == -1) Of(Value(game::BossManager)).alarm[1] = 1;
        return;
    }
    Line(11);  // var piece = array_pop(global.deckTemporary);
    const Value piece = Call(f_array_pop, global[g_VAR_deckTemporary]);
    Line(12);  // audio_play_sound(snd_drop, 0, false, 1, undefined, 1);
    Call(f_audio_play_sound, game::snd_drop, 0, false, 1, Value::Undefined(), 1);
    Line(13);  // instance_create_layer(x, y + _variation_ui_object_secoupe + 30, "Instances", piece);
    Call(f_instance_create_layer, self.x(), self.y() + self[g_VAR__variation_ui_object_secoupe] + 30,
         "Instances"_k, piece);
    Line(14);  // array_push(global.deckPlayed, piece);
    Call(f_array_push, global[g_VAR_deckPlayed], piece);
    Line(15);  // if (global.difficulty == -1)
    if (global[g_VAR_difficulty] == -1) {
        Line(16);  // if (global.tutorialstep == 0) global.tutorialstep = 1;
        if (global[g_VAR_tutorialstep] == 0) {
            global[g_VAR_tutorialstep] = 1;
        } else if (global[g_VAR_tutorialstep] == 8) {
            Line(18);  // global.tutorialstep = 9; instance_activate_object(B_Inventory); B_Inventory.visible
                       // = true;
            global[g_VAR_tutorialstep] = 9;
            Call(f_instance_activate_object, game::B_Inventory);
            Of(Value(game::B_Inventory)).visible() = true;
        } else if (global[g_VAR_tutorialstep] == 13) {
            Line(20);  // global.tutorialstep = 14;
            global[g_VAR_tutorialstep] = 14;
        }
    }
    Line(21);  // if (instance_exists(Triangle24) && global.Datas.NbPlayed % 7 == 0)
    const Value datas = global[g_VAR_Datas];
    if (Call(f_instance_exists, game::Triangle24) && datas[g_VAR_NbPlayed] % 7 == 0) {
        Line(22);  // var r = irandom(3);
        const Value r = Call(f_irandom, 3);
        Line(23);  // Generate([WhiteDiscoball, BlueDiscoball, PinkDiscoball, GoldDiscoball][r]);
        if (r == 0) Call(zvl_Script_Generate, game::WhiteDiscoball);
        if (r == 1) Call(zvl_Script_Generate, game::BlueDiscoball);
        if (r == 2) Call(zvl_Script_Generate, game::PinkDiscoball);
        if (r == 3) Call(zvl_Script_Generate, game::GoldDiscoball);
    }
    Line(24);  // global.Datas.NbPlayed += 1;
    datas[g_VAR_NbPlayed] += 1;
}

// The save, armed on the way back from the shop.
void zvl_Object_Cloud_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // script_execute(SaveGameStatus);
    Call(zvl_Script_SaveGameStatus);
    Line(2);  // script_execute(SavePlayerData);
    Call(zvl_Script_SavePlayerData);
}
