// The blend effect: in the normal Draw pass, a layer marked as affecting itself only is drawn into
// a surface of its own and then composited onto the target in one draw with the blend mode g_Blend.
#include "game/effects/effects.h"
#include "runner/graphics/surface/surface_builtins.h"

using namespace zv;
using namespace effects;

namespace {

#define ZV_BLEND_ANON(offset) "zvl_Script_anon@" #offset "@_effect_blend@_effect_blend_script"


// The hooks act only in the normal Draw pass, and only for a layer drawn on its own.
bool BlendPassApplies() {
    return BuiltinValue(kEventType) == ev_draw && BuiltinValue(kEventNumber) == ev_draw_normal &&
           static_cast<bool>(self[g_VAR_zvAffectsSingleLayerOnly].Get());
}

RValue* Blend_CloneCurrCam(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_BLEND_ANON(159), inSelf, inOther);
    Line(8);  // if (clonedcam == -1) clonedcam = camera_create();
    if (self[g_VAR_clonedcam] == -1) self[g_VAR_clonedcam] = Call(f_camera_create);
    Line(9);  // camera_copy_transforms(clonedcam, camera_get_active());
    Call(f_camera_copy_transforms, self[g_VAR_clonedcam], Call(f_camera_get_active));
    return Return(result, Value());
}

RValue* Blend_cleanup(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_BLEND_ANON(335), inSelf, inOther);
    Line(14);  // if (surface_exists(surf_blend)) { surface_free(surf_blend); surf_blend = -1; }
    if (Call(f_surface_exists, self[g_VAR_surf_blend])) {
        Call(f_surface_free, self[g_VAR_surf_blend]);
        self[g_VAR_surf_blend] = -1;
    }
    Line(19);  // if (tempcam != -1) { camera_destroy(tempcam); tempcam = -1; }
    if (self[g_VAR_tempcam] != -1) {
        Call(f_camera_destroy, self[g_VAR_tempcam]);
        self[g_VAR_tempcam] = -1;
    }
    Line(24);  // if (clonedcam != -1) { camera_destroy(clonedcam); clonedcam = -1; }
    if (self[g_VAR_clonedcam] != -1) {
        Call(f_camera_destroy, self[g_VAR_clonedcam]);
        self[g_VAR_clonedcam] = -1;
    }
    return Return(result, Value());
}

RValue* Blend_room_end(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_BLEND_ANON(662), inSelf, inOther);
    Line(31);  // cleanup();
    Invoke(SelfValue(), g_VAR_cleanup);
    return Return(result, Value());
}

RValue* Blend_layer_begin(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_BLEND_ANON(708), inSelf, inOther);
    Line(36);  // if (event_type != ev_draw || event_number != ev_draw_normal || !zvAffectsSingleLayerOnly)
               // exit;
    if (!BlendPassApplies()) return Return(result, Value());
    Line(38);  // var target = surface_get_target(), w = surface_get_width(target), h =
               // surface_get_height(target);
    Value target = Call(f_surface_get_target);
    Value w = Call(f_surface_get_width, target);
    Value h = Call(f_surface_get_height, target);
    // A minimised window reports no size: nothing can be drawn into it this pass.
    if (w <= 0 || h <= 0) return Return(result, Value());
    Line(41);  // if (!surface_exists(surf_blend)) surf_blend = surface_create(w, h);
    if (!Call(f_surface_exists, self[g_VAR_surf_blend])) {
        self[g_VAR_surf_blend] = Call(f_surface_create, w, h);
        Line(43);  // else if (surf_width != w || surf_height != h) surface_resize(surf_blend, w, h);
    } else if (self[g_VAR_surf_width] != w || self[g_VAR_surf_height] != h) {
        Call(f_surface_resize, self[g_VAR_surf_blend], w, h);
    }
    Line(45);  // surf_width = w; surf_height = h;
    self[g_VAR_surf_width] = w;
    self[g_VAR_surf_height] = h;
    Line(47);  // CloneCurrCam();
    Invoke(SelfValue(), g_VAR_CloneCurrCam);
    Line(48);  // surface_set_target(surf_blend);
    // layer_end pops only what was pushed here: a refused target leaves the stack as it was.
    self[g_VAR_blend_pushed] = KKC_SurfaceSetTarget(self[g_VAR_surf_blend].Int(), -1);
    if (!static_cast<bool>(self[g_VAR_blend_pushed].Get())) return Return(result, Value());
    Line(49);  // draw_clear_alpha(c_black, 0);
    Call(f_draw_clear_alpha, 0, 0);
    Line(50);  // camera_apply(clonedcam);
    Call(f_camera_apply, self[g_VAR_clonedcam]);
    return Return(result, Value());
}

RValue* Blend_layer_end(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_BLEND_ANON(1530), inSelf, inOther);
    Line(55);  // if (event_type != ev_draw || event_number != ev_draw_normal || !zvAffectsSingleLayerOnly)
               // exit;
    if (!static_cast<bool>(self[g_VAR_blend_pushed].Get())) return Return(result, Value());
    self[g_VAR_blend_pushed] = false;
    Line(57);  // surface_reset_target();
    Call(f_surface_reset_target);
    Line(58);  // if (tempcam == -1) tempcam = camera_create_view(0, 0, surf_width, surf_height);
    if (self[g_VAR_tempcam] == -1) {
        self[g_VAR_tempcam] =
            Call(f_camera_create_view, 0, 0, self[g_VAR_surf_width], self[g_VAR_surf_height]);
        Line(60);  // else camera_set_view_size(tempcam, surf_width, surf_height);
    } else {
        Call(f_camera_set_view_size, self[g_VAR_tempcam], self[g_VAR_surf_width], self[g_VAR_surf_height]);
    }
    Line(62);  // camera_apply(tempcam);
    Call(f_camera_apply, self[g_VAR_tempcam]);
    Line(63);  // gpu_push_state();
    Call(f_gpu_push_state);
    Line(64);  // gpu_set_blendmode(g_Blend);
    Call(f_gpu_set_blendmode, self[g_VAR_g_Blend]);
    Line(65);  // draw_surface(surf_blend, 0, 0);
    Call(f_draw_surface, self[g_VAR_surf_blend], 0, 0);
    Line(66);  // gpu_pop_state();
    Call(f_gpu_pop_state);
    Line(67);  // camera_apply(clonedcam);
    Call(f_camera_apply, self[g_VAR_clonedcam]);
    return Return(result, Value());
}

}  // namespace

// function _effect_blend() constructor
RValue* zvl_Script__effect_blend(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(2);  // g_Blend = bm_add;
    self[g_VAR_g_Blend] = 1;
    Line(3);  // surf_blend = -1;
    self[g_VAR_surf_blend] = -1;
    Line(4);  // surf_width = 1; surf_height = 1;
    self[g_VAR_surf_width] = 1;
    self[g_VAR_surf_height] = 1;
    Line(5);  // clonedcam = -1; tempcam = -1;
    self[g_VAR_clonedcam] = -1;
    self[g_VAR_tempcam] = -1;
    Line(7);  // CloneCurrCam = function() { ... };
    self[g_VAR_CloneCurrCam] = BoundMethod(Blend_CloneCurrCam);
    Line(12);  // cleanup = function() { ... };
    self[g_VAR_cleanup] = BoundMethod(Blend_cleanup);
    Line(30);  // room_end = function() { ... };
    self[g_VAR_room_end] = BoundMethod(Blend_room_end);
    Line(34);  // layer_begin = function(_layer_id) { ... };
    self[g_VAR_layer_begin] = BoundMethod(Blend_layer_begin);
    Line(54);  // layer_end = function(_layer_id) { ... };
    self[g_VAR_layer_end] = BoundMethod(Blend_layer_end);
    return Return(result, Value());
}

RValue* zvl_GlobalScript__effect_blend_script(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                              RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _effect_blend = function() constructor { ... };
    global[g_VAR__effect_blend] = MethodOf(zvl_Script__effect_blend);
    return Return(result, Value());
}
