// The buttons that leave the shop: B_QuitShop (the next round), B_ReadyLastFight (the final round)
// and B_Inventory (a look at the deck, the shop kept as it is).
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/gui_frame.h"
#include "game/manager/press_runs.h"
#include "game/shop/spots/spots.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/asset_refs.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {
constexpr int32_t kPad = 0;
constexpr int32_t kPenaltyLeast = 5;
constexpr int32_t kPenaltyMost = 7;

bool InTutorialBefore(int32_t step) {
    return global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] < step;
}

// Hidden and asleep until other code wakes it.
void HideAll(int32_t object) {
    With(object, [&] { self.visible() = false; });
    Call(f_instance_deactivate_object, object);
}

// An empty deck gets 5 to 7 red wheels, so the round still has a last piece.
void PenaltyWhenEmpty() {
    Line(40);  // if (array_length(global.deck) == 0)
    if (Call(f_array_length, global[g_VAR_deck]) > 0) return;
    Line(41);  // for (var i = 0; i < irandom_range(5, 7); i++) array_push(global.deck, RedWheel);
    for (Value i = 0; i < Call(f_irandom_range, kPenaltyLeast, kPenaltyMost); i += 1)
        Call(f_array_push, global[g_VAR_deck], ObjectRef(game::RedWheel));
}
}  // namespace

void zvl_Object_B_QuitShop_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_leaveshop";
    self[g_VAR_desc] = "tr_b_leaveshop"_k;
}

void zvl_Object_B_QuitShop_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficulty == -1 && global.tutorialstep < 7) { hide and deactivate B_QuitShop }
    if (InTutorialBefore(7)) HideAll(game::B_QuitShop);
}

void zvl_Object_B_QuitShop_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (gamepad_button_check_pressed(0, gp_shoulderlb)) event_user(0); unless a run of
              // presses of the shoulder came here from another room
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderlb) &&
        !manager::Button_HeldBack(manager::kPressShoulder))
        Call(f_event_user, 0);
}

void zvl_Object_B_QuitShop_KeyPress_32(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0); unless a run of presses of Space came here from another room
    if (!manager::Button_HeldBack(manager::kPressSpace)) Call(f_event_user, 0);
}

void zvl_Object_B_QuitShop_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    PenaltyWhenEmpty();
    shop::ShuffleDeckIntoPile();
    Line(2);  // if (global.difficulty == -1 && global.tutorialstep < 8) global.tutorialstep = 8;
    if (InTutorialBefore(8)) global[g_VAR_tutorialstep] = 8;
    Line(3);  // if (scoreobjectiveid < array_length(ScoreObjective) && Score >=
              // ScoreObjective[scoreobjectiveid])
    const Value id = global[g_VAR_scoreobjectiveid];
    const Value objectives = global[g_VAR_ScoreObjective];
    if (id < Call(f_array_length, objectives) && global[g_VAR_Score] >= objectives[id.Int()])
        global[g_VAR_scoreobjectiveid] += 1;
    Line(4);  // room_goto(Arena);
    Call(f_room_goto, AssetRef(REFTYPE_ROOM, game::Arena));
}

void zvl_Object_B_QuitShop_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = ShowControllerInput(global.controllertype, "lefttrig", true) + Text(desc);
    const Value label =
        Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "lefttrig"_k, true) +
        Call(zvl_Script_Text, self[g_VAR_desc]);
    shop::DrawButtonLabel(label, true);
    Line(2);  // image_alpha = 1; (or the held-back dimming)
    self.image_alpha() = manager::Button_Alpha();
}

void zvl_Object_B_ReadyLastFight_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_readylastfight";
    self[g_VAR_desc] = "tr_b_readylastfight"_k;
}

void zvl_Object_B_ReadyLastFight_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // global.CountObject = 0; global.nbfamily = 0;
    global[g_VAR_CountObject] = 0;
    global[g_VAR_nbfamily] = 0;
    // Unlike the next round, the final fight gets no red wheels: an empty deck leaves the pile as it is.
    shop::ShuffleDeckIntoPile();
    Line(3);  // global.scoreobjectiveid += 1;
    global[g_VAR_scoreobjectiveid] += 1;
    Line(4);  // room_goto(Arena);
    Call(f_room_goto, AssetRef(REFTYPE_ROOM, game::Arena));
}

void zvl_Object_B_Inventory_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_inventory";
    self[g_VAR_desc] = "tr_b_inventory"_k;
}

void zvl_Object_B_Inventory_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficulty == -1 && global.tutorialstep < 9) { hide and deactivate B_Inventory }
    if (InTutorialBefore(9)) HideAll(game::B_Inventory);
}

void zvl_Object_B_Inventory_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!global.visibilily_ui && room == Arena) exit;
    if (!global[g_VAR_visibilily_ui] && Room() == game::Arena) return;
    Line(2);  // event_inherited();
    Call(f_event_inherited);
    Line(3);  // if (global.difficulty == -1 && global.tutorialstep == 9) global.tutorialstep = 10;
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 9) global[g_VAR_tutorialstep] = 10;
    Line(4);  // if (room == Shop || room == PassiveShop) room_persistent = true;
    if (Room() == game::Shop || Room() == game::PassiveShop) builtin.room_persistent() = true;
    Line(5);  // room_goto(Inventory);
    Call(f_room_goto, AssetRef(REFTYPE_ROOM, game::Inventory));
}

void zvl_Object_B_Inventory_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = ShowControllerInput(global.controllertype, "rightbump", true) + Text(desc);
    const Value label =
        Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "rightbump"_k, true) +
        Call(zvl_Script_Text, self[g_VAR_desc]);
    Line(2);  // if (global.visibilily_ui || room != Arena) { label drawn; image_alpha = 1; } else image_alpha
              // = 0;
    if (global[g_VAR_visibilily_ui] || Room() != game::Arena) {
        self.image_alpha() = manager::Button_Alpha();
        manager::DrawSelfOnGui();
        shop::DrawButtonLabel(label, false);
    } else {
        self.image_alpha() = 0;
    }
}

void zvl_Object_B_Inventory_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {
    // Nothing in the room: the frame is drawn with the interface.
}
