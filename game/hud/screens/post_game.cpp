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

Value Text(const Value& key) {
    return Call(zvl_Script_Text, key);
}

// The label, the rainbow value and the mark when the value beats the stored best (strictly).
Value Stat(const Value& prefix, const Value& key, const Value& value, bool record) {
    Value line = prefix + Text(key) + "[rainbow]"_k + value;
    if (record) line += Text("tr_endrecap_newrecord"_k);
    return line;
}

// Two digits, zero-padded, as string_format with width 2 writes them.
Value TwoDigits(const Value& number) {
    return Call(f_string_replace_all, Call(f_string_format, number, 2, 0), " "_k, "0"_k);
}

// The run time M:SS.CC from microseconds, the hundredths truncated.
Value RunTime(const Value& micros) {
    const Value seconds = micros / kMicroseconds;
    const Value whole = Call(f_floor, seconds);
    const Value minutes = Call(f_floor, seconds / 60);
    const Value rest = whole % 60;
    const Value hundredths = Call(f_floor, (seconds - whole) * 100);
    return Call(f_string, minutes) + ":"_k + TwoDigits(rest) + "."_k + TwoDigits(hundredths);
}

// A member of a statistics struct; undefined when it is missing.
Value Member(const Value& stats, const Value& name) {
    return Call(f_is_struct, stats) ? Call(f_variable_struct_get, stats, name) : Value();
}

bool MedalsShown() {
    return Call(f_instance_number, ObjectRef(game::Medals)) > 0;
}

}  // namespace

void zvl_Object_UI_PostGameRecap_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value record = Known("DatasRecord"_k, g_VAR_DatasRecord);
    const Value datas = Known("Datas"_k, g_VAR_Datas);
    const Value round = Known("scoreobjectiveid"_k, g_VAR_scoreobjectiveid);
    Line(1);  // var s = "[Font2]" + Text(global.victory ? "tr_ui_victory" : "tr_ui_gameover") + "\n";
    const bool won = Known("victory"_k, g_VAR_victory) == true;
    Value s = Value("[Font2]"_k) + Text(won ? "tr_ui_victory"_k : "tr_ui_gameover"_k) + "\n"_k;
    Line(2);  // the round reached, the boss round by its name
    const bool roundRecord = round > Member(record, "MaxRound"_k);
    if (round < kFinalRound)
        s += Stat("[BigFont][c_white]"_k, "tr_endrecap_1"_k, Call(f_string, round), roundRecord);
    if (round == kFinalRound)
        s += Stat("[BigFont][c_white]"_k, "tr_endrecap_1"_k, Text("tr_ui_tooltipboss"_k), roundRecord);
    if (round > kFinalRound)
        s += Stat("[BigFont][c_white]"_k, "tr_endrecap_1"_k, Call(f_string, round), roundRecord);
    Line(3);  // score
    const Value score = Known("Score"_k, g_VAR_Score);
    s += Stat("\n[/rainbow][BigFont][c_white]"_k, "tr_endrecap_2"_k, Call(f_string, score),
              score > Member(record, "MaxScore"_k));
    Line(4);  // the run time, on a victory that recorded it
    if (won && Call(f_is_struct, datas) && Call(f_variable_struct_exists, datas, "Timerfinal"_k)) {
        const Value time = Member(datas, "Timerfinal"_k);
        const Value best = Known("TimeUltimateRecord"_k, g_VAR_TimeUltimateRecord);
        s += Stat("\n[/rainbow][MidFont][c_white]"_k, "tr_endrecap_timer"_k, RunTime(time),
                  best == 0 || time < best);
    }
    Line(5);  // gold spent
    const Value spent = Known("DataGoldSpentGame"_k, g_VAR_DataGoldSpentGame);
    s += Stat("\n[/rainbow][MidFont][c_white]"_k, "tr_endrecap_3"_k, Call(f_string, spent),
              spent > Member(record, "GoldSpent"_k));
    Line(6);  // the piece counters, each against its record
    static const struct {
        const Value& prefix;
        const Value& key;
        const Value& member;
    } kCounters[] = {
        {"\n[/rainbow][MidFont]"_k, "tr_endrecap_4"_k, "MaxNbObjects"_k},
        {"\n\n[/rainbow][MidFont]"_k, "tr_endrecap_5"_k, "NbPlayed"_k},
        {"\n[/rainbow][MidFont]"_k, "tr_endrecap_6"_k, "NbCreated"_k},
        {"\n[/rainbow][MidFont]"_k, "tr_endrecap_7"_k, "NbDestroy"_k},
        {"\n[/rainbow][MidFont]"_k, "tr_endrecap_8"_k, "NbMalus"_k},
    };
    for (const auto& counter : kCounters) {
        const Value value = Member(datas, counter.member);
        s += Stat(counter.prefix, counter.key, Call(f_string, value), value > Member(record, counter.member));
    }
    Line(7);  // vevizuri(s).draw(x, y - global.correctheightUI);
    Invoke(Element(s), textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_UI_PostGameMedals_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) > 0) vevizuri(Text("tr_ui_recapmedals")).draw(x, y -
              // global.correctheightUI);
    if (MedalsShown())
        Invoke(Element(Text("tr_ui_recapmedals"_k)), textlib::v_draw, self.x(),
               self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_UI_PostGameNoMedals_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) == 0) vevizuri("[fa_center]" +
              // Text("tr_ui_recapnomedals")).draw(x, y - global.correctheightUI);
    if (!MedalsShown())
        Invoke(Element(Value("[fa_center]"_k) + Text("tr_ui_recapnomedals"_k)), textlib::v_draw, self.x(),
               self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_UI_PostGameObjects_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_number(Medals) > 0)
    if (!MedalsShown()) return;
    Line(2);  // var e = vevizuri("[fa_center]" + Text("tr_ui_recapobjects1") + "\n" +
              // Text("tr_ui_recapobjects2"));
    const Value e =
        Element(Value("[fa_center]"_k) + Text("tr_ui_recapobjects1"_k) + "\n"_k + Text("tr_ui_recapobjects2"_k));
    Line(3);  // e.fit_to_box(450, 400); e.draw(x, y - global.correctheightUI);
    Invoke(e, textlib::v_fit_to_box, kObjectsBoxWidth, kObjectsBoxHeight);
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_EndRecapManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var n = instance_number(CirclesBehavior);
    const Value n = Call(f_instance_number, ObjectRef(game::CirclesBehavior));
    Line(2);  // if (global.Datas.MaxNbObjects < n) global.Datas.MaxNbObjects = n;
    // Only a run's statistics, which hold the member from the run's start, are raised.
    const Value datas = Known("Datas"_k, g_VAR_Datas);
    if (!Call(f_is_struct, datas) || !Call(f_variable_struct_exists, datas, "MaxNbObjects"_k)) return;
    if (Of(datas)[g_VAR_MaxNbObjects] < n) Of(datas)[g_VAR_MaxNbObjects] = n;
}

void zvl_Object_EndRecapManager_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Cloud)) with (Cloud) { ... livenb = __dnd_lives; }
    if (Call(f_instance_exists, ObjectRef(game::Cloud))) RefreshDropperLives();
}
