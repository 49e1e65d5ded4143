// The runner's own version: shown in the debug overlay's menu bar, written into input recordings.
#pragma once

#include <cstdint>

constexpr int32_t kRunnerVersion[4] = {2024, 1, 0, 0};
