// GoldRecap: the round's gold typed out in the round-end room (the objective reward, no duplicates,
// the families, the coins left, the total), then the way on to the shop. It only shows amounts that
// the end of the round has already paid.
#include "game/hud/screens/screens.h"

using namespace zv;
using namespace screens;
using zv::textlib::Invoke;

namespace {

constexpr int32_t kPad = 0;
constexpr double kRevealSpeed = 0.6;
constexpr double kRevealSmoothness = 2;
constexpr double kNoDuplicateBonus = 2;

Value Text(const Value& key) {
    return Call(zvl_Script_Text, key);
}

}  // namespace

void zvl_Object_GoldRecap_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // typist = vevizuri_typist(); typist.in(0.6, 2);
    self[g_VAR_typist] = Call(zvl_Script_vevizuri_typist, Value::Undefined());
    Line(2);
    Invoke(self[g_VAR_typist].Get(), textlib::v_in, kRevealSpeed, kRevealSmoothness);
}

void zvl_Object_GoldRecap_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (gamepad_button_check_pressed(0, gp_shoulderlb)) event_user(0);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderlb)) Call(f_event_user, 0);
}

void zvl_Object_GoldRecap_KeyPress_32(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_user(0);
    Call(f_event_user, 0);
}

void zvl_Object_GoldRecap_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // typist.skip();
    Invoke(self[g_VAR_typist].Get(), textlib::v_skip);
}

void zvl_Object_GoldRecap_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var met = global.Score >= global.ScoreObjective[int64(global.scoreobjectiveid)];
    // An entry past the objectives' end counts as no objective: not met.
    const Value objectives = Known("ScoreObjective"_k, g_VAR_ScoreObjective);
    const Value round = Known("scoreobjectiveid"_k, g_VAR_scoreobjectiveid);
    const Value at = Call(f_is_numeric, round) ? Call(f_int64, round) : Value();
    const bool inside = Call(f_is_array, objectives) && at >= 0 && at < Call(f_array_length, objectives);
    const bool met = inside && Known("Score"_k, g_VAR_Score) >= objectives[at.Int()];
    Line(2);  // reward by the families unlocked; a miss pays more
    Value reward = 0;
    const Value families = Known("nbfamilyunlocked"_k, g_VAR_nbfamilyunlocked);
    if (families <= 4) reward = met ? 3 : 5;
    if (families > 4 && families <= 6) reward = met ? 4 : 6;
    if (families > 6) reward = met ? 5 : 7;
    Line(3);  // the objective line
    Value objective;
    if (met)
        objective =
            Text("tr_recap_objectivesucess"_k) + Call(f_string, reward) + "[c_white][coinsprite][MidFont]\n"_k;
    else if (round <= kFinalRound)
        objective = Text("tr_recap_objectivefailed"_k) + Call(f_string, reward) + "[c_white][coinsprite]"_k +
                    Text("tr_recap_objectivefailed2"_k) + "[MidFont]\n"_k;
    else
        objective = Text("tr_recap_objectivefailed"_k) + Call(f_string, reward) + "[c_white][coinsprite]"_k +
                    Call(zvl_Script_Text, "tr_recap_objectivefailed3"_k,
                         Known("NbMalusInfinitemode"_k, g_VAR_NbMalusInfinitemode, 0)) +
                    "[MidFont]\n"_k;
    Line(4);  // coins left in the arena
    const Value nbCoins = Known("NbCoins"_k, g_VAR_NbCoins, 0);
    const Value coins = nbCoins > 0 ? Value("[MidFont][c_white]\n"_k) + Text("tr_recap_goldcoins"_k) +
                                          Call(f_string, nbCoins) + "[c_white][coinsprite]"_k
                                    : Value(""_k);
    Line(5);  // family bonus
    const Value nbFamily = Known("nbfamily"_k, g_VAR_nbfamily, 0);
    const Value family = nbFamily > 0 ? Value("[MidFont][c_white]\n"_k) + Text("tr_recap_family"_k) +
                                            Call(f_string, nbFamily) + "[c_white][coinsprite]"_k
                                      : Value(""_k);
    Line(6);  // no duplicates: counted, and none
    const bool unique = Known("CountObject"_k, g_VAR_CountObject) == 0;
    const Value duplicate = unique ? Value("[MidFont][c_white]\n"_k) + Text("tr_recap_duplicate"_k) : Value(""_k);
    Line(7);  // var total = reward + global.NbCoins + global.nbfamily + (global.CountObject == 0 ? 2 : 0);
    Value total = reward + nbCoins + nbFamily;
    if (unique) total += kNoDuplicateBonus;
    Line(8);
    const Value totalLine =
        Value("[BigFont]\n\n"_k) + Text("tr_recap_total"_k) + Call(f_string, total) + "[c_white][coinsprite]"_k;
    Line(9);  // vevizuri(recap).draw(x, y - global.correctheightUI, typist);
    Invoke(Element(objective + duplicate + family + coins + totalLine), textlib::v_draw, self.x(),
           self.y() - global[g_VAR_correctheightUI], self[g_VAR_typist].Get());
    Line(10);  // if (typist.get_state() == 1) { instance_activate_object(B_AccessShop); B_AccessShop.visible
               // = true; }
    if (Invoke(self[g_VAR_typist].Get(), textlib::v_get_state) == 1) {
        Call(f_instance_activate_object, ObjectRef(game::B_AccessShop));
        With(Value(game::B_AccessShop), [&] { self.visible() = true; });
    }
}
