// The settings room's buttons for play with a gamepad and for comfort: prompt style, cursor speed,
// vibration, the eye-phobia option, and the developer build's achievement reset.
#include "game/manager/platform_calls.h"
#include "game/settings/settings.h"

using namespace zv;

namespace {

void PreCreate(const Value& label) {
    Call(f_event_inherited);
    self[g_VAR_desc] = label;
}

void CursorSpeedLabel() {
    const Value speed = global[g_VAR_cursorspeed];
    if (speed == 0.8) self[g_VAR_desc] = "tr_b_cspeedslow"_k;
    if (speed == 1) self[g_VAR_desc] = "tr_b_cspeedmedium"_k;
    if (speed == 1.2) self[g_VAR_desc] = "tr_b_cspeedfast"_k;
}

void VibrationLabel() {
    self[g_VAR_desc] = global[g_VAR_vibration] ? "tr_b_vibrationenable"_k : "tr_b_vibrationdisable"_k;
}

}  // namespace

void zvl_Object_B_Controller_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_Controller_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    if (global[g_VAR_controllertype] == 1) self[g_VAR_desc] = "tr_xbox"_k;
    Line(3);
    if (global[g_VAR_controllertype] == 2) self[g_VAR_desc] = "tr_playstation"_k;
    Line(4);  // the handheld's own prompts offer no choice
    if (global[g_VAR_controllertype] == 3) Call(f_instance_destroy);
}

void zvl_Object_B_Controller_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    global[g_VAR_controllertype] = global[g_VAR_controllertype] == 1 ? 2 : 1;
}

void zvl_Object_B_CursorSpeed_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_cspeedmedium"_k);
}

void zvl_Object_B_CursorSpeed_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    CursorSpeedLabel();
}

void zvl_Object_B_CursorSpeed_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 0.8 -> 1 -> 1.2 -> 0.8, compared with the runtime's tolerance
    if (global[g_VAR_cursorspeed] == 1.2)
        global[g_VAR_cursorspeed] = 0.8;
    else
        global[g_VAR_cursorspeed] += 0.2;
    Line(3);
    CursorSpeedLabel();
}

void zvl_Object_B_Vibration_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_vibrationenable"_k);
}

void zvl_Object_B_Vibration_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    VibrationLabel();
}

void zvl_Object_B_Vibration_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    global[g_VAR_vibration] = !static_cast<bool>(global[g_VAR_vibration]);
    Line(3);
    VibrationLabel();
}

void zvl_Object_B_ommetaphobia_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_ommetaphobia_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // on and off labels of its own: they agree with this setting's noun, not the vertical sync's
    self[g_VAR_desc] = global[g_VAR_ommetaphobia] ? "tr_ommetaphobiatrue"_k : "tr_ommetaphobiafalse"_k;
}

void zvl_Object_B_ommetaphobia_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    global[g_VAR_ommetaphobia] = !static_cast<bool>(global[g_VAR_ommetaphobia]);
}

void zvl_Object_B_TestResetAchievements_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // a plain text, not a key
    PreCreate("reset achievements"_k);
}

void zvl_Object_B_TestResetAchievements_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    manager::PlatformCall("steam_reset_all_stats_achievements", false);
}
