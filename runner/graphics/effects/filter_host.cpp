#include "runner/graphics/effects/filter_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/object/object.h"
#include "runner/shell/input/run_replay.h"

namespace {

KKObjectBase* g_prototype = nullptr;
constexpr uint32_t kMethodAttributes = PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr const char* kSingleLayerMember = "zvAffectsSingleLayerOnly";

FilterHost* HostOf(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    return obj && obj->objectKind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(obj) : nullptr;
}

// Filters act in the Draw event's pass only.
bool InNormalDraw() {
    return event_type == EVENT_DRAW && event_number == 0;
}

// The render target the layer draws into: the stage-0 surface, else the window's own target.
struct Target {
    GPUTexture* texture = nullptr;
    int32_t width = 0, height = 0;
};
bool CurrentTarget(Target* out) {
    const int32_t surface = GR_Surface_GetTarget();
    if (surface >= 0 && GR_Surface_Exists(surface)) {
        out->texture = GR_Surface_GetGPUTexture(surface);
        out->width = GR_Surface_GetWidth(surface);
        out->height = GR_Surface_GetHeight(surface);
    } else {
        out->texture = GR_D3D_CurrentRenderTargets().colour[0];
        if (out->texture) {
            out->width = out->texture->width;
            out->height = out->texture->height;
        }
    }
    return out->texture && out->width > 0 && out->height > 0;
}

// A texture over the whole of clip space, with identity matrices in force.
void DrawFullTarget(GPUTexture* texture) {
    const float corners[8] = {-1, 1, 1, 1, 1, -1, -1, -1};
    const uint32_t colours[4] = {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
    GR_Texture_DrawQuad(texture, corners, 0, 0, 1, 1, colours);
    VertexBuilder_Flush();
}

// The part (x0, y0)-(x1, y1) of a w x h target, from the same part of a texture of its size.
void DrawTargetPart(GPUTexture* texture, int32_t w, int32_t h, const int32_t rect[4]) {
    const float l = static_cast<float>(rect[0]) / static_cast<float>(w),
                t = static_cast<float>(rect[1]) / static_cast<float>(h),
                r = static_cast<float>(rect[2]) / static_cast<float>(w),
                b = static_cast<float>(rect[3]) / static_cast<float>(h);
    const float corners[8] = {l * 2 - 1, 1 - t * 2, r * 2 - 1, 1 - t * 2,
                              r * 2 - 1, 1 - b * 2, l * 2 - 1, 1 - b * 2};
    const uint32_t colours[4] = {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
    GR_Texture_DrawQuad(texture, corners, l, t, r, b, colours);
    VertexBuilder_Flush();
}

void SetIdentityMatrices() {
    float identity[16];
    Matrix_Identity(identity);
    GR_SetMatrix(kMatrixWorld, identity);
    GR_SetMatrix(kMatrixView, identity);
    GR_SetMatrix(kMatrixProjection, identity);
}

float Reciprocal(float size) {
    return size < 1 ? 0.0f : 1.0f / size;
}

void NativeCleanup(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    if (FilterHost* h = HostOf(self)) h->Cleanup();
}
void NativeStep(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    if (FilterHost* h = HostOf(self)) h->Step();
}
void NativeRoomStart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void NativeRoomEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    if (FilterHost* h = HostOf(self)) h->RoomEnd();
}
void NativeLayerBegin(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (FilterHost* h = HostOf(self)) h->LayerBegin(argc > 0 ? RValue_ToInt32(&args[0]) : -1);
}
void NativeLayerEnd(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (FilterHost* h = HostOf(self)) h->LayerEnd(argc > 0 ? RValue_ToInt32(&args[0]) : -1);
}

}  // namespace

float Effect_TimeModulate(float value, float period, float seconds) {
    if (period <= 0 || value == 0) return value;
    const double span = static_cast<double>(period) / std::fabs(static_cast<double>(value));
    const double phase = std::fmod(static_cast<double>(seconds), span) / span;
    return static_cast<float>(value < 0 ? -phase : phase);
}

FilterHost::FilterHost(int32_t shaderIndex, const EffectDefinition* def)
    : KKObjectBase(0, VALUE_UNSET), shader(shaderIndex), definition(def) {
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener([] { g_prototype = nullptr; });
    listening = true;
    objectKind = OBJECT_KIND_FILTER_HOST;
    GC_RegisterObject(this);
    InitWithPrototype(&g_prototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    FilterHost_AddMethods(this);
}

void FilterHost_AddMethods(FilterHost* host) {
    const struct {
        const char* name;
        BuiltinFunction function;
        int32_t arguments;
    } methods[] = {{"cleanup", NativeCleanup, 0},        {"step", NativeStep, 0},
                   {"layer_begin", NativeLayerBegin, 1}, {"layer_end", NativeLayerEnd, 1},
                   {"room_start", NativeRoomStart, 0},   {"room_end", NativeRoomEnd, 0},
                   {"@@Dispose@@", NativeCleanup, 0}};
    for (const auto& m : methods)
        host->AddObject(m.name, Function_CreateObject(m.function, m.arguments, false), kMethodAttributes);
}

bool FilterHost::SingleLayer() {
    const RValue* flag = FindMember(kSingleLayerMember);
    return flag && RValue_ToBool(flag);
}

// The time a filter animates by is the game's clock: a recorded run played back draws the same frames.
void FilterHost::Step() {
    const int64_t now = RunReplay_Microseconds();
    if (startTime < 0)
        startTime = now;
    else
        elapsed = now - startTime;
}

// A capture left over (a layer whose end never came) goes back to the pool, which frees it once idle.
void FilterHost::RoomEnd() {
    if (captureSurface != -1) {
        VertexBuilder_EndDrawnArea();
        g_EffectsManager.ReleaseTempSurface(captureSurface);
    }
    captureSurface = -1;
}

// Looked up once the shader is compiled (the device may come after the host).
void FilterHost::LookUpHandles() {
    ShaderRecord* record = Shader_GetRecord(shader);
    if (handlesKnown || !record || !CompiledShader_Get(record->compiled)) return;
    handlesKnown = true;
    const char* names[kBuiltinCount] = {"zv_vTime",
                                        "zv_pTime",
                                        "zv_pSurfaceDimensions",
                                        "zv_pSurfaceTexelSize",
                                        "zv_pCamOffset",
                                        "zv_pPreMultiplyAlpha"};
    for (int i = 0; i < kBuiltinCount; ++i) builtins[i] = Shader_GetUniform(record, names[i]);
    paramHandles.clear();
    dimensionHandles.clear();
    texelHandles.clear();
    for (const EffectParameterDef& p : definition->parameters) {
        if (p.type == kEffectParamSampler) {
            paramHandles.push_back(Shader_GetSamplerIndex(record, p.name.c_str()));
            dimensionHandles.push_back(Shader_GetUniform(record, (p.name + "Dimensions").c_str()));
            texelHandles.push_back(Shader_GetUniform(record, (p.name + "TexelSize").c_str()));
        } else {
            paramHandles.push_back(Shader_GetUniform(record, p.name.c_str()));
            dimensionHandles.push_back(-1);
            texelHandles.push_back(-1);
        }
    }
}

void FilterHost::LayerBegin(int32_t) {
    if (!InNormalDraw() || !SingleLayer()) return;
    Target target;
    if (!CurrentTarget(&target)) return;
    VertexBuilder_Flush();
    bool transparent = false;
    captureSurface = g_EffectsManager.AcquireTempSurface(target.width, target.height, &transparent);
    GR_GetMatrix(kMatrixWorld, savedWorld);
    GR_GetMatrix(kMatrixView, savedView);
    GR_GetMatrix(kMatrixProjection, savedProjection);
    GR_GetViewport(savedViewport);
    if (!GR_Surface_SetTarget(0, captureSurface, -1)) {
        g_EffectsManager.ReleaseTempSurface(captureSurface);
        captureSurface = -1;
        return;
    }
    // A capture its last layer left transparent needs no clear.
    if (!transparent) GR_D3D_Clear(0, 1.0f, 0, 1);
    captureWrites = GR_D3D_TextureWriteCount();
    // The layer draws into the capture exactly where it would have drawn into the target.
    GR_D3D_SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    GR_SetMatrix(kMatrixWorld, savedWorld);
    GR_SetMatrix(kMatrixView, savedView);
    GR_SetMatrix(kMatrixProjection, savedProjection);
    RenderStateManager::SaveState(&beginStates);
    // Alpha accumulates as "over" into the transparent capture, which so holds premultiplied colour.
    if (RenderStateManager::GetRenderState(kRS_SepAlphaEnable) == 0 &&
        RenderStateManager::GetRenderState(kRS_SrcBlend) == 5 &&
        RenderStateManager::GetRenderState(kRS_DestBlend) == 6) {
        RenderStateManager::SetRenderState(kRS_SepAlphaEnable, 1);
        RenderStateManager::SetRenderState(kRS_SrcBlendAlpha, 8);
        RenderStateManager::SetRenderState(kRS_DestBlendAlpha, 2);
    }
    VertexBuilder_WatchDrawnArea();
}

void FilterHost::SendParameters(float seconds) {
    for (size_t i = 0; i < definition->parameters.size() && i < paramHandles.size(); ++i) {
        const EffectParameterDef& p = definition->parameters[i];
        bool found = false;
        const RValue* v = KKObjectBase_FindMemberIfPresent(this, p.name.c_str(), &found);
        if (!found || !v) continue;
        const int32_t handle = paramHandles[i];
        if (RValue_Kind(v) == VALUE_ARRAY) {
            const int32_t n = v->arr ? v->arr->length : 0;
            if (n <= 0 || handle < 0) continue;
            if (p.type == kEffectParamFloat) {
                std::vector<float> floats(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k)
                    floats[static_cast<size_t>(k)] = Effect_TimeModulate(
                        static_cast<float>(RValue_ToReal(&v->arr->items[k])), p.period, seconds);
                Shader_SetUniformFloatArray(handle, n, floats.data());
            } else if (p.type == kEffectParamInt || p.type == kEffectParamBool) {
                std::vector<int32_t> ints(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k)
                    ints[static_cast<size_t>(k)] = RValue_ToInt32(&v->arr->items[k]);
                Shader_SetUniformIntArray(handle, n, ints.data());
            }
            continue;
        }
        switch (p.type) {
            case kEffectParamFloat: {
                const float f = Effect_TimeModulate(static_cast<float>(RValue_ToReal(v)), p.period, seconds);
                Shader_SetUniformFloats(handle, 1, &f);
                break;
            }
            case kEffectParamInt:
            case kEffectParamBool: {
                const double d = RValue_ToInt32(v);
                Shader_SetUniformInts(handle, 1, &d);
                break;
            }
            case kEffectParamSampler: {
                GPUTexture* texture = nullptr;
                int32_t w = 0, h = 0;
                const int32_t sprite = RValue_ToInt32(v);
                if (handle < 0 || !g_EffectsWorldHooks.spriteTexture ||
                    !g_EffectsWorldHooks.spriteTexture(sprite, &texture, &w, &h))
                    break;
                GR_D3D_SetTexture(handle, texture);
                const float size[2] = {static_cast<float>(w), static_cast<float>(h)};
                const float texel[2] = {Reciprocal(size[0]), Reciprocal(size[1])};
                Shader_SetUniformFloats(dimensionHandles[i], 2, size);
                Shader_SetUniformFloats(texelHandles[i], 2, texel);
                const uint32_t address = p.repeat ? 0 : 1, filter = p.filter ? 1 : 0;
                RenderStateManager::SetSamplerState(handle, kSS_AddressU, address);
                RenderStateManager::SetSamplerState(handle, kSS_AddressV, address);
                RenderStateManager::SetSamplerState(handle, kSS_MagFilter, filter);
                RenderStateManager::SetSamplerState(handle, kSS_MinFilter, filter);
                break;
            }
            default:
                break;
        }
    }
}

// The part of a w x h target that a single-layer pass can change, where the filter says how far its
// output reaches beyond what the layer drew: that area grown by the reach and a texel of filtering.
bool FilterHost::PartReached(const DrawnArea& drawn, int32_t w, int32_t h, int32_t part[4]) {
    if (!definition || !definition->clearStaysClear || drawn.whole) return false;
    float reach = definition->reach;
    if (!definition->reachParameter.empty()) {
        bool found = false;
        const RValue* v = KKObjectBase_FindMemberIfPresent(this, definition->reachParameter.c_str(), &found);
        if (!found || !v) return false;
        reach = static_cast<float>(RValue_ToReal(v));
    }
    if (!(reach >= 0) || reach > static_cast<float>(w + h)) return false;
    const int32_t grow = static_cast<int32_t>(std::ceil(reach)) + 1;
    part[0] = std::max(0, drawn.x0 - grow);
    part[1] = std::max(0, drawn.y0 - grow);
    part[2] = std::min(w, drawn.x1 + grow);
    part[3] = std::min(h, drawn.y1 + grow);
    return part[0] < part[2] && part[1] < part[3];
}

// The capture made transparent again where the layer drew, which costs that area instead of a clear of
// the whole capture when the next layer takes it. False where the layer's reach is not known.
bool FilterHost::ClearCaptureDrawn(const DrawnArea& drawn) {
    if (drawn.whole || !GR_Surface_SetTarget(0, captureSurface, -1)) return false;
    if (drawn.any) {
        GR_D3D_SetViewport(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
        GR_D3D_Clear(0, 1.0f, 0, 1);
    }
    GR_Surface_ResetTarget();
    return true;
}

void FilterHost::LayerEnd(int32_t) {
    if (!InNormalDraw()) return;
    const bool single = captureSurface != -1;
    VertexBuilder_Flush();
    // A capture the layer drew nothing into, under a filter that keeps clear clear, adds nothing.
    bool nothingDrawn = false;
    DrawnArea drawn;
    if (single) {
        drawn = VertexBuilder_EndDrawnArea();
        nothingDrawn = definition && definition->clearStaysClear && !drawn.whole && !drawn.any;
    }
    if (single) {
        RenderStateManager::RestoreState(beginStates, true);
        GR_Surface_ResetTarget();
        GR_SetMatrix(kMatrixWorld, savedWorld);
        GR_SetMatrix(kMatrixView, savedView);
        GR_SetMatrix(kMatrixProjection, savedProjection);
        GR_D3D_SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    }
    Target target;
    // A layer that drew nothing leaves a clear capture, whose pass adds nothing to the target under a
    // filter that keeps clear clear; any other filter may draw over a clear picture, so it runs.
    const bool keepsClear = definition && definition->clearStaysClear;
    const bool drewNothing =
        single && keepsClear && (GR_D3D_TextureWriteCount() == captureWrites || nothingDrawn);
    if (drewNothing || !CurrentTarget(&target)) {
        if (single) g_EffectsManager.ReleaseTempSurface(captureSurface, drewNothing);
        captureSurface = -1;
        return;
    }
    const int32_t w = target.width, h = target.height;
    // The pass reads `source` and writes the target; in normal mode the target is first copied out.
    GPUTexture* source = single ? GR_Surface_GetGPUTexture(captureSurface) : nullptr;
    const int32_t temp = single ? -1 : g_EffectsManager.AcquireTempSurface(w, h);

    ShaderRecord* oldShader = Shader_GetPending();
    RenderStateManager::Data::Entry states;
    RenderStateManager::SaveState(&states);
    float world[16], view[16], projection[16];
    GR_GetMatrix(kMatrixWorld, world);
    GR_GetMatrix(kMatrixView, view);
    GR_GetMatrix(kMatrixProjection, projection);
    int32_t viewport[4];
    GR_GetViewport(viewport);
    const float depth = GR_GetDepth();
    float camX = 0, camY = 0;
    if (const CCamera* camera = g_CameraManager.GetActiveCamera()) {
        camX = camera->viewRectX;
        camY = camera->viewRectY;
    }

    // Normal mode, a surface target: the target through the shader into temp, whose page the surface
    // then takes in place of its own (one pass). Another target is copied into temp and temp goes
    // through the shader over the target (a copy and a pass). Where the target can be neither (the
    // window's own buffer, a multisampled target), the target goes through the shader into temp and
    // temp is drawn back over the target.
    // With views, the pass keeps to the port of the view being drawn: the views drawn before it are
    // not filtered again. A pass over part of the target cannot trade pages with it.
    int32_t port[4];
    const bool clip = Room_CurrentViewPort(port) &&
                      (port[0] > 0 || port[1] > 0 || port[0] + port[2] < w || port[1] + port[3] < h);
    const int32_t targetSurface = GR_Surface_GetTarget();
    const bool trade =
        !single && !clip && targetSurface >= 0 && GR_Surface_GetGPUTexture(targetSurface) == target.texture;
    GPUTexture* tempTexture = single ? nullptr : GR_Surface_GetGPUTexture(temp);
    const bool windowBuffer = GR_D3D_ScreenIsWindow() && target.texture == GR_D3D_ScreenTexture();
    const bool copied = !single && !trade && tempTexture && !windowBuffer &&
                        target.texture->sampleCount <= 1 && tempTexture->width == target.texture->width &&
                        tempTexture->height == target.texture->height;
    if (copied) {
        GR_D3D_CopyTexture(tempTexture, target.texture);
        source = tempTexture;
    }
    const bool pushed = !single && !copied && GR_Surface_SetTarget(0, temp, -1);
    if (pushed) source = target.texture;
    if (source) {
        Shader_SetPending(Shader_GetRecord(shader));
        Shader_ApplyPending();
        LookUpHandles();
        RenderStateManager::SetRenderState(kRS_ZEnable, 0);
        RenderStateManager::SetRenderState(kRS_ZWriteEnable, 0);
        RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
        RenderStateManager::SetRenderState(kRS_ColourWriteEnable, 0xF);
        RenderStateManager::SetRenderState(kRS_CullMode, 0);
        SetIdentityMatrices();
        const float seconds = static_cast<float>(static_cast<double>(elapsed) / 1000000.0);
        const float size[2] = {static_cast<float>(w), static_cast<float>(h)};
        const float texel[2] = {Reciprocal(size[0]), Reciprocal(size[1])};
        const float offset[2] = {camX, camY};
        const float premultiplied = single ? 1.0f : 0.0f;
        Shader_SetUniformFloats(builtins[kTimeV], 1, &seconds);
        Shader_SetUniformFloats(builtins[kTimeP], 1, &seconds);
        Shader_SetUniformFloats(builtins[kDimensions], 2, size);
        Shader_SetUniformFloats(builtins[kTexelSize], 2, texel);
        Shader_SetUniformFloats(builtins[kCamOffset], 2, offset);
        Shader_SetUniformFloats(builtins[kPreMultiply], 1, &premultiplied);
        SendParameters(seconds);
        if (single) {
            // Premultiplied "over" onto what was drawn before the layer.
            RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
            RenderStateManager::SetRenderState(kRS_SepAlphaEnable, 0);
            RenderStateManager::SetRenderState(kRS_SrcBlend, 2);
            RenderStateManager::SetRenderState(kRS_DestBlend, 6);
        }
        if (single || copied) GR_D3D_SetViewport(0, 0, w, h);
        if (clip) GR_D3D_SetScissor(port[0], port[1], port[2], port[3]);
        GR_SetDepth(0);
        int32_t part[4] = {0, 0, w, h};
        if (single && PartReached(drawn, w, h, part))
            DrawTargetPart(source, w, h, part);
        else
            DrawFullTarget(source);
    }
    if (single) {
        g_EffectsManager.ReleaseTempSurface(captureSurface, ClearCaptureDrawn(drawn));
        captureSurface = -1;
    } else {
        if (pushed) {
            GR_Surface_ResetTarget();
            // The surface takes the result's page in place of its own: the next filter reads it there
            // and nothing is drawn back. A trade refused gets the result drawn back.
            if (!(trade && GR_Surface_SwapColour(targetSurface, temp))) {
                GR_D3D_SetViewport(0, 0, w, h);
                if (clip) GR_D3D_SetScissor(port[0], port[1], port[2], port[3]);
                SetIdentityMatrices();
                Shader_SetPending(nullptr);
                Shader_ApplyPending();
                DrawFullTarget(GR_Surface_GetGPUTexture(temp));
            }
        }
        g_EffectsManager.ReleaseTempSurface(temp);
    }
    RenderStateManager::RestoreState(states, true);
    Shader_SetPending(oldShader);
    Shader_ApplyPending();
    GR_SetDepth(depth);
    GR_SetMatrix(kMatrixWorld, world);
    GR_SetMatrix(kMatrixView, view);
    GR_SetMatrix(kMatrixProjection, projection);
    // The layers after this one draw in the view's own port again.
    GR_D3D_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
