// Screen-space debug text in the runner's built-in bitmap font, and filled rectangles. The font is the
// built-in 256 x 128 image laid out by a fixed table of cells: six rows of sixteen characters (32 to
// 127) and a row for 128 to 136, each cell as wide as its character and as high as its row.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

GPUTexture* g_texture = nullptr;

// Spaces and tabs only move the pen; characters past the table keep a gap of the replacement cell's
// width but draw nothing. Characters below the table draw the replacement box.
bool DrawsGlyph(int32_t c) {
    return c != ' ' && c != '\t' && c <= kDebugGlyphLast;
}

}  // namespace

const DebugGlyph& DebugText_Glyph(int32_t character) {
    return BuiltinImage_DebugFontCell(character);
}

bool DebugText_LoadFont() {
    if (!g_texture) g_texture = BuiltinImage_Load(kBuiltinImageDebugFont);
    return g_texture != nullptr;
}

GPUTexture* DebugText_FontTexture() {
    return g_texture;
}

void DebugText_ForgetFont() {
    g_texture = nullptr;
}

int32_t DebugText_Draw(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t max) {
    if (!text) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int32_t n = 0, drawn = 0;
    for (; bytes[n] && (max < 0 || n < max); ++n)
        if (DrawsGlyph(bytes[n])) ++drawn;
    // Only the characters that draw take vertices, so nothing has to be given back to the batch.
    VertexTextured* out = nullptr;
    if (drawn > 0)
        out = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, g_texture, kVertexFormatTextured, drawn * 6));
    float pen = static_cast<float>(static_cast<int32_t>(x));
    const float top = static_cast<float>(static_cast<int32_t>(y));
    const float invW = 1.0f / kDebugFontWidth, invH = 1.0f / kDebugFontHeight;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = bytes[i];
        if (c == '\t') {
            pen = static_cast<float>((static_cast<int32_t>(pen) + 63) / 64 * 64);
            continue;
        }
        const DebugGlyph& g = DebugText_Glyph(c);
        const float w = g.w * sx, h = g.h * sy;
        if (DrawsGlyph(c) && out) {
            const float u0 = g.x * invW, v0 = g.y * invH, u1 = (g.x + g.w) * invW, v1 = (g.y + g.h) * invH;
            *out++ = VertexTextured_At(pen, top, 0.7f, colour, u0, v0);
            *out++ = VertexTextured_At(pen + w, top, 0.7f, colour, u1, v0);
            *out++ = VertexTextured_At(pen, top + h, 0.7f, colour, u0, v1);
            *out++ = VertexTextured_At(pen + w, top, 0.7f, colour, u1, v0);
            *out++ = VertexTextured_At(pen + w, top + h, 0.7f, colour, u1, v1);
            *out++ = VertexTextured_At(pen, top + h, 0.7f, colour, u0, v1);
        }
        pen += w;
    }
    return static_cast<int32_t>(pen - x);
}

int32_t DebugOverlay_DrawOutlinedText(float x, float y, uint32_t outline, uint32_t fill, const char* format,
                                      ...) {
    if (!format) return 0;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);  // longer texts are cut at 2047 characters
    va_end(args);
    DebugText_Draw(x - 1, y - 1, 1, 1, outline, text, -1);
    DebugText_Draw(x + 1, y - 1, 1, 1, outline, text, -1);
    DebugText_Draw(x - 1, y + 1, 1, 1, outline, text, -1);
    DebugText_Draw(x + 1, y + 1, 1, 1, outline, text, -1);
    return DebugText_Draw(x, y, 1, 1, fill, text, -1) + 2;
}

int32_t DebugText_MeasureWidth(const char* text, int32_t max) {
    if (!text) return 0;
    int32_t width = 0;
    for (int32_t i = 0; text[i] && (max < 0 || i < max); ++i)
        width += DebugText_Glyph(static_cast<unsigned char>(text[i])).w;
    return width;
}

void DebugOverlay_FillRect(float x, float y, float w, float h, uint32_t colour) {
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleStrip, GR_GetWhiteTexture(), kVertexFormatTextured, 4));
    if (!out) return;
    out[0] = VertexTextured_At(x, y + h, 0.0f, colour, 0, 0);
    out[1] = VertexTextured_At(x, y, 0.0f, colour, 0, 0);
    out[2] = VertexTextured_At(x + w, y + h, 0.0f, colour, 0, 0);
    out[3] = VertexTextured_At(x + w, y, 0.0f, colour, 0, 0);
}
