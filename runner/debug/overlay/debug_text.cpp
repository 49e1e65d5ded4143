// Screen-space debug text in the runner's built-in bitmap font, and filled rectangles. The font image
// is made once from the GUI library's embedded fixed-width font: each character gets a cell of its
// advance width and the font's line height, packed into one 256 x 128 image, so a whole display of
// debug text is one texture and one batch.
#include <imgui.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

constexpr int32_t kGlyphCount = kDebugGlyphLast - kDebugGlyphFirst + 1;  // 105
constexpr float kFontPixels = 13.0f;

DebugGlyph g_glyphs[kGlyphCount];
DebugGlyph g_replacement;
bool g_tableBuilt = false;
GPUTexture* g_texture = nullptr;
std::vector<uint8_t> g_pixels;  // RGBA, kDebugFontWidth x kDebugFontHeight

void PutPixel(int32_t x, int32_t y, uint8_t alpha) {
    if (x < 0 || y < 0 || x >= kDebugFontWidth || y >= kDebugFontHeight) return;
    uint8_t* p = &g_pixels[(static_cast<size_t>(y) * kDebugFontWidth + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = alpha;
}

// A hollow box: what characters the font has no glyph for look like.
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

void BuildImage() {
    g_pixels.assign(static_cast<size_t>(kDebugFontWidth) * kDebugFontHeight * 4, 0);
    ImFontAtlas atlas;
    ImFontConfig config;
    config.SizePixels = kFontPixels;
    ImFont* font = atlas.AddFontDefault(&config);
    unsigned char* alpha = nullptr;
    int atlasW = 0, atlasH = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &atlasW, &atlasH);
    const int32_t cellH = static_cast<int32_t>(kFontPixels);
    int32_t penX = 0, penY = 0;
    auto place = [&](int32_t w) {
        if (penX + w > kDebugFontWidth) {
            penX = 0;
            penY += cellH + 1;
        }
        DebugGlyph cell{static_cast<uint8_t>(penX), static_cast<uint8_t>(penY), static_cast<uint8_t>(w),
                        static_cast<uint8_t>(cellH)};
        penX += w + 1;
        return cell;
    };
    const int32_t advance = font ? static_cast<int32_t>(font->FindGlyph('M')->AdvanceX + 0.5f) : 7;
    for (int32_t c = kDebugGlyphFirst; c <= kDebugGlyphLast; ++c) {
        const ImFontGlyph* g =
            (font && c < 128) ? font->FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
        const int32_t w = g ? static_cast<int32_t>(g->AdvanceX + 0.5f) : advance;
        DebugGlyph cell = place(w > 0 ? w : advance);
        g_glyphs[c - kDebugGlyphFirst] = cell;
        if (!g) {
            DrawBox(cell);
            continue;
        }
        const int32_t u0 = static_cast<int32_t>(g->U0 * atlasW + 0.5f),
                      v0 = static_cast<int32_t>(g->V0 * atlasH + 0.5f);
        const int32_t u1 = static_cast<int32_t>(g->U1 * atlasW + 0.5f),
                      v1 = static_cast<int32_t>(g->V1 * atlasH + 0.5f);
        const int32_t ox = static_cast<int32_t>(g->X0), oy = static_cast<int32_t>(g->Y0);
        for (int32_t y = v0; y < v1; ++y)
            for (int32_t x = u0; x < u1; ++x) {
                const uint8_t a = alpha[static_cast<size_t>(y) * atlasW + x];
                const int32_t tx = cell.x + ox + (x - u0), ty = cell.y + oy + (y - v0);
                if (a && tx < cell.x + cell.w && ty < cell.y + cell.h) PutPixel(tx, ty, a);
            }
    }
    g_replacement = place(advance);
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
