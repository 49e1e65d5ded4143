// B_Freeze: keeps the shelf's offers for the next visit. The frozen kinds live in list_freeze; the
// next shop entered after a round puts them back on the item spots instead of its fresh roll.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/spots/spots.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {
constexpr int32_t kPad = 0;
// The lock hangs this far above its spot.
constexpr int32_t kLockRise = 45;

bool Frozen() {
    // is_array(global.list_freeze) && array_length(global.list_freeze) > 0
    const Value list = global[g_VAR_list_freeze];
    return Call(f_is_array, list) && Call(f_array_length, list) > 0;
}

// Every offer's kind, in with order.
void CollectOffers() {
    With(game::CirclesBehavior, [&] {
        if (shop::IsOffer()) Call(f_array_push, global[g_VAR_list_freeze], self.object_index());
    });
}
}  // namespace

void zvl_Object_B_Freeze_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_freeze";
    self[g_VAR_desc] = "tr_b_freeze"_k;
}

void zvl_Object_B_Freeze_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (gamepad_button_check_pressed(0, gp_face2)) event_user(0);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face2)) Call(f_event_user, 0);
}

void zvl_Object_B_Freeze_KeyPress_76(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0);
    Call(f_event_user, 0);
}

void zvl_Object_B_Freeze_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (frozen) global.list_freeze = [];
    if (Frozen()) {
        global[g_VAR_list_freeze] = Value::Array({});
    } else {
        Line(3);  // else with (CirclesBehavior) if (offer) array_push(global.list_freeze, object_index);
        if (!Call(f_is_array, global[g_VAR_list_freeze])) global[g_VAR_list_freeze] = Value::Array({});
        CollectOffers();
    }
    Line(4);  // desc = (desc == "tr_b_freeze") ? "tr_b_unfreeze" : "tr_b_freeze";
    self[g_VAR_desc] = self[g_VAR_desc] == "tr_b_freeze"_k ? "tr_b_unfreeze"_k : "tr_b_freeze"_k;
}

void zvl_Object_B_Freeze_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if ((global.lastactiveroom == PassiveShop || global.lastactiveroom == RoundEnd) && frozen)
    const Value last = Index(global[g_VAR_lastactiveroom]);
    if (!((last == game::PassiveShop || last == game::RoundEnd) && Frozen())) return;
    Line(2);  // with (CirclesBehavior) if (offer) instance_destroy();
    With(game::CirclesBehavior, [&] {
        if (shop::IsOffer()) Call(f_instance_destroy);
    });
    Line(3);  // with (ItemSpot) if (array_length(global.list_freeze) > 0)
    With(game::ItemSpot, [&] {
        if (!(Call(f_array_length, global[g_VAR_list_freeze]) > 0)) return;
        Line(4);  // instance_create_layer(x, y, "Instances", array_pop(global.list_freeze));
        Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k,
             Call(f_array_pop, global[g_VAR_list_freeze]));
    });
}

void zvl_Object_B_Freeze_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (frozen) { global.list_freeze = []; with (CirclesBehavior) if (offer) array_push(...); }
    if (!Frozen()) return;
    global[g_VAR_list_freeze] = Value::Array({});
    CollectOffers();
}

void zvl_Object_B_Freeze_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = ShowControllerInput(global.controllertype, "lock", true) + Text(desc);
    const Value label = Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "lock"_k, true) +
                        Call(zvl_Script_Text, self[g_VAR_desc]);
    shop::DrawButtonLabel(label, false);
    Line(2);  // if (frozen) with (ItemSpot) draw_sprite(spr_lock, 0, x, y - 45 - global.correctheightUI);
    // Drawn in the interface layer, the lock takes the view's shift like every label there, so at
    // 16:10 and 4:3 it still hangs over its spot.
    if (!Frozen()) return;
    With(game::ItemSpot, [&] {
        Call(f_draw_sprite, AssetRef(REFTYPE_SPRITE, game::spr_lock), 0, self.x(),
             self.y() - kLockRise - global[g_VAR_correctheightUI]);
    });
}
