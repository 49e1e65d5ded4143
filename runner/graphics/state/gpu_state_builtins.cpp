// The gpu_* built-ins over the render-state manager, the drawing depth, scissor and sprite culling,
// the state map, and the batch and texture flushes.
#include "runner/graphics/state/gpu_state_builtins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/json/json_text.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
uint32_t Rs(int32_t i) {
    return RenderStateManager::GetRenderState(i);
}
void SetRs(int32_t i, uint32_t v) {
    RenderStateManager::SetRenderState(i, v);
}

void ResultReals(RValue& result, const double* values, int32_t n) {
    RValue_MakeRealArray(&result, n, values);
}

// The numbers of an array argument holding exactly (or, with atLeast, at least) n values.
bool ArrayNumbers(RValue* arg, int32_t n, bool atLeast, double* out) {
    int32_t len = RValue_ArrayLength(arg);
    if (atLeast ? len < n : len != n) return false;
    return RValue_ReadNumbers(arg, n, out);
}

// ---- single render states ----------------------------------------------------------------------

enum class RsKind { Flag, FlagBool, Value, CmpFunc, StencilOp };

struct RsEntry {
    const char* getName;
    const char* getMessage;
    const char* setName;     // null: no setter
    const char* setMessage;  // empty without a setter
    int32_t index;
    RsKind kind;
};

constexpr RsEntry kRenderStates[] = {
    {"gpu_get_blendenable", "gpu_get_blendenable() - shouldn't take any arguments", "gpu_set_blendenable",
     "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)", 12,
     RsKind::Flag},
    {"gpu_get_ztestenable", "gpu_get_ztestenable() - shouldn't take any arguments", "gpu_set_ztestenable",
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)", 1,
     RsKind::Flag},
    {"gpu_get_zwriteenable", "gpu_get_zwriteenable() - shouldn't take any arguments", "gpu_set_zwriteenable",
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)", 4,
     RsKind::FlagBool},
    {"gpu_get_zfunc", "gpu_get_zfunc() - shouldn't take any arguments", "gpu_set_zfunc",
     "gpu_set_zfunc() - should be passed a single parameter", 9, RsKind::Value},
    {"gpu_get_cullmode", "gpu_get_cullmode() - shouldn't take any arguments", "gpu_set_cullmode",
     "gpu_set_cullmode() - should be passed a single parameter", 8, RsKind::Value},
    {"gpu_get_alphatestenable", "gpu_get_alphatestenable() - shouldn't take any arguments",
     "gpu_set_alphatestenable",
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)", 5,
     RsKind::FlagBool},
    {"gpu_get_alphatestref", "gpu_get_alphatestref() - shouldn't take any arguments", "gpu_set_alphatestref",
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)", 10,
     RsKind::Value},
    {"gpu_get_stencil_enable", "gpu_get_stencil_enable() - shouldn't take any arguments",
     "gpu_set_stencil_enable", "gpu_set_stencil_enable() - should be passed a single parameter", 25,
     RsKind::FlagBool},
    {"gpu_get_stencil_func", "gpu_get_stencil_func() - shouldn't take any arguments", "gpu_set_stencil_func",
     "gpu_set_stencil_func() - should be given a single parameter", 29, RsKind::CmpFunc},
    {"gpu_get_stencil_ref", "gpu_get_stencil_ref() - shouldn't take any arguments", "gpu_set_stencil_ref",
     "gpu_set_stencil_ref() - should be given a single parameter", 30, RsKind::Value},
    {"gpu_get_stencil_read_mask", "gpu_get_stencil_read_mask() - shouldn't take any arguments",
     "gpu_set_stencil_read_mask", "gpu_set_stencil_read_mask() - should be given a single parameter", 31,
     RsKind::Value},
    {"gpu_get_stencil_write_mask", "gpu_get_stencil_write_mask() - shouldn't take any arguments",
     "gpu_set_stencil_write_mask", "gpu_set_stencil_write_mask() - should be given a single parameter", 32,
     RsKind::Value},
    {"gpu_get_stencil_fail", "gpu_get_stencil_fail() - shouldn't take any arguments", "gpu_set_stencil_fail",
     "gpu_set_stencil_fail() - should be passed a single parameter", 26, RsKind::StencilOp},
    {"gpu_get_stencil_depth_fail", "gpu_get_stencil_depth_fail() - shouldn't take any arguments",
     "gpu_set_stencil_depth_fail", "gpu_set_stencil_depth_fail() - should be passed a single parameter", 27,
     RsKind::StencilOp},
    {"gpu_get_stencil_pass", "gpu_get_stencil_pass() - shouldn't take any arguments", "gpu_set_stencil_pass",
     "gpu_set_stencil_pass() - should be passed a single parameter", 28, RsKind::StencilOp},
    {"gpu_get_blendmode_src", "gpu_get_blendmode_src() - shouldn't take any arguments", nullptr, "", 6,
     RsKind::Value},
    {"gpu_get_blendmode_dest", "gpu_get_blendmode_dest() - shouldn't take any arguments", nullptr, "", 7,
     RsKind::Value},
    {"gpu_get_blendmode_srcalpha", "gpu_get_blendmode_srcalpha() - shouldn't take any arguments", nullptr, "",
     34, RsKind::Value},
    {"gpu_get_blendmode_destalpha", "gpu_get_blendmode_destalpha() - shouldn't take any arguments", nullptr,
     "", 35, RsKind::Value},
};
constexpr int32_t kRenderStateEntries = static_cast<int32_t>(std::size(kRenderStates));

// One implementation per table row, told apart by a template index so the table stays plain data.
template <int32_t Row>
void RsGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    const RsEntry& e = kRenderStates[Row];
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("%s", e.getMessage);
        return;
    }
    uint32_t v = Rs(e.index);
    bool flag = e.kind == RsKind::Flag || e.kind == RsKind::FlagBool;
    Arg_ResultReal(result, flag ? (v != 0 ? 1.0 : 0.0) : static_cast<double>(v));
}

template <int32_t Row>
void RsSet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const RsEntry& e = kRenderStates[Row];
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("%s", e.setMessage);
        return;
    }
    uint32_t v = e.kind == RsKind::FlagBool ? (Arg_GetBool(args, 0) ? 1u : 0u)
                                            : static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (e.kind == RsKind::CmpFunc && (v < 1 || v > 8)) {
        Error_Raise("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
        return;
    }
    if (e.kind == RsKind::StencilOp && (v < 1 || v > 8)) {
        Error_Raise("Invalid argument stencil_op - should be one of the stencilop_* constants");
        return;
    }
    SetRs(e.index, v);
}

// A built-in under one of its names, waiting for its place in the table.
struct NamedBuiltin {
    const char* name;
    Builtin function;
    int32_t count;
};

template <int32_t... Rows>
void CollectRenderStates(std::integer_sequence<int32_t, Rows...>, std::vector<NamedBuiltin>* out) {
    const Builtin gets[] = {RsGet<Rows>...};
    const Builtin sets[] = {RsSet<Rows>...};
    for (int32_t i = 0; i < kRenderStateEntries; ++i) {
        out->push_back({kRenderStates[i].getName, gets[i], 0});
        if (kRenderStates[i].setName) out->push_back({kRenderStates[i].setName, sets[i], 1});
    }
}

// ---- sampler states ----------------------------------------------------------------------------------

enum class SsKind { Filter, Repeat, Int, Float, Aniso };

struct SsEntry {
    const char* names[4];     // get, get_ext, set, set_ext
    const char* aliases[4];   // the same built-ins under second names (null: none)
    const char* messages[4];  // wrong-count messages of the four
    int32_t index;
    SsKind kind;
};

constexpr SsEntry kSamplerStates[] = {
    {{"gpu_get_texfilter", "gpu_get_texfilter_ext", "gpu_set_texfilter", "gpu_set_texfilter_ext"},
     {"gpu_get_tex_filter", "gpu_get_tex_filter_ext", "gpu_set_tex_filter", "gpu_set_tex_filter_ext"},
     {"gpu_get_texfilter() - shouldn't take any arguments",
      "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
      "gpu_set_texfilter() - should be passed a single parameter",
      "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
     kSS_MagFilter,
     SsKind::Filter},
    {{"gpu_get_texrepeat", "gpu_get_texrepeat_ext", "gpu_set_texrepeat", "gpu_set_texrepeat_ext"},
     {"gpu_get_tex_repeat", "gpu_get_tex_repeat_ext", "gpu_set_tex_repeat", "gpu_set_tex_repeat_ext"},
     {"gpu_get_texrepeat() - shouldn't take any arguments",
      "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
      "gpu_set_texrepeat() - should be passed a single parameter",
      "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
     kSS_AddressU,
     SsKind::Repeat},
    {{"gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext", "gpu_set_tex_mip_filter",
      "gpu_set_tex_mip_filter_ext"},
     {},
     {"gpu_get_texmipfilter() - shouldn't take any arguments",
      "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texmipfilter() - should be passed a single parameter",
      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
     kSS_MipFilter,
     SsKind::Int},
    {{"gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext", "gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext"},
     {},
     {"gpu_get_texmipbias() - shouldn't take any parameters",
      "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texmipbias() - should be passed a single parameter",
      "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
     kSS_MipBias,
     SsKind::Float},
    {{"gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext", "gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext"},
     {},
     {"gpu_get_texminmip() - shouldn't take any parameters",
      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texminmip() - should be passed a single parameter",
      "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
     kSS_MinMip,
     SsKind::Float},
    {{"gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext", "gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext"},
     {},
     {"gpu_get_texmaxmip() - shouldn't take any parameters",
      "gpu_get_texmaxmip_ext() - should take stage index",
      "gpu_set_texmaxmip() - should be passed a single parameter",
      "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
     kSS_MaxMip,
     SsKind::Float},
    {{"gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext", "gpu_set_tex_max_aniso",
      "gpu_set_tex_max_aniso_ext"},
     {},
     {"gpu_get_texmaxaniso() - shouldn't take any parameters",
      "gpu_get_texmaxaniso_ext() - should take stage index",
      "gpu_set_texmaxaniso() - should be passed a single parameter",
      "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
     kSS_MaxAniso,
     SsKind::Aniso},
    {{"gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext", "gpu_set_tex_mip_enable",
      "gpu_set_tex_mip_enable_ext"},
     {},
     {"gpu_get_texmipenable() - shouldn't take any parameters",
      "gpu_get_texmipenable_ext() - should take stage index",
      "gpu_set_texmipenable() - should be passed a single parameter",
      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
     kSS_MipEnable,
     SsKind::Int},
};

double SamplerAnswer(const SsEntry& e, int32_t stage) {
    uint32_t v = RenderStateManager::GetSamplerState(stage, e.index);
    switch (e.kind) {
        case SsKind::Filter:
            return v == 1 ? 1.0 : 0.0;
        case SsKind::Repeat:
            return v == 0 ? 1.0 : 0.0;
        case SsKind::Float:
            return FromBits(v);
        default:
            return static_cast<double>(v);
    }
}

// Reads the value argument; false when the call must change nothing.
bool SamplerValue(const SsEntry& e, RValue* arg, uint32_t* out) {
    switch (e.kind) {
        case SsKind::Filter:
            *out = Arg_GetBool(arg, 0) ? 1u : 0u;
            return true;
        case SsKind::Repeat:
            *out = Arg_GetBool(arg, 0) ? 0u : 1u;
            return true;
        case SsKind::Float:
            *out = Bits(Arg_GetFloat(arg, 0));
            return true;
        case SsKind::Aniso: {
            int32_t v = Arg_GetInt32(arg, 0);
            if (v < 1 || v > 16) {
                MainConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
                return false;
            }
            *out = static_cast<uint32_t>(v);
            return true;
        }
        default:
            *out = static_cast<uint32_t>(Arg_GetInt32(arg, 0));
            return true;
    }
}

void SamplerStore(const SsEntry& e, int32_t stage, uint32_t v) {
    RenderStateManager::SetSamplerState(stage, e.index, v);
    // Filtering and repeat set both axes.
    if (e.kind == SsKind::Filter) RenderStateManager::SetSamplerState(stage, kSS_MinFilter, v);
    if (e.kind == SsKind::Repeat) RenderStateManager::SetSamplerState(stage, kSS_AddressV, v);
}

double SamplerStart(const SsEntry& e) {
    return e.kind == SsKind::Filter || e.kind == SsKind::Repeat ? 0.0 : -1.0;
}

template <int32_t Row>
void SsGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    const SsEntry& e = kSamplerStates[Row];
    Arg_ResultReal(result, SamplerStart(e));
    if (argc != 0) {
        Error_Raise("%s", e.messages[0]);
        return;
    }
    Arg_ResultReal(result, SamplerAnswer(e, 0));
}

template <int32_t Row>
void SsGetExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const SsEntry& e = kSamplerStates[Row];
    Arg_ResultReal(result, SamplerStart(e));
    if (argc != 1) {
        Error_Raise("%s", e.messages[1]);
        return;
    }
    int32_t stage = Arg_GetInt32(args, 0);
    if (stage < 0 || stage >= kSamplerStages) return;
    Arg_ResultReal(result, SamplerAnswer(e, stage));
}

template <int32_t Row>
void SsSet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const SsEntry& e = kSamplerStates[Row];
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("%s", e.messages[2]);
        return;
    }
    uint32_t v = 0;
    if (!SamplerValue(e, args, &v)) return;
    for (int32_t stage = 0; stage < kSamplerStages; ++stage) SamplerStore(e, stage, v);
}

template <int32_t Row>
void SsSetExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const SsEntry& e = kSamplerStates[Row];
    Arg_ResultReal(result, -1.0);
    if (argc != 2) {
        Error_Raise("%s", e.messages[3]);
        return;
    }
    uint32_t v = 0;
    if (!SamplerValue(e, args + 1, &v)) return;
    int32_t stage = Arg_GetInt32(args, 0);
    if (stage < 0 || stage >= kSamplerStages) return;
    SamplerStore(e, stage, v);
}

// Every sampler built-in under each of its names; an alias shares its older name's implementation.
template <int32_t... Rows>
void CollectSamplerStates(std::integer_sequence<int32_t, Rows...>, std::vector<NamedBuiltin>* out) {
    const Builtin fns[][4] = {{SsGet<Rows>, SsGetExt<Rows>, SsSet<Rows>, SsSetExt<Rows>}...};
    const int32_t counts[4] = {0, 1, 1, 2};
    for (size_t i = 0; i < std::size(kSamplerStates); ++i) {
        const SsEntry& e = kSamplerStates[i];
        for (int k = 0; k < 4; ++k) {
            out->push_back({e.names[k], fns[i][k], counts[k]});
            if (e.aliases[k]) out->push_back({e.aliases[k], fns[i][k], counts[k]});
        }
    }
}

// ---- blending ------------------------------------------------------------------------------------------

constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kBlendInvSrcColour = 4, kBlendSrcAlpha = 5,
                   kBlendInvSrcAlpha = 6;

// Script equations 1..5 to the stored operations, and back.
uint32_t EquationToOp(int32_t e) {
    switch (e) {
        case 2:
            return 4;
        case 3:
            return 1;
        case 4:
            return 3;
        case 5:
            return 2;
        default:
            return 0;
    }
}
double OpToEquation(uint32_t op) {
    switch (op) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 3:
            return 4;
        case 4:
            return 2;
        default:
            return 1;
    }
}

void SetBlendmode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    struct Mode {
        uint32_t src, dest, op;
    };
    static constexpr Mode kModes[] = {{kBlendSrcAlpha, kBlendInvSrcAlpha, 0},
                                      {kBlendSrcAlpha, kBlendOne, 0},
                                      {kBlendSrcAlpha, kBlendInvSrcColour, 0},
                                      {kBlendZero, kBlendInvSrcColour, 0},
                                      {kBlendOne, kBlendOne, 3},
                                      {kBlendSrcAlpha, kBlendOne, 2}};
    int32_t mode = Arg_GetInt32(args, 0);
    const Mode& m = kModes[mode >= 0 && mode <= 5 ? mode : 0];
    SetRs(kRS_SrcBlend, m.src);
    SetRs(kRS_DestBlend, m.dest);
    SetRs(kRS_BlendOp, m.op);
    SetRs(kRS_SrcBlendAlpha, m.src);
    SetRs(kRS_DestBlendAlpha, m.dest);
    SetRs(kRS_BlendOpAlpha, m.op);
    SetRs(kRS_SepAlphaEnable, 0);
}

void GetBlendmode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, -1.0);
    if (argc != 0) {
        Error_Raise("gpu_get_blendmode() - shouldn't take any arguments");
        return;
    }
    uint32_t s = Rs(kRS_SrcBlend), d = Rs(kRS_DestBlend);
    if (s != Rs(kRS_SrcBlendAlpha) || d != Rs(kRS_DestBlendAlpha)) return;
    double mode = -1;
    if (s == kBlendZero && d == kBlendInvSrcColour) mode = 3;
    if (s == kBlendSrcAlpha && d == kBlendOne) mode = 1;
    if (s == kBlendSrcAlpha && d == kBlendInvSrcColour) mode = 2;
    if (s == kBlendSrcAlpha && d == kBlendInvSrcAlpha) mode = 0;
    Arg_ResultReal(result, mode);
}

void SetBlendmodeExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    double v[2];
    if (argc == 2) {
        v[0] = Arg_GetInt32(args, 0);
        v[1] = Arg_GetInt32(args, 1);
    } else if (argc == 1) {
        if (!ArrayNumbers(args, 2, true, v)) {
            Error_Raise("gpu_set_blendmode_ext() - invalid array (must be 2 values)");
            return;
        }
    } else {
        Error_Raise("gpu_set_blendmode_ext() - should be passed two parameters");
        return;
    }
    const uint32_t src = static_cast<uint32_t>(static_cast<int32_t>(v[0]));
    const uint32_t dest = static_cast<uint32_t>(static_cast<int32_t>(v[1]));
    SetRs(kRS_SrcBlend, src);
    SetRs(kRS_SrcBlendAlpha, src);
    SetRs(kRS_DestBlend, dest);
    SetRs(kRS_DestBlendAlpha, dest);
    SetRs(kRS_SepAlphaEnable, 0);
}

void SetBlendmodeExtSepalpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    double v[4];
    if (argc == 4) {
        for (int i = 0; i < 4; ++i) v[i] = Arg_GetInt32(args, i);
    } else if (argc == 1) {
        if (!ArrayNumbers(args, 4, false, v)) {
            Error_Raise("gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
            return;
        }
    } else {
        Error_Raise("gpu_set_blendmode_ext_sepalpha() - should be passed four parameters");
        return;
    }
    const int32_t states[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
    for (int i = 0; i < 4; ++i) SetRs(states[i], static_cast<uint32_t>(static_cast<int32_t>(v[i])));
    SetRs(kRS_SepAlphaEnable, 1);
}

template <int N>
void GetStateArray(RValue& result, int32_t argc, const char* message, const int32_t (&states)[N]) {
    Arg_ResultReal(result, -1.0);
    if (argc != 0) {
        Error_Raise("%s", message);
        return;
    }
    double v[N];
    for (int i = 0; i < N; ++i) v[i] = Rs(states[i]);
    ResultReals(result, v, N);
}

void GetBlendmodeExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    GetStateArray(result, argc, "gpu_get_blendmode_ext() - shouldn't take any arguments",
                  {kRS_SrcBlend, kRS_DestBlend});
}

void GetBlendmodeExtSepalpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    GetStateArray(result, argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments",
                  {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha});
}

void SetBlendequation(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_blendequation() - should be passed a single parameter");
        return;
    }
    uint32_t op = EquationToOp(Arg_GetInt32(args, 0));
    SetRs(kRS_BlendOp, op);
    SetRs(kRS_BlendOpAlpha, op);
    SetRs(kRS_SepAlphaEnable, 0);
}

void SetBlendequationSepalpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 2) {
        Error_Raise("gpu_set_blendequation() - should be passed two parameters");
        return;
    }
    uint32_t colour = EquationToOp(Arg_GetInt32(args, 0)), alpha = EquationToOp(Arg_GetInt32(args, 1));
    SetRs(kRS_BlendOp, colour);
    SetRs(kRS_BlendOpAlpha, alpha);
    SetRs(kRS_SepAlphaEnable, 1);
}

void GetBlendequation(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("gpu_get_blendequation() - shouldn't take any arguments");
        return;
    }
    Arg_ResultReal(result, OpToEquation(Rs(kRS_BlendOp)));
}

void GetBlendequationSepalpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("gpu_get_blendequation_sepalpha() - shouldn't take any arguments");
        return;
    }
    const double v[2] = {OpToEquation(Rs(kRS_BlendOp)), OpToEquation(Rs(kRS_BlendOpAlpha))};
    ResultReals(result, v, 2);
}

// ---- colour mask and fog ---------------------------------------------------------------------------------

void SetColourWriteEnable(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    double v[4];
    if (argc == 4) {
        for (int i = 0; i < 4; ++i) v[i] = Arg_GetBool(args, i) ? 1 : 0;
    } else if (argc == 1) {
        if (!ArrayNumbers(args, 4, false, v)) {
            Error_Raise("gpu_set_colourwriteenable() - invalid array (must be 4 values)");
            return;
        }
    } else {
        Error_Raise("gpu_set_colourwriteenable() - should be passed four parameters");
        return;
    }
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (v[i] != 0.0) mask |= 1u << i;
    SetRs(kRS_ColourWriteEnable, mask);
}

void GetColourWriteEnable(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
        return;
    }
    uint32_t mask = Rs(kRS_ColourWriteEnable);
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1u;
    ResultReals(result, v, 4);
}

void SetFog(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    double v[4];
    if (argc == 4) {
        v[0] = Arg_GetInt32(args, 0);
        v[1] = Arg_GetInt32(args, 1);
        v[2] = Arg_GetFloat(args, 2);
        v[3] = Arg_GetFloat(args, 3);
    } else if (argc == 1) {
        if (!ArrayNumbers(args, 4, false, v)) {
            Error_Raise("gpu_set_fog() - invalid array (must be 4 values)");
            return;
        }
    } else {
        Error_Raise(
            "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");
        return;
    }
    const uint32_t enable = static_cast<uint32_t>(static_cast<int32_t>(v[0]));
    SetRs(kRS_FogEnable, enable);
    if (enable == 0) return;
    SetRs(kRS_FogColour, (static_cast<uint32_t>(static_cast<int64_t>(v[1])) & 0xFFFFFFu) | 0xFF000000u);
    SetRs(kRS_FogStart, Bits(static_cast<float>(v[2])));
    SetRs(kRS_FogEnd, Bits(static_cast<float>(v[3])));
}

void GetFog(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const double v[4] = {Rs(kRS_FogEnable) != 0 ? 1.0 : 0.0, static_cast<double>(Rs(kRS_FogColour)),
                         FromBits(Rs(kRS_FogStart)), FromBits(Rs(kRS_FogEnd))};
    ResultReals(result, v, 4);
}

// ---- depth, culling, scissor, stack
// ------------------------------------------------------------------------

void SetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
        return;
    }
    GR_SetDepthUnclamped(static_cast<float>(Arg_GetReal(args, 0)));
}

void GetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("gpu_get_depth() - shouldn't take any arguments");
        return;
    }
    Arg_ResultReal(result, GR_GetDepth());
}

void SetSpriteCull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_sprite_cull() - should be given a single parameter");
        return;
    }
    GR_SetSpriteCullingOff(!Arg_GetBool(args, 0));
}

void GetSpriteCull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    Arg_ResultReal(result, 0.0);
    if (argc != 0) {
        Error_Raise("gpu_get_sprite_cull() - shouldn't take any arguments");
        return;
    }
    Arg_ResultReal(result, GR_GetSpriteCullingOff() ? 0.0 : 1.0);
}

const char* const kScissorKeys[4] = {"x", "y", "w", "h"};

void SetScissor(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    int32_t r[4];
    if (argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj != nullptr) {
        for (int i = 0; i < 4; ++i) {
            RValue* member = args[0].obj->FindMember(kScissorKeys[i]);
            if (member == nullptr) return;
            r[i] = static_cast<int32_t>(RValue_ToReal(member));
        }
    } else {
        if (!Arg_HasCount(argc, 4)) return;
        for (int i = 0; i < 4; ++i) r[i] = Arg_GetInt32(args, i);
    }
    VertexBuilder_Flush();
    GR_D3D_SetScissor(r[0], r[1], r[2], r[3]);
}

void GetScissor(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    int32_t r[4];
    GR_D3D_GetRecordedScissor(r);
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    for (int i = 0; i < 4; ++i) {
        RValue* cell = result.obj->FindOrAddMemberByName(kScissorKeys[i]);
        if (cell == nullptr) continue;
        FreeValueIfCounted(cell);
        *cell = MakeReal(r[i]);
    }
}

void PushState(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    RenderStateManager::PushState();
}

void PopState(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    RenderStateManager::PopState(false);
}

// ---- the state map
// -----------------------------------------------------------------------------------------

struct RsKey {
    const char* key;
    int32_t index;
    bool isFloat;
};
constexpr RsKey kRsKeys[] = {
    {"blendenable", kRS_AlphaBlendEnable, false},
    {"ztestenable", kRS_ZEnable, false},
    {"zfunc", kRS_ZFunc, false},
    {"zwriteenable", kRS_ZWriteEnable, false},
    {"fogenable", kRS_FogEnable, false},
    {"fogcolor", kRS_FogColour, false},
    {"fogstart", kRS_FogStart, true},
    {"fogend", kRS_FogEnd, true},
    {"cullmode", kRS_CullMode, false},
    {"srcblend", kRS_SrcBlend, false},
    {"destblend", kRS_DestBlend, false},
    {"srcblendalpha", kRS_SrcBlendAlpha, false},
    {"destblendalpha", kRS_DestBlendAlpha, false},
    {"sepalphaenable", kRS_SepAlphaEnable, false},
    {"colorwriteenable", kRS_ColourWriteEnable, false},
    {"alphatestenable", kRS_AlphaTestEnable, false},
    {"alphatestref", kRS_AlphaRef, false},
    {"alphatestfunc", kRS_AlphaFunc, false},
    {"stencilenable", kRS_StencilEnable, false},
    {"stencilfunc", kRS_StencilFunc, false},
    {"stencilref", kRS_StencilRef, false},
    {"stencilreadmask", kRS_StencilReadMask, false},
    {"stencilwritemask", kRS_StencilWriteMask, false},
    {"stencilfail", kRS_StencilFail, false},
    {"stencilzfail", kRS_StencilZFail, false},
    {"stencilpass", kRS_StencilPass, false},
};
constexpr RsKey kSsKeys[] = {
    {"magfilter", kSS_MagFilter, false}, {"minfilter", kSS_MinFilter, false},
    {"mipfilter", kSS_MipFilter, false}, {"addressu", kSS_AddressU, false},
    {"addressv", kSS_AddressV, false},   {"mipmip", kSS_MinMip, true},
    {"maxmip", kSS_MaxMip, true},        {"mipbias", kSS_MipBias, true},
    {"maxaniso", kSS_MaxAniso, false},   {"mipenable", kSS_MipEnable, false},
};

struct DsLock {
    DsLock() {
        if (Json_Hooks().lock) Json_Hooks().lock();
    }
    ~DsLock() {
        if (Json_Hooks().unlock) Json_Hooks().unlock();
    }
};

void MapAddNumber(int32_t map, const char* key, double value) {
    RValue v = MakeReal(value);
    Json_Hooks().mapAdd(map, key, &v);
}

double StateNumber(uint32_t bits, bool isFloat) {
    return isFloat ? static_cast<double>(FromBits(bits)) : static_cast<double>(bits);
}
uint32_t NumberState(const RValue* value, bool isFloat) {
    double d = RValue_ToReal(value);
    return isFloat ? Bits(static_cast<float>(d)) : static_cast<uint32_t>(static_cast<int64_t>(d));
}

void GetState(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1.0);
    const JsonHooks& ds = Json_Hooks();
    if (!ds.mapCreate || !ds.mapAdd) return;
    DsLock lock;
    int32_t map = ds.mapCreate();
    if (map < 0) return;
    for (const RsKey& k : kRsKeys) MapAddNumber(map, k.key, StateNumber(Rs(k.index), k.isFloat));
    char key[32];
    for (const RsKey& k : kSsKeys)
        for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            MapAddNumber(map, key,
                         StateNumber(RenderStateManager::GetSamplerState(stage, k.index), k.isFloat));
        }
    Arg_ResultReal(result, map);
}

void ApplyStateEntry(void*, const RValue* key, const RValue* value) {
    const char* name = RValue_StringText(key);
    if (name == nullptr) return;
    for (const RsKey& k : kRsKeys)
        if (std::strcmp(name, k.key) == 0) {
            SetRs(k.index, NumberState(value, k.isFloat));
            return;
        }
    for (const RsKey& k : kSsKeys) {
        size_t n = std::strlen(k.key);
        if (std::strncmp(name, k.key, n) != 0) continue;
        // Compared before narrowing, so a long number past the stages cannot wrap onto one.
        const long stage = std::strtol(name + n, nullptr, 10);
        if (stage >= 0 && stage < kSamplerStages)
            RenderStateManager::SetSamplerState(static_cast<int32_t>(stage), k.index,
                                                NumberState(value, k.isFloat));
        return;
    }
}

void SetState(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (argc != 1) {
        Error_Raise("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    const JsonHooks& ds = Json_Hooks();
    int32_t map = Arg_GetInt32(args, 0);
    DsLock lock;
    if (!ds.mapValid || !ds.mapForEach || !ds.mapValid(map)) {
        Error_Raise("gpu_set_state() - ds_map index is invalid");
        return;
    }
    ds.mapForEach(map, nullptr, ApplyStateEntry);
}

// ---- flushing
// ------------------------------------------------------------------------------------------------

void DrawFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    VertexBuilder_Flush();
    Arg_ResultReal(result, 0.0);
}

void DrawTextureFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    VertexBuilder_Flush();
    GR_Texture_FlushAll(false);
    DebugOutput_Queue(kDebugOutputTexturesKind, "Flushed all textures");
    Arg_ResultReal(result, 0.0);
}

}  // namespace

void GpuState_RegisterFlushBuiltins() {
    Function_Register("draw_texture_flush", DrawTextureFlush, 0);
    Function_Register("draw_flush", DrawFlush, 0);
}

namespace {

// The table order of the gpu_* built-ins, which fixes their indices: every setter, then every getter,
// then the state stack, map and scissor. The filter and repeat built-ins come under their first names,
// then under their second ones.
constexpr const char* kGpuOrder[] = {
    // setters
    "gpu_set_sprite_cull",
    "gpu_set_stencil_enable",
    "gpu_set_stencil_func",
    "gpu_set_stencil_ref",
    "gpu_set_stencil_read_mask",
    "gpu_set_stencil_write_mask",
    "gpu_set_stencil_fail",
    "gpu_set_stencil_depth_fail",
    "gpu_set_stencil_pass",
    "gpu_set_blendenable",
    "gpu_set_depth",
    "gpu_set_ztestenable",
    "gpu_set_zfunc",
    "gpu_set_zwriteenable",
    "gpu_set_fog",
    "gpu_set_cullmode",
    "gpu_set_blendmode",
    "gpu_set_blendmode_ext",
    "gpu_set_blendmode_ext_sepalpha",
    "gpu_set_blendequation",
    "gpu_set_blendequation_sepalpha",
    "gpu_set_colorwriteenable",
    "gpu_set_colourwriteenable",
    "gpu_set_alphatestenable",
    "gpu_set_alphatestref",
    "gpu_set_texfilter",
    "gpu_set_texfilter_ext",
    "gpu_set_texrepeat",
    "gpu_set_texrepeat_ext",
    "gpu_set_tex_filter",
    "gpu_set_tex_filter_ext",
    "gpu_set_tex_repeat",
    "gpu_set_tex_repeat_ext",
    "gpu_set_tex_mip_filter",
    "gpu_set_tex_mip_filter_ext",
    "gpu_set_tex_mip_bias",
    "gpu_set_tex_mip_bias_ext",
    "gpu_set_tex_min_mip",
    "gpu_set_tex_min_mip_ext",
    "gpu_set_tex_max_mip",
    "gpu_set_tex_max_mip_ext",
    "gpu_set_tex_max_aniso",
    "gpu_set_tex_max_aniso_ext",
    "gpu_set_tex_mip_enable",
    "gpu_set_tex_mip_enable_ext",
    // getters
    "gpu_get_sprite_cull",
    "gpu_get_stencil_enable",
    "gpu_get_stencil_func",
    "gpu_get_stencil_ref",
    "gpu_get_stencil_read_mask",
    "gpu_get_stencil_write_mask",
    "gpu_get_stencil_fail",
    "gpu_get_stencil_depth_fail",
    "gpu_get_stencil_pass",
    "gpu_get_blendenable",
    "gpu_get_depth",
    "gpu_get_ztestenable",
    "gpu_get_zfunc",
    "gpu_get_zwriteenable",
    "gpu_get_fog",
    "gpu_get_cullmode",
    "gpu_get_blendmode",
    "gpu_get_blendmode_ext",
    "gpu_get_blendmode_ext_sepalpha",
    "gpu_get_blendmode_src",
    "gpu_get_blendmode_dest",
    "gpu_get_blendmode_srcalpha",
    "gpu_get_blendmode_destalpha",
    "gpu_get_blendequation",
    "gpu_get_blendequation_sepalpha",
    "gpu_get_colorwriteenable",
    "gpu_get_colourwriteenable",
    "gpu_get_alphatestenable",
    "gpu_get_alphatestref",
    "gpu_get_texfilter",
    "gpu_get_texfilter_ext",
    "gpu_get_texrepeat",
    "gpu_get_texrepeat_ext",
    "gpu_get_tex_filter",
    "gpu_get_tex_filter_ext",
    "gpu_get_tex_repeat",
    "gpu_get_tex_repeat_ext",
    "gpu_get_tex_mip_filter",
    "gpu_get_tex_mip_filter_ext",
    "gpu_get_tex_mip_bias",
    "gpu_get_tex_mip_bias_ext",
    "gpu_get_tex_min_mip",
    "gpu_get_tex_min_mip_ext",
    "gpu_get_tex_max_mip",
    "gpu_get_tex_max_mip_ext",
    "gpu_get_tex_max_aniso",
    "gpu_get_tex_max_aniso_ext",
    "gpu_get_tex_mip_enable",
    "gpu_get_tex_mip_enable_ext",
    // stack, map and scissor
    "gpu_push_state",
    "gpu_pop_state",
    "gpu_get_state",
    "gpu_set_state",
    "gpu_set_scissor",
    "gpu_get_scissor",
};

}  // namespace

void GpuState_RegisterBuiltins() {
    std::vector<NamedBuiltin> builtins = {
        {"gpu_set_sprite_cull", SetSpriteCull, 1},
        {"gpu_get_sprite_cull", GetSpriteCull, 0},
        {"gpu_set_depth", SetDepth, 1},
        {"gpu_get_depth", GetDepth, 0},
        {"gpu_set_fog", SetFog, -1},
        {"gpu_get_fog", GetFog, 0},
        {"gpu_set_blendmode", SetBlendmode, 1},
        {"gpu_get_blendmode", GetBlendmode, 0},
        {"gpu_set_blendmode_ext", SetBlendmodeExt, -1},
        {"gpu_get_blendmode_ext", GetBlendmodeExt, 0},
        {"gpu_set_blendmode_ext_sepalpha", SetBlendmodeExtSepalpha, -1},
        {"gpu_get_blendmode_ext_sepalpha", GetBlendmodeExtSepalpha, 0},
        {"gpu_set_blendequation", SetBlendequation, 1},
        {"gpu_get_blendequation", GetBlendequation, 0},
        {"gpu_set_blendequation_sepalpha", SetBlendequationSepalpha, 2},
        {"gpu_get_blendequation_sepalpha", GetBlendequationSepalpha, 0},
        {"gpu_set_colorwriteenable", SetColourWriteEnable, -1},
        {"gpu_set_colourwriteenable", SetColourWriteEnable, -1},
        {"gpu_get_colorwriteenable", GetColourWriteEnable, 0},
        {"gpu_get_colourwriteenable", GetColourWriteEnable, 0},
        {"gpu_push_state", PushState, 0},
        {"gpu_pop_state", PopState, 0},
        {"gpu_get_state", GetState, 0},
        {"gpu_set_state", SetState, 1},
        {"gpu_set_scissor", SetScissor, -1},
        {"gpu_get_scissor", GetScissor, 0},
    };
    CollectRenderStates(std::make_integer_sequence<int32_t, kRenderStateEntries>(), &builtins);
    CollectSamplerStates(std::make_integer_sequence<int32_t, std::size(kSamplerStates)>(), &builtins);
    // Each name of the order once; a built-in missing from it is a mistake the table must not hide.
    if (builtins.size() != std::size(kGpuOrder)) std::abort();
    for (const char* name : kGpuOrder) {
        const auto found = std::find_if(builtins.begin(), builtins.end(), [name](const NamedBuiltin& b) {
            return std::strcmp(b.name, name) == 0;
        });
        if (found == builtins.end()) std::abort();
        Function_Register(found->name, found->function, found->count);
    }
}
