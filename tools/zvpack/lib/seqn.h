// The SEQN chunk writer: sequences with the name, playback mode, playback speed and its type, and
// length that the runner's layer sequence elements play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct SequenceInfo {
    std::string name;
    int32_t playback = 0;  // 0 once, 1 loop, 2 back and forth
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = 1;  // 1 frames per game frame, 0 frames per second
    float length = 60.0f;           // frames
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WriteSEQN(DataFileWriter& writer, const std::vector<std::optional<SequenceInfo>>& sequences);
