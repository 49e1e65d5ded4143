// The ACRV chunk writer: animation curves of named channels of points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct CurveChannelInfo {
    std::string name;
    int32_t type = 0;  // 0 linear, 1 smooth
    int32_t iterations = 16;
    std::vector<std::pair<float, float>> points;  // (posx, value)
};
struct AnimCurveInfo {
    std::string name;
    std::vector<CurveChannelInfo> channels;
};
// A missing entry leaves an empty slot.
void Zvpack_WriteACRV(DataFileWriter& writer, const std::vector<std::optional<AnimCurveInfo>>& curves);
