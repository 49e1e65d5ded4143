// RoundDisplay: the current round and the next two, the passive-shop rounds golden, the final boss in
// place of round 13; UI_BossName: the final boss's name and description, typed in.
#include "game/hud/panels/panels.h"

using namespace zv;
using namespace panels;
using zv::textlib::Invoke;

namespace {
// One of the two following rounds on the track, after its arrow; the third closes the track.
Value NextRound(const Value& j, const Value& tail) {
    if (SpecialRound(j))
        return " [NB][arrowround][c_gold] "_k + Call(f_string, j) + "[passround][c_white]"_k + tail;
    return " [NB][arrowround] "_k + Call(f_string, j) + tail;
}
}  // namespace

void zvl_Object_RoundDisplay_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value k = global[g_VAR_scoreobjectiveid];
    Line(1);  // the current round
    Value a = SpecialRound(k) ? "[c_gold][B]"_k + Call(f_string, k) + "[passround][c_white]"_k
                              : "[c_white][B]"_k + Call(f_string, k);
    Line(2);  // the next round
    Value b = NextRound(k + 1, ""_k);
    Line(3);  // the one after, and the dot of the rounds beyond
    Value c = NextRound(k + 2, " [arrowround] [dotround]"_k);
    Line(4);  // the final boss in place of round 13, nothing past it
    if (k <= kBossRound) {
        if (k == kBossRound) a = " "_k;
        if (k + 1 == kBossRound) b = " [NB][arrowround][c_white] [boss] "_k;
        if (k + 2 == kBossRound) c = " [NB][arrowround][c_white] [boss] "_k;
        if (k + 1 > kBossRound) b = " "_k;
        if (k + 2 > kBossRound) c = " "_k;
    }
    Line(5);  // var e = vevizuri(a + b + c);
    const Value e = Call(zvl_Script_vevizuri, a + b + c);
    Line(6);  // if (global.visibilily_ui) e.draw(x, y - global.correctheightUI);
    if (global[g_VAR_visibilily_ui])
        Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_UI_BossName_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // typist = vevizuri_typist().in(0.2, 0);
    self[g_VAR_typist] = Invoke(Call(zvl_Script_vevizuri_typist), textlib::v_in, 0.2, 0);
}

void zvl_Object_UI_BossName_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.scoreobjectiveid != 13) exit;
    if (global[g_VAR_scoreobjectiveid] != kBossRound) return;
    Line(2);  // the daily challenge's boss, else the difficulty's
    Value nameKey, descKey;
    if (global[g_VAR_id_challenge] == kDailyChallenge) {
        nameKey = "tr_ui_bossdaily"_k + Call(f_string, global[g_VAR_bossdailyid]);
        descKey = "tr_ui_bossdailydesc"_k + Call(f_string, global[g_VAR_bossdailyid]);
    } else {
        nameKey = "tr_ui_boss"_k + Call(f_string, global[g_VAR_difficulty]);
        descKey = "tr_ui_bossdesc"_k + Call(f_string, global[g_VAR_difficulty]);
    }
    Line(3);  // var e = vevizuri("[MidFont][c_warningred]" + Text(nameKey) + "\n" + "[B][c_white]" +
              // Text(descKey));
    // The name in the game's warning red: dark red (0x8B0000) over the arena's dark purple stands at
    // under 2:1 and could not be read.
    const Value e = Call(zvl_Script_vevizuri, "[MidFont][c_warningred]"_k + Call(zvl_Script_Text, nameKey) +
                                                  "\n"_k + "[B][c_white]"_k + Call(zvl_Script_Text, descKey));
    Line(4);  // e.align(fa_left, fa_middle);
    Invoke(e, textlib::v_align, 0, 1);
    Line(5);  // e.draw(x, y - global.correctheightUI, typist);
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI], self[g_VAR_typist]);
}
