#include "runner/graphics/d3d/state_objects.h"

#include <cfloat>
#include <cstring>

#include "runner/graphics/d3d/display.h"

StateCache g_GRStateCache;
uint32_t& StateManager_DirtyGroups = g_GRStateCache.dirty;

namespace {

uint8_t Bool(uint32_t v) {
    return v != 0 ? 1 : 0;
}

float FloatBits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void UnpackColour(uint32_t colour, float* rgb) {
    rgb[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    rgb[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    rgb[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

// Makes the buffer on first use, fills it whole and binds it.
void FillConstantBuffer(GpuBuffer*& buffer, uint32_t size, const void* data, bool pixel, uint32_t slot) {
    GpuDevice* dev = DisplayDevice.device;
    if (!buffer) {
        GpuBufferDesc d;
        d.byteWidth = size;
        d.bindFlags = kGpuBindConstantBuffer;
        GR_D3D_CheckResult(dev->CreateBuffer(d, nullptr, &buffer), "GR_D3D_Device->CreateBuffer", __FILE__,
                           __LINE__);
        if (!buffer) return;
    }
    dev->UpdateSubresource(buffer, 0, nullptr, data, 0, 0);
    if (pixel)
        dev->PSSetConstantBuffers(slot, 1, &buffer);
    else
        dev->VSSetConstantBuffers(slot, 1, &buffer);
}

void WriteLight(float* out, const StateLight* l) {
    static const float kOff[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    if (!l) {
        std::memcpy(out, kOff, sizeof kOff);
        return;
    }
    const float v[8] = {l->x, l->y, l->z, l->w, l->r, l->g, l->b, l->a};
    std::memcpy(out, v, sizeof v);
}

void UpdateConstants(StateCache& c) {
    const StateShadow& s = c.shadow;
    if (c.dirty & kStateDirtyMatrices) FillConstantBuffer(c.matricesBuffer, 192, c.matrices, false, 0);
    if (c.dirty & kStateDirtyFog) {
        struct {
            int32_t lighting, fog;
            float start, rcpRange;
        } fog = {s.lighting, s.fogEnable, s.fogStart,
                 s.fogEnd > s.fogStart ? 1.0f / (s.fogEnd - s.fogStart) : 1.0f};
        FillConstantBuffer(c.fogBuffer, 16, &fog, false, 1);
    }
    if (c.dirty & kStateDirtyLights) {
        float lights[132];
        std::memcpy(lights, c.ambient, 16);
        for (int i = 0; i < kStateLights; ++i) {
            const StateLight& l = c.lights[i];
            bool on = l.enabled != 0;
            WriteLight(&lights[4 + 8 * i], on && l.kind == StateLightKind::Directional ? &l : nullptr);
            WriteLight(&lights[68 + 8 * i], on && l.kind == StateLightKind::Point ? &l : nullptr);
        }
        FillConstantBuffer(c.lightsBuffer, 528, lights, false, 2);
    }
    if (c.dirty & kStateDirtyPixel) {
        struct {
            int32_t fog;
            float r, g, b;
            int32_t alphaTest;
            float alphaRef;
            float pad[2];
        } px = {s.fogEnable, 0, 0, 0, s.alphaTest, static_cast<float>(s.alphaRef) / 255.0f, {0, 0}};
        float rgb[3];
        UnpackColour(s.fogColour, rgb);
        px.r = rgb[0];
        px.g = rgb[1];
        px.b = rgb[2];
        FillConstantBuffer(c.pixelBuffer, 32, &px, true, 0);
    }
}

void ApplyBlend(StateCache& c) {
    GpuDevice* dev = DisplayDevice.device;
    const StateShadow& s = c.shadow;
    Gpu_SafeRelease(c.blend);
    GpuBlendDesc d;
    d.alphaToCoverage = false;
    d.enable = s.blendEnable != 0;
    d.srcBlend = static_cast<GpuBlend>(GR_D3D_MapBlendFactor(s.srcBlend));
    d.destBlend = static_cast<GpuBlend>(GR_D3D_MapBlendFactor(s.destBlend));
    d.blendOp = static_cast<GpuBlendOp>(GR_D3D_MapBlendOp(s.blendOp));
    d.srcBlendAlpha = static_cast<GpuBlend>(GR_D3D_MapAlphaBlendFactor(s.srcBlendAlpha));
    d.destBlendAlpha = static_cast<GpuBlend>(GR_D3D_MapAlphaBlendFactor(s.destBlendAlpha));
    d.blendOpAlpha = static_cast<GpuBlendOp>(GR_D3D_MapBlendOp(s.blendOpAlpha));
    d.writeMask = static_cast<uint8_t>(s.writeMask & 0xF);
    GR_D3D_CheckResult(dev->CreateBlendState(d, &c.blend), "GR_D3D_Device->CreateBlendState", __FILE__,
                       __LINE__);
    const float zero[4] = {0, 0, 0, 0};
    dev->OMSetBlendState(c.blend, zero, 0xFFFFFFFF);
}

void ApplyDepthStencil(StateCache& c) {
    GpuDevice* dev = DisplayDevice.device;
    const StateShadow& s = c.shadow;
    Gpu_SafeRelease(c.depthStencil);
    GpuDepthStencilDesc d;
    d.depthEnable = s.depthEnable != 0;
    d.depthWrite = s.depthWrite != 0;
    d.depthFunc = static_cast<GpuComparison>(GR_D3D_MapCompareFunc(s.depthFunc));
    d.stencilEnable = s.stencilEnable != 0;
    d.stencilReadMask = static_cast<uint8_t>(s.stencilReadMask & 0xFF);
    d.stencilWriteMask = static_cast<uint8_t>(s.stencilWriteMask & 0xFF);
    d.front.failOp = static_cast<GpuStencilOp>(GR_D3D_MapStencilOp(s.stencilFail));
    d.front.depthFailOp = static_cast<GpuStencilOp>(GR_D3D_MapStencilOp(s.stencilDepthFail));
    d.front.passOp = static_cast<GpuStencilOp>(GR_D3D_MapStencilOp(s.stencilPass));
    d.front.func = static_cast<GpuComparison>(GR_D3D_MapCompareFunc(s.stencilFunc));
    d.back = d.front;
    GR_D3D_CheckResult(dev->CreateDepthStencilState(d, &c.depthStencil),
                       "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
    dev->OMSetDepthStencilState(c.depthStencil, s.stencilRef);
}

void ApplyRasterizer(StateCache& c) {
    GpuDevice* dev = DisplayDevice.device;
    const StateShadow& s = c.shadow;
    Gpu_SafeRelease(c.rasterizer);
    GpuRasterizerDesc d;
    d.fill = (s.fill == 1 || s.fill == 2) ? GpuFill::Wireframe : GpuFill::Solid;
    d.cull = s.cull == 1 ? GpuCull::Front : s.cull == 2 ? GpuCull::Back : GpuCull::None;
    d.frontCounterClockwise = false;
    d.depthClip = true;
    d.scissor = true;
    GR_D3D_CheckResult(dev->CreateRasterizerState(d, &c.rasterizer), "GR_D3D_Device->CreateRasterizerState",
                       __FILE__, __LINE__);
    dev->RSSetState(c.rasterizer);
}

void ApplySamplers(StateCache& c) {
    GpuDevice* dev = DisplayDevice.device;
    int last = -1;
    for (int stage = 0; stage < kStateStages; ++stage) {
        uint32_t bit = 0x10u << stage;
        if (!(c.dirty & bit)) continue;
        Gpu_SafeRelease(c.samplers[stage]);
        const uint32_t* v = c.shadow.sampler[stage];
        GpuSamplerDesc d;
        d.anisotropic = v[4] == 2;
        d.minLinear = v[1] == 1;
        d.magLinear = v[0] == 1;
        d.mipLinear = v[4] == 1;
        d.addressU = v[2] != 0 ? GpuAddress::Clamp : GpuAddress::Wrap;
        d.addressV = v[3] != 0 ? GpuAddress::Clamp : GpuAddress::Wrap;
        d.addressW = GpuAddress::Clamp;
        d.mipLodBias = FloatBits(v[7]);
        d.maxAnisotropy = v[8];
        d.comparison = GpuComparison::Never;
        d.minLod = FloatBits(v[5]);
        d.maxLod = DisplayDevice.featureLevel <= 0x9300 ? FLT_MAX : FloatBits(v[6]);
        // The sampler path reports with empty call and file texts.
        GR_D3D_CheckResult(dev->CreateSamplerState(d, &c.samplers[stage]), "", "", 0);
        c.dirty &= ~bit;
        last = stage;
    }
    if (last >= 0) dev->PSSetSamplers(0, static_cast<uint32_t>(last + 1), c.samplers);
}

}  // namespace

void GR_D3D_SetRenderState(int32_t index, uint32_t value) {
    StateCache& c = g_GRStateCache;
    StateShadow& s = c.shadow;
    uint32_t bit = 0;
    switch (index) {
        case 1:
            s.depthEnable = c.second.depthEnable = Bool(value);
            bit = kStateDirtyDepthStencil;
            break;
        case 2:
            s.fill = value;
            bit = kStateDirtyRasterizer;
            break;
        case 4:
            s.depthWrite = Bool(value);
            bit = kStateDirtyDepthStencil;
            break;
        case 5:
            s.alphaTest = Bool(value);
            bit = kStateDirtyPixel;
            break;
        case 6:
            s.srcBlend = value;
            bit = kStateDirtyBlend;
            break;
        case 7:
            s.destBlend = value;
            bit = kStateDirtyBlend;
            break;
        case 8:
            s.cull = c.second.cull = value;
            bit = kStateDirtyRasterizer;
            break;
        case 9:
            s.depthFunc = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 10:
            s.alphaRef = value;
            bit = kStateDirtyPixel;
            break;
        case 12:
            s.blendEnable = Bool(value);
            bit = kStateDirtyBlend;
            break;
        case 13:
            s.fogEnable = c.second.fogEnable = Bool(value);
            bit = kStateDirtyPixel | kStateDirtyFog;
            break;
        case 15:
            s.fogColour = value;
            bit = kStateDirtyPixel;
            break;
        case 17:
            s.fogStart = FloatBits(value);
            bit = kStateDirtyFog;
            break;
        case 18:
            s.fogEnd = FloatBits(value);
            bit = kStateDirtyFog;
            break;
        case 21:
            s.lighting = c.second.lighting = Bool(value);
            bit = kStateDirtyFog;
            break;
        case 24:
            s.writeMask = value;
            bit = kStateDirtyBlend;
            break;
        case 25:
            s.stencilEnable = Bool(value);
            bit = kStateDirtyDepthStencil;
            break;
        case 26:
            s.stencilFail = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 27:
            s.stencilDepthFail = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 28:
            s.stencilPass = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 29:
            s.stencilFunc = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 30:
            s.stencilRef = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 31:
            s.stencilReadMask = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 32:
            s.stencilWriteMask = value;
            bit = kStateDirtyDepthStencil;
            break;
        case 34:
            s.srcBlendAlpha = value;
            bit = kStateDirtyBlend;
            break;
        case 35:
            s.destBlendAlpha = value;
            bit = kStateDirtyBlend;
            break;
        case 36:
            s.blendOp = value;
            bit = kStateDirtyBlend;
            break;
        case 37:
            s.blendOpAlpha = value;
            bit = kStateDirtyBlend;
            break;
        default:
            return;  // 0, 3, 11, 14, 16, 19, 20, 22, 23, 33 and anything else have no device shadow
    }
    c.dirty |= bit;
}

void GR_D3D_SetSamplerState(int32_t stage, int32_t kind, uint32_t value) {
    if (stage < 0 || stage >= kStateStages || kind < 0 || kind > 8) return;
    StateCache& c = g_GRStateCache;
    c.shadow.sampler[stage][kind] = value;
    if (c.stageHasTexture[stage]) c.dirty |= 0x10u << stage;
}

void GR_D3D_SetStageHasTexture(int32_t stage, bool has) {
    if (stage < 0 || stage >= kStateStages) return;
    StateCache& c = g_GRStateCache;
    if (has && !c.stageHasTexture[stage]) c.dirty |= 0x10u << stage;
    c.stageHasTexture[stage] = has;
}

void GR_D3D_SetTransformMatrices(const float world[16], const float worldView[16],
                                 const float worldViewProj[16]) {
    StateCache& c = g_GRStateCache;
    std::memcpy(c.matrices[0], world, 64);
    std::memcpy(c.matrices[1], worldView, 64);
    std::memcpy(c.matrices[2], worldViewProj, 64);
    c.dirty |= kStateDirtyMatrices;
}

void GR_D3D_ApplyStates(bool updateConstants) {
    StateCache& c = g_GRStateCache;
    if (c.dirty == 0 || !DisplayDevice.device) return;
    if (updateConstants) UpdateConstants(c);
    if (c.dirty & kStateDirtyBlend) ApplyBlend(c);
    if (c.dirty & kStateDirtyDepthStencil) ApplyDepthStencil(c);
    if (c.dirty & kStateDirtyRasterizer) ApplyRasterizer(c);
    if (c.dirty & kStateDirtySamplers) ApplySamplers(c);
    // Constants not sent stay due for a draw that may send them.
    c.dirty &= updateConstants ? kStateDirtySamplers : kStateDirtyConstants;
}

void GR_D3D_ResetStateDefaults() {
    StateCache& c = g_GRStateCache;
    StateShadow& s = c.shadow;
    c.dirty |= 0x3FFE;
    s.srcBlend = 2;
    s.destBlend = 1;
    s.srcBlendAlpha = 2;
    s.destBlendAlpha = 1;
    s.cull = c.second.cull = 0;
    s.lighting = c.second.lighting = 1;
    s.depthEnable = c.second.depthEnable = 1;
    s.blendEnable = 0;
    s.fill = 3;
}

void GR_D3D_SaveStateShadow() {
    g_GRStateCache.saved = g_GRStateCache.shadow;
    g_GRStateCache.savedSecond = g_GRStateCache.second;
}

void GR_D3D_RestoreStateShadow() {
    StateCache& c = g_GRStateCache;
    c.shadow = c.saved;
    c.second = c.savedSecond;
    c.dirty |= 0x3FFE;
}

void GR_D3D_ReleaseStateObjects() {
    StateCache& c = g_GRStateCache;
    Gpu_SafeRelease(c.matricesBuffer);
    Gpu_SafeRelease(c.blend);
    Gpu_SafeRelease(c.depthStencil);
    Gpu_SafeRelease(c.rasterizer);
    for (auto*& s : c.samplers) Gpu_SafeRelease(s);
    Gpu_SafeRelease(c.pixelBuffer);
    Gpu_SafeRelease(c.fogBuffer);
    Gpu_SafeRelease(c.lightsBuffer);
}

// ---- lights -------------------------------------------------------------------------------------

void StateManager_SetDirectionalLight(int32_t index, float x, float y, float z, uint32_t colour) {
    if (index < 0 || index >= kStateLights) return;
    StateLight& l = g_GRStateCache.lights[index];
    l.kind = StateLightKind::Directional;
    l.x = x;
    l.y = y;
    l.z = z;
    l.w = 1;
    float rgb[3];
    UnpackColour(colour, rgb);
    l.r = rgb[0];
    l.g = rgb[1];
    l.b = rgb[2];
    l.a = 1;
    g_GRStateCache.dirty |= kStateDirtyLights;
}

void StateManager_SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (index < 0 || index >= kStateLights) return;
    StateManager_SetDirectionalLight(index, x, y, z, colour);
    g_GRStateCache.lights[index].kind = StateLightKind::Point;
    g_GRStateCache.lights[index].w = range;
}

void StateManager_EnableLight(int32_t index, int32_t value) {
    if (index < 0 || index >= kStateLights) return;
    g_GRStateCache.lights[index].enabled = value;
    g_GRStateCache.dirty |= kStateDirtyLights;
}

void StateManager_SetAmbientLight(uint32_t colour) {
    UnpackColour(colour, g_GRStateCache.ambient);
    g_GRStateCache.ambient[3] = 1;
    g_GRStateCache.dirty |= kStateDirtyLights;
}

// ---- value maps ---------------------------------------------------------------------------------

uint32_t GR_D3D_MapBlendFactor(uint32_t v) {
    return ((v >= 2 && v <= 11) || v == 14 || v == 15) ? v : 1;
}

uint32_t GR_D3D_MapAlphaBlendFactor(uint32_t v) {
    switch (v) {
        case 2:
            return 2;
        case 3:
        case 5:
            return 5;
        case 4:
        case 6:
            return 6;
        case 7:
        case 9:
            return 7;
        case 8:
        case 10:
            return 8;
        case 11:
        case 14:
        case 15:
            return v;
        default:
            return 1;
    }
}

uint32_t GR_D3D_MapBlendOp(uint32_t v) {
    static const uint32_t kOps[5] = {1, 3, 2, 4, 5};
    return v < 5 ? kOps[v] : 1;
}

uint32_t GR_D3D_MapCompareFunc(uint32_t v) {
    return (v >= 1 && v <= 7) ? v : 8;
}

uint32_t GR_D3D_MapStencilOp(uint32_t v) {
    return (v >= 2 && v <= 8) ? v : 1;
}
