#include "runner/graphics/state/render_state.h"

#include <cstring>

#include "runner/core/error/console.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/texture/gpu_texture.h"

RenderStateManager::Data RenderStateManager::state;

namespace {

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

const uint32_t kRenderDefaults[kRenderStateCount] = {0,
                                                     0,
                                                     3,
                                                     2,
                                                     1,
                                                     0,
                                                     5,
                                                     6,
                                                     0,
                                                     4,
                                                     0,
                                                     5,
                                                     1,
                                                     0,
                                                     0,
                                                     0,
                                                     1,
                                                     FloatBits(0.0f),
                                                     FloatBits(1.0f),
                                                     0,
                                                     0,
                                                     0,
                                                     0,
                                                     3,
                                                     15,
                                                     0,
                                                     1,
                                                     1,
                                                     1,
                                                     8,
                                                     0,
                                                     0xFFFFFFFFu,
                                                     0xFFFFFFFFu,
                                                     0,
                                                     5,
                                                     6,
                                                     0,
                                                     0};
const uint32_t kSamplerDefaults[kSamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2};

void RecomputeAnyDirty() {
    auto& s = RenderStateManager::state;
    s.anyDirty = s.renderDirty | ((s.samplerDirty[0] | s.samplerDirty[1]) ? 1u : 0u);
}

void SetSamplerBit(int bit, bool on) {
    auto& s = RenderStateManager::state;
    uint64_t mask = uint64_t{1} << (bit & 63);
    if (on)
        s.samplerDirty[bit >> 6] |= mask;
    else
        s.samplerDirty[bit >> 6] &= ~mask;
}

}  // namespace

void RenderStateManager::SetRenderState(int32_t index, uint32_t value) {
    if (index < 0 || index >= kRenderStateCount) return;
    if (state.wantedRender[index] == value) return;
    uint64_t bit = uint64_t{1} << index;
    if (value != state.sentRender[index])
        state.renderDirty |= bit;
    else
        state.renderDirty &= ~bit;
    state.wantedRender[index] = value;
    RecomputeAnyDirty();
}

uint32_t RenderStateManager::GetRenderState(int32_t index) {
    if (index < 0 || index >= kRenderStateCount) return 0;
    return state.wantedRender[index];
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t index, uint32_t value) {
    if (stage < 0 || stage >= kSamplerStages || index < 0 || index >= kSamplerStateCount) return;
    if (state.wantedSampler[stage][index] == value) return;
    SetSamplerBit(stage * kSamplerStateCount + index, value != state.sentSampler[stage][index]);
    state.wantedSampler[stage][index] = value;
    RecomputeAnyDirty();
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t index) {
    if (stage < 0 || stage >= kSamplerStages || index < 0 || index >= kSamplerStateCount) return 0;
    return state.wantedSampler[stage][index];
}

uint32_t RenderStateManager::GetDeviceSamplerState(int32_t stage, int32_t index) {
    if (stage < 0 || stage >= kSamplerStages || index < 0 || index >= kSamplerStateCount) return 0;
    return state.sentSampler[stage][index];
}

void RenderStateManager::Flush() {
    for (int i = 0; i < kRenderStateCount; ++i) {
        if (!(state.renderDirty & (uint64_t{1} << i))) continue;
        StateManager_SetRenderState(i, state.wantedRender[i]);
        state.sentRender[i] = state.wantedRender[i];
    }
    state.renderDirty = 0;
    for (int j = 0; j < kSamplerStages * kSamplerStateCount; ++j) {
        if (!(state.samplerDirty[j >> 6] & (uint64_t{1} << (j & 63)))) continue;
        int stage = j / kSamplerStateCount, kind = j % kSamplerStateCount;
        StateManager_SetSamplerState(stage, kind, state.wantedSampler[stage][kind]);
        state.sentSampler[stage][kind] = state.wantedSampler[stage][kind];
    }
    state.samplerDirty[0] = state.samplerDirty[1] = 0;
    state.anyDirty = 0;
}

void RenderStateManager::FlushAll() {
    state.renderDirty = ~uint64_t{0};
    state.samplerDirty[0] = state.samplerDirty[1] = ~uint64_t{0};
    Flush();
}

void RenderStateManager::SaveState(Data::Entry* out) {
    std::memcpy(out->render, state.wantedRender, sizeof out->render);
    std::memcpy(out->sampler, state.wantedSampler, sizeof out->sampler);
    std::memcpy(out->textures, state.textures, sizeof out->textures);
}

void RenderStateManager::RestoreState(const Data::Entry& e, bool restoreTextures) {
    for (int i = 0; i < kRenderStateCount; ++i)
        if (e.render[i] != state.wantedRender[i]) SetRenderState(i, e.render[i]);
    for (int s = 0; s < kSamplerStages; ++s)
        for (int k = 0; k < kSamplerStateCount; ++k)
            if (e.sampler[s][k] != state.wantedSampler[s][k]) SetSamplerState(s, k, e.sampler[s][k]);
    if (restoreTextures) {
        VertexBuilder_Flush();
        for (int s = 0; s < kSamplerStages; ++s) GR_D3D_SetTexture(s, e.textures[s]);
    }
}

void RenderStateManager::PushState() {
    SaveState(&state.stack[state.depth]);
    if (state.depth < kRenderStateStackSize - 1)
        ++state.depth;
    else
        MainConsole->Output("GPU state stack has run out of space\n");
}

void RenderStateManager::PopState(bool restoreTextures) {
    if (state.depth < 1)
        MainConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --state.depth;
    RestoreState(state.stack[state.depth], restoreTextures);
}

uint32_t RenderStateManager::PeekPrevState(int32_t index) {
    if (state.depth < 1) {
        MainConsole->Output(
            "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (index < 0 || index >= kRenderStateCount) return 0;
    return state.stack[state.depth - 1].render[index];
}

void RenderStateManager::SetDefaults() {
    state.renderDirty = ~uint64_t{0};
    state.samplerDirty[0] = state.samplerDirty[1] = ~uint64_t{0};
    for (int i = 0; i < kRenderStateCount; ++i) {
        state.sentRender[i] = kRenderDefaults[i];
        state.wantedRender[i] = i == 0 ? state.sentRender[0] : kRenderDefaults[i];
    }
    for (int s = 0; s < kSamplerStages; ++s)
        for (int k = 0; k < kSamplerStateCount; ++k)
            state.sentSampler[s][k] = state.wantedSampler[s][k] = kSamplerDefaults[k];
    for (auto& t : state.textures) t = nullptr;
    RecomputeAnyDirty();
}

void RenderStateManager::SetTextureInterpolation(bool linear) {
    for (int s = 0; s < kSamplerStages; ++s) {
        SetSamplerState(s, kSS_MagFilter, linear ? 1 : 0);
        SetSamplerState(s, kSS_MinFilter, linear ? 1 : 0);
    }
}

void RenderStateManager::SetTextureSlot(int32_t stage, GPUTexture* texture) {
    if (stage < 0 || stage >= kSamplerStages) return;
    state.textures[stage] = texture;
}

GPUTexture* RenderStateManager::GetTextureSlot(int32_t stage) {
    if (stage < 0 || stage >= kSamplerStages) return nullptr;
    return state.textures[stage];
}

void RenderStateManager::ForgetTexture(GPUTexture* texture) {
    if (!texture) return;
    for (auto& t : state.textures)
        if (t == texture) t = nullptr;
    // Every entry, not only those in use: a pop of an empty stack applies entry 0 again, and the
    // spare top entry is written by an overflowing push.
    for (auto& e : state.stack)
        for (auto& t : e.textures)
            if (t == texture) t = nullptr;
}

void RenderStateManager::WriteStates(uint32_t* out) {
    for (int i = 1; i < kRenderStateCount; ++i) out[i - 1] = state.wantedRender[i];
}

bool GR_GetTextureInterpolation() {
    return RenderStateManager::GetSamplerState(0, kSS_MagFilter) == 1;
}

void GR_SetBlendMode(int32_t mode) {
    uint32_t src = 5, dest = 6;
    switch (mode) {
        case 1:
            dest = 2;
            break;
        case 2:
            dest = 4;
            break;
        case 3:
            src = 1, dest = 4;
            break;
        default:
            break;
    }
    RenderStateManager::SetRenderState(kRS_SrcBlend, src);
    RenderStateManager::SetRenderState(kRS_DestBlend, dest);
    RenderStateManager::SetRenderState(kRS_SrcBlendAlpha, src);
    RenderStateManager::SetRenderState(kRS_DestBlendAlpha, dest);
}

void GR_SetLighting(bool on) {
    RenderStateManager::SetRenderState(kRS_Lighting, on ? 1 : 0);
}
