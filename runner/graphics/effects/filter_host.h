// The host of a filter: a collected object whose members hold the filter's parameters and its hook
// methods. Around a layer's drawing it runs the filter's shader over the render target (or, in
// single-layer mode, over the layer alone, caught in a surface of its own and blended back).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/state/render_state.h"

struct EffectDefinition;

class FilterHost : public KKObjectBase {
  public:
    FilterHost(int32_t shader, const EffectDefinition* definition);

    void Step();
    void Cleanup() { captureSurface = -1; }
    void RoomEnd();
    void LayerBegin(int32_t layerId);
    void LayerEnd(int32_t layerId);
    bool SingleLayer();

    int32_t shader = -1;
    const EffectDefinition* definition = nullptr;
    int32_t captureSurface = -1;
    uint64_t captureWrites = 0;  // the draw count once the capture was cleared
    int64_t startTime = -1, elapsed = 0;

  private:
    void LookUpHandles();
    void SendParameters(float seconds);
    bool PartReached(const DrawnArea& drawn, int32_t w, int32_t h, int32_t part[4]);
    bool ClearCaptureDrawn(const DrawnArea& drawn);

    enum { kTimeV, kTimeP, kDimensions, kTexelSize, kCamOffset, kPreMultiply, kBuiltinCount };
    bool handlesKnown = false;
    int32_t builtins[kBuiltinCount] = {-1, -1, -1, -1, -1, -1};
    std::vector<int32_t> paramHandles, dimensionHandles, texelHandles;
    // What a single-layer capture saved at layer_begin and gives back at layer_end.
    float savedWorld[16] = {}, savedView[16] = {}, savedProjection[16] = {};
    int32_t savedViewport[4] = {};
    RenderStateManager::Data::Entry beginStates{};
};

// A time-modulated parameter: with period P > 0 a value v becomes a sawtooth over P / |v| seconds,
// from 0 to sign(v); P = 0 or v = 0 leave it as it is.
float Effect_TimeModulate(float value, float period, float seconds);

// The filter's native methods, as members of every host.
void FilterHost_AddMethods(FilterHost* host);
