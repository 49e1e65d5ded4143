// The forms of drawing and pointer handling that more than one of the menus' buttons uses.
#include "game/menus/buttons/buttons.h"

#include "game/manager/press_runs.h"

using namespace zv;
using zv::textlib::Invoke;

namespace buttons {

void Buttons_DrawCentredLabel(const Value& text) {
    Line(1);  // _text = vevizuri(text, undefined);
    self[g_VAR__text] = Call(zvl_Script_vevizuri, text, Value());
    Line(2);  // _text.align(fa_center, fa_middle);
    Invoke(self[g_VAR__text], textlib::v_align, fa_center, fa_middle);
    Line(3);  // _text.blend(c_white, 1); dimmed with the button while it holds clicks back
    Invoke(self[g_VAR__text], textlib::v_blend, c_white, manager::Button_Alpha());
    Line(4);  // _text.scale(1);
    Invoke(self[g_VAR__text], textlib::v_scale, 1);
    Line(5);  // _text.scale_to_box(sprite_width - 20, sprite_height);
    Invoke(self[g_VAR__text], textlib::v_scale_to_box, self.sprite_width() - kLabelMargin,
           self.sprite_height());
    Line(6);  // _text.draw(x, y - global.correctheightUI);
    Invoke(self[g_VAR__text], textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void Buttons_DrawPromptLabel(const Value& input) {
    Line(1);  // var label = ShowControllerInput(global.controllertype, input, true) + Text(desc);
    const Value label = Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], input, true) +
                        Call(zvl_Script_Text, self[g_VAR_desc]);
    Buttons_DrawCentredLabel(label);
}

bool Buttons_PointerOnSelf(bool* pad) {
    Line(1);  // the pointer: the gamepad cursor while the gamepad is in use, else the mouse
    *pad = Is(global[g_VAR_controlleractive], true);
    const Value cursor = ObjectRef(game::CursorController);
    // A room without the gamepad cursor has no pointer in gamepad mode: nothing is under it.
    if (*pad && !Call(f_instance_exists, cursor)) return false;
    const Value px = *pad ? Value(Of(cursor)[g_VAR__x]) : Value(builtin.mouse_x());
    const Value py = *pad ? Value(Of(cursor)[g_VAR__y]) : Value(builtin.mouse_y());
    Line(2);  // position_meeting(px, py, id)
    return static_cast<bool>(Call(f_position_meeting, px, py, self.id()));
}

bool Buttons_PointerClicked(bool pad) {
    return static_cast<bool>(pad ? Call(f_gamepad_button_check_pressed, kPad, gp_face1)
                                 : Call(f_mouse_check_button_released, kLeftMouse));
}

void Buttons_HoverAndClick() {
    bool pad = false;
    if (manager::Button_HeldBack(manager::kPressPointer)) {
        Line(2);  // held back: dimmer than at rest, and no click
        self.image_alpha() = manager::kHeldBackAlpha;
        self.image_xscale() = 1;
        self.image_yscale() = 1;
    } else if (Buttons_PointerOnSelf(&pad)) {
        Line(3);  // image_alpha = 1; image_xscale = 1.1; image_yscale = 1.1;
        self.image_alpha() = 1;
        self.image_xscale() = 1.1;
        self.image_yscale() = 1.1;
        Line(4);  // if (the pointer's click) event_user(0);
        if (Buttons_PointerClicked(pad)) Call(f_event_user, 0);
    } else {
        Line(5);  // image_alpha = 0.7; image_xscale = 1; image_yscale = 1;
        self.image_alpha() = 0.7;
        self.image_xscale() = 1;
        self.image_yscale() = 1;
    }
}

// The home menu's pages: the launch and challenge pages closed, the base page open. In a room
// without these layers (the pause room) nothing happens, and nothing is written to the console.
void Buttons_ShowBaseMenu(int firstLine) {
    const auto show = [](const zv::Value& layer, bool shown) {
        if (!Call(f_layer_exists, layer)) return;
        Call(shown ? f_instance_activate_layer : f_instance_deactivate_layer, layer);
        Call(f_layer_set_visible, layer, shown);
    };
    Line(firstLine);  // instance_deactivate_layer("LaunchMenu"); layer_set_visible("LaunchMenu", false);
    show("LaunchMenu"_k, false);
    Line(firstLine +
         1);  // instance_deactivate_layer("ChallengeMenu"); layer_set_visible("ChallengeMenu", false);
    show("ChallengeMenu"_k, false);
    Line(firstLine + 2);  // instance_activate_layer("BaseMenu"); layer_set_visible("BaseMenu", true);
    show("BaseMenu"_k, true);
}

}  // namespace buttons
