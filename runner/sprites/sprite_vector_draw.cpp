// Drawing one frame of a vector sprite: every shown display object places its shape's fills and
// outlines, already cut into triangles, through the object's matrix and the draw's own placement.
#include <algorithm>
#include <cmath>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_vector.h"

namespace {

// Vector coordinates are twips.
constexpr float kTwip = 0.05f;

// A row-vector affine map: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    static Affine From(const float m[16]) { return Affine{m[0], m[1], m[4], m[5], m[12], m[13]}; }
    // This map, then the other.
    Affine Then(const Affine& o) const {
        return Affine{a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
                      c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
    }
    void Apply(float x, float y, float* ox, float* oy) const {
        *ox = a * x + c * y + e;
        *oy = b * x + d * y + f;
    }
};

int32_t Byte(uint32_t c, int k) {
    return static_cast<int32_t>((c >> (8 * k)) & 0xFF);
}

// A solid colour through the draw colour, then the object's multiplier and offset.
uint32_t SolidColour(uint32_t c, uint32_t draw, const VectorDisplayObject& o) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t t = (Byte(c, k) * Byte(draw, k)) >> 8;
        out |= uint32_t(std::clamp(((o.multiplier[k] * t) >> 8) + o.offset[k], 0, 255)) << (8 * k);
    }
    return out;
}

// The colour of textured fills: the draw colour through the multiplier and offset.
uint32_t TexturedColour(uint32_t draw, const VectorDisplayObject& o) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= uint32_t(std::clamp((o.multiplier[k] * Byte(draw, k)) / 256 + o.offset[k], 0, 255)) << (8 * k);
    return out;
}

// Triangles of one vertex list, in chunks the batch can take.
void EmitSolid(const std::vector<float>& verts, const std::vector<uint16_t>& tris, const Affine& m,
               uint32_t colour) {
    const float z = GR_GetDepth();
    constexpr size_t kChunk = (VertexBuilder_MaxVerts / 3) * 3;
    for (size_t start = 0; start < tris.size(); start += kChunk) {
        const size_t n = std::min(kChunk, tris.size() - start);
        auto* v = static_cast<VertexColour*>(VertexBuilder_AllocVerts(
            kPrimTriangleList, nullptr, kVertexFormatColour, static_cast<int32_t>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = size_t(tris[start + i]) * 2;
            float x, y;
            m.Apply(verts[k], verts[k + 1], &x, &y);
            v[i] = VertexColour{x, y, z, colour};
        }
    }
}

void EmitTextured(const std::vector<float>& verts, const std::vector<uint16_t>& tris, const Affine& m,
                  const Affine& uv, int32_t texture, uint32_t colour) {
    TexturePage* page = GR_Texture_GetForDraw(texture, false, false, false, true);
    if (!page || !page->texture) return;
    const float z = GR_GetDepth();
    constexpr size_t kChunk = (VertexBuilder_MaxVerts / 3) * 3;
    for (size_t start = 0; start < tris.size(); start += kChunk) {
        const size_t n = std::min(kChunk, tris.size() - start);
        auto* v = static_cast<VertexTextured*>(VertexBuilder_AllocVerts(
            kPrimTriangleList, page->texture, kVertexFormatTextured, static_cast<int32_t>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = size_t(tris[start + i]) * 2;
            float x, y, u, w;
            m.Apply(verts[k], verts[k + 1], &x, &y);
            uv.Apply(verts[k], verts[k + 1], &u, &w);
            v[i] = VertexTextured_At(x, y, z, colour, u, w);
        }
    }
}

void DrawShape(const VectorData& data, const VectorItem& item, const Affine& m, uint32_t draw,
               const VectorDisplayObject& o) {
    if (item.type != 1) return;
    for (const VectorStyleGroup& g : item.groups)
        for (const VectorSubshape& s : g.subshapes) {
            if (s.fillIndex >= 0 && size_t(s.fillIndex) < g.fills.size() && !s.fillTris.empty()) {
                const VectorFillStyle& f = g.fills[size_t(s.fillIndex)];
                if (f.type == 1) {
                    EmitSolid(s.fillVerts, s.fillTris, m, SolidColour(f.colour, draw, o));
                } else if (f.type == 2 && f.textureId >= 0) {
                    // Gradient space spans -16384..16384 twips over the texture.
                    const Affine base{1.0f / 32768, 0, 0, 1.0f / 32768, 0.5f, 0.5f};
                    EmitTextured(s.fillVerts, s.fillTris, m, Affine::From(f.matrix).Then(base), f.textureId,
                                 TexturedColour(draw, o));
                } else if (f.type == 3 && f.bitmapItem >= 0 && size_t(f.bitmapItem) < data.items.size()) {
                    const VectorItem& b = data.items[size_t(f.bitmapItem)];
                    if (b.textureId >= 0 && b.width > 0 && b.height > 0) {
                        const Affine scale{1.0f / float(b.width), 0, 0, 1.0f / float(b.height), 0, 0};
                        EmitTextured(s.fillVerts, s.fillTris, m, Affine::From(f.matrix).Then(scale),
                                     b.textureId, TexturedColour(draw, o));
                    }
                }
            }
            if (s.lineIndex >= 0 && size_t(s.lineIndex) < g.lineColours.size() && !s.lineTris.empty())
                EmitSolid(s.lineVerts, s.lineTris, m,
                          SolidColour(g.lineColours[size_t(s.lineIndex)], draw, o));
        }
}

}  // namespace

void CSprite::DrawVectorFrame(int32_t frame, float originX, float originY, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha) const {
    const VectorData* data = vector;
    if (!data || data->frames.empty()) return;
    const auto count = static_cast<int32_t>(data->frames.size());
    int32_t f = frame % count;
    if (f < 0) f += count;
    const uint32_t draw =
        (colour & 0xFFFFFFu) | uint32_t(std::clamp(static_cast<int32_t>(alpha * 255.0f), 0, 255)) << 24;
    float rot[16];
    Matrix_BuildRotationZ(rot, angle);
    const Affine place = Affine{1, 0, 0, 1, -originX / kTwip, -originY / kTwip}
                             .Then(Affine{xscale * kTwip, 0, 0, yscale * kTwip, 0, 0})
                             .Then(Affine::From(rot))
                             .Then(Affine{1, 0, 0, 1, x, y});
    for (const VectorDisplayObject& o : data->frames[size_t(f)].objects) {
        // Clipping shapes mask others through the stencil, which this drawing does not use: they are
        // left out and what they would clip is drawn whole.
        if (!o.shown || o.clipDepth > 0) continue;
        DrawShape(*data, data->items[size_t(o.item)], Affine::From(o.matrix).Then(place), draw, o);
    }
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                              bool tileV, float areaX, float areaY, float areaWidth, float areaHeight,
                              uint32_t colour, float alpha) const {
    const CSprite& s = *this;
    if (xscale == 0 || yscale == 0) return;
    const float w = std::fabs(xscale) * static_cast<float>(s.width),
                h = std::fabs(yscale) * static_cast<float>(s.height);
    const float ox = static_cast<float>(s.originX) * xscale + (xscale < 0 ? w : 0);
    const float oy = static_cast<float>(s.originY) * yscale + (yscale < 0 ? h : 0);
    if (!tileH) areaX = 0;
    if (!tileV) areaY = 0;
    float cx = x - areaX - ox, cy = y - areaY - oy;
    if (w > 0 && (cx < 0 || cx >= w)) cx = std::fmod(std::fmod(cx, w) + w, w);
    if (h > 0 && (cy < 0 || cy >= h)) cy = std::fmod(std::fmod(cy, h) + h, h);
    const float ex = ox + areaX + (cx > 0 ? cx - w : cx), ey = oy + areaY + (cy > 0 ? cy - h : cy);
    // Copies beyond a few thousand in a direction would only ever cover a degenerate area.
    const auto columns =
        tileH && w > 0 ? std::min<int64_t>(static_cast<int64_t>(std::ceil(areaWidth / w)), 4096) : 0;
    const auto rows =
        tileV && h > 0 ? std::min<int64_t>(static_cast<int64_t>(std::ceil(areaHeight / h)), 4096) : 0;
    for (int64_t i = 0; i <= rows; ++i)
        for (int64_t j = 0; j <= columns; ++j)
            DrawVectorFrame(frame, static_cast<float>(s.originX), static_cast<float>(s.originY),
                            ex + static_cast<float>(j) * w, ey + static_cast<float>(i) * h, xscale, yscale, 0,
                            colour, alpha);
}
