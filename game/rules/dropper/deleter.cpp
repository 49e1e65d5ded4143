// DeathLine: places itself and takes the screen shake off. DeleteManager: the pointer tool that
// removes the piece under the pointer, for deleter charges in the arena and for money in the shop.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/dropper/dropper.h"

using namespace dropper;
using namespace zv;

namespace {

constexpr int32_t mb_right = 2;
constexpr int32_t ef_explosion = 0;
constexpr int32_t kBurstColour = 0x2100FF;  // red 255, green 0, blue 33
constexpr int32_t kDeleteDelayMs = 1000;
constexpr int32_t kInventoryTop = 500;
constexpr int32_t kRemovalObjective = 12;

// The piece under the pointer: the nearest of those the manager's mask meets at the pointer, kept
// only when the pointer itself lies inside it; noone otherwise.
Value PieceUnderPointer() {
    Line(1);  // var px = pointer x, py = pointer y;
    const Value px = PointerX();
    const Value py = PointerY();
    Line(2);  // var candidate = instance_place(px, py, CirclesBehavior);
    Value candidate = Call(f_instance_place, px, py, game::CirclesBehavior);
    Line(3);  // var list = ds_list_create();
    const Value list = Call(f_ds_list_create);
    Line(4);  // if (instance_place_list(px, py, CirclesBehavior, list, true) > 1) candidate = list[| 0];
    if (Call(f_instance_place_list, px, py, game::CirclesBehavior, list, true) > 1)
        candidate = Call(f_ds_list_find_value, list, 0);
    Line(5);  // ds_list_destroy(list);
    Call(f_ds_list_destroy, list);
    Line(6);  // if (!position_meeting(px, py, candidate)) candidate = noone;
    if (!Call(f_position_meeting, px, py, candidate)) return noone;
    return candidate;
}

void PlayFeedback(int32_t sound) {
    Call(f_audio_play_sound, sound, 0, false, 1, Value::Undefined(), 1);
}

void Burst(const Value& piece) {
    Call(f_effect_create_above, ef_explosion, Of(piece).x(), Of(piece).y(), 0, kBurstColour);
}

bool Descends(const Value& object, int32_t ancestor) {
    return static_cast<bool>(Call(f_object_is_ancestor, object, ancestor));
}

// The arena: a press of the secondary button spends charges on the piece under the pointer.
void DeleteInArena() {
    Line(10);  // var removed = false;
    bool removed = false;
    Line(11);  // if (global.deleter > 0)
    if (global[g_VAR_deleter] > 0) {
        const Value piece = PieceUnderPointer();
        if (piece != noone) {
            const Value object = Of(piece).object_index();
            Line(12);  // if (instance_exists(Triangle8) && object_is_ancestor(object, Malus) &&
                       // global.deleter >= 3 && object != EvilWheel)
            if (Call(f_instance_exists, game::Triangle8) && Descends(object, game::Malus) &&
                global[g_VAR_deleter] >= 3 && object != ObjectRef(game::EvilWheel)) {
                Line(13);  // global.deleter -= 3;
                global[g_VAR_deleter] -= 3;
                Line(14);  // burst; instance_destroy(piece);
                Burst(piece);
                Call(f_instance_destroy, piece);
                Line(15);  // global.Datas.NbDestroy += 1;
                Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
                Line(16);  // audio_play_sound(snd_confirm, ...); removed = true;
                PlayFeedback(game::snd_confirm);
                removed = true;
            } else if (!Descends(object, game::PassiveParent) && !Descends(object, game::Medals) &&
                       !Descends(object, game::Malus) &&
                       !(Call(f_instance_exists, game::Triangle39) && object == ObjectRef(game::Brick))) {
                Line(18);  // global.deleter -= 1;
                global[g_VAR_deleter] -= 1;
                Line(19);  // if (object_is_ancestor(object, StrangeLetters) && instance_exists(Triangle40))
                if (Descends(object, game::StrangeLetters) && Call(f_instance_exists, game::Triangle40)) {
                    Line(20);  // global.deleter += 1; with (piece) ScoreTextDeleter(1);
                    global[g_VAR_deleter] += 1;
                    With(piece, [&] { Call(zvl_Script_ScoreTextDeleter, 1); });
                }
                Line(21);  // burst; instance_destroy(piece);
                Burst(piece);
                Call(f_instance_destroy, piece);
                Line(22);  // global.Datas.NbDestroy += 1;
                Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
                Line(23);  // removed = true; audio_play_sound(snd_confirm, ...);
                removed = true;
                PlayFeedback(game::snd_confirm);
            }
        }
    }
    Line(24);  // if (!removed) audio_play_sound(snd_refuse, ...);
    if (!removed) PlayFeedback(game::snd_refuse);
}

// The shop: a press of the primary button on the deck inventory takes one copy out of the deck.
void RemoveFromDeck() {
    const Value piece = PieceUnderPointer();
    Line(30);  // if (piece == noone) exit;
    if (piece == noone) return;
    Line(31);  // if (piece.y > 500)
    if (!(Of(piece).y() > kInventoryTop)) return;
    Line(32);  // var price = (scoreobjectiveid == 12 && Score >= ScoreObjective[12]) ? 99 : 1;
    Value price = 1;
    if (global[g_VAR_scoreobjectiveid] == kRemovalObjective &&
        global[g_VAR_Score] >= Value(global[g_VAR_ScoreObjective])[kRemovalObjective])
        price = 99;
    Line(33);  // if (global.dailychallengeid == 6 || global.dailychallengeid == 7) price = 99;
    if (global[g_VAR_dailychallengeid] == 6 || global[g_VAR_dailychallengeid] == 7) price = 99;
    const Value object = Of(piece).object_index();
    Line(34);  // if (global.Money >= price && !object_is_ancestor(object, PassiveParent))
    if (!(global[g_VAR_Money] >= price && !Descends(object, game::PassiveParent))) {
        Line(35);  // audio_play_sound(snd_refuse, ...);
        PlayFeedback(game::snd_refuse);
        return;
    }
    Line(36);  // audio_play_sound(snd_confirm, ...); burst;
    PlayFeedback(game::snd_confirm);
    Burst(piece);
    Line(37);  // var i = array_get_index(global.deck, object); if (i >= 0) array_delete(global.deck, i, 1);
    const Value index = Call(f_array_get_index, global[g_VAR_deck], object);
    // An inventory piece the deck no longer holds takes nothing out of it.
    if (index >= 0) Call(f_array_delete, global[g_VAR_deck], index, 1);
    Line(38);  // if (InventorySpawner._arraylength <= InventorySpawner._itemthreshold)
               // instance_destroy(piece);
    if (Of(Value(game::InventorySpawner))[g_VAR__arraylength] <=
        Of(Value(game::InventorySpawner))[g_VAR__itemthreshold])
        Call(f_instance_destroy, piece);
    else if (!Call(f_array_contains, global[g_VAR_deck], object))
        Call(f_instance_destroy, piece);
    Line(40);  // if (global.difficulty == -1 && global.tutorialstep == 6) global.tutorialstep = 7;
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 6) global[g_VAR_tutorialstep] = 7;
    Line(41);  // global.Money -= price;
    global[g_VAR_Money] -= price;
    Line(42);  // global.DataGoldSpentGame += 1;
    global[g_VAR_DataGoldSpentGame] += 1;
}

}  // namespace

void zvl_Object_DeathLine_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // phy_position_y = 1100 - global.correctheightUI;
    self.phy_position_y() = 1100 - global[g_VAR_correctheightUI];
    Line(2);  // layer_clear_fx("ScreenShake");
    Call(f_layer_clear_fx, "ScreenShake"_k);
}

void zvl_Object_DeathLine_Alarm_7(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // layer_clear_fx("ScreenShake");
    Call(f_layer_clear_fx, "ScreenShake"_k);
}

void zvl_Object_DeleteManager_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _time = current_time;
    self[g_VAR__time] = builtin.current_time();
}

void zvl_Object_DeleteManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!(current_time > _time + 1000)) exit;
    if (!(builtin.current_time() > self[g_VAR__time] + kDeleteDelayMs)) return;
    Line(2);  // if (room == Arena && (mouse_check_button_pressed(mb_right) || gamepad_button_check_pressed(0,
              // gp_face2)))
    if (builtin.room() == RoomRef(game::Arena) &&
        (Call(f_mouse_check_button_pressed, mb_right) || Call(f_gamepad_button_check_pressed, 0, gp_face2)))
        DeleteInArena();
    Line(3);  // if (room == Shop && (mouse_check_button_pressed(mb_left) || gamepad_button_check_pressed(0,
              // gp_face1)))
    if (builtin.room() == RoomRef(game::Shop) &&
        (Call(f_mouse_check_button_pressed, mb_left) || Call(f_gamepad_button_check_pressed, 0, gp_face1)))
        RemoveFromDeck();
}
