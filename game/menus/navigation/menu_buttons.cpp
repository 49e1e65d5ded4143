// The main menu's buttons between rooms and out of the game, and the close button of the menu rooms.
#include "game/manager/platform_calls.h"
#include "game/menus/navigation/navigation.h"

using namespace zv;
using namespace navigation;

namespace {

// The game's page in the store, opened in the platform's overlay (a placeholder until release).
constexpr ConstantText kStorePage = "https://store.example.org/app/zorvant"_kt;

// A menu button's Pre-Create: the template's, then its label.
void Label(const Value& key) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = key;
    self[g_VAR_desc] = key;
}

}  // namespace

void zvl_Object_B_Start_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_start"_k);
}

void zvl_Object_B_Start_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // script_execute(CreateGame, true);
    Call(zvl_Script_CreateGame, true);
}

void zvl_Object_B_NewGame_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_newgame"_k);
}

void zvl_Object_B_NewGame_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficulty > 6) global.difficulty = global.difficultyunlocked;
    if (Above(global[g_VAR_difficulty], 6)) global[g_VAR_difficulty] = global[g_VAR_difficultyunlocked];
    Line(3);  // instance_deactivate_layer("BaseMenu"); layer_set_visible("BaseMenu", false);
    ShowLayer("BaseMenu"_k, false);
    Line(4);  // instance_activate_layer("LaunchMenu"); layer_set_visible("LaunchMenu", true);
    ShowLayer("LaunchMenu"_k, true);
}

void zvl_Object_B_NewGame_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // instance_deactivate_layer("LaunchMenu"); layer_set_visible("LaunchMenu", false);
    ShowLayer("LaunchMenu"_k, false);
    Line(2);  // instance_deactivate_layer("ChallengeMenu"); layer_set_visible("ChallengeMenu", false);
    ShowLayer("ChallengeMenu"_k, false);
    Line(3);  // instance_activate_layer("BaseMenu"); layer_set_visible("BaseMenu", true);
    ShowLayer("BaseMenu"_k, true);
}

void zvl_Object_B_Settings_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_settings"_k);
}

void zvl_Object_B_Settings_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // room_goto(Settings);
    Call(f_room_goto, RoomRef(game::Settings));
}

void zvl_Object_B_Quit_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_quit"_k);
}

void zvl_Object_B_Quit_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // game_end();
    Call(f_game_end);
}

void zvl_Object_B_TRAILER_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_credits"_k);
}

void zvl_Object_B_TRAILER_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // room_goto(TitleCard);
    Call(f_room_goto, RoomRef(game::TitleCard));
}

void zvl_Object_B_Wishlist_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("tr_b_purchase"_k);
}

void zvl_Object_B_Wishlist_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // steam_activate_overlay_browser(store page); its answer is not used
    manager::PlatformCall("steam_activate_overlay_browser", false, kStorePage.value());
}

void zvl_Object_Cross_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Label("?"_k);
}

void zvl_Object_Cross_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    ArrowStep();
    Line(5);  // if (gamepad_button_check_pressed(0, gp_face2)) event_user(0);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face2)) Call(f_event_user, 0);
}

void zvl_Object_Cross_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Inventory && global.difficulty == -1 && global.tutorialstep == 10)
    if (InRoom(game::Inventory) && global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 10) {
        Line(3);  // global.tutorialstep = 11;
        global[g_VAR_tutorialstep] = 11;
    }
    Line(4);  // if (room == Settings) { script_execute(SaveDeviceData); script_execute(SavePlayerData); }
    if (InRoom(game::Settings)) {
        Call(zvl_Script_SaveDeviceData);
        Call(zvl_Script_SavePlayerData);
    }
    Line(5);  // if (room == DeckEdit) room_goto(Pause); else room_goto(global.lastimportantactiveroom);
    if (InRoom(game::DeckEdit))
        Call(f_room_goto, RoomRef(game::Pause));
    else
        Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
}

void zvl_Object_Cross_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.controlleractive == true)
    if (!GamepadActive()) return;
    Line(2);  // draw_sprite(ShowControllerInput(global.controllertype, "face2", false), image_index, x - 60,
              // y - cUI);
    const Value prompt = Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face2"_k, false);
    // A style outside the prompt tables has no image (-1): nothing to draw.
    if (Below(prompt, 0)) return;
    Call(f_draw_sprite, prompt, self.image_index(), self.x() - 60, self.y() - global[g_VAR_correctheightUI]);
}
