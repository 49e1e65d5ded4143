// Screen-space debug text in the runner's built-in bitmap font, and filled rectangles. The font is one
// 256 x 128 image laid out by a fixed table of cells: six rows of sixteen characters (32 to 127) and a
// row for 128 to 136, each cell as wide as its character and as high as its row. The shapes come from
// the runner's built-in default face, centred in their cells, so a whole display of debug text is one
// texture and one batch, and its widths never depend on what is installed.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/font/builtin_font.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

constexpr int32_t kGlyphCount = kDebugGlyphLast - kDebugGlyphFirst + 1;  // 105

// Cell widths, character 32 onwards; a row's cells lie one pixel apart from x 0.
constexpr uint8_t kWidths[kGlyphCount] = {
    7,  6,  8,  12, 11, 13, 12, 5,  7,  7,  9,  11, 6,  7,  6,  8,   // space ! " # $ % & ' ( ) * + , - . /
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 6,  6,  11, 11, 11, 10,  // 0-9 : ; < = > ?
    13, 11, 11, 11, 12, 10, 10, 12, 12, 6,  7,  11, 10, 13, 12, 12,  // @ A-O
    11, 12, 11, 11, 11, 12, 11, 13, 11, 11, 11, 7,  8,  7,  11, 9,   // P-Z [ \ ] ^ _
    10, 9,  10, 9,  10, 9,  7,  10, 10, 5,  5,  9,  5,  13, 10, 9,   // ` a-o
    10, 10, 7,  9,  7,  10, 9,  13, 9,  9,  9,  8,  5,  8,  11, 9,   // p-z { | } ~ and 127
    11, 11, 11, 11, 11, 11, 11, 11, 11,                              // 128-136
};

// Each row's top and height: rows with descenders are taller.
struct Row {
    uint8_t y, h;
};
constexpr Row kRows[] = {{0, 15}, {17, 13}, {32, 13}, {48, 15}, {65, 14}, {81, 17}, {104, 13}};

DebugGlyph g_glyphs[kGlyphCount];
DebugGlyph g_replacement;
bool g_tableBuilt = false;
GPUTexture* g_texture = nullptr;
std::vector<uint8_t> g_pixels;  // RGBA, kDebugFontWidth x kDebugFontHeight

void PutPixel(int32_t x, int32_t y, uint8_t alpha) {
    if (x < 0 || y < 0 || x >= kDebugFontWidth || y >= kDebugFontHeight) return;
    uint8_t* p = &g_pixels[(static_cast<size_t>(y) * kDebugFontWidth + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = std::max(p[3], alpha);
}

// A hollow box: what characters the face has no shape for look like.
void DrawBox(const DebugGlyph& cell) {
    for (int32_t x = cell.x + 1; x < cell.x + cell.w - 1; ++x) {
        PutPixel(x, cell.y + 2, 255);
        PutPixel(x, cell.y + cell.h - 2, 255);
    }
    for (int32_t y = cell.y + 2; y <= cell.y + cell.h - 2; ++y) {
        PutPixel(cell.x + 1, y, 255);
        PutPixel(cell.x + cell.w - 2, y, 255);
    }
}

const BuiltinFontGlyph* FaceGlyph(int32_t c) {
    const BuiltinFontDesc& f = g_BuiltinFont;
    const BuiltinFontGlyph* end = f.glyphs + f.glyphCount;
    const BuiltinFontGlyph* g =
        std::lower_bound(f.glyphs, end, c, [](const BuiltinFontGlyph& a, int32_t ch) { return a.ch < ch; });
    return (g != end && g->ch == c) ? g : nullptr;
}

// The face's shape centred in its cell, standing on a baseline 11 pixels below the cell's top: capitals
// and digits fill a 13-pixel row, descenders show in the taller rows.
constexpr int32_t kBaseline = 11;

void DrawShape(const DebugGlyph& cell, const BuiltinFontGlyph& g) {
    const BuiltinFontDesc& f = g_BuiltinFont;
    const int32_t left = cell.x + (cell.w - g.w) / 2;
    const int32_t top = cell.y + kBaseline - f.ascender;
    for (int32_t y = 0; y < g.h; ++y) {
        const int32_t ty = top + y;
        if (ty < cell.y || ty >= cell.y + cell.h) continue;
        for (int32_t x = 0; x < g.w; ++x) {
            const int32_t tx = left + x;
            if (tx < cell.x || tx >= cell.x + cell.w) continue;
            const uint8_t a = f.coverage[static_cast<size_t>(g.y + y) * f.width + g.x + x];
            if (a) PutPixel(tx, ty, a);
        }
    }
}

void BuildImage() {
    g_pixels.assign(static_cast<size_t>(kDebugFontWidth) * kDebugFontHeight * 4, 0);
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        const Row& row = kRows[i / 16];
        int32_t x = 0;
        for (int32_t k = i - i % 16; k < i; ++k) x += kWidths[k] + 1;
        DebugGlyph cell{static_cast<uint8_t>(x), row.y, kWidths[i], row.h};
        const int32_t c = kDebugGlyphFirst + i;
        if (c == kDebugGlyphLast) {  // the last cell stands a pixel higher and taller than its row
            cell.y = static_cast<uint8_t>(cell.y - 1);
            cell.h = static_cast<uint8_t>(cell.h + 1);
        }
        g_glyphs[i] = cell;
        if (c == ' ') continue;
        const BuiltinFontGlyph* g = c < 127 ? FaceGlyph(c) : nullptr;
        if (g)
            DrawShape(cell, *g);
        else
            DrawBox(cell);
    }
    // Characters past the table borrow the last row's free space for a box of their own.
    int32_t x = 0;
    for (int32_t i = 96; i < kGlyphCount; ++i) x += kWidths[i] + 1;
    g_replacement = DebugGlyph{static_cast<uint8_t>(x), kRows[6].y, 11, kRows[6].h};
    DrawBox(g_replacement);
    g_tableBuilt = true;
}

}  // namespace

const DebugGlyph& DebugText_Glyph(int32_t character) {
    if (!g_tableBuilt) BuildImage();
    if (character < kDebugGlyphFirst || character > kDebugGlyphLast) return g_replacement;
    return g_glyphs[character - kDebugGlyphFirst];
}

bool DebugText_LoadFont() {
    if (!g_tableBuilt) BuildImage();
    if (g_texture) return true;
    TextureInfo info;
    g_texture = GR_D3D_CreateTextureFromPixels(g_pixels.data(), g_pixels.size(), kDebugFontWidth,
                                               kDebugFontHeight, &info, kFormatRGBA8);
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
        if (bytes[n] != ' ' && bytes[n] != '\t') ++drawn;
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
        if (c != ' ' && out) {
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
