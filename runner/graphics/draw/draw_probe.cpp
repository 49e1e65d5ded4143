#include "runner/graphics/draw/draw_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/window_views.h"

namespace {

struct Probe {
    DrawProbe_TextSeen seen = nullptr;
    void* user = nullptr;
    bool readPixels = false;
    // The text under way: its target, its rectangle on that target, and what was there before.
    GPUTexture* target = nullptr;
    float box[4] = {};
    int32_t read[4] = {};  // x, y, width, height clipped to the target
    std::vector<uint8_t> before;
    bool open = false;
    double letterScale = 1;
    std::vector<const void*> instances;
};
Probe g_probe;

// A row vector through a matrix (translation in elements 12 to 14).
void Transform(const float m[16], float v[4]) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 4; ++i) v[i] = x * m[i] + y * m[4 + i] + z * m[8 + i] + w * m[12 + i];
}

double Linear(uint8_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(const uint8_t* rgb) {
    return 0.2126 * Linear(rgb[0]) + 0.7152 * Linear(rgb[1]) + 0.0722 * Linear(rgb[2]);
}

double Ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::vector<uint8_t> ReadRect(GPUTexture* target, const int32_t r[4]) {
    std::vector<uint8_t> out;
    uint8_t* px = GR_D3D_ReadTexturePixels(target, r[0], r[1], r[2], r[3]);
    if (px == nullptr) return out;
    out.assign(px, px + static_cast<size_t>(r[2]) * r[3] * 4);
    MemoryManager_Free(px, false);
    return out;
}

// The median contrast over the pixels the text changed most: anti-aliased edges and what the text
// barely touches say little about how it reads.
void Measure(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, DrawProbeText* out) {
    std::vector<int> change(before.size() / 4);
    int most = 0;
    for (size_t i = 0; i < change.size(); ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int{after[i * 4 + c]} - int{before[i * 4 + c]}));
        change[i] = d;
        most = std::max(most, d);
    }
    constexpr int kInk = 8;
    std::vector<double> ratios;
    int32_t ink = 0;
    for (size_t i = 0; i < change.size(); ++i) {
        if (change[i] < kInk) continue;
        ++ink;
        if (change[i] * 10 >= most * 7)
            ratios.push_back(Ratio(Luminance(&after[i * 4]), Luminance(&before[i * 4])));
    }
    out->inkPixels = ink;
    // The letters' height as a reader judges it: the band of rows that most letters of a line fill
    // (the small letters' height in Latin and Cyrillic), found as the tallest run of rows holding a
    // good share of a dense row's strong ink; the rows only capitals, ascenders or descenders reach
    // hold far less. A dense row is taken at three quarters up the rows' counts, so that one bar
    // across a letter does not set the scale.
    const size_t width = static_cast<size_t>(g_probe.read[2]);
    std::vector<int32_t> rows(static_cast<size_t>(g_probe.read[3]), 0);
    std::vector<int32_t> inked;
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < width; ++x)
            rows[y] += most >= kInk && change[y * width + x] * 2 >= most ? 1 : 0;
        if (rows[y] > 0) inked.push_back(rows[y]);
    }
    int32_t densest = 0;
    if (!inked.empty()) {
        std::nth_element(inked.begin(), inked.begin() + inked.size() * 3 / 4, inked.end());
        densest = inked[inked.size() * 3 / 4];
    }
    // A run of ink rows bridges the few blank rows between the parts of one character (高, 是).
    constexpr int32_t kBridge = 4;
    int32_t band = 0, tallestBand = 0, run = 0, blank = kBridge + 1, tallestRun = 0;
    for (int32_t count : rows) {
        band = densest > 0 && count * 10 >= densest * 3 ? band + 1 : 0;
        tallestBand = std::max(tallestBand, band);
        if (count > 0) {
            run = blank <= kBridge ? run + blank + 1 : 1;
            blank = 0;
            tallestRun = std::max(tallestRun, run);
        } else {
            ++blank;
        }
    }
    out->letterHeight = tallestBand;
    out->inkHeight = tallestRun;
    if (ratios.empty()) {
        out->contrast = 1;
        return;
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    out->contrast = ratios[ratios.size() / 2];
}

}  // namespace

void DrawProbe_Install(DrawProbe_TextSeen seen, void* user, bool readPixels) {
    g_probe = Probe{};
    g_probe.seen = seen;
    g_probe.user = user;
    g_probe.readPixels = readPixels;
}

void DrawProbe_Remove() {
    g_probe = Probe{};
}

bool DrawProbe_Active() {
    return g_probe.seen != nullptr;
}

void DrawProbe_TextBegin(float left, float top, float right, float bottom, double letterScale) {
    if (!g_probe.seen) return;
    g_probe.open = true;
    g_probe.letterScale = letterScale;
    float world[16], view[16], projection[16];
    GR_GetMatrix(kMatrixWorld, world);
    GR_GetMatrix(kMatrixView, view);
    GR_GetMatrix(kMatrixProjection, projection);
    int32_t viewport[4];
    GR_D3D_GetRecordedViewport(viewport);
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const auto& corner : corners) {
        float v[4] = {corner[0], corner[1], 0, 1};
        Transform(world, v);
        Transform(view, v);
        Transform(projection, v);
        if (v[3] == 0) continue;
        // Clip space to the target's pixels, rows top-down.
        const float px = viewport[0] + (v[0] / v[3] + 1) * 0.5f * viewport[2];
        const float py = viewport[1] + (1 - v[1] / v[3]) * 0.5f * viewport[3];
        box[0] = std::min(box[0], px);
        box[1] = std::min(box[1], py);
        box[2] = std::max(box[2], px);
        box[3] = std::max(box[3], py);
    }
    std::memcpy(g_probe.box, box, sizeof box);
    g_probe.target = GR_D3D_CurrentRenderTargets().colour[0];
    if (g_probe.target == nullptr) g_probe.target = GR_D3D_ScreenTexture();
    g_probe.before.clear();
    if (!g_probe.readPixels || g_probe.target == nullptr || !(box[0] <= box[2])) return;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(box[0])));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(box[1])));
    const int32_t x1 = std::min(g_probe.target->width, static_cast<int32_t>(std::ceil(box[2])));
    const int32_t y1 = std::min(g_probe.target->height, static_cast<int32_t>(std::ceil(box[3])));
    if (x1 <= x0 || y1 <= y0) return;
    g_probe.read[0] = x0;
    g_probe.read[1] = y0;
    g_probe.read[2] = x1 - x0;
    g_probe.read[3] = y1 - y0;
    VertexBuilder_Flush();
    g_probe.before = ReadRect(g_probe.target, g_probe.read);
}

void DrawProbe_TextEnd(const std::string& text, bool typing, bool plain) {
    if (!g_probe.seen || !g_probe.open) return;
    g_probe.open = false;
    DrawProbeText seen;
    seen.text = text;
    seen.typing = typing;
    seen.plain = plain;
    seen.letterScale = g_probe.letterScale;
    GPUTexture* app = ApplicationSurface.id != kApplicationSurfaceNone
                          ? GR_Surface_GetGPUTexture(ApplicationSurface.id)
                          : nullptr;
    float sx = 1, sy = 1, ox = 0, oy = 0;
    if (g_probe.target != nullptr && g_probe.target == app) {
        seen.onScreen = true;
    } else if (g_probe.target != nullptr && g_probe.target == GR_D3D_ScreenTexture()) {
        // The window shows the application surface inside its letterbox.
        seen.onScreen = true;
        float xoff = 0, yoff = 0;
        GR_Window_LetterboxOffsets(&xoff, &yoff);
        const float shownW = static_cast<float>(g_GRWindow.windowWidth) - 2 * xoff;
        const float shownH = static_cast<float>(g_GRWindow.windowHeight) - 2 * yoff;
        if (ApplicationSurface.width > 0 && shownW > 0) sx = ApplicationSurface.width / shownW;
        if (ApplicationSurface.height > 0 && shownH > 0) sy = ApplicationSurface.height / shownH;
        ox = xoff;
        oy = yoff;
    }
    seen.left = (g_probe.box[0] - ox) * sx;
    seen.top = (g_probe.box[1] - oy) * sy;
    seen.right = (g_probe.box[2] - ox) * sx;
    seen.bottom = (g_probe.box[3] - oy) * sy;
    if (g_probe.readPixels && !g_probe.before.empty()) {
        VertexBuilder_Flush();
        const std::vector<uint8_t> after = ReadRect(g_probe.target, g_probe.read);
        if (after.size() == g_probe.before.size()) Measure(g_probe.before, after, &seen);
        if (seen.letterHeight >= 0) {
            seen.letterHeight *= sy;
            seen.inkHeight *= sy;
        }
    }
    g_probe.seen(seen, g_probe.user);
}

void DrawProbe_InstanceDrawn(const void* instance) {
    if (g_probe.seen) g_probe.instances.push_back(instance);
}

const std::vector<const void*>& DrawProbe_Instances() {
    return g_probe.instances;
}

double DrawProbe_Contrast(uint32_t a, uint32_t b) {
    const uint8_t ca[3] = {static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                           static_cast<uint8_t>(a)};
    const uint8_t cb[3] = {static_cast<uint8_t>(b >> 16), static_cast<uint8_t>(b >> 8),
                           static_cast<uint8_t>(b)};
    return Ratio(Luminance(ca), Luminance(cb));
}
