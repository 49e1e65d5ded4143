// The engine's logical GPU state: 38 render states, 10 sampler states for each of 8 stages, the
// texture of each stage, and a stack the whole set can be pushed on. Callers set values freely; only
// the differences from what the device layer last received are sent, after the pending batch is drawn.
#pragma once

#include <cstdint>

struct GPUTexture;

constexpr int kRenderStateCount = 38;
constexpr int kSamplerStateCount = 10;
constexpr int kSamplerStages = 8;
constexpr int kRenderStateStackSize = 32;

// Render-state indices the engine itself uses.
enum RenderStateIndex : int {
    kRS_ZEnable = 1,
    kRS_FillMode = 2,
    kRS_ZWriteEnable = 4,
    kRS_AlphaTestEnable = 5,
    kRS_SrcBlend = 6,
    kRS_DestBlend = 7,
    kRS_CullMode = 8,
    kRS_ZFunc = 9,
    kRS_AlphaRef = 10,
    kRS_AlphaFunc = 11,
    kRS_AlphaBlendEnable = 12,
    kRS_FogEnable = 13,
    kRS_FogColour = 15,
    kRS_FogStart = 17,
    kRS_FogEnd = 18,
    kRS_Lighting = 21,
    kRS_ColourWriteEnable = 24,
    kRS_StencilEnable = 25,
    kRS_StencilFail = 26,
    kRS_StencilZFail = 27,
    kRS_StencilPass = 28,
    kRS_StencilFunc = 29,
    kRS_StencilRef = 30,
    kRS_StencilReadMask = 31,
    kRS_StencilWriteMask = 32,
    kRS_SepAlphaEnable = 33,
    kRS_SrcBlendAlpha = 34,
    kRS_DestBlendAlpha = 35,
    kRS_BlendOp = 36,
    kRS_BlendOpAlpha = 37,
};
enum SamplerStateIndex : int {
    kSS_MagFilter = 0,
    kSS_MinFilter = 1,
    kSS_AddressU = 2,
    kSS_AddressV = 3,
    kSS_MipFilter = 4,
    kSS_MinMip = 5,
    kSS_MaxMip = 6,
    kSS_MipBias = 7,
    kSS_MaxAniso = 8,
    kSS_MipEnable = 9,
};

class RenderStateManager {
  public:
    struct Data {
        uint64_t renderDirty = 0;
        uint64_t samplerDirty[2] = {0, 0};
        uint32_t sentRender[kRenderStateCount] = {};
        uint32_t sentSampler[kSamplerStages][kSamplerStateCount] = {};
        GPUTexture* textures[kSamplerStages] = {};
        uint32_t wantedRender[kRenderStateCount] = {};
        uint32_t wantedSampler[kSamplerStages][kSamplerStateCount] = {};
        uint64_t anyDirty = 0;
        struct Entry {
            uint32_t render[kRenderStateCount];
            uint32_t sampler[kSamplerStages][kSamplerStateCount];
            GPUTexture* textures[kSamplerStages];
        } stack[kRenderStateStackSize] = {};
        int32_t depth = 0;
    };
    static Data state;

    static void SetRenderState(int32_t index, uint32_t value);
    static uint32_t GetRenderState(int32_t index);
    static void SetSamplerState(int32_t stage, int32_t index, uint32_t value);
    static uint32_t GetSamplerState(int32_t stage, int32_t index);
    static uint32_t GetDeviceSamplerState(int32_t stage, int32_t index);
    static bool AnyDirty() { return state.anyDirty != 0; }

    static void Flush();
    static void FlushAll();
    static void PushState();
    static void PopState(bool restoreTextures);
    // A snapshot held by the caller instead of the shared stack: the renderer's own brief state
    // changes use it, so they work, and leave the script's entries alone, however full the stack is.
    static void SaveState(Data::Entry* out);
    static void RestoreState(const Data::Entry& saved, bool restoreTextures);
    static uint32_t PeekPrevState(int32_t index);
    static void SetDefaults();
    static void SetTextureInterpolation(bool linear);
    static void SetTextureSlot(int32_t stage, GPUTexture* texture);
    static GPUTexture* GetTextureSlot(int32_t stage);
    static void ForgetTexture(GPUTexture* texture);
    // Render states 1 to 37, wanted values in index order, 37 words.
    static void WriteStates(uint32_t* out);
};

bool GR_GetTextureInterpolation();
void GR_SetBlendMode(int32_t mode);
void GR_SetLighting(bool on);
