// Bounds of drawn descriptions: far beyond any sprite, well inside the rasteriser's fixed-point range.
#pragma once

#include <cstdint>

constexpr double kDrawCoordLimit = 100000.0;
constexpr int32_t kDrawSizeLimit = 4096;
