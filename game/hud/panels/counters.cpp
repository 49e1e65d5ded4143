// The HUD's four counters: score, money, objective and deleters, each one marked-up line drawn on the
// GUI layer at its room position.
#include <cmath>

#include "game/hud/panels/panels.h"

using namespace zv;
using namespace panels;
using zv::textlib::Invoke;

namespace {

// The counters' shared recipe: nothing while the HUD is hidden, else the line at (x, y) on screen.
void DrawCounter(const Value& text) {
    Line(2);  // vevizuri(text).draw(x, y - global.correctheightUI);
    Invoke(Call(zvl_Script_vevizuri, text), textlib::v_draw, self.x(),
           self.y() - global[g_VAR_correctheightUI]);
}

bool HudShown() {
    Line(1);  // if (!global.visibilily_ui) exit;
    return static_cast<bool>(global[g_VAR_visibilily_ui]);
}

// The objective line's key for the points' plural form in the language of the moment: French
// takes the singular for 0 and 1, English, Portuguese, Spanish and Italian for 1 only, Russian
// has three forms (1, 21 …; 2 to 4, 22 …; the rest); Chinese and Japanese have one.
const Value& ObjectiveTitleKey(const Value& points) {
    const int64_t n = static_cast<int64_t>(std::llround(points.Real()));
    const Value& locale = global[g_VAR_locale];
    const bool whole = n == points.Real();
    if (whole && locale == 1 && (n == 0 || n == 1)) return "tr_ui_objectivetitle_one"_k;
    if (whole && (locale == 0 || locale == 4 || locale == 5 || locale == 6) && n == 1)
        return "tr_ui_objectivetitle_one"_k;
    if (whole && locale == 3 && n >= 0) {
        if (n % 10 == 1 && n % 100 != 11) return "tr_ui_objectivetitle_one"_k;
        if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return "tr_ui_objectivetitle_few"_k;
    }
    return "tr_ui_objectivetitle"_k;
}

}  // namespace

void zvl_Object_UI_Score_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!HudShown()) return;
    Line(3);  // var m = "[Font2][rainbow]";
    Value m = "[Font2][rainbow]"_k;
    Line(4);  // if (scoreobjectiveid != 13 && Score < ScoreObjective[scoreobjectiveid]) m =
              // "[Font2][c_warningred][shake]";
    // An objective past the array's end is none: the comparison with undefined is false.
    if (global[g_VAR_scoreobjectiveid] != kBossRound &&
        global[g_VAR_Score] < ObjectiveAt(global[g_VAR_scoreobjectiveid]))
        m = "[Font2][c_warningred][shake]"_k;
    Line(5);
    DrawCounter(Call(zvl_Script_Text, "tr_ui_score"_k) + m + Call(f_string, global[g_VAR_Score]));
}

void zvl_Object_UI_Money_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!HudShown()) return;
    DrawCounter("[MidFont][c_gold]"_k + Call(f_string, global[g_VAR_Money]) + " [c_white][coinsprite]"_k);
}

void zvl_Object_UI_Objective_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!HudShown()) return;
    Line(3);  // var o = ScoreObjective[scoreobjectiveid];  (none in the boss round or past the end)
    const Value round = global[g_VAR_scoreobjectiveid];
    const Value o = round == kBossRound ? Value() : ObjectiveAt(round);
    Line(4);  // the objective line, or the boss round's
    if (!o.IsUndefined())
        DrawCounter("[MidFont]"_k + Call(zvl_Script_Text, ObjectiveTitleKey(o), Call(f_string, round),
                                         Call(f_string, o)));
    else
        DrawCounter("[MidFont]"_k + Call(zvl_Script_Text, "tr_ui_survive"_k));
}

void zvl_Object_UI_Deleter_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!HudShown()) return;
    DrawCounter("[MidFont]"_k + Call(f_string, global[g_VAR_deleter]) + " [deletersprite]"_k);
}
