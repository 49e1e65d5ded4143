#include "runner/graphics/shader/current_shader.h"

#include <cstring>

#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/maths/matrix_builtins.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/state/render_state.h"

namespace {

ShaderRecord* g_pending = nullptr;
bool g_changed = false;
bool g_cornerId = false;

float StateFloat(int32_t index) {
    uint32_t bits = RenderStateManager::GetRenderState(index);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

int32_t StateSwitch(int32_t index) {
    return RenderStateManager::GetRenderState(index) != 0 ? 1 : 0;
}

void ColourBytes(uint32_t colour, float out[4]) {
    for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) / 255.0f;
}

// The applied shader's compiled side, or null.
CompiledShader* AppliedCompiled() {
    ShaderRecord* r = Shader_GetApplied();
    return r != nullptr ? CompiledShader_Get(r->compiled) : nullptr;
}

void Store(CompiledShader* s, const ShaderRecord* r, ShaderBuiltinUniform which, const void* bytes,
           size_t byteCount) {
    if (r->handles[which] >= 0) CompiledShader_SetUniformData(s, r->handles[which], bytes, byteCount);
}

}  // namespace

void Shader_StoreAppliedMatrices(const float matrices[5][16]) {
    ShaderRecord* r = Shader_GetApplied();
    CompiledShader* s = AppliedCompiled();
    if (s != nullptr) Store(s, r, kUniformMatrices, matrices, 5 * 16 * sizeof(float));
}

bool Shader_BindAppliedForFormat(uint32_t formatId, GpuInputLayout** layout, GpuVertexShader** vs,
                                 GpuPixelShader** ps) {
    CompiledShader* s = AppliedCompiled();
    if (s == nullptr || s->vs == nullptr || s->ps == nullptr) return false;
    CompiledShader_BindConstantBuffers(s);
    *layout = CompiledShader_GetInputLayout(s, formatId);
    *vs = s->vs;
    *ps = s->ps;
    return true;
}


void Shader_SetPending(ShaderRecord* record) {
    if (record == g_pending) return;
    g_pending = record;
    g_changed = record != Shader_GetApplied();
}

ShaderRecord* Shader_GetPending() {
    return g_pending;
}

bool Shader_PendingChanged() {
    return g_changed;
}

void Shader_ApplyPending() {
    VertexBuilder_Flush();
    Shader_SetApplied(g_pending);
    g_changed = false;
    ShaderRecord* r = g_pending;
    Shader_ReportError(r);
    if (r == nullptr) {
        VertexBuilder_SetTextureStage(0);
        return;
    }
    VertexBuilder_SetTextureStage(r->baseTextureStage);
    Shader_SendBuiltinUniforms(r);
}

void Shader_ForgetCurrent() {
    g_pending = nullptr;
    g_changed = false;
    Shader_SetApplied(nullptr);
}

void Shader_SendBuiltinUniforms(ShaderRecord* r) {
    CompiledShader* s = r != nullptr ? CompiledShader_Get(r->compiled) : nullptr;
    if (s == nullptr) return;
    float matrices[5][16];
    for (int32_t i = 0; i < 5; ++i) GR_GetMatrix(i, matrices[i]);
    Store(s, r, kUniformMatrices, matrices, sizeof matrices);

    // The lights and the lighting switch as the light built-ins keep them (the render-state copy the
    // built-in shaders read holds the direction the light travels and an opaque ambient colour, and
    // its lighting flag follows a popped state).
    ShaderLights lights;
    MatrixLights_ShaderLights(&lights);
    Store(s, r, kUniformLightsDirection, lights.direction, sizeof lights.direction);
    Store(s, r, kUniformLightsPosRange, lights.posRange, sizeof lights.posRange);
    Store(s, r, kUniformLightsColour, lights.colour, sizeof lights.colour);
    Store(s, r, kUniformAmbientColour, lights.ambient, sizeof lights.ambient);
    Store(s, r, kUniformLightingEnabled, &lights.lighting, 4);

    const int32_t fog = StateSwitch(kRS_FogEnable);
    Store(s, r, kUniformVSFogEnabled, &fog, 4);
    Store(s, r, kUniformPSFogEnabled, &fog, 4);
    const float fogStart = StateFloat(kRS_FogStart), range = StateFloat(kRS_FogEnd) - fogStart;
    const float rcpRange = range > 0 ? 1.0f / range : 1.0f;
    Store(s, r, kUniformFogStart, &fogStart, 4);
    Store(s, r, kUniformRcpFogRange, &rcpRange, 4);
    float fogColour[4];
    ColourBytes(RenderStateManager::GetRenderState(kRS_FogColour), fogColour);
    Store(s, r, kUniformFogColour, fogColour, sizeof fogColour);

    const int32_t alphaTest = static_cast<int32_t>(RenderStateManager::GetRenderState(kRS_AlphaTestEnable));
    const float alphaRef = static_cast<float>(RenderStateManager::GetRenderState(kRS_AlphaRef)) / 255.0f;
    Store(s, r, kUniformAlphaTestEnabled, &alphaTest, 4);
    Store(s, r, kUniformAlphaRefValue, &alphaRef, 4);
}

bool Shader_UserShaderCurrent() {
    return Shader_GetApplied() != nullptr;
}

void Shader_SetCornerId(bool enabled) {
    g_cornerId = enabled;
}

bool Shader_CornerIdEnabled() {
    return g_cornerId;
}

ShaderRecord* Shader_GetRecord(int32_t index) {
    return Shader_Get(index);
}

bool Shader_Exists(int32_t index) {
    return Shader_Peek(index) != nullptr;
}

int32_t Shader_FindByName(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0, n = Shader_Count(); i < n; ++i) {
        const ShaderRecord* s = Shader_Peek(i);
        if (s != nullptr && s->name != nullptr && std::strcmp(s->name, name) == 0) return i;
    }
    return -1;
}

const char* Shader_GetName(int32_t index) {
    const ShaderRecord* s = Shader_Peek(index);
    return s != nullptr && s->name != nullptr ? s->name : "<undefined>";
}

void Shader_ListIds(std::vector<int32_t>* list) {
    for (int32_t i = 0, n = Shader_Count(); i < n; ++i)
        if (Shader_Peek(i) != nullptr) list->push_back(i);
}

int32_t KKC_ShaderCurrent() {
    return g_pending != nullptr ? g_pending->index : -1;
}

void KKC_ShaderReset() {
    VertexBuilder_Flush();
    if (g_pending != nullptr) {
        g_pending = nullptr;
        g_changed = Shader_GetApplied() != nullptr;
    }
    if (g_changed) Shader_ApplyPending();
}

void KKC_ShaderSet(int32_t index) {
    if (index != -1 && (index < 0 || index >= Shader_Count())) {
        Error_Raise("Illegal shader handle");
        return;
    }
    Shader_SetPending(index == -1 ? nullptr : Shader_Get(index));
    if (g_changed) Shader_ApplyPending();
}
