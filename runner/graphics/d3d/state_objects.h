// The device-state cache: a shadow of the render and sampler states in the device's terms, dirty bits
// for what changed, and the blend, depth-stencil, rasterizer and sampler objects and the four constant
// buffers of the built-in shaders, made just before a draw from whatever is dirty.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

// Dirty bits.
constexpr uint32_t kStateDirtyMatrices = 0x1;
constexpr uint32_t kStateDirtyBlend = 0x2;
constexpr uint32_t kStateDirtyDepthStencil = 0x4;
constexpr uint32_t kStateDirtyRasterizer = 0x8;
constexpr uint32_t kStateDirtySamplers = 0xFF0;  // 0x10 << stage
constexpr uint32_t kStateDirtyPixel = 0x1000;
constexpr uint32_t kStateDirtyFog = 0x2000;
constexpr uint32_t kStateDirtyLights = 0x4000;
constexpr uint32_t kStateDirtyConstants =
    kStateDirtyMatrices | kStateDirtyPixel | kStateDirtyFog | kStateDirtyLights;

constexpr int kStateStages = 8;
constexpr int kStateLights = 8;

enum class StateLightKind : int32_t { Directional = 0, Point = 1 };

struct StateLight {
    float x = 0, y = 1, z = 0, w = 1;  // direction or position, and range
    float r = 0, g = 0, b = 0, a = 0;
    StateLightKind kind = StateLightKind::Directional;
    int32_t enabled = 0;  // as given by the caller
};

// The shadow values; copied whole by save and restore.
struct StateShadow {
    uint8_t depthEnable = 0, depthWrite = 1;
    uint32_t fill = 3, cull = 0, depthFunc = 4;
    uint8_t alphaTest = 0;
    uint32_t alphaRef = 0;
    uint32_t srcBlend = 5, destBlend = 6, srcBlendAlpha = 5, destBlendAlpha = 6, blendOp = 0,
             blendOpAlpha = 0;
    uint8_t blendEnable = 1;
    uint8_t fogEnable = 0;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 1;
    uint8_t lighting = 0;
    uint32_t writeMask = 0xF;
    uint8_t stencilEnable = 0;
    uint32_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1, stencilFunc = 8, stencilRef = 0;
    uint32_t stencilReadMask = 0xFFFFFFFF, stencilWriteMask = 0xFFFFFFFF;
    uint32_t sampler[kStateStages][9] = {};  // kinds 0..8, raw values (float bits for 5, 6, 7)
};

// Second copies of states 1, 8, 13 and 21 (the draw path reads the lighting one to pick a shader pair).
struct StateSecondCopies {
    uint8_t depthEnable = 0, fogEnable = 0, lighting = 0;
    uint32_t cull = 0;
};

struct StateCache {
    uint32_t dirty = 0;
    StateShadow shadow;
    StateSecondCopies second;
    StateShadow saved;
    StateSecondCopies savedSecond;
    bool stageHasTexture[kStateStages] = {};
    GpuBlendState* blend = nullptr;
    GpuDepthStencilState* depthStencil = nullptr;
    GpuRasterizerState* rasterizer = nullptr;
    GpuSamplerState* samplers[kStateStages] = {};
    GpuBuffer* matricesBuffer = nullptr;  // vertex slot 0, 192 bytes
    GpuBuffer* fogBuffer = nullptr;       // vertex slot 1, 16 bytes
    GpuBuffer* lightsBuffer = nullptr;    // vertex slot 2, 528 bytes
    GpuBuffer* pixelBuffer = nullptr;     // pixel slot 0, 32 bytes
    float matrices[3][16] = {};           // world, world x view, world x view x projection
    float ambient[4] = {0, 0, 0, 1};
    StateLight lights[kStateLights];
};
extern StateCache g_GRStateCache;
// The dirty mask under the name other callers OR their groups into.
extern uint32_t& StateManager_DirtyGroups;

void GR_D3D_SetRenderState(int32_t index, uint32_t value);
void GR_D3D_SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
// Before each draw: turns the dirty groups into state objects (and, when allowed, constant buffers).
void GR_D3D_ApplyStates(bool updateConstants);
void GR_D3D_ResetStateDefaults();
void GR_D3D_SaveStateShadow();
void GR_D3D_RestoreStateShadow();
void GR_D3D_ReleaseStateObjects();

// Sampler dirty bits follow the stages that hold a texture; the texture binding reports them here.
void GR_D3D_SetStageHasTexture(int32_t stage, bool has);
// The three matrices of the matrices buffer, from the renderer's current transforms.
void GR_D3D_SetTransformMatrices(const float world[16], const float worldView[16],
                                 const float worldViewProj[16]);

// Lights, from the lighting built-ins.
void StateManager_SetDirectionalLight(int32_t index, float x, float y, float z, uint32_t colour);
void StateManager_SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour);
void StateManager_EnableLight(int32_t index, int32_t value);
void StateManager_SetAmbientLight(uint32_t colour);

// Value maps into the device's numbering.
uint32_t GR_D3D_MapBlendFactor(uint32_t v);
uint32_t GR_D3D_MapAlphaBlendFactor(uint32_t v);
uint32_t GR_D3D_MapBlendOp(uint32_t v);
uint32_t GR_D3D_MapCompareFunc(uint32_t v);
uint32_t GR_D3D_MapStencilOp(uint32_t v);

// The same layer under the names the renderer's other callers use.
inline void StateManager_SetRenderState(int32_t index, uint32_t value) {
    GR_D3D_SetRenderState(index, value);
}
inline void StateManager_SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
    GR_D3D_SetSamplerState(stage, kind, value);
}
inline void StateManager_SaveRenderStates() {
    GR_D3D_SaveStateShadow();
}
inline void StateManager_RestoreRenderStates() {
    GR_D3D_RestoreStateShadow();
}
inline void StateManager_Reset() {
    GR_D3D_ResetStateDefaults();
}
inline void StateManager_ReleaseObjects() {
    GR_D3D_ReleaseStateObjects();
}
inline void StateManager_Apply(bool builtinShader) {
    GR_D3D_ApplyStates(builtinShader);
}
