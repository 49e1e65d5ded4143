#include "runner/graphics/prim/colour.h"

#include <algorithm>
#include <cmath>

namespace {
float Clamp255(float v) {
    return std::min(255.0f, std::max(0.0f, v));
}
}  // namespace

ColourHSV Colour_ToHSV(uint32_t colour) {
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    float hue = 0.0f, saturation = 0.0f;
    if (mx != 0.0f) {
        saturation = delta / mx;
        if (saturation != 0.0f) {
            if (r == mx)
                hue = (g - b) * 60.0f / delta;
            else if (g == mx)
                hue = (b - r) * 60.0f / delta + 120.0f;
            else
                hue = (r - g) * 60.0f / delta + 240.0f;
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    return ColourHSV{Clamp255(hue * 255.0f / 360.0f), Clamp255(saturation * 255.0f), Clamp255(mx * 255.0f)};
}

ColourHSV Colour_ClampHSV(float hue, float saturation, float value) {
    return ColourHSV{Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

uint32_t Colour_FromHSV(const ColourHSV& hsv) {
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float rgb[3] = {v, v, v};
    if (s != 0.0f) {
        h /= 60.0f;
        const int i = static_cast<int>(h);
        const float f = h - static_cast<float>(i);
        const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
        const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        const float* row = table[i >= 0 && i < 5 ? i : 5];
        std::copy(row, row + 3, rgb);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        float n = std::trunc(rgb[c] * 255.0f + 0.5f);
        uint32_t byte = n >= 255.0f ? 255u : (n < 0.0f || std::isnan(n) ? 0u : static_cast<uint32_t>(n));
        out |= byte << (8 * c);
    }
    return out;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b) {
    const int32_t red =
        static_cast<int32_t>(std::trunc(static_cast<double>((a & 0xFF) * (b & 0xFF)) / 255.0));
    const int32_t green = static_cast<int32_t>(((a >> 8) & 0xFF) * ((b >> 8) & 0xFF) / 255);
    const int32_t blue = static_cast<int32_t>(((a >> 16) & 0xFF) * ((b >> 16) & 0xFF) / 255);
    return static_cast<uint32_t>(KKC_MakeColourRGB(red, green, blue));
}

void Colour_StoreBytes(uint8_t* triple, uint8_t first, uint8_t second, uint8_t third) {
    triple[2] = first;
    triple[1] = second;
    triple[0] = third;
}

uint32_t Colour_LoadBytes(const uint8_t* triple) {
    return static_cast<uint32_t>(triple[0]) * 65536u + static_cast<uint32_t>(triple[1]) * 256u + triple[2];
}

int32_t KKC_ColourGetRed(int32_t colour) {
    return colour & 0xFF;
}
int32_t KKC_ColourGetGreen(int32_t colour) {
    return (colour >> 8) & 0xFF;
}
int32_t KKC_ColourGetBlue(int32_t colour) {
    return (colour >> 16) & 0xFF;
}
int32_t KKC_MakeColourRGB(int32_t red, int32_t green, int32_t blue) {
    // Script integer arithmetic: wraps rather than overflowing.
    return static_cast<int32_t>((static_cast<uint32_t>(blue) << 16) + static_cast<uint32_t>(green) * 256u +
                                static_cast<uint32_t>(red));
}
