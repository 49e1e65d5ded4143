// Drawing one line of text as textured quads in the shared vertex batch.
#include <algorithm>
#include <cmath>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

uint32_t AlphaByte(float alpha) {
    auto a = static_cast<int32_t>(alpha * 255.0f);
    return static_cast<uint32_t>(std::clamp(a, 0, 255));
}

// The pen's place and the quad's corners for one glyph; shared by the straight and rotated forms.
struct Axes {
    float rx, ry;  // one unit to the right
    float dx, dy;  // one unit down
};

}  // namespace

void CFontZV::CornerColours(uint32_t colour, float alpha, uint32_t out[4]) const {
    uint32_t word = (colour & 0xFFFFFFu) | (AlphaByte(alpha) << 24);
    out[0] = out[1] = out[2] = out[3] = word;
    if (Shader_CornerIdEnabled()) {
        out[0] &= ~0x00010001u;
        out[1] = (out[1] | 0x1u) & ~0x10000u;
        out[2] = (out[2] & ~0x1u) | 0x10000u;
        out[3] |= 0x00010001u;
    }
}

bool CFontZV::DrawSource(GPUTexture** tex, float* invW, float* invH, int32_t* ex, int32_t* ey) {
    TexturePage* page = nullptr;
    *ex = *ey = 0;
    if (pageEntry != nullptr) {
        page = GR_Texture_GetForDraw(pageEntry->page, false, false, false, true);
        *ex = pageEntry->x;
        *ey = pageEntry->y;
    } else if (texture >= 0 || MakeBuiltinTexture()) {
        page = GR_Texture_GetForDraw(texture, false, false, false, true);
    }
    if (page == nullptr || page->texture == nullptr) return false;
    *tex = page->texture;
    *invW = page->invTextureWidth;
    *invH = page->invTextureHeight;
    return true;
}

namespace {

// Walks the glyphs of a line: kerning, rendering into the cache, and the quads of the glyphs that have
// an image; `put` draws a glyph at the pen, `advance` moves the pen (by a kerning amount or a shift).
template <typename Put, typename Advance, typename After>
void WalkLine(CFontZV* font, const int32_t* text, Put put, Advance advance, After after) {
    const FontGlyph* prev = nullptr;
    for (const int32_t* c = text; *c != 0; ++c) {
        FontGlyph* g = font->GetGlyph(*c, true);
        if (prev && g && g->kerningCount > 0) {
            if (const FontKerningPair* k = font->FindKerning(prev->ch, g))
                advance(static_cast<float>(k->amount), false);
        }
        prev = g;
        if (g != nullptr) {
            // A run-time glyph that found no cell has no image to sample.
            const bool placed = !font->IsFreeType() || (g->x != -1 && g->y != -1);
            if (g->w * g->h > 0 && placed && !put(g)) return;
            advance(static_cast<float>(g->shift), true);
        }
        after(*c);
    }
}

template <typename Put, typename Advance>
void WalkLine(CFontZV* font, const int32_t* text, Put put, Advance advance) {
    WalkLine(font, text, put, advance, [](int32_t) {});
}

bool EmitGlyph(GPUTexture* tex, const float p[8], const FontGlyph* g, int32_t ex, int32_t ey, float iw,
               float ih, const uint32_t col[4]) {
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, tex, kVertexFormatTextured, 6));
    if (v == nullptr) return false;
    const float uL = static_cast<float>(ex + g->x - 1) * iw,
                uR = static_cast<float>(ex + g->x - 1 + g->w + 2) * iw;
    const float vT = static_cast<float>(ey + g->y - 1) * ih,
                vB = static_cast<float>(ey + g->y - 1 + g->h + 2) * ih;
    const float z = GR_GetDepth();
    v[0] = VertexTextured_At(p[0], p[1], z, col[0], uL, vT);
    v[1] = VertexTextured_At(p[2], p[3], z, col[1], uR, vT);
    v[2] = VertexTextured_At(p[4], p[5], z, col[2], uR, vB);
    v[3] = v[2];
    v[4] = VertexTextured_At(p[6], p[7], z, col[3], uL, vB);
    v[5] = v[0];
    return true;
}

void DrawAlong(CFontZV* font, float x, float y, const int32_t* text, const Axes& a, float xs, float ys,
               const uint32_t col[4], GPUTexture* tex, float iw, float ih, int32_t ex, int32_t ey,
               float letterSpacing = 0, float spaceExtra = 0, bool transformed = true) {
    const float pad = font->sdfEnabled ? static_cast<float>(font->sdfSpread) : 0.0f;
    float px = x, py = y;
    WalkLine(
        font, text,
        [&](const FontGlyph* g) {
            // A plain line keeps the texel of margin round each image one pixel wide at any scale;
            // a transformed line scales it with the glyph.
            const float offset = static_cast<float>(g->offset) - pad;
            const float along = transformed ? (offset - 1) * xs : offset * xs - 1;
            const float down = transformed ? -(pad + 1) * ys : -(pad + 1);
            const float w = static_cast<float>(g->w + 2) * xs, h = static_cast<float>(g->h + 2) * ys;
            float p[8];
            p[0] = px + along * a.rx + down * a.dx;
            p[1] = py + along * a.ry + down * a.dy;
            p[2] = p[0] + w * a.rx;
            p[3] = p[1] + w * a.ry;
            p[4] = p[2] + h * a.dx;
            p[5] = p[3] + h * a.dy;
            p[6] = p[0] + h * a.dx;
            p[7] = p[1] + h * a.dy;
            return EmitGlyph(tex, p, g, ex, ey, iw, ih, col);
        },
        [&](float units, bool) {
            px += units * xs * a.rx;
            py += units * xs * a.ry;
        },
        [&](int32_t c) {
            const float extra = letterSpacing + (c == 32 ? spaceExtra : 0.0f);
            px += extra * a.rx;
            py += extra * a.ry;
        });
}

Axes AxesFor(float angleDegrees) {
    if (std::fabs(angleDegrees) < 0.001f) return Axes{1, 0, 0, 1};
    const float r = angleDegrees * 0.017453292f;
    const float s = std::sin(r), c = std::cos(r);
    return Axes{c, -s, s, c};
}

bool SpriteInfo(int32_t sprite, FontSpriteInfo* info) {
    const FontSpriteHooks& hooks = Font_SpriteHooks();
    return hooks.describe && hooks.describe(sprite, info);
}

// A rotated sprite-font line starts moved by the sprite's origin turned with the line.
bool SpriteStart(int32_t sprite, float angle, float xs, float* x, float* y) {
    FontSpriteInfo info;
    if (!SpriteInfo(sprite, &info)) return false;
    if (std::fabs(angle) < 0.001f) return true;
    const float r = angle * 0.017453292f, s = std::sin(r), c = std::cos(r);
    const auto xo = static_cast<float>(info.originX), yo = static_cast<float>(info.originY);
    *x += xo * c * xs + yo * s * xs;
    *y += -xo * s * xs + yo * c * xs;
    return true;
}

}  // namespace

void CFontZV::DrawQuadLine(float x, float y, const int32_t* text, float angle, float xs, float ys,
                           uint32_t colour, float alpha, float letterSpacing, float spaceExtra,
                           bool transformed) {
    if (text == nullptr) return;
    GPUTexture* tex = nullptr;
    float iw = 0, ih = 0;
    int32_t ex = 0, ey = 0;
    if (!DrawSource(&tex, &iw, &ih, &ex, &ey)) return;
    uint32_t col[4];
    CornerColours(colour, alpha, col);
    DrawAlong(this, x, y, text, AxesFor(angle), xs, ys, col, tex, iw, ih, ex, ey, letterSpacing, spaceExtra,
              transformed);
}

void CFontZV::DrawLine(float x, float y, const int32_t* text, uint32_t colour, float alpha) {
    if (sprite >= 0) {
        DrawSpriteLine(x, y - static_cast<float>(ascenderOffset) * yScale, text, xScale, yScale, 0, &colour,
                       false, alpha, 0, 0);
        return;
    }
    DrawQuadLine(x, y - static_cast<float>(ascenderOffset) * yScale, text, 0, xScale, yScale, colour, alpha,
                 0, 0, false);
}

void CFontZV::DrawLineSpaced(float x, float y, const int32_t* text, uint32_t colour, float alpha,
                             float letterSpacing, float spaceExtra, const FontEffectParams*, bool baseline) {
    if (baseline) y += static_cast<float>(lineHeight - ascender - ascenderOffset) * yScale;
    if (sprite >= 0) {
        FontSpriteInfo info;
        if (!SpriteInfo(sprite, &info)) return;
        DrawSpriteLine(x + static_cast<float>(info.originX) * xScale,
                       y + static_cast<float>(info.originY) * yScale, text, xScale, yScale, 0, &colour, false,
                       alpha, letterSpacing, spaceExtra);
        return;
    }
    DrawQuadLine(x, y, text, 0, xScale, yScale, colour, alpha, letterSpacing, spaceExtra, false);
}

void CFontZV::DrawLineTransformed(float x, float y, const int32_t* text, float xs, float ys, float angle,
                                  uint32_t colour, float alpha) {
    const Axes a = AxesFor(angle);
    const float lift = static_cast<float>(ascenderOffset) * ys;
    if (sprite >= 0) {
        float sx = x - lift * a.dx, sy = y - lift * a.dy;
        if (!SpriteStart(sprite, angle, xs, &sx, &sy)) return;
        DrawSpriteLine(sx, sy, text, xs, ys, angle, &colour, false, alpha, 0, 0);
        return;
    }
    DrawQuadLine(x - lift * a.dx, y - lift * a.dy, text, angle, xs, ys, colour, alpha, 0, 0, true);
}

namespace {

// The gradient forms place each glyph's image with the general quad drawer of its source.
void DrawGradient(CFontZV* font, float x, float y, const int32_t* text, float xs, float ys, float angle,
                  uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const float width = static_cast<float>(font->MeasureLine(text, 0));
    const float pad = font->sdfEnabled ? static_cast<float>(font->sdfSpread) : 0.0f;
    const Axes a = AxesFor(angle);
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float radians = angle * 0.017453292f;
    float px = x, py = y, sum = 0;
    WalkLine(
        font, text,
        [&](const FontGlyph* g) {
            const float step = static_cast<float>(g->shift) * font->xScale;
            const float t0 = width != 0 ? sum / width : 0, t1 = width != 0 ? (sum + step) / width : 0;
            const uint32_t tl = Colour_Merge(c1, c2, t0), tr = Colour_Merge(c1, c2, t1);
            const uint32_t br = Colour_Merge(c4, c3, t1), bl = Colour_Merge(c4, c3, t0);
            float gx, gy;
            if (rotated) {
                const float along = (static_cast<float>(g->offset) - pad - 1) * xs, down = -(pad + 1) * ys;
                gx = px + along * a.rx + down * a.dx;
                gy = py + along * a.ry + down * a.dy;
            } else {
                // The straight form does not scale the offset and the pad.
                gx = px + static_cast<float>(g->offset) - pad - 1;
                gy = py - 1 - pad;
            }
            const float left = static_cast<float>(g->x - 1), top = static_cast<float>(g->y - 1);
            const float w = static_cast<float>(g->w + 2), h = static_cast<float>(g->h + 2);
            if (font->pageEntry != nullptr)
                GR_TPE_DrawGeneral(font->pageEntry, left, top, w, h, gx, gy, xs, ys, rotated ? radians : 0,
                                   tl, tr, br, bl, alpha);
            else
                GR_Texture_DrawGeneral(font->texture, left, top, w, h, gx, gy, xs, ys, rotated ? radians : 0,
                                       tl, tr, br, bl, alpha);
            return true;
        },
        [&](float units, bool shift) {
            px += units * xs * a.rx;
            py += units * xs * a.ry;
            // Kerning moves the pen but not the gradient's place.
            if (shift) sum += units * font->xScale;
        });
}

}  // namespace

void CFontZV::DrawLineColours(float x, float y, const int32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) {
    if (text == nullptr) return;
    if (sprite >= 0) {
        FontSpriteInfo info;
        if (!SpriteInfo(sprite, &info)) return;
        const uint32_t colours[4] = {c1, c2, c3, c4};
        DrawSpriteLine(
            x - static_cast<float>(info.originX) * xScale,
            y - static_cast<float>(ascenderOffset) * yScale - static_cast<float>(info.originY) * yScale, text,
            xScale, yScale, 0, colours, true, alpha, 0, 0);
        return;
    }
    DrawGradient(this, x, y - static_cast<float>(ascenderOffset) * yScale, text, xScale, yScale, 0, c1, c2,
                 c3, c4, alpha);
}

void CFontZV::DrawLineTransformedColours(float x, float y, const int32_t* text, float xs, float ys,
                                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                         float alpha) {
    if (text == nullptr) return;
    const Axes a = AxesFor(angle);
    const float lift = static_cast<float>(ascenderOffset) * ys;
    if (sprite >= 0) {
        float sx = x - lift * a.dx, sy = y - lift * a.dy;
        if (!SpriteStart(sprite, angle, xs, &sx, &sy)) return;
        const uint32_t colours[4] = {c1, c2, c3, c4};
        DrawSpriteLine(sx, sy, text, xs, ys, angle, colours, true, alpha, 0, 0);
        return;
    }
    DrawGradient(this, x - lift * a.dx, y - lift * a.dy, text, xs, ys, angle, c1, c2, c3, c4, alpha);
}

// ---- sprite fonts -------------------------------------------------------------------------------

void CFontZV::DrawSpriteLine(float x, float y, const int32_t* text, float xs, float ys, float angle,
                             const uint32_t* colours, bool gradient, float alpha, float letterSpacing,
                             float spaceExtra) {
    const FontSpriteHooks& hooks = Font_SpriteHooks();
    FontSpriteInfo info;
    if (text == nullptr || !SpriteInfo(sprite, &info) || !hooks.draw || !hooks.drawGeneral) return;
    const Axes a = AxesFor(angle);
    const float width = gradient ? static_cast<float>(MeasureLine(text, 0)) : 0.0f;
    float px = x, py = y, sum = 0;
    for (const int32_t* c = text; *c != 0; ++c) {
        if (const FontGlyph* g = GetGlyph(*c, true)) {
            const float step = static_cast<float>(g->shift) * xs;
            if (*c != 32) {
                const float along = static_cast<float>(g->offset) * xs;
                const float gx = px + along * a.rx, gy = py + along * a.ry;
                if (gradient) {
                    const float next = sum + static_cast<float>(g->shift) * xScale;
                    const float t0 = width != 0 ? sum / width : 0, t1 = width != 0 ? next / width : 0;
                    const uint32_t corners[4] = {
                        Colour_Merge(colours[0], colours[1], t0), Colour_Merge(colours[0], colours[1], t1),
                        Colour_Merge(colours[3], colours[2], t1), Colour_Merge(colours[3], colours[2], t0)};
                    hooks.drawGeneral(sprite, g->w, gx, gy, xs, ys, angle, corners, alpha);
                } else {
                    hooks.draw(sprite, g->w, gx, gy, xs, ys, angle, colours[0], alpha);
                }
            }
            px += step * a.rx;
            py += step * a.ry;
            sum += static_cast<float>(g->shift) * xScale;
        }
        const float extra = letterSpacing + (*c == 32 ? spaceExtra : 0.0f);
        px += extra * a.rx;
        py += extra * a.ry;
    }
}
