// The PATH chunk writer: named paths with their kind, closed flag, precision and control points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct PathPointInfo {
    float x = 0.0f, y = 0.0f, speed = 100.0f;
};
struct PathInfo {
    std::string name;
    uint32_t kind = 0;  // 1 smooth, else straight
    bool closed = false;
    uint32_t precision = 4;
    std::vector<PathPointInfo> points;
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WritePATH(DataFileWriter& writer, const std::vector<std::optional<PathInfo>>& paths);
