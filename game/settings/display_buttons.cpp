// The settings room's display buttons: window mode, anti-aliasing, the frame-rate counter and cap,
// the view shape, vertical sync, graphics quality and physics quality. Each applies its change at
// once; the device settings file takes them when the room is left.
#include "game/settings/settings.h"

#include "game/hud/panels/panels.h"
#include "game/manager/quality_preset.h"

using namespace zv;

namespace {

constexpr int32_t kSpeedInFramesPerSecond = 0;

BuiltinVarName kViewWport{"view_wport"};
BuiltinVarName kViewHport{"view_hport"};
BuiltinVarName kViewCamera{"view_camera"};
BuiltinVarName kApplicationSurface{"application_surface"};

void PreCreate(const Value& label) {
    Call(f_event_inherited);
    self[g_VAR_desc] = label;
}

}  // namespace

void zvl_Object_B_FullScreen_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited(); desc = "tr_b_full";
    PreCreate("tr_b_full"_k);
}

void zvl_Object_B_FullScreen_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the runner answers at once for the mode in force, so asking every step costs nothing
    if (global[g_VAR_fullscreenstatus] == 0) {
        Call(f_window_set_fullscreen, false);
        self[g_VAR_desc] = "tr_b_windowed"_k;
    }
    Line(3);
    if (global[g_VAR_fullscreenstatus] == 1) {
        Call(f_window_set_fullscreen, true);
        self[g_VAR_desc] = "tr_b_full"_k;
    }
}

void zvl_Object_B_FullScreen_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // if (global.fullscreenstatus < 1) global.fullscreenstatus += 1; else ... = 0;
    if (global[g_VAR_fullscreenstatus] < 1)
        global[g_VAR_fullscreenstatus] += 1;
    else
        global[g_VAR_fullscreenstatus] = 0;
    Line(3);
    if (global[g_VAR_fullscreenstatus] == 1) Call(f_window_set_fullscreen, true);
    Line(4);
    if (global[g_VAR_fullscreenstatus] == 0) Call(f_window_set_fullscreen, false);
}

void zvl_Object_B_AntiAliasing_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_AntiAliasing_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // label by level; any other level keeps the label
    const Value aa = global[g_VAR_aa];
    if (aa == 0) self[g_VAR_desc] = "tr_aa0"_k;
    if (aa == 2) self[g_VAR_desc] = "tr_aa2"_k;
    if (aa == 4) self[g_VAR_desc] = "tr_aa4"_k;
    if (aa == 8) self[g_VAR_desc] = "tr_aa8"_k;
}

void zvl_Object_B_AntiAliasing_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 0 -> 2 -> 4 -> 8 -> 0; a level outside the cycle stays
    const Value aa = global[g_VAR_aa];
    if (aa == 0)
        global[g_VAR_aa] = 2;
    else if (aa == 2)
        global[g_VAR_aa] = 4;
    else if (aa == 4)
        global[g_VAR_aa] = 8;
    else if (aa == 8)
        global[g_VAR_aa] = 0;
    Line(3);  // display_reset(global.aa, global.vsync);
    Call(f_display_reset, global[g_VAR_aa], global[g_VAR_vsync]);
}

void zvl_Object_B_FPS_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_FPS_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // desc = global.fpsshown ? "[look_d]" : "[disabled]";
    self[g_VAR_desc] = global[g_VAR_fpsshown] ? "[look_d]"_k : "[disabled]"_k;
}

void zvl_Object_B_FPS_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // global.fpsshown = !global.fpsshown;
    global[g_VAR_fpsshown] = !static_cast<bool>(global[g_VAR_fpsshown]);
}

void zvl_Object_B_FPS_Value_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_FPS_Value_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // desc = "[B]" + string(global.fpsnum);
    self[g_VAR_desc] = "[B]"_k + Call(f_string, global[g_VAR_fpsnum]);
}

void zvl_Object_B_FPS_Value_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // global.fpsnum = (global.fpsnum == 60) ? 120 : 60;
    global[g_VAR_fpsnum] = global[g_VAR_fpsnum] == 60 ? 120 : 60;
    Line(3);
    Call(f_game_set_speed, global[g_VAR_fpsnum], kSpeedInFramesPerSecond);
    Line(4);
    Call(f_physics_world_update_speed, global[g_VAR_phy_perf]);
}

void zvl_Object_B_Resolution_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_Resolution_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    const Value ratio = global[g_VAR_ratio];
    if (ratio == 0) self[g_VAR_desc] = "tr_1080"_k;
    if (ratio == 1) self[g_VAR_desc] = "tr_1200"_k;
    if (ratio == 2) self[g_VAR_desc] = "tr_1440"_k;
    if (ratio == 3) self[g_VAR_desc] = "tr_960"_k;
}

void zvl_Object_B_Resolution_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 0 -> 1 -> 2 -> 0; 3 and anything else -> 0
    if (global[g_VAR_ratio] < 2)
        global[g_VAR_ratio] += 1;
    else
        global[g_VAR_ratio] = 0;
    Line(3);
    global[g_VAR_res_width] = 1920;
    Line(4);
    int32_t height = 1080;
    if (global[g_VAR_ratio] == 1) height = 1200;
    if (global[g_VAR_ratio] == 2) height = 1440;
    global[g_VAR_res_height] = height;
    Line(5);  // view_wport[0] = global.res_width; view_hport[0] = global.res_height;
    self.Builtin(kViewWport, 0) = global[g_VAR_res_width];
    self.Builtin(kViewHport, 0) = global[g_VAR_res_height];
    Line(6);
    const Value camera = BuiltinValue(kViewCamera, 0);
    Call(f_camera_set_view_size, camera, BuiltinValue(kViewWport, 0), BuiltinValue(kViewHport, 0));
    Line(7);
    Call(f_surface_resize, BuiltinValue(kApplicationSurface), BuiltinValue(kViewWport, 0),
         BuiltinValue(kViewHport, 0));
    Line(8);  // the extra rows fall one third above the room's 1080 and two thirds below
    global[g_VAR_correctheightUI] = (1080 - height) / 3;
    Line(9);
    Call(f_camera_set_view_pos, camera, 0, global[g_VAR_correctheightUI]);
    panels::Camera_FitBackgrounds();
}

void zvl_Object_B_Vsync_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_Vsync_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    self[g_VAR_desc] = global[g_VAR_vsync] ? "tr_vsynctrue"_k : "tr_vsyncfalse"_k;
}

void zvl_Object_B_Vsync_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    global[g_VAR_vsync] = !static_cast<bool>(global[g_VAR_vsync]);
    Line(3);
    Call(f_display_reset, global[g_VAR_aa], global[g_VAR_vsync]);
}

void zvl_Object_B_Perf_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_1080"_k);
}

void zvl_Object_B_Perf_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    const Value perf = global[g_VAR_perf];
    if (perf == 0) self[g_VAR_desc] = "..."_k;
    if (perf == 1) self[g_VAR_desc] = "tr_low"_k;
    if (perf == 2) self[g_VAR_desc] = "tr_medium"_k;
    if (perf == 3) self[g_VAR_desc] = "tr_high"_k;
}

void zvl_Object_B_Perf_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 1 -> 2 -> 3 -> 1; the first click from 0 chooses 1
    if (global[g_VAR_perf] == 3)
        global[g_VAR_perf] = 1;
    else
        global[g_VAR_perf] += 1;
    Line(3);  // the level's column, row by row; a layer the room lacks is skipped
    manager::ApplyQualityPreset(global[g_VAR_perf]);
}

void zvl_Object_B_PerfPhy_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_Low"_k);
}

void zvl_Object_B_PerfPhy_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    const Value rate = global[g_VAR_phy_perf];
    if (rate == 90) self[g_VAR_desc] = "tr_low"_k;
    if (rate == 120) self[g_VAR_desc] = "tr_medium"_k;
    if (rate == 180) self[g_VAR_desc] = "tr_high"_k;
}

void zvl_Object_B_PerfPhy_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 90 -> 120 -> 180 -> 90; any other rate stays
    const Value rate = global[g_VAR_phy_perf];
    if (rate == 90)
        global[g_VAR_phy_perf] = 120;
    else if (rate == 120)
        global[g_VAR_phy_perf] = 180;
    else if (rate == 180)
        global[g_VAR_phy_perf] = 90;
    Line(3);
    Call(f_physics_world_update_speed, global[g_VAR_phy_perf]);
}
