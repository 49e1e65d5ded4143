// What the typist hands the text shaders after its tick: the reveal windows and the easing of
// appearing glyphs. Both shaders declare the same nine uniforms; each setter keeps its own handles.
#include "textlib/model/shaders.h"
#include "textlib/textlib_functions.h"
#include "textlib/typist/typist.h"

using namespace zv;
using namespace zv::textlib;

namespace {

struct UniformStatics {
    const CompiledNameEntry* useLines;
    const CompiledNameEntry* method;
    const CompiledNameEntry* charMax;
    const CompiledNameEntry* windowArray;
    const CompiledNameEntry* smoothness;
    const CompiledNameEntry* startPos;
    const CompiledNameEntry* startScale;
    const CompiledNameEntry* startRotation;
    const CompiledNameEntry* alphaDuration;
};

RValue* SetTypewriterUniforms(RValue* result, Value statics, int32_t shader, const UniformStatics& u) {
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[*u.useLines] = Call(f_shader_get_uniform, shader, "u_iTypewriterUseLines"_k);
        statics[*u.method] = Call(f_shader_get_uniform, shader, "u_iTypewriterMethod"_k);
        statics[*u.charMax] = Call(f_shader_get_uniform, shader, "u_iTypewriterCharMax"_k);
        statics[*u.windowArray] = Call(f_shader_get_uniform, shader, "u_fTypewriterWindowArray"_k);
        statics[*u.smoothness] = Call(f_shader_get_uniform, shader, "u_fTypewriterSmoothness"_k);
        statics[*u.startPos] = Call(f_shader_get_uniform, shader, "u_vTypewriterStartPos"_k);
        statics[*u.startScale] = Call(f_shader_get_uniform, shader, "u_vTypewriterStartScale"_k);
        statics[*u.startRotation] = Call(f_shader_get_uniform, shader, "u_fTypewriterStartRotation"_k);
        statics[*u.alphaDuration] = Call(f_shader_get_uniform, shader, "u_fTypewriterAlphaDuration"_k);
    });
    Line(2);
    if (me[v___in].Get().IsUndefined()) {
        Call(f_shader_set_uniform_i, statics[*u.method], 0);
        return Return(result, Value());
    }
    Line(3);
    Value method = me[v___ease_method];
    if (!me[v___in]) method += 15;
    Line(4);
    Value charMax = 0;
    if (me[v___backwards]) {
        const Value model = Typist_ElementModel(me);
        if (!Call(f_is_struct, model)) return Return(result, Value());
        Value pages = Invoke(model, v___get_page_array);
        if (Call(f_array_length, pages) > me[v___last_page]) {
            Value page = pages[me[v___last_page].Get().Int()];
            charMax = Typist_PageLength(me, page);
        } else {
            Call(zvl_Script___vevizuri_trace, "Warning! Typist page ("_k, me[v___last_page],
                 ") exceeds text element page count ("_k, Call(f_array_length, pages), ")"_k);
        }
    }
    Line(5);
    Call(f_shader_set_uniform_i, statics[*u.useLines], me[v___per_line]);
    Call(f_shader_set_uniform_i, statics[*u.method], method);
    Call(f_shader_set_uniform_i, statics[*u.charMax], charMax);
    Call(f_shader_set_uniform_f, statics[*u.smoothness], me[v___smoothness]);
    Call(f_shader_set_uniform_f, statics[*u.startPos], me[v___ease_dx], me[v___ease_dy]);
    Call(f_shader_set_uniform_f, statics[*u.startScale], me[v___ease_xscale], me[v___ease_yscale]);
    Call(f_shader_set_uniform_f, statics[*u.startRotation], me[v___ease_rotation]);
    Call(f_shader_set_uniform_f, statics[*u.alphaDuration], me[v___ease_alpha_duration]);
    Call(f_shader_set_uniform_f_array, statics[*u.windowArray], me[v___window_array]);
    return Return(result, Value());
}

}  // namespace

RValue* zv::textlib::Typist_SetShaderUniforms(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.__set_shader_uniforms", s, o);
    static const UniformStatics kStandard{
        &v__u_iTypewriterUseLines,    &v__u_iTypewriterMethod,        &v__u_iTypewriterCharMax,
        &v__u_fTypewriterWindowArray, &v__u_fTypewriterSmoothness,    &v__u_vTypewriterStartPos,
        &v__u_vTypewriterStartScale,  &v__u_fTypewriterStartRotation, &v__u_fTypewriterAlphaDuration};
    return SetTypewriterUniforms(result, Statics(Typist_SetShaderUniforms), kShaderStandard, kStandard);
}

RValue* zv::textlib::Typist_SetMsdfShaderUniforms(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.__set_msdf_shader_uniforms", s, o);
    static const UniformStatics kMsdf{&v__msdf_u_iTypewriterUseLines,     &v__msdf_u_iTypewriterMethod,
                                      &v__msdf_u_iTypewriterCharMax,      &v__msdf_u_fTypewriterWindowArray,
                                      &v__msdf_u_fTypewriterSmoothness,   &v__msdf_u_vTypewriterStartPos,
                                      &v__msdf_u_vTypewriterStartScale,   &v__msdf_u_fTypewriterStartRotation,
                                      &v__msdf_u_fTypewriterAlphaDuration};
    return SetTypewriterUniforms(result, Statics(Typist_SetMsdfShaderUniforms), kShaderMsdf, kMsdf);
}
