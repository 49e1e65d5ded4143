// Animation curves: script-visible structs of named channels, each a list of points (posx, value),
// evaluated at a position from 0 to 1. Curves live in a table (from the ACRV chunk of the game data
// or made by scripts) that keeps them alive; channels and points are plain collected objects.
//
// The ACRV chunk: u32 version (1), u32 count, count u32 record offsets (0: empty slot). A record:
// u32 name text offset, u32 channel count, then per channel u32 name text offset, i32 type (0
// linear, 1 smooth), i32 iterations, u32 point count and that many (f32 posx, f32 value) pairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/gc/object_base.h"
#include "runner/core/containers/byte_view.h"

class CAnimCurve : public KKObjectBase {
  public:
    CAnimCurve();
    bool fromGameData = false;
    int32_t index = -1;
};

namespace AnimCurveManager {
// A new empty curve in the first empty slot (the slots double, from 1, when all are used); it is a
// collector root while the table holds it.
CAnimCurve* CreateCurve();
CAnimCurve* GetCurve(int32_t index);
int32_t Capacity();
int32_t LiveCount();
bool Holds(const KKObjectBase* object);
}  // namespace AnimCurveManager

// Empties the curve's slot; the collector frees the curve once nothing refers to it.
void AnimCurve_Destroy(CAnimCurve* curve);
bool AnimCurve_Exists(int32_t index);
const char* AnimCurve_GetName(int32_t index);  // null when there is no curve
int32_t AnimCurve_FindByName(const char* name);

// The curve's channel slots: the elements of its "channels" member; an element that is not a
// channel is an empty slot (null).
int32_t AnimCurve_ChannelCount(KKObjectBase* curve);
KKObjectBase* AnimCurve_Channel(KKObjectBase* curve, int32_t i);
const char* AnimCurveChannel_Name(KKObjectBase* channel);  // null when the channel has none

// New unattached channel (name "", type 0, iterations 16, no points) and point objects.
KKObjectBase* AnimCurveChannel_New();
KKObjectBase* CurvePoint_New(float posx, float value);
// The channel's value at a position clamped to 0..1: its points (sampled along a smooth curve for
// type 1) searched by halving and interpolated linearly.
float AnimCurveChannel_Evaluate(KKObjectBase* channel, float position);

bool AnimCurve_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
void AnimCurve_FreeAll();
