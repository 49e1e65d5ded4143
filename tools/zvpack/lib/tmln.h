// The TMLN chunk writer: timelines with their moments, each moment one action whose code index the
// runner reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct TimeLineMomentInfo {
    int32_t time = 0;
    int32_t codeIndex = -1;  // -1: a moment with no action
};
struct TimeLineInfo {
    std::string name;
    std::vector<TimeLineMomentInfo> moments;  // ascending times
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WriteTMLN(DataFileWriter& writer, const std::vector<std::optional<TimeLineInfo>>& timelines);
