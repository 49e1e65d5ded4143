// _CameraManager: the view of every room fitted to the chosen screen shape, 1920 wide and 1080, 1200
// or 1440 high, a third of the extra height above the room's layout.
#include "game/hud/panels/panels.h"

using namespace zv;

namespace {
BuiltinVarName kViewEnabled{"view_enabled"};
BuiltinVarName kViewVisible{"view_visible"};
BuiltinVarName kViewWport{"view_wport"};
BuiltinVarName kViewHport{"view_hport"};
BuiltinVarName kViewCamera{"view_camera"};
BuiltinVarName kApplicationSurface{"application_surface"};
}  // namespace

namespace panels {

void Camera_FitView() {
    Line(1);  // view_enabled = true; view_visible[0] = true;
    self.Builtin(kViewEnabled) = true;
    self.Builtin(kViewVisible, 0) = true;
    Line(2);  // var h = 1080; if (global.ratio == 1) h = 1200; else if (global.ratio == 2) h = 1440;
    // A shape outside the three counts as the first.
    Value h = 1080;
    if (global[g_VAR_ratio] == 1)
        h = 1200;
    else if (global[g_VAR_ratio] == 2)
        h = 1440;
    Line(3);  // global.res_width = 1920; global.res_height = h;
    global[g_VAR_res_width] = 1920;
    global[g_VAR_res_height] = h;
    Line(4);  // view_wport[0] = global.res_width; view_hport[0] = global.res_height;
    self.Builtin(kViewWport, 0) = global[g_VAR_res_width];
    self.Builtin(kViewHport, 0) = global[g_VAR_res_height];
    Line(5);  // camera_set_view_size(view_camera[0], view_wport[0], view_hport[0]);
    Call(f_camera_set_view_size, BuiltinValue(kViewCamera, 0), BuiltinValue(kViewWport, 0),
         BuiltinValue(kViewHport, 0));
    Line(6);  // surface_resize(application_surface, view_wport[0], view_hport[0]);
    Call(f_surface_resize, BuiltinValue(kApplicationSurface), BuiltinValue(kViewWport, 0),
         BuiltinValue(kViewHport, 0));
    Line(7);  // global.correctheightUI = (1080 - h) / 3;
    global[g_VAR_correctheightUI] = (1080 - h) / 3;
    Line(8);  // camera_set_view_pos(view_camera[0], 0, global.correctheightUI);
    Call(f_camera_set_view_pos, BuiltinValue(kViewCamera, 0), 0, global[g_VAR_correctheightUI]);
    Camera_FitBackgrounds();
}

void Camera_FitBackgrounds() {
    // Stretched, a background covers the room alone; scaled alike on both axes to the view's size it
    // covers the extra rows as well, its picture undistorted, centred across the width.
    for (const Value& name : {"Background"_k, "Background_Pic"_k}) {
        if (!Call(f_layer_exists, name)) continue;
        const Value background = Call(f_layer_background_get_id, name);
        const Value sprite = Call(f_layer_background_get_sprite, background);
        if (sprite < 0) continue;
        const Value w = Call(f_sprite_get_width, sprite), h = Call(f_sprite_get_height, sprite);
        if (w <= 0 || h <= 0) continue;
        const Value scale = Call(f_max, global[g_VAR_res_width] / w, global[g_VAR_res_height] / h);
        Call(f_layer_background_stretch, background, false);
        Call(f_layer_background_xscale, background, scale);
        Call(f_layer_background_yscale, background, scale);
        Call(f_layer_x, name, (global[g_VAR_res_width] - w * scale) / 2);
        Call(f_layer_y, name, global[g_VAR_correctheightUI]);
    }
}

}  // namespace panels

void zvl_Object__CameraManager_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    panels::Camera_FitView();
}
