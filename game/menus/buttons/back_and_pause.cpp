// The sprite-only buttons: B_Back returns to the room the player came from, B_BackHomeMenu to the
// home menu's base page, B_PauseButton pauses a run into the pause room. None shows a label; each
// dims at rest and grows under the pointer.
#include "game/menus/buttons/buttons.h"

#include "game/manager/gui_frame.h"

using namespace zv;
using namespace buttons;

namespace {

// Both back buttons' Step: the pointer's hover and click, and the pad's face2 from anywhere.
void BackStep() {
    Buttons_HoverAndClick();
    Line(6);  // if (gamepad_button_check_pressed(0, gp_face2)) event_user(0);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face2)) Call(f_event_user, 0);
}

// Both back buttons' Draw GUI: the face2 prompt beside the button while the gamepad is in use.
void BackDrawPrompt() {
    Line(1);  // if (global.controlleractive == true)
    if (Is(global[g_VAR_controlleractive], true)) {
        Line(2);  // draw_sprite(ShowControllerInput(global.controllertype, "face2", false), image_index, x +
                  // 70, y - global.correctheightUI);
        const Value prompt =
            Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face2"_k, false);
        // A style outside the prompt tables has no image to draw (noone, or -1).
        if (prompt != -4 && prompt != -1)
            Call(f_draw_sprite, prompt, self.image_index(), self.x() + 70,
                 self.y() - global[g_VAR_correctheightUI]);
    }
}

// The pause button is hidden and inert in the arena while the run's interface is hidden.
bool PauseHidden() {
    return Is(global[g_VAR_visibilily_ui], false) && InRoom(game::Arena);
}

// opa of the first instance of an end screen; 0 when the room has none.
Value ScreenOpacity(int32_t screen) {
    if (!Call(f_instance_exists, screen)) return Value(0);
    return Of(ObjectRef(screen))[g_VAR_opa];
}

}  // namespace

void zvl_Object_B_Back_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "";
    self[g_VAR_desc] = ""_k;
}

void zvl_Object_B_Back_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BackStep();
}

void zvl_Object_B_Back_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // room_goto(global.lastimportantactiveroom);
    Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
    Line(3);  // if (room == Inventory && global.difficulty == -1 && global.tutorialstep == 10)
              // global.tutorialstep = 11;
    if (InRoom(game::Inventory) && global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 10)
        global[g_VAR_tutorialstep] = 11;
    Line(4);  // if (room == Settings) { script_execute(SaveDeviceData); script_execute(SavePlayerData); }
    if (InRoom(game::Settings)) {
        Call(zvl_Script_SaveDeviceData);
        Call(zvl_Script_SavePlayerData);
    }
}

void zvl_Object_B_Back_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BackDrawPrompt();
}

void zvl_Object_B_BackHomeMenu_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "";
    self[g_VAR_desc] = ""_k;
}

void zvl_Object_B_BackHomeMenu_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BackStep();
}

void zvl_Object_B_BackHomeMenu_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (instance_exists(B_ConfirmDeleteData))
    if (Call(f_instance_exists, game::B_ConfirmDeleteData)) {
        Line(3);  // instance_destroy(B_ConfirmDeleteData); instance_destroy(B_CancelDeleteData);
        Call(f_instance_destroy, game::B_ConfirmDeleteData);
        Call(f_instance_destroy, game::B_CancelDeleteData);
    }
    Buttons_ShowBaseMenu(4);
}

void zvl_Object_B_BackHomeMenu_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BackDrawPrompt();
}

void zvl_Object_B_PauseButton_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(0);  // if (!global.visibilily_ui && room == Arena) { image_alpha = 0; exit; }
    if (PauseHidden()) {
        self.image_alpha() = 0;
        return;
    }
    Buttons_HoverAndClick();
}

void zvl_Object_B_PauseButton_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!global.visibilily_ui && room == Arena) exit;
    if (PauseHidden()) return;
    Line(2);  // event_inherited();
    Call(f_event_inherited);
    Line(3);  // if (room == Home || room == Pause || room == Recap) exit;
    if (InRoom(game::Home) || InRoom(game::Pause) || InRoom(game::Recap)) return;
    Line(4);  // if (room == Shop || room == PassiveShop) room_persistent = true;
    if (InRoom(game::Shop) || InRoom(game::PassiveShop)) builtin.room_persistent() = true;
    Line(5);  // global.PauseDifficulty = global.difficulty;
    global[g_VAR_PauseDifficulty] = global[g_VAR_difficulty];
    Line(6);  // if (room == Arena && (UI_Victory.opa > 0 || UI_GameOver.opa > 0)) exit;
    if (InRoom(game::Arena)) {
        if (ScreenOpacity(game::UI_Victory) > 0) return;
        if (ScreenOpacity(game::UI_GameOver) > 0) return;
    }
    Line(7);  // room_goto(Pause);
    Call(f_room_goto, game::Pause);
}

void zvl_Object_B_PauseButton_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the frame, with the interface, at the alpha the Step chose
    manager::DrawSelfOnGui();
    Line(2);  // image_alpha = (!global.visibilily_ui && room == Arena) ? 0 : 1;
    self.image_alpha() = PauseHidden() ? 0 : 1;
}

void zvl_Object_B_PauseButton_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {
    // Nothing in the room: the frame is drawn with the interface.
}
