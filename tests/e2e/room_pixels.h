// Helpers of the room drawing tests: a layer record for the data file, and the drawn frame's pixels
// compared by colour with a small tolerance (llvmpipe's filtering and blending round).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/chunks.h"

inline LayerInfo RoomLayer(const char* name, int32_t id, int32_t type, int32_t depth) {
    LayerInfo l;
    l.name = name;
    l.id = id;
    l.type = type;
    l.depth = depth;
    return l;
}

// Red, green and blue each within tolerance (0xAABBGGRR words; alpha is not compared).
inline bool NearColour(uint32_t rgba, uint32_t want, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((rgba >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// Red, green, blue and alpha each within tolerance.
inline bool NearRgba(uint32_t rgba, uint32_t want, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((rgba >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

inline uint32_t PixelAt(const E2EHarness& h, int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(h.Pixel(x, y, &p)) << x << "," << y;
    return p;
}

// The bytes (red, green, blue, alpha) of a w x h image whose pixel (x, y) is colourAt(x, y), a
// 0xAABBGGRR word.
template <typename ColourAt>
std::vector<uint8_t> PaintImage(int32_t w, int32_t h, ColourAt colourAt) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colourAt(x, y);
            for (int k = 0; k < 4; ++k)
                rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                     static_cast<size_t>(k)] = static_cast<uint8_t>(c >> (8 * k));
        }
    return rgba;
}
