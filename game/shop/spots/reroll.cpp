// B_Reroll: new offers on the shelf for the run's reroll price. B_RerollPassive: the passive shop's
// offer laid out again from the shuffled list, at a price rising within the visit.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/passives/passives.h"
#include "game/shop/spots/spots.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {
constexpr int32_t kPad = 0;
constexpr int32_t gp_face3 = 32771;
constexpr int32_t vk_r = 82;
constexpr int32_t kPassiveStartPrice = 3;
constexpr int32_t kPassivePriceStep = 2;

// Face button 3 anywhere on the screen is the R key.
void PadShortcut() {
    Line(20);  // if (gamepad_button_check_pressed(0, gp_face3)) event_perform(ev_keypress, ord("R"));
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face3)) Call(f_event_perform, ev_keypress, vk_r);
}

// The charge and the new offers, once the price is known to be paid.
void RerollShelf() {
    Line(30);  // global.Money -= global.costreroll;
    global[g_VAR_Money] -= global[g_VAR_costreroll];
    Line(31);  // global.DataGoldSpentGame += global.costreroll;
    global[g_VAR_DataGoldSpentGame] += global[g_VAR_costreroll];
    Line(32);  // with (CirclesBehavior) if (y < 500 && object_index != Heart) instance_destroy();
    With(game::CirclesBehavior, [&] {
        if (shop::IsOffer()) Call(f_instance_destroy);
    });
    Line(33);  // with (ItemSpot) event_user(0);
    With(game::ItemSpot, [&] { Call(f_event_user, 0); });
    Line(34);  // global.DataAllTime.Reroll += 1;
    Value(global[g_VAR_DataAllTime])[g_VAR_Reroll] += 1;
}

// Click, R and face button 3 all come here; only the click has a parent handler (its sound).
void RerollPassives() {
    Line(1);  // if (global.Money < rerollpassivecost) refuse; an empty list is charged like any other
    if (global[g_VAR_Money] < self[g_VAR_rerollpassivecost]) {
        shop::PlayRefusal();
        return;
    }
    Line(2);  // event_inherited();
    Call(f_event_inherited);
    Line(3);  // global.Money -= rerollpassivecost;
    global[g_VAR_Money] -= self[g_VAR_rerollpassivecost];
    Line(4);  // global.DataGoldSpentGame += rerollpassivecost;
    global[g_VAR_DataGoldSpentGame] += self[g_VAR_rerollpassivecost];
    Line(5);  // rerollpassivecost += 2;
    self[g_VAR_rerollpassivecost] += kPassivePriceStep;
    Line(6);  // with (PassiveParent) instance_destroy();
    With(game::PassiveParent, [&] { Call(f_instance_destroy); });
    Line(7);  // the list shuffled and laid out on the spots, as the passive shop does
    passives::PlaceOffers();
}
}  // namespace

void zvl_Object_B_Reroll_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_reroll";
    self[g_VAR_desc] = "tr_b_reroll"_k;
}

void zvl_Object_B_Reroll_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficulty > -1 || global.Money < 2)
    if (global[g_VAR_difficulty] > -1 || global[g_VAR_Money] < 2) {
        Line(3);  // instance_activate_object(B_QuitShop);
        Call(f_instance_activate_object, game::B_QuitShop);
        Line(4);  // with (B_QuitShop) visible = true;
        With(game::B_QuitShop, [&] { self.visible() = true; });
    }
    PadShortcut();
}

void zvl_Object_B_Reroll_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.Money < global.costreroll) { audio_play_sound(snd_refuse, ...); exit; }
    if (global[g_VAR_Money] < global[g_VAR_costreroll]) return shop::PlayRefusal();
    Line(2);  // event_inherited();
    Call(f_event_inherited);
    RerollShelf();
}

void zvl_Object_B_Reroll_KeyPress_82(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.Money >= global.costreroll)
    if (global[g_VAR_Money] >= global[g_VAR_costreroll]) RerollShelf();
}

void zvl_Object_B_Reroll_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = ShowControllerInput(global.controllertype, "face3", true) + Text(desc) + price;
    const Value label = Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face3"_k, true) +
                        Call(zvl_Script_Text, self[g_VAR_desc]) + shop::PriceTag(global[g_VAR_costreroll]);
    shop::DrawButtonLabel(label, false);
    Line(2);  // image_yscale = 1; image_alpha = 1;
    self.image_yscale() = 1;
    self.image_alpha() = 1;
}

void zvl_Object_B_RerollPassive_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // rerollpassivecost = 3;
    self[g_VAR_rerollpassivecost] = kPassiveStartPrice;
    Line(3);  // desc = "tr_b_reroll";
    self[g_VAR_desc] = "tr_b_reroll"_k;
}

void zvl_Object_B_RerollPassive_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (!array_contains(global.UnlockListMedals, LuckMedal)) instance_destroy();
    if (!Call(f_array_contains, global[g_VAR_UnlockListMedals], game::LuckMedal)) Call(f_instance_destroy);
}

void zvl_Object_B_RerollPassive_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    PadShortcut();
}

void zvl_Object_B_RerollPassive_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    RerollPassives();
}

void zvl_Object_B_RerollPassive_KeyPress_82(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    RerollPassives();
}

void zvl_Object_B_RerollPassive_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = Text(desc) + price + " " + ShowControllerInput(global.controllertype, "face3",
              // true);
    const Value label = Call(zvl_Script_Text, self[g_VAR_desc]) +
                        shop::PriceTag(self[g_VAR_rerollpassivecost]) + " "_k +
                        Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face3"_k, true);
    shop::DrawButtonLabel(label, false);
    Line(2);  // image_yscale = 1; image_alpha = 1;
    self.image_yscale() = 1;
    self.image_alpha() = 1;
}
