// The units a sprite's or a sequence's playback speed counts in. Files and scripts carry them as
// plain integers, so the fields that hold them stay int32_t.
#pragma once

#include <cstdint>

constexpr int32_t kSpeedFramesPerSecond = 0;
constexpr int32_t kSpeedFramesPerGameFrame = 1;
