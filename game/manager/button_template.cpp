// ButtonTemplate: the parent of the menu buttons. The pointer (the mouse, or the gamepad cursor while
// the gamepad is in use) picks one of three sprites and clicks; the label is the translation of desc,
// fitted to the button and drawn in the GUI layer.
#include <cmath>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/gui_frame.h"
#include "game/manager/manager_functions.h"
#include "game/manager/press_runs.h"
#include "game/support/asset_refs.h"
#include "game/support/controller_state.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using zv::textlib::Invoke;

namespace {
constexpr int32_t kPad = 0;
// The label's box leaves this much of the button's width free.
constexpr int32_t kLabelMargin = 20;
}  // namespace

namespace manager {

void DrawSelfOnGui() {
    Line(0);  // draw_sprite_ext(sprite_index, image_index, x, y - global.correctheightUI, image_xscale,
              // image_yscale, image_angle, image_blend, image_alpha);
    Call(f_draw_sprite_ext, self.sprite_index(), self.image_index(), self.x(),
         self.y() - global[g_VAR_correctheightUI], self.image_xscale(), self.image_yscale(),
         self.image_angle(), self.image_blend(), self.image_alpha());
}

void ActivateRunButtons() {
    Call(f_instance_activate_layer, "Buttons"_k);
    Call(f_layer_set_visible, "Buttons"_k, true);
    if (global[g_VAR_difficulty] != -1) return;
    if (global[g_VAR_tutorialstep] < 9) Call(f_instance_deactivate_object, game::B_Inventory);
    // The arena room persists from run to run: a codex button an earlier run showed would come back in
    // a new tutorial before the dropper shows it (past step 10). The shop's own codex button stays.
    if (global[g_VAR_tutorialstep] <= 10 && builtin.room() == RoomRef(game::Arena))
        Call(f_instance_deactivate_object, game::B_Wiki);
}

}  // namespace manager

void zvl_Object_ButtonTemplate_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_default";
    self[g_VAR_desc] = "tr_default"_k;
}

void zvl_Object_ButtonTemplate_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _text = 0;
    self[g_VAR__text] = 0;
}

void zvl_Object_ButtonTemplate_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value idle = AssetRef(REFTYPE_SPRITE, game::ButtonIdle);
    const Value hovered = AssetRef(REFTYPE_SPRITE, game::ButtonHovered);
    const Value pressed = AssetRef(REFTYPE_SPRITE, game::ButtonPressed);
    const Value cursor = AssetRef(REFTYPE_OBJECT, game::CursorController);
    Line(0);  // a button the run of presses came onto from another room takes none of them yet
    // A button its own events hide (alpha 0) stays hidden; the dimming goes once clicks are taken.
    const bool heldBack = manager::Button_HeldBack(manager::kPressPointer);
    if (heldBack) {
        if (self.image_alpha() > 0) self.image_alpha() = manager::kHeldBackAlpha;
        self.sprite_index() = idle;
        return;
    }
    if (std::fabs(self.image_alpha().Real() - manager::kHeldBackAlpha) < 1e-3) self.image_alpha() = 1;
    Line(1);  // if (global.controlleractive == true); before the cursor has set it, the mouse
    if (Game_ControllerActive()) {
        Line(2);  // if (position_meeting(CursorController._x, CursorController._y, id)); a room without the
                  // cursor has nothing under it
        if (Call(f_instance_exists, cursor) &&
            Call(f_position_meeting, Of(cursor)[g_VAR__x], Of(cursor)[g_VAR__y], self.id())) {
            Line(3);
            self.sprite_index() = hovered;
            Line(4);  // if (gamepad_button_check(0, gp_face1)) sprite_index = pressed;
            if (Call(f_gamepad_button_check, kPad, gp_face1)) self.sprite_index() = pressed;
            Line(5);  // if (gamepad_button_check_pressed(0, gp_face1)) event_user(0);
            if (Call(f_gamepad_button_check_pressed, kPad, gp_face1)) Call(f_event_user, 0);
        } else {
            Line(6);
            self.sprite_index() = idle;
        }
    } else {
        Line(7);  // if (position_meeting(mouse_x, mouse_y, id))
        if (Call(f_position_meeting, builtin.mouse_x(), builtin.mouse_y(), self.id())) {
            Line(8);
            self.sprite_index() = hovered;
            Line(9);  // if (mouse_check_button(mb_left)) sprite_index = pressed;
            if (Call(f_mouse_check_button, mb_left)) self.sprite_index() = pressed;
            Line(10);  // if (mouse_check_button_released(mb_left)) event_user(0);
            if (Call(f_mouse_check_button_released, mb_left)) Call(f_event_user, 0);
        } else {
            Line(11);
            self.sprite_index() = idle;
        }
    }
}

void zvl_Object_ButtonTemplate_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // audio_play_sound(snd_confirm, 0, false, 1, undefined, 1); a sound of the effects' group, so
              // the Sound volume governs it
    Call(f_audio_play_sound, AssetRef(REFTYPE_SOUND, game::snd_confirm), 0, false, 1, Value(), 1);
}

void zvl_Object_ButtonTemplate_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var label = Text(desc);
    Value label = Call(zvl_Script_Text, self[g_VAR_desc]);
    Line(2);  // _text = vevizuri(label, undefined);
    self[g_VAR__text] = Call(zvl_Script_vevizuri, label, Value());
    Line(3);  // _text.align(fa_center, fa_middle);
    Invoke(self[g_VAR__text], textlib::v_align, fa_center, fa_middle);
    Line(4);  // _text.blend(c_white, 1); dimmed with the button while it holds clicks back
    const double alpha = manager::Button_Alpha();
    Invoke(self[g_VAR__text], textlib::v_blend, c_white, alpha);
    Line(5);  // _text.scale(1);
    Invoke(self[g_VAR__text], textlib::v_scale, 1);
    Line(6);  // _text.scale_to_box(sprite_width - 20, sprite_height);
    Invoke(self[g_VAR__text], textlib::v_scale_to_box, self.sprite_width() - kLabelMargin,
           self.sprite_height());
    Line(7);  // _text.draw(x, y - global.correctheightUI);
    Invoke(self[g_VAR__text], textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
    Line(8);  // image_yscale = 1; image_alpha = 1; (or the held-back dimming)
    self.image_yscale() = 1;
    self.image_alpha() = alpha;
}
