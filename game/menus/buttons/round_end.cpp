// B_EndRound closes a round once the draw pile is used up; B_InfiniteMode carries a won run on into
// infinite mode. Both settle the round with the one routine of settlement.cpp.
#include "game/manager/gui_frame.h"
#include "game/menus/buttons/buttons.h"

using namespace zv;
using namespace buttons;
using zv::textlib::Invoke;

namespace {

// The objective list a run starts with: infinite mode's six are added to it once.
constexpr int32_t kRunObjectives = 13;

// The button shows and works: interface shown, pile used up, not the last fight.
bool EndRoundOpen() {
    return Is(global[g_VAR_visibilily_ui], true) && PileEmpty() &&
           global[g_VAR_scoreobjectiveid] != kLastFight;
}

// Lives the dropper had left when the run ended; 0 without a dropper.
Value LivesAtEnd() {
    if (!Call(f_instance_exists, game::Cloud)) return Value(0);
    return Of(ObjectRef(game::Cloud))[g_VAR_livenb];
}

}  // namespace

void zvl_Object_B_EndRound_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_endround";
    self[g_VAR_desc] = "tr_b_endround"_k;
}

void zvl_Object_B_EndRound_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // image_alpha = (shown, pile empty, not the last fight) ? 1 : 0;
    self.image_alpha() = EndRoundOpen() ? 1 : 0;
    Line(3);  // if (gamepad_button_check_pressed(0, gp_shoulderlb)) event_user(0);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderlb)) Call(f_event_user, 0);
}

void zvl_Object_B_EndRound_KeyPress_32(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0);
    Call(f_event_user, 0);
}

void zvl_Object_B_EndRound_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (shown && pile empty && global.Lives > 0 && global.scoreobjectiveid != 13)
    if (!EndRoundOpen() || !(global[g_VAR_Lives] > 0)) return;
    Buttons_SettleRound(Settlement::RoundEnd);
}

void zvl_Object_B_EndRound_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _text = vevizuri("[wave]" + ShowControllerInput(global.controllertype, "lefttrig", true) +
              // Text(desc), undefined);
    self[g_VAR__text] = Call(
        zvl_Script_vevizuri,
        "[wave]"_k + Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "lefttrig"_k, true) +
            Call(zvl_Script_Text, self[g_VAR_desc]),
        Value());
    Line(2);  // _text.align(fa_left, fa_middle);
    Invoke(self[g_VAR__text], textlib::v_align, fa_left, fa_middle);
    Line(3);  // _text.blend(c_white, image_alpha);
    Invoke(self[g_VAR__text], textlib::v_blend, c_white, self.image_alpha());
    Line(4);  // _text.scale(1);
    Invoke(self[g_VAR__text], textlib::v_scale, 1);
    Line(5);  // _text.scale_to_box(sprite_width - 20, sprite_height);
    Invoke(self[g_VAR__text], textlib::v_scale_to_box, self.sprite_width() - kLabelMargin,
           self.sprite_height());
    Line(6);  // if (global.visibilily_ui) _text.draw(x - sprite_width / 2 + 20, y - global.correctheightUI);
    if (Is(global[g_VAR_visibilily_ui], true))
        Invoke(self[g_VAR__text], textlib::v_draw, self.x() - self.sprite_width() / 2 + kLabelMargin,
               self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_B_InfiniteMode_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_infinitemode";
    self[g_VAR_desc] = "tr_b_infinitemode"_k;
}

void zvl_Object_B_InfiniteMode_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (Cloud.livenb > 0)
    if (!(LivesAtEnd() > 0)) return;
    Line(2);  // event_inherited();
    Call(f_event_inherited);
    Line(3);  // with (UI_GameOver) opa = 0; with (UI_Victory) opa = 0;
    With(ObjectRef(game::UI_GameOver), [&] { self[g_VAR_opa] = 0; });
    With(ObjectRef(game::UI_Victory), [&] { self[g_VAR_opa] = 0; });
    Line(4);  // array_push(global.ScoreObjective, 2500, 3700, 5200, 7100, 9500, 12500), once: a refused
              // click would otherwise lengthen the list again
    if (Call(f_array_length, global[g_VAR_ScoreObjective]) == kRunObjectives)
        Call(f_array_push, global[g_VAR_ScoreObjective], 2500, 3700, 5200, 7100, 9500, 12500);
    Line(5);  // if (!global.visibilily_ui || pile left || global.Lives <= 0) exit;
    if (Is(global[g_VAR_visibilily_ui], false) || !PileEmpty() || !(global[g_VAR_Lives] > 0)) return;
    Buttons_SettleRound(Settlement::InfiniteStart);
}

// Drawn with the interface, over the end screen's darkening, as B_EndGame.
void zvl_Object_B_InfiniteMode_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {}

void zvl_Object_B_InfiniteMode_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (Cloud.livenb <= 0) { image_alpha = 0; exit; }
    if (!(LivesAtEnd() > 0)) {
        self.image_alpha() = 0;
        return;
    }
    Line(0);  // the frame, over the end screen's darkening
    manager::DrawSelfOnGui();
    Line(2);  // the label as the template draws it, without the reset of image_yscale
    Buttons_DrawCentredLabel(Call(zvl_Script_Text, self[g_VAR_desc]));
    Line(3);  // image_alpha = 1;
    self.image_alpha() = 1;
}
