// The fields of animation curves, channels and points as the state stream and the sync-test diff
// see them. Curves keep these in their members; a point has no bezier handles here, so its four
// handle offsets read as 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class KKObjectBase;

struct RollbackCurveChannelFields {
    const char* name = nullptr;  // null when the channel has none
    int32_t type = 0;
    int32_t iterations = 0;
    std::vector<KKObjectBase*> points;
};

struct RollbackCurvePointFields {
    // posx, value, incoming handle x and y, outgoing handle x and y.
    std::array<float, 6> values{};
};

const char* RollbackCurve_Name(KKObjectBase* curve);
RollbackCurveChannelFields RollbackCurve_ChannelFields(KKObjectBase* channel);
RollbackCurvePointFields RollbackCurve_PointFields(KKObjectBase* point);

// Setting them on new objects (the reader).
void RollbackCurve_SetName(KKObjectBase* object, const std::string& name);
void RollbackCurve_SetChannel(KKObjectBase* channel, int32_t type, int32_t iterations,
                              const std::vector<KKObjectBase*>& points);
void RollbackCurve_SetPoint(KKObjectBase* point, const RollbackCurvePointFields& fields);
