// The tutorial's instruction box (UI_Tuto), typed in on a dark rounded box in the rooms where the
// current step is done, and the bobbing arrow (ArrowTuto) that points at the objective's help mark.
#include "game/hud/screens/screens.h"

using namespace zv;
using namespace screens;
using zv::textlib::Invoke;

namespace {

constexpr int32_t kBoxColour = 5046335;  // red 63, green 0, blue 77
constexpr double kBoxAlpha = 0.8;
constexpr double kPadding = 20;
constexpr double kWrap = 500;
constexpr int32_t kLastStep = 14;
constexpr int32_t kArrowStep = 11;
constexpr int32_t kEndRoundStep = 2;
constexpr double kArrowX = 350;
constexpr double kArrowY = 250;

// The box is shown in this room at this step.
bool BoxShown(const Value& step) {
    if (RoomIs({game::Arena})) return true;
    if (RoomIs({game::RoundEnd})) return step == 3;
    if (RoomIs({game::Shop})) return step < 8;
    if (RoomIs({game::Inventory})) return step == 10;
    return false;
}

// The step whose instruction is shown. In the arena, once the draw pile is empty, a step that waits
// for a drop or a merge cannot be done this round: the box asks for the round's end, which moves the
// first steps on and brings the next round's pieces for the others.
Value ShownStep(const Value& step) {
    if (!RoomIs({game::Arena})) return step;
    if (!(step == 0 || step == 1 || step == 8 || step == 13)) return step;
    const Value pile = global[g_VAR_deckTemporary];
    if (Call(f_is_array, pile) && Call(f_array_length, pile) > 0) return step;
    return Value(kEndRoundStep);
}

}  // namespace

void zvl_Object_UI_Tuto_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // typist = vevizuri_typist(); typist.in(1, 0);
    self[g_VAR_typist] = Call(zvl_Script_vevizuri_typist, Value::Undefined());
    Line(2);
    Invoke(self[g_VAR_typist].Get(), textlib::v_in, 1, 0);
}

void zvl_Object_UI_Tuto_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // draw_set_alpha(0.8);
    Call(f_draw_set_alpha, kBoxAlpha);
    Line(2);  // if (global.difficulty == -1 && global.tutorialstep < 14)
    // Before the first run (a shop or the inventory opened from the menus) there is no step.
    const Value step = Known("tutorialstep"_k, g_VAR_tutorialstep);
    if (!(Known("difficulty"_k, g_VAR_difficulty) == -1 && step < kLastStep)) return;
    Line(3);  // the step's instruction; step 0 opens with the drop button's prompt
    const Value shown = ShownStep(step);
    Value text = Value("[MidFont]"_k) + Call(zvl_Script_Text, Value("tr_tutostep"_k) + Call(f_string, shown));
    if (shown == 0)
        text = Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face1"_k, true) + text;
    Line(4);  // var e = vevizuri(text); e.padding(20, 20, 20, 20); e.wrap(500);
    const Value e = Element(text);
    Invoke(e, textlib::v_padding, kPadding, kPadding, kPadding, kPadding);
    Invoke(e, textlib::v_wrap, kWrap);
    Line(5);  // draw_set_colour(5046335);
    Call(f_draw_set_colour, kBoxColour);
    Line(6);  // var b = e.get_bbox(x, y - global.correctheightUI);
    const Value top = self.y() - global[g_VAR_correctheightUI];
    const Value b = Invoke(e, textlib::v_get_bbox, self.x(), top);
    Line(7);  // in the step's rooms: draw_roundrect(b.left, b.top, b.right, b.bottom, false); e.draw(x, y',
              // typist);
    if (BoxShown(step)) {
        Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right],
             b[textlib::v_bottom], false);
        Invoke(e, textlib::v_draw, self.x(), top, self[g_VAR_typist].Get());
    }
    Line(8);  // the arrow lives in the arena room through step 11 only
    if (RoomIs({game::Arena}) && step == kArrowStep) {
        if (!Call(f_instance_exists, ObjectRef(game::ArrowTuto)))
            Call(f_instance_create_layer, kArrowX, kArrowY, "UI_Managers"_k, ObjectRef(game::ArrowTuto));
    } else {
        Call(f_instance_destroy, ObjectRef(game::ArrowTuto));
    }
}

void zvl_Object_ArrowTuto_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // x = 350 + Wave(-10, 20, 5, 0);
    self.x() = kArrowX + Call(zvl_Script_Wave, -10, 20, 5, 0);
}
