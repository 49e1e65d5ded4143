// The menus' shared routines: pointer, arrow step, hint box, records and the daily numbers.
#include "game/menus/navigation/navigation.h"

#include "game/manager/press_runs.h"

using namespace zv;

namespace navigation {

bool IsNumber(const Value& v) {
    const uint32_t kind = v.Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

bool Above(const Value& v, double n) {
    return IsNumber(v) && v.Real() > n;
}

bool Below(const Value& v, double n) {
    return IsNumber(v) && v.Real() < n;
}

bool GamepadActive() {
    const Value active = global[g_VAR_controlleractive];
    return !active.IsUndefined() && active == true;
}

bool PointerOver() {
    if (GamepadActive()) {
        const Value cursor = ObjectRef(game::CursorController);
        if (!Call(f_instance_exists, cursor)) return false;
        return static_cast<bool>(
            Call(f_position_meeting, Of(cursor)[g_VAR__x], Of(cursor)[g_VAR__y], self.id()));
    }
    return static_cast<bool>(Call(f_position_meeting, builtin.mouse_x(), builtin.mouse_y(), self.id()));
}

void ArrowStep() {
    if (manager::Button_HeldBack(manager::kPressPointer)) {
        Line(0);  // held back: dimmer than at rest, and no click
        self.image_alpha() = manager::kHeldBackAlpha;
        self.image_xscale() = 1;
        self.image_yscale() = 1;
        return;
    }
    Line(1);  // if (position_meeting(pointer, id))
    if (PointerOver()) {
        Line(2);  // image_alpha = 1; image_xscale = 1.1; image_yscale = 1.1;
        self.image_alpha() = 1;
        self.image_xscale() = 1.1;
        self.image_yscale() = 1.1;
        Line(3);  // gamepad: face1 went down; mouse: the left button came up
        const bool clicked = GamepadActive()
                                 ? static_cast<bool>(Call(f_gamepad_button_check_pressed, kPad, gp_face1))
                                 : static_cast<bool>(Call(f_mouse_check_button_released, mb_left));
        if (clicked) Call(f_event_user, 0);
    } else {
        Line(4);  // image_alpha = 0.7; image_xscale = 1; image_yscale = 1;
        self.image_alpha() = 0.7;
        self.image_xscale() = 1;
        self.image_yscale() = 1;
    }
}

Value RecordMember(const std::string& name) {
    const Value record = global[g_VAR_DatasRecord];
    if (record.Kind() != VALUE_OBJECT) return Value();
    return Call(f_variable_struct_get, record, name);
}

void AppendRecordLines(Value& text, const Value& best, const Value& wins) {
    if (Above(best, 0)) text = text + "\n"_k + Call(zvl_Script_Text, "tr_highscorelvl"_k) + Call(f_string, best);
    if (Above(wins, 0)) text = text + "\n"_k + Call(zvl_Script_Text, "tr_beatenlvl"_k) + Call(f_string, wins);
}

void DrawHint(const Value& text, double wrap, const Value& x, const Value& y) {
    Line(20);  // var e = vevizuri(text, undefined); e.padding(10, 5, 5, 5);
    const Value e = Call(zvl_Script_vevizuri, text, Value::Undefined());
    Invoke(e, textlib::v_padding, 10, 5, 5, 5);
    Line(21);  // draw_set_colour(5046335); e.wrap(wrap); draw_set_alpha(0.9);
    Call(f_draw_set_colour, kHintColour);
    Invoke(e, textlib::v_wrap, wrap);
    Call(f_draw_set_alpha, kHintAlpha);
    Line(22);  // var b = e.get_bbox(x, y); draw_roundrect(b.left, b.top, b.right, b.bottom, false);
    // A hint that would run past the screen's bottom (a low card's records at large text) rises until
    // its box ends a margin above it.
    Value top = y;
    const Value below = Invoke(e, textlib::v_get_bbox, x, y)[textlib::v_bottom] -
                        (Call(f_display_get_gui_height) - kHintScreenMargin);
    if (below > 0) top = y - below;
    const Value b = Invoke(e, textlib::v_get_bbox, x, top);
    Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right], b[textlib::v_bottom],
         false);
    Line(23);  // e.draw(x, y);
    Invoke(e, textlib::v_draw, x, top);
}

namespace {

// record.field = max(record.field, run): a run value that is no number (a statistic no run has set
// yet, as before the first run) leaves the record alone, and a record field that is no number
// takes the run's value.
void RaiseRecord(Value& record, const CompiledNameEntry& field, const Value& run) {
    if (!IsNumber(run)) return;
    const Value best = record[field];
    record[field] = IsNumber(best) ? Call(f_max, best, run) : run;
}

}  // namespace

void FoldRunIntoRecords() {
    Value record = global[g_VAR_DatasRecord];
    const Value datas = global[g_VAR_Datas];
    // Without a run's statistics (no run set up since start) only the run values that are set count.
    const bool stats = datas.Kind() == VALUE_OBJECT;
    const Value none;
    if (record.Kind() == VALUE_OBJECT) {
        Line(30);  // DatasRecord.GoldSpent = max(DatasRecord.GoldSpent, global.DataGoldSpentGame); ...
        RaiseRecord(record, g_VAR_GoldSpent, global[g_VAR_DataGoldSpentGame]);
        Line(31);
        RaiseRecord(record, g_VAR_MaxScore, global[g_VAR_Score]);
        Line(32);
        RaiseRecord(record, g_VAR_MaxRound, global[g_VAR_scoreobjectiveid]);
        Line(33);
        RaiseRecord(record, g_VAR_MaxNbObjects, stats ? Value(datas[g_VAR_MaxNbObjects]) : none);
        Line(34);
        RaiseRecord(record, g_VAR_NbPlayed, stats ? Value(datas[g_VAR_NbPlayed]) : none);
        Line(35);
        RaiseRecord(record, g_VAR_NbCreated, stats ? Value(datas[g_VAR_NbCreated]) : none);
        Line(36);
        RaiseRecord(record, g_VAR_NbDestroy, stats ? Value(datas[g_VAR_NbDestroy]) : none);
        Line(37);
        RaiseRecord(record, g_VAR_NbMalus, stats ? Value(datas[g_VAR_NbMalus]) : none);
    }
    // A run's set-up makes Timerfinal 0: only a won run's time (above 0) can be a record.
    Line(38);  // if (variable_struct_exists(global.Datas, "Timerfinal") && global.Datas.Timerfinal > 0)
    if (stats && Call(f_variable_struct_exists, datas, "Timerfinal"_k) && Above(datas[g_VAR_Timerfinal], 0)) {
        Line(39);  // global.TimeUltimateRecord = min(global.Datas.Timerfinal, global.TimeUltimateRecord);
        global[g_VAR_TimeUltimateRecord] =
            IsNumber(global[g_VAR_TimeUltimateRecord])
                ? Call(f_min, datas[g_VAR_Timerfinal], global[g_VAR_TimeUltimateRecord])
                : Value(datas[g_VAR_Timerfinal]);
        Line(40);  // if (global.TimeUltimateRecord == 0) global.TimeUltimateRecord = global.Datas.Timerfinal;
        if (global[g_VAR_TimeUltimateRecord] == 0) global[g_VAR_TimeUltimateRecord] = datas[g_VAR_Timerfinal];
    }
    Line(41);  // script_execute(SavePlayerData); script_execute(SaveDeviceData);
    Call(zvl_Script_SavePlayerData);
    Call(zvl_Script_SaveDeviceData);
}

void DailyNumbers(Value* daily, Value* mapdaily) {
    using textlib::BuiltinVariable;
    Line(50);  // random_set_seed(current_day + current_month + current_year);
    Call(f_random_set_seed,
         BuiltinVariable("current_day") + BuiltinVariable("current_month") + BuiltinVariable("current_year"));
    Line(51);  // _daily = irandom_range(1, 20);
    *daily = Call(f_irandom_range, 1, 20);
    Line(52);  // _mapdaily = irandom_range(1, 6);
    *mapdaily = Call(f_irandom_range, 1, 6);
}

void ShowLayer(const Value& layer, bool shown) {
    if (shown) {
        Call(f_instance_activate_layer, layer);
        Call(f_layer_set_visible, layer, true);
    } else {
        Call(f_instance_deactivate_layer, layer);
        Call(f_layer_set_visible, layer, false);
    }
}

void ArmChallengeSetUp() {
    Line(60);  // with (GlobalManager) alarm_set(4, 1);
    With(ObjectRef(game::GlobalManager), [&] { Call(f_alarm_set, 4, 1); });
}

}  // namespace navigation
