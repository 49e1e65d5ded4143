// The post-game room's recap (the run's statistics with their new-record marks) and medal panels,
// and EndRecapManager, which keeps during play the peak piece count and the dropper's lives copy.
#include "game/hud/screens/screens.h"

using namespace zv;
using namespace screens;
using zv::textlib::Invoke;

namespace {

constexpr double kObjectsBoxWidth = 450;
constexpr double kObjectsBoxHeight = 400;
constexpr double kMicroseconds = 1000000;

Value Text(const char* key) {
    return Call(zvl_Script_Text, key);
}

// The label, the rainbow value and the mark when the value beats the stored best (strictly).
Value Stat(const char* prefix, const char* key, const Value& value, bool record) {
    Value line = Value(prefix) + Text(key) + "[rainbow]" + value;
    if (record) line += Text("tr_endrecap_newrecord");
    return line;
}

// Two digits, zero-padded, as string_format with width 2 writes them.
Value TwoDigits(const Value& number) {
    return Call(f_string_replace_all, Call(f_string_format, number, 2, 0), " ", "0");
}

// The run time M:SS.CC from microseconds, the hundredths truncated.
Value RunTime(const Value& micros) {
    const Value seconds = micros / kMicroseconds;
    const Value whole = Call(f_floor, seconds);
    const Value minutes = Call(f_floor, seconds / 60);
    const Value rest = whole % 60;
    const Value hundredths = Call(f_floor, (seconds - whole) * 100);
    return Call(f_string, minutes) + ":" + TwoDigits(rest) + "." + TwoDigits(hundredths);
}

bool MedalsShown() {
    return Call(f_instance_number, ObjectRef(game::Medals)) > 0;
}

}  // namespace

void zvl_Object_UI_PostGameRecap_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value record = global[g_VAR_DatasRecord];
    const Value datas = global[g_VAR_Datas];
    const Value round = global[g_VAR_scoreobjectiveid];
    Line(1);  // var s = "[Font2]" + Text(global.victory ? "tr_ui_victory" : "tr_ui_gameover") + "\n";
    const bool won = global[g_VAR_victory] == true;
    Value s = Value("[Font2]") + Text(won ? "tr_ui_victory" : "tr_ui_gameover") + "\n";
    Line(2);  // the round reached, the boss round by name
    const bool roundRecord = round > Of(record)[g_VAR_MaxRound];
    if (round < kFinalRound)
        s += Stat("[BigFont][c_white]", "tr_endrecap_1", Call(f_string, round), roundRecord);
    if (round == kFinalRound)
        s += Stat("[BigFont][c_white]", "tr_endrecap_1", Text("tr_ui_tooltipboss"), roundRecord);
    if (round > kFinalRound)
        s += Stat("[BigFont][c_white]", "tr_endrecap_1", Call(f_string, round), roundRecord);
    Line(3);  // score
    s += Stat("\n[/rainbow][BigFont][c_white]", "tr_endrecap_2", Call(f_string, global[g_VAR_Score]),
              global[g_VAR_Score] > Of(record)[g_VAR_MaxScore]);
    Line(4);  // the run time, on a victory that recorded it
    if (won && Call(f_variable_struct_exists, datas, "Timerfinal")) {
        const Value time = Of(datas)[g_VAR_Timerfinal];
        const Value best = global[g_VAR_TimeUltimateRecord];
        s += Stat("\n[/rainbow][MidFont][c_white]", "tr_endrecap_timer", RunTime(time),
                  best == 0 || time < best);
    }
    Line(5);  // gold spent
    s += Stat("\n[/rainbow][MidFont][c_white]", "tr_endrecap_3",
              Call(f_string, global[g_VAR_DataGoldSpentGame]),
              global[g_VAR_DataGoldSpentGame] > Of(record)[g_VAR_GoldSpent]);
    Line(6);
    s += Stat("\n[/rainbow][MidFont]", "tr_endrecap_4", Call(f_string, Of(datas)[g_VAR_MaxNbObjects]),
              Of(datas)[g_VAR_MaxNbObjects] > Of(record)[g_VAR_MaxNbObjects]);
    Line(7);
    s += Stat("\n\n[/rainbow][MidFont]", "tr_endrecap_5", Call(f_string, Of(datas)[g_VAR_NbPlayed]),
              Of(datas)[g_VAR_NbPlayed] > Of(record)[g_VAR_NbPlayed]);
    Line(8);
    s += Stat("\n[/rainbow][MidFont]", "tr_endrecap_6", Call(f_string, Of(datas)[g_VAR_NbCreated]),
              Of(datas)[g_VAR_NbCreated] > Of(record)[g_VAR_NbCreated]);
    Line(9);
    s += Stat("\n[/rainbow][MidFont]", "tr_endrecap_7", Call(f_string, Of(datas)[g_VAR_NbDestroy]),
              Of(datas)[g_VAR_NbDestroy] > Of(record)[g_VAR_NbDestroy]);
    Line(10);
    s += Stat("\n[/rainbow][MidFont]", "tr_endrecap_8", Call(f_string, Of(datas)[g_VAR_NbMalus]),
              Of(datas)[g_VAR_NbMalus] > Of(record)[g_VAR_NbMalus]);
    Line(11);  // vevizuri(s).draw(x, y);
    Invoke(Element(s), textlib::v_draw, self.x(), self.y());
}

void zvl_Object_UI_PostGameMedals_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) > 0) vevizuri(Text("tr_ui_recapmedals")).draw(x, y);
    if (MedalsShown()) Invoke(Element(Text("tr_ui_recapmedals")), textlib::v_draw, self.x(), self.y());
}

void zvl_Object_UI_PostGameNoMedals_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) == 0) vevizuri("[fa_center]" +
              // Text("tr_ui_recapnomedals")).draw(x, y);
    if (!MedalsShown())
        Invoke(Element(Value("[fa_center]") + Text("tr_ui_recapnomedals")), textlib::v_draw, self.x(),
               self.y());
}

void zvl_Object_UI_PostGameObjects_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) > 0)
    if (!MedalsShown()) return;
    Line(2);  // var e = vevizuri("[fa_center]" + Text("tr_ui_recapobjects1") + "\n" +
              // Text("tr_ui_recapobjects2"));
    const Value e =
        Element(Value("[fa_center]") + Text("tr_ui_recapobjects1") + "\n" + Text("tr_ui_recapobjects2"));
    Line(3);  // e.fit_to_box(450, 400); e.draw(x, y);
    Invoke(e, textlib::v_fit_to_box, kObjectsBoxWidth, kObjectsBoxHeight);
    Invoke(e, textlib::v_draw, self.x(), self.y());
}

void zvl_Object_EndRecapManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var n = instance_number(CirclesBehavior);
    const Value n = Call(f_instance_number, ObjectRef(game::CirclesBehavior));
    Line(2);  // if (global.Datas.MaxNbObjects < n) global.Datas.MaxNbObjects = n;
    if (Of(global[g_VAR_Datas])[g_VAR_MaxNbObjects] < n) Of(global[g_VAR_Datas])[g_VAR_MaxNbObjects] = n;
}

void zvl_Object_EndRecapManager_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Cloud)) with (Cloud) { ... livenb = __dnd_lives; }
    if (Call(f_instance_exists, ObjectRef(game::Cloud))) RefreshDropperLives();
}
