// The text element's shader uniforms: what the element varies at draw time without rebuilding its
// model reaches the two text shaders here. Uniform values persist in a program between draws and
// one program serves every element, so the effect uniforms and the Bezier curve are uploaded only
// when they can differ from what the program holds. docs/text-shaders.md says what the shaders do
// with each value.
#include "textlib/element/element.h"
#include "textlib/model/shaders.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// clang-format off
// The nineteen uniforms both text shaders have, in the order their handles are fetched.
#define ZV_TEXT_UNIFORMS(X)                                                                       \
    X(u_fTime) X(u_vColourBlend) X(u_fBlinkState) X(u_vGradient) X(u_vSkew) X(u_vFlash)            \
    X(u_vRegionActive) X(u_vRegionColour) X(u_aDataFields) X(u_aBezier) X(u_iTypewriterUseLines)   \
    X(u_iTypewriterMethod) X(u_iTypewriterCharMax) X(u_fTypewriterWindowArray)                     \
    X(u_fTypewriterSmoothness) X(u_vTypewriterStartPos) X(u_vTypewriterStartScale)                 \
    X(u_fTypewriterStartRotation) X(u_fTypewriterAlphaDuration)
// The MSDF text shader's own five.
#define ZV_MSDF_UNIFORMS(X)                                                                       \
    X(u_vShadowOffsetAndSoftness) X(u_vShadowColour) X(u_vBorderColour) X(u_fBorderThickness)      \
    X(u_vOutputSize)
// clang-format on

#define ZV_UNIFORM_ENUM(name) k_##name,
enum Uniform { ZV_TEXT_UNIFORMS(ZV_UNIFORM_ENUM) ZV_MSDF_UNIFORMS(ZV_UNIFORM_ENUM) kUniformCount };
#undef ZV_UNIFORM_ENUM
constexpr int kSharedUniforms = k_u_fTypewriterAlphaDuration + 1;

#define ZV_UNIFORM_NAME(name) &(#name ""_k),
const Value* UniformName(int uniform) {
    static const Value* const names[kUniformCount] = {ZV_TEXT_UNIFORMS(ZV_UNIFORM_NAME)
                                                          ZV_MSDF_UNIFORMS(ZV_UNIFORM_NAME)};
    return names[uniform];
}
#undef ZV_UNIFORM_NAME

// One of the two programs: its shader, the statics that hold its handles, the shared state's flags
// for its copy of the animation parameters, and the typist method that feeds it.
struct TextShader {
    CompiledFunction method;
    int32_t shader;
    int handleCount;
    const CompiledNameEntry* handles[kUniformCount];
    const CompiledNameEntry* desync;
    const CompiledNameEntry* desyncToDefault;
    const CompiledNameEntry* animDefault;
    const CompiledNameEntry* typistSetter;
};

#define ZV_STANDARD_HANDLE(name) &v__##name,
#define ZV_MSDF_HANDLE(name) &v__msdf_##name,
// clang-format off
const TextShader kStandard = {Element_SetStandardUniforms,
                              kShaderStandard,
                              kSharedUniforms,
                              {ZV_TEXT_UNIFORMS(ZV_STANDARD_HANDLE)},
                              &v___standard_anim_desync,
                              &v___standard_anim_desync_to_default,
                              &v___standard_anim_default,
                              &v___set_shader_uniforms};
const TextShader kMsdf = {Element_SetMsdfUniforms,
                          kShaderMsdf,
                          kUniformCount,
                          {ZV_TEXT_UNIFORMS(ZV_MSDF_HANDLE) ZV_MSDF_UNIFORMS(ZV_MSDF_HANDLE)},
                          &v___msdf_anim_desync,
                          &v___msdf_anim_desync_to_default,
                          &v___msdf_anim_default,
                          &v___set_msdf_shader_uniforms};
// clang-format on
#undef ZV_STANDARD_HANDLE
#undef ZV_MSDF_HANDLE

// A 24-bit colour as three channels of 0 to 1.
Value Channel(const ScriptBuiltin& channel, const Value& colour) {
    return Call(channel, colour) * (1.0 / 255);
}

// Runs with the element as self: arguments typist and the scope draw was called from.
RValue* SetUniforms(const TextShader& t, const char* name, CInstance* s, CInstance* o, RValue* result,
                    int argc, RValue** args) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(t.method);
    Value me = SelfValue();
    const Value typist = Value::Copy(arguments[0]);
    const Value scope = Value::Copy(arguments[1]);
    Line(1);
    StaticInit(statics, v__once, [&] {
        const Value shader(t.shader);
        for (int u = 0; u < t.handleCount; ++u)
            statics[*t.handles[u]] = Call(f_shader_get_uniform, shader, *UniformName(u));
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        statics[v__anim_properties_array] = Call(zvl_Script___vevizuri_get_anim_properties);
        statics[v__shader_uniforms_dirty] = true;
        statics[v__shader_set_to_use_bezier] = false;
        statics[v__null_array] = Call(f_array_create, 6, 0);
    });
    auto handle = [&](Uniform u) { return statics[*t.handles[u]].Get(); };
    auto colour4 = [&](Uniform u, const Value& colour, const Value& alpha) {
        Call(f_shader_set_uniform_f, handle(u), Channel(f_colour_get_red, colour),
             Channel(f_colour_get_green, colour), Channel(f_colour_get_blue, colour), alpha);
    };
    Line(2);
    Call(f_shader_set, t.shader);
    Line(3);
    Call(f_shader_set_uniform_f, handle(k_u_fTime), me[v___animation_time]);
    colour4(k_u_vColourBlend, me[v___blend_colour], me[v___blend_alpha]);
    Call(f_shader_set_uniform_f, handle(k_u_fBlinkState), me[v___animation_blink_state]);
    Line(4);
    if (me[v___gradient_alpha] != 0 || me[v___skew_x] != 0 || me[v___skew_y] != 0 ||
        me[v___flash_alpha] != 0 || me[v___region_blend] != 0) {
        statics[v__shader_uniforms_dirty] = true;
        colour4(k_u_vGradient, me[v___gradient_colour], me[v___gradient_alpha]);
        Call(f_shader_set_uniform_f, handle(k_u_vSkew), me[v___skew_x], me[v___skew_y]);
        colour4(k_u_vFlash, me[v___flash_colour], me[v___flash_alpha]);
        Call(f_shader_set_uniform_f, handle(k_u_vRegionActive), me[v___region_glyph_start],
             me[v___region_glyph_end]);
        colour4(k_u_vRegionColour, me[v___region_colour], me[v___region_blend]);
    } else if (statics[v__shader_uniforms_dirty]) {
        statics[v__shader_uniforms_dirty] = false;
        Call(f_shader_set_uniform_f, handle(k_u_vGradient), 0, 0, 0, 0);
        Call(f_shader_set_uniform_f, handle(k_u_vSkew), 0, 0);
        Call(f_shader_set_uniform_f, handle(k_u_vFlash), 0, 0, 0, 0);
        Call(f_shader_set_uniform_f, handle(k_u_vRegionActive), 0, 0);
        Call(f_shader_set_uniform_f, handle(k_u_vRegionColour), 0, 0, 0, 0);
    }
    Line(5);
    Value state = statics[v__vevizuri_state];
    if (state[*t.desync]) {
        state[*t.desync] = false;
        state[*t.animDefault] = state[*t.desyncToDefault];
        Call(f_shader_set_uniform_f_array, handle(k_u_aDataFields), statics[v__anim_properties_array]);
    }
    Line(6);
    if (me[v___bezier_using]) {
        statics[v__shader_set_to_use_bezier] = true;
        Call(f_shader_set_uniform_f_array, handle(k_u_aBezier), me[v___bezier_array]);
    } else if (statics[v__shader_set_to_use_bezier]) {
        statics[v__shader_set_to_use_bezier] = false;
        Call(f_shader_set_uniform_f_array, handle(k_u_aBezier), statics[v__null_array]);
    }
    Line(7);
    if (!typist.IsUndefined()) {
        Invoke(typist, v___tick, me, scope);
        Invoke(typist, *t.typistSetter);
    } else if (!me[v___tw_reveal].Get().IsUndefined()) {
        Call(f_shader_set_uniform_i, handle(k_u_iTypewriterUseLines), 0);
        Call(f_shader_set_uniform_i, handle(k_u_iTypewriterMethod), 1);
        Call(f_shader_set_uniform_i, handle(k_u_iTypewriterCharMax), 0);
        Call(f_shader_set_uniform_f, handle(k_u_fTypewriterSmoothness), 0);
        Call(f_shader_set_uniform_f, handle(k_u_vTypewriterStartPos), 0, 0);
        Call(f_shader_set_uniform_f, handle(k_u_vTypewriterStartScale), 1, 1);
        Call(f_shader_set_uniform_f, handle(k_u_fTypewriterStartRotation), 0);
        Call(f_shader_set_uniform_f, handle(k_u_fTypewriterAlphaDuration), 1);
        Call(f_shader_set_uniform_f_array, handle(k_u_fTypewriterWindowArray),
             me[v___tw_reveal_window_array]);
    } else {
        Call(f_shader_set_uniform_i, handle(k_u_iTypewriterMethod), 0);
    }
    if (t.handleCount > kSharedUniforms) {
        Line(8);
        Call(f_shader_set_uniform_f, handle(k_u_vShadowOffsetAndSoftness), me[v___msdf_shadow_xoffset],
             me[v___msdf_shadow_yoffset], me[v___msdf_shadow_softness]);
        colour4(k_u_vShadowColour, me[v___msdf_shadow_colour], me[v___msdf_shadow_alpha]);
        const Value border = me[v___msdf_border_colour];
        Call(f_shader_set_uniform_f, handle(k_u_vBorderColour), Channel(f_colour_get_red, border),
             Channel(f_colour_get_green, border), Channel(f_colour_get_blue, border));
        Call(f_shader_set_uniform_f, handle(k_u_fBorderThickness), me[v___msdf_border_thickness]);
        Line(9);
        const Value target = Call(f_surface_get_target);
        const bool surface = target >= 0;
        const Value width = surface ? Call(f_surface_get_width, target) : Call(f_window_get_width);
        const Value height = surface ? Call(f_surface_get_height, target) : Call(f_window_get_height);
        Call(f_shader_set_uniform_f, handle(k_u_vOutputSize), width, height);
    }
    Line(10);
    Call(f_shader_reset);
    return Return(result, Value());
}

}  // namespace

RValue* zv::textlib::Element_SetStandardUniforms(CInstance* s, CInstance* o, RValue* result, int argc,
                                                 RValue** args) {
    return SetUniforms(kStandard, "__vevizuri_class_element.__set_standard_uniforms", s, o, result, argc,
                       args);
}

RValue* zv::textlib::Element_SetMsdfUniforms(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    return SetUniforms(kMsdf, "__vevizuri_class_element.__set_msdf_uniforms", s, o, result, argc, args);
}
