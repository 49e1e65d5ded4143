// The HUD's question-mark icons: under the pointer each shows its help panel (cursor, deleters, lives,
// money, score, and the run's objectives with the tutorial's step at 11).
#include "game/hud/panels/panels.h"
#include "game/manager/gui_frame.h"

using namespace zv;
using namespace panels;

namespace {

constexpr double kPanelTop = 20;
constexpr double kHealthPanelTop = 35;
constexpr int32_t kRegularRows = 13;
constexpr int32_t kEndlessRows = 5;

// The icon rests at 0.5; with the HUD hidden it is invisible and shows nothing (false).
bool HudIconShown() {
    Line(1);  // if (!global.visibilily_ui) { image_alpha = 0; exit; }
    if (global[g_VAR_visibilily_ui]) return true;
    self.image_alpha() = 0;
    return false;
}

void IconAtRest() {
    Line(4);  // image_alpha = 0.5;
    self.image_alpha() = 0.5;
}

Value Glyph(const Value& button) {
    return Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], button, true);
}

// The money help: the gold of a won round by the families unlocked.
Value MoneyText() {
    Line(5);  // var n = 0; by the families unlocked: 3, 4 or 5
    Value n = 0;
    const Value families = global[g_VAR_nbfamilyunlocked];
    if (families <= 4)
        n = 3;
    else if (families > 4 && families <= 6)
        n = 4;
    else if (families > 6)
        n = 5;
    Line(6);  // the five lines
    return Call(zvl_Script_Text, "tr_hintmoney1"_k) + "\n[c_gold]"_k +
           Call(zvl_Script_Text, "tr_hintmoney2"_k, n) + "\n[c_gold]"_k +
           Call(zvl_Script_Text, "tr_hintmoney3"_k, n + 2) + " \n"_k +
           Call(zvl_Script_Text, "tr_hintmoney4"_k) + " \n"_k + Call(zvl_Script_Text, "tr_hintmoney5"_k);
}

// One round's line of the objective list: the current round in rainbow, the passive-shop rounds in B
// with their note, golden unless current.
Value ObjectiveRow(const Value& i) {
    const bool current = i == global[g_VAR_scoreobjectiveid];
    const bool special = SpecialRound(i);
    const Value& prefix =
        current ? (special ? "[B][rainbow]"_k : "[rainbow]"_k) : (special ? "[c_gold][B]"_k : ""_k);
    const Value& suffix = current ? (special ? "[/rainbow][NB]\n"_k : "[/rainbow][NB] \n"_k)
                                  : (special ? "[NB][c_white]\n"_k : "[NB] \n"_k);
    // The language's own colon: a full-width one in Chinese and Japanese, a spaced one in French.
    Value row = prefix + Call(zvl_Script_Text, "tr_ui_objective"_k) + Call(f_string, i) +
                Call(zvl_Script_Text, "tr_doubledot"_k) + "[B]"_k + Call(f_string, ObjectiveAt(i));
    if (special) row = row + " "_k + Call(zvl_Script_Text, "tr_ui_special_shop"_k);
    return row + suffix;
}

// The run's objectives: rounds 0 to 12 and the boss, or in the endless rounds the current one and the
// next four. The list ends at the array's last entry.
Value ObjectiveList() {
    Line(7);  // var t = "[NB]";
    Value t = "[NB]"_k;
    const Value k = global[g_VAR_scoreobjectiveid];
    if (k <= kBossRound) {
        Line(8);  // for (var i = 0; i < 13; i++) t += row(i);
        for (Value i = 0; i < kRegularRows && i < ObjectiveCount(); i += 1) t += ObjectiveRow(i);
        Line(9);  // the boss line
        t += (k == kBossRound ? "[pin_center][rainbow][B]"_k : "[pin_center][c_warningred][B]"_k) +
             Call(zvl_Script_Text, "tr_ui_tooltipboss"_k);
    } else {
        Line(10);  // for (var i = k; i < k + 5; i++) t += row(i);
        for (Value i = k; i < k + kEndlessRows && i < ObjectiveCount(); i += 1) t += ObjectiveRow(i);
        Line(11);
        t += "[pin_center][B]..."_k;
    }
    return t;
}

// A help icon of the HUD: hidden with it; under the pointer its panel, the text made only then.
template <class MakeText>
void HudHelpDraw(int32_t object, MakeText makeText, bool wrapped, double dy) {
    if (!HudIconShown()) return;
    manager::DrawSelfOnGui();
    Line(2);  // if (hovered) the panel
    if (HelpPanel_Hovered()) HelpPanel_Draw(object, makeText(), wrapped, dy);
    IconAtRest();
}

}  // namespace

#define ZV_HELP_CREATE(object)                                                                    \
    void zvl_Object_##object##_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                 \
        IconAtRest();                                                                             \
    }
ZV_HELP_CREATE(UI_CursorQuestion)
ZV_HELP_CREATE(UI_DeletersQuestion)
ZV_HELP_CREATE(UI_HealthQuestion)
ZV_HELP_CREATE(UI_MoneyQuestion)
ZV_HELP_CREATE(UI_ObjectiveQuestion)
ZV_HELP_CREATE(UI_ScoreQuestion)
#undef ZV_HELP_CREATE

// Nothing in the room: the icon is drawn with the interface.
#define ZV_HELP_ROOM_DRAW(object) \
    void zvl_Object_##object##_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {}
ZV_HELP_ROOM_DRAW(UI_CursorQuestion)
ZV_HELP_ROOM_DRAW(UI_DeletersQuestion)
ZV_HELP_ROOM_DRAW(UI_HealthQuestion)
ZV_HELP_ROOM_DRAW(UI_MoneyQuestion)
ZV_HELP_ROOM_DRAW(UI_ObjectiveQuestion)
ZV_HELP_ROOM_DRAW(UI_ScoreQuestion)
#undef ZV_HELP_ROOM_DRAW

void zvl_Object_UI_CursorQuestion_Mouse_3(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // image_alpha = 0.9;
    self.image_alpha() = 0.9;
}
void zvl_Object_UI_CursorQuestion_Mouse_11(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    IconAtRest();
}
void zvl_Object_UI_ScoreQuestion_Mouse_3(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.visibilily_ui) image_alpha = 0.9;
    if (global[g_VAR_visibilily_ui]) self.image_alpha() = 0.9;
}
void zvl_Object_UI_ScoreQuestion_Mouse_11(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.visibilily_ui) image_alpha = 0.5;
    if (global[g_VAR_visibilily_ui]) self.image_alpha() = 0.5;
}

void zvl_Object_UI_CursorQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(2);  // the cursor help ignores the HUD switch and keeps its own alpha
    manager::DrawSelfOnGui();
    if (HelpPanel_Hovered())
        HelpPanel_Draw(game::UI_CursorQuestion,
                       Call(zvl_Script_Text, "tr_hintcursor"_k) + Glyph("righttrig"_k), true, kPanelTop);
}

void zvl_Object_UI_DeletersQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    HudHelpDraw(
        game::UI_DeletersQuestion,
        [] { return Call(zvl_Script_Text, "tr_hintdeleters"_k, Glyph("face2"_k)); }, true, kPanelTop);
}

void zvl_Object_UI_HealthQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    HudHelpDraw(
        game::UI_HealthQuestion, [] { return Call(zvl_Script_Text, "tr_hinthealth"_k); }, true,
        kHealthPanelTop);
}

void zvl_Object_UI_MoneyQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    HudHelpDraw(game::UI_MoneyQuestion, MoneyText, false, kPanelTop);
}

void zvl_Object_UI_ScoreQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    HudHelpDraw(
        game::UI_ScoreQuestion, [] { return Call(zvl_Script_Text, "tr_hintscore"_k); }, true, kPanelTop);
}

void zvl_Object_UI_ObjectiveQuestion_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    HudHelpDraw(
        game::UI_ObjectiveQuestion,
        [] {
            Line(3);  // if (global.difficulty == -1 && global.tutorialstep == 11) global.tutorialstep = 12;
            if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 11)
                global[g_VAR_tutorialstep] = 12;
            return ObjectiveList();
        },
        false, kPanelTop);
}
