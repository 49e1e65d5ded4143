// Clicks on pieces outside the arena: building the personal deck (4 common, 1 rare) and buying on
// the shop's shelf.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/shop/spots/spots.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
constexpr int32_t kMoveColour = 16723381;
constexpr double kDeckPoolRight = 800;
constexpr double kShelfBottom = 500;

void PlaySound(int32_t sound) {
    Call(f_audio_play_sound, sound, 0, false, 1, Value(), 1);
}

// A pool piece goes into the deck area, near the personalised deck's spawner.
void AddToDeck() {
    Line(1);  // audio_play_sound(snd_confirm, 0, false, 1, undefined, 1);
    PlaySound(game::snd_confirm);
    Line(2);  // move_effect();
    rules::MoveEffect();
    Line(3);  // var dx = PersonalizedDeckSpawner.x + random_range(-300, 300);
    Value dx = Of(game::PersonalizedDeckSpawner).x() + Call(f_random_range, -300, 300);
    Line(4);  // var dy = PersonalizedDeckSpawner.y + random_range(-50, 50);
    Value dy = Of(game::PersonalizedDeckSpawner).y() + Call(f_random_range, -50, 50);
    Line(5);  // instance_create_layer(dx, dy, "Instances", object_index);
    Call(f_instance_create_layer, dx, dy, "Instances"_k, self.object_index());
    Line(6);  // instance_destroy();
    Call(f_instance_destroy);
}
}  // namespace

namespace rules {
void MoveEffect() {
    Call(f_effect_create_above, ef_spark, self.x(), self.y(), 2, kMoveColour);
}
}  // namespace rules

void zvl_Object_CirclesBehavior_Mouse_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == DeckEdit)
    if (Room() == game::DeckEdit) {
        Line(2);  // if (x < 800)
        if (self.x() < kDeckPoolRight) {
            Line(3);  // if (objcost == 1 && global.pdeck_common == 4) audio_play_sound(snd_refuse, ...);
            if (self[g_VAR_objcost] == 1 && global[g_VAR_pdeck_common] == 4) PlaySound(game::snd_refuse);
            Line(4);  // if (objcost == 1 && global.pdeck_common < 4) { add_to_deck(); global.pdeck_common +=
                      // 1; }
            if (self[g_VAR_objcost] == 1 && global[g_VAR_pdeck_common] < 4) {
                AddToDeck();
                global[g_VAR_pdeck_common] += 1;
            }
            Line(5);  // if (objcost == 3 && global.pdeck_rare == 1) audio_play_sound(snd_refuse, ...);
            if (self[g_VAR_objcost] == 3 && global[g_VAR_pdeck_rare] == 1) PlaySound(game::snd_refuse);
            Line(6);  // if (objcost == 3 && global.pdeck_rare < 1) { add_to_deck(); global.pdeck_rare += 1; }
            if (self[g_VAR_objcost] == 3 && global[g_VAR_pdeck_rare] < 1) {
                AddToDeck();
                global[g_VAR_pdeck_rare] += 1;
            }
        } else {
            Line(8);  // audio_play_sound(snd_confirm, 0, false, 1, undefined, 1);
            PlaySound(game::snd_confirm);
            Line(9);  // move_effect();
            rules::MoveEffect();
            Line(10);  // if (objcost != 1)
            if (self[g_VAR_objcost] != 1) {
                Line(11);  // var px = 400 + random_range(-100, 100);
                Value px = 400 + Call(f_random_range, -100, 100);
                Line(12);  // var py = 850 + random_range(-50, 50);
                Value py = 850 + Call(f_random_range, -50, 50);
                Line(13);  // instance_create_layer(px, py, "Instances", object_index);
                Call(f_instance_create_layer, px, py, "Instances"_k, self.object_index());
                Line(14);  // global.pdeck_rare -= 1;
                global[g_VAR_pdeck_rare] -= 1;
            }
            Line(15);  // if (objcost == 1)
            if (self[g_VAR_objcost] == 1) {
                Line(16);  // var px = 400 + random_range(-100, 100);
                Value px = 400 + Call(f_random_range, -100, 100);
                Line(17);  // var py = 400 + random_range(-50, 50);
                Value py = 400 + Call(f_random_range, -50, 50);
                Line(18);  // instance_create_layer(px, py, "Instances", object_index);
                Call(f_instance_create_layer, px, py, "Instances"_k, self.object_index());
                Line(19);  // global.pdeck_common -= 1;
                global[g_VAR_pdeck_common] -= 1;
            }
            Line(20);  // instance_destroy();
            Call(f_instance_destroy);
        }
    }
    Line(21);  // if (room == Shop) CirclePurchase(objcost);
    if (Room() == game::Shop) Call(zvl_Script_CirclePurchase, self[g_VAR_objcost]);
}

// CirclePurchase(cost)
RValue* zvl_Script_CirclePurchase(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                  RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value cost = Value::Copy(arguments[0]);
    Line(1);  // if (room != Shop || y >= 500) exit;
    if (Room() != game::Shop || self.y() >= kShelfBottom) return Return(result, Value());
    Line(2);  // if (global.Money < cost) { audio_play_sound(snd_refuse, ...); exit; }
    if (global[g_VAR_Money] < cost) {
        PlaySound(game::snd_refuse);
        return Return(result, Value());
    }
    Line(3);  // audio_play_sound(snd_confirm, 0, false, 1, undefined, 1);
    PlaySound(game::snd_confirm);
    Line(4);  // global.Money -= cost; global.DataGoldSpentGame += cost;
    global[g_VAR_Money] -= cost;
    global[g_VAR_DataGoldSpentGame] += cost;
    Line(5);  // if (global.difficulty == -1 && global.tutorialstep == 5) global.tutorialstep = 6;
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 5) global[g_VAR_tutorialstep] = 6;
    Line(6);  // instance_activate_object(B_QuitShop);
    Call(f_instance_activate_object, game::B_QuitShop);
    Line(7);  // with (B_QuitShop) visible = true;
    With(game::B_QuitShop, [&] { self.visible() = true; });
    Line(8);  // move_effect();
    rules::MoveEffect();
    Line(9);  // if (!(InventorySpawner._arraylength > InventorySpawner._itemthreshold &&
              // array_contains(global.deck, object_index)))
    if (!(Of(game::InventorySpawner)[g_VAR__arraylength] > Of(game::InventorySpawner)[g_VAR__itemthreshold] &&
          Call(f_array_contains, global[g_VAR_deck], Index(self.object_index())))) {
        Line(10);  // var ix = InventorySpawner.x + random_range(-300, 300);
        Value ix = Of(game::InventorySpawner).x() + Call(f_random_range, -300, 300);
        Line(11);  // var iy = InventorySpawner.y + random_range(-150, 150);
        Value iy = Of(game::InventorySpawner).y() + Call(f_random_range, -150, 150);
        Line(12);  // instance_create_layer(ix, iy, "Instances", object_index);
        Call(f_instance_create_layer, ix, iy, "Instances"_k, self.object_index());
        // The copy joins the deck's shelf, which may now need smaller pieces.
        shop::FitDeckOnShelf();
    }
    Line(13);  // array_push(global.deck, object_index);
    Call(f_array_push, global[g_VAR_deck], self.object_index());
    Line(14);  // instance_destroy();
    Call(f_instance_destroy);
    return Return(result, Value());
}
