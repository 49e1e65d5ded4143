// Drawing one frame of a vector sprite: every shown display object places its shape's fills and
// outlines, already cut into triangles, through the object's matrix and the draw's own placement.
// Clipping shapes count themselves into the stencil so that the shapes they reach show only inside
// them; with anti-aliasing on, edges get a fringe of triangles that fades out to transparent.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/state/render_state.h"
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
uint32_t SolidColour(uint32_t c, uint32_t draw, const int32_t multiplier[4], const int32_t offset[4]) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t t = (Byte(c, k) * Byte(draw, k)) >> 8;
        out |= uint32_t(std::clamp(((multiplier[k] * t) >> 8) + offset[k], 0, 255)) << (8 * k);
    }
    return out;
}

// The colour of textured fills: the draw colour through the multiplier and offset.
uint32_t TexturedColour(uint32_t draw, const int32_t multiplier[4], const int32_t offset[4]) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= uint32_t(std::clamp((multiplier[k] * Byte(draw, k)) / 256 + offset[k], 0, 255)) << (8 * k);
    return out;
}

// Under a user shader solid fills are drawn as textured vertices, which is what such shaders take:
// from the page of the sprite's first texture-page frame at that frame's corner, or, for a sprite
// without page frames, from no texture at (0, 0).
struct SolidTexture {
    bool textured = false;
    TexturePage* page = nullptr;
    float u = 0, v = 0;
};

// How one display object is painted: its colours and whether its edges get a fringe.
struct Paint {
    const VectorDisplayObject* object = nullptr;
    uint32_t draw = 0, fringeDraw = 0;
    bool fringe = false;
    float fringeScale = 1;
    SolidTexture solid;
    uint32_t Solid(uint32_t c) const { return SolidColour(c, draw, object->multiplier, object->offset); }
    uint32_t SolidFringe(uint32_t c) const {
        return SolidColour(c, fringeDraw, object->multiplier, object->fringeOffset);
    }
    uint32_t Textured() const { return TexturedColour(draw, object->multiplier, object->offset); }
    uint32_t TexturedFringe() const {
        return TexturedColour(fringeDraw, object->multiplier, object->fringeOffset);
    }
};

// The corners of one vertex list: its fringe first, then its triangles. Reused by every shape.
std::vector<VectorCorner> g_corners;

const std::vector<VectorCorner>& Corners(const std::vector<float>& verts, const std::vector<uint16_t>& tris,
                                         const std::vector<uint16_t>& edges,
                                         const std::vector<float>& normals, const Paint& paint) {
    g_corners.clear();
    if (paint.fringe) VectorFringe_Corners(verts, normals, edges, paint.fringeScale, &g_corners);
    for (uint16_t k : tris)
        g_corners.push_back(VectorCorner{verts[size_t(k) * 2], verts[size_t(k) * 2 + 1], false});
    return g_corners;
}

// Whole triangles of corners, in chunks the batch can take.
constexpr size_t kChunk = (VertexBuilder_MaxVerts / 6) * 6;

// The texture coordinate of a corner is its own (twip) position through `uv`; no page: no texture.
void EmitTextured(const std::vector<VectorCorner>& corners, const Affine& m, const Affine& uv,
                  const TexturePage* page, uint32_t colour, uint32_t fringe) {
    const float z = GR_GetDepth();
    for (size_t start = 0; start < corners.size(); start += kChunk) {
        const size_t n = std::min(kChunk, corners.size() - start);
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, page ? page->texture : nullptr, kVertexFormatTextured,
                                     static_cast<int32_t>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const VectorCorner& c = corners[start + i];
            float x, y, u, w;
            m.Apply(c.x, c.y, &x, &y);
            uv.Apply(c.x, c.y, &u, &w);
            v[i] = VertexTextured_At(x, y, z, c.outer ? fringe : colour, u, w);
        }
    }
}

// Solid fills and outlines: plain coloured vertices, or under a user shader the solid texture at one
// fixed coordinate, so that the shader samples something of the sprite's own page.
void EmitSolid(const std::vector<VectorCorner>& corners, const Affine& m, const Paint& paint, uint32_t c) {
    const uint32_t colour = paint.Solid(c), fringe = paint.SolidFringe(c);
    if (paint.solid.textured) {
        EmitTextured(corners, m, Affine{0, 0, 0, 0, paint.solid.u, paint.solid.v}, paint.solid.page, colour,
                     fringe);
        return;
    }
    const float z = GR_GetDepth();
    for (size_t start = 0; start < corners.size(); start += kChunk) {
        const size_t n = std::min(kChunk, corners.size() - start);
        auto* v = static_cast<VertexColour*>(VertexBuilder_AllocVerts(
            kPrimTriangleList, nullptr, kVertexFormatColour, static_cast<int32_t>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const VectorCorner& c = corners[start + i];
            float x, y;
            m.Apply(c.x, c.y, &x, &y);
            v[i] = VertexColour{x, y, z, c.outer ? fringe : colour};
        }
    }
}

// The page of a texture-page frame of the sprite; null when the frame or its page cannot be had.
TexturePage* FramePage(const CSprite& sprite, int32_t frame, const TPageEntry** entry) {
    if (frame < 0 || size_t(frame) >= sprite.fileFrames.size() || !sprite.fileFrames[size_t(frame)])
        return nullptr;
    *entry = sprite.fileFrames[size_t(frame)];
    TexturePage* page = GR_Texture_GetForDraw((*entry)->page, false, false, false, true);
    return page && page->texture ? page : nullptr;
}

TexturePage* OwnPage(int32_t texture) {
    TexturePage* page = texture >= 0 ? GR_Texture_GetForDraw(texture, false, false, false, true) : nullptr;
    return page && page->texture ? page : nullptr;
}

void SetAddressing(uint32_t mode) {
    RenderStateManager::SetSamplerState(0, kSS_AddressU, mode);
    RenderStateManager::SetSamplerState(0, kSS_AddressV, mode);
}

constexpr uint32_t kRepeat = 0, kClamp = 1;

// A textured fill's source: its page and the map from the shape's twips to the page's coordinates.
struct FillSource {
    TexturePage* page = nullptr;
    Affine uv;
    uint32_t addressing = kClamp;
    bool missingFrame = false;  // a texture-page frame the fill names cannot be had
};

// The page of the texture-page frame a fill names; null (the fill's group then ends) when it cannot
// be had.
const TPageEntry* FrameSource(const CSprite& sprite, int32_t frame, FillSource* src) {
    const TPageEntry* e = nullptr;
    src->page = FramePage(sprite, frame, &e);
    src->missingFrame = !src->page;
    return src->page ? e : nullptr;
}

FillSource GradientSource(const CSprite& sprite, const VectorFillStyle& f) {
    FillSource src;
    // Gradient space spans -16384..16384 twips over the texture.
    const Affine base = Affine::From(f.matrix).Then(Affine{1.0f / 32768, 0, 0, 1.0f / 32768, 0.5f, 0.5f});
    if (f.frameIndex == -1) {
        src.page = OwnPage(f.textureId);
        src.uv = base;
        return src;
    }
    const TPageEntry* e = FrameSource(sprite, f.frameIndex, &src);
    if (!e) return src;
    // 0..1 spans the entry from its first texel to its last.
    const float iw = src.page->invTextureWidth, ih = src.page->invTextureHeight;
    src.uv = base.Then(Affine{float(e->width - 1) * iw, 0, 0, float(e->height - 1) * ih, float(e->x) * iw,
                              float(e->y) * ih});
    return src;
}

FillSource BitmapSource(const CSprite& sprite, const VectorData& data, const VectorFillStyle& f) {
    FillSource src;
    // Kinds 0 and 2 repeat the bitmap over the fill; the others stretch its edges.
    src.addressing = (f.kind & ~2) != 0 ? kClamp : kRepeat;
    if (f.bitmapItem < 0 || size_t(f.bitmapItem) >= data.items.size()) return src;
    const VectorItem& b = data.items[size_t(f.bitmapItem)];
    if (b.frameIndex == -1) {
        if (b.width <= 0 || b.height <= 0) return src;
        src.page = OwnPage(b.textureId);
        src.uv =
            Affine::From(f.matrix).Then(Affine{1.0f / float(b.width), 0, 0, 1.0f / float(b.height), 0, 0});
        return src;
    }
    const TPageEntry* e = FrameSource(sprite, b.frameIndex, &src);
    if (!e) return src;
    if (e->width <= 0 || e->height <= 0) {
        src.page = nullptr;
        return src;
    }
    // The fill's matrix works in the image's own pixels; the page may hold it at another size.
    const float w = e->width, h = e->height;
    const float ow = b.width > 0 ? float(b.width) : w, oh = b.height > 0 ? float(b.height) : h;
    src.uv = Affine::From(f.matrix)
                 .Then(Affine{1, 0, 0, 1, float(e->x) * ow / w, float(e->y) * oh / h})
                 .Then(Affine{w / ow * src.page->invTextureWidth, 0, 0, h / oh * src.page->invTextureHeight,
                              0, 0});
    return src;
}

// Draws one fill; false when a texture-page frame it names cannot be had, which ends the group.
bool DrawFill(const CSprite& sprite, const VectorData& data, const VectorFillStyle& f,
              const std::vector<VectorCorner>& corners, const Affine& m, const Paint& paint) {
    if (f.type == kVectorFillSolid) {
        EmitSolid(corners, m, paint, f.colour);
        return true;
    }
    if (f.type != kVectorFillGradient && f.type != kVectorFillBitmap) return true;
    const FillSource src =
        f.type == kVectorFillGradient ? GradientSource(sprite, f) : BitmapSource(sprite, data, f);
    if (src.missingFrame) return false;
    if (!src.page) return true;
    SetAddressing(src.addressing);
    EmitTextured(corners, m, src.uv, src.page, paint.Textured(), paint.TexturedFringe());
    return true;
}

// Vertex lists are indexed by 16 bits: a fill with more vertices than that is refused whole.
constexpr size_t kMaxSubshapeVerts = 65536;

void VectorShape_Draw(const CSprite& sprite, const VectorData& data, const VectorItem& item, const Affine& m,
                      const Paint& paint) {
    if (item.type != kVectorItemShape) return;
    for (const VectorStyleGroup& g : item.groups)
        for (const VectorSubshape& s : g.subshapes) {
            if (s.fillIndex >= 0 && !s.fillTris.empty()) {
                if (s.fillVerts.size() / 2 > kMaxSubshapeVerts) {
                    if (!s.tooManyVertsSaid && MainConsole)
                        MainConsole->Output("SWF subshape has too many verts!!\n");
                    s.tooManyVertsSaid = true;
                    continue;
                }
                // The reader keeps one fringe normal per fill vertex, so the normals never outnumber
                // the vertices checked above.
                if (size_t(s.fillIndex) < g.fills.size() &&
                    !DrawFill(sprite, data, g.fills[size_t(s.fillIndex)],
                              Corners(s.fillVerts, s.fillTris, s.fillEdges, s.fillNormals, paint), m, paint))
                    break;
            }
            // No 16-bit index reaches past the first 65536 outline vertices: any more are never drawn.
            if (s.lineIndex >= 0 && size_t(s.lineIndex) < g.lineColours.size() && !s.lineTris.empty())
                EmitSolid(Corners(s.lineVerts, s.lineTris, s.lineEdges, s.lineNormals, paint), m, paint,
                          g.lineColours[size_t(s.lineIndex)]);
        }
}

void ToMatrix(const Affine& a, float out[16]) {
    const float m[16] = {a.a, a.b, 0, 0, a.c, a.d, 0, 0, 0, 0, 1, 0, a.e, a.f, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// What every object of one frame draw shares.
struct FrameDraw {
    const CSprite* sprite = nullptr;
    const VectorData* data = nullptr;
    Affine place;
    uint32_t draw = 0;
    SolidTexture solid;
};

// One display object through the frame's placement; a clipping shape never gets a fringe.
void DrawObject(const FrameDraw& frame, const VectorDisplayObject& o, bool fringe) {
    if (!o.shown) return;
    Paint paint;
    paint.object = &o;
    paint.draw = frame.draw;
    paint.fringeDraw = frame.draw & 0xFFFFFFu;
    paint.fringe = fringe;
    paint.solid = frame.solid;
    const Affine shape = Affine::From(o.matrix).Then(frame.place);
    if (fringe) {
        float m[16], wvp[16];
        int32_t viewport[4];
        ToMatrix(shape, m);
        GR_GetMatrix(kMatrixWorldViewProj, wvp);
        GR_GetViewport(viewport);
        paint.fringeScale = VectorFringe_Scale(m, wvp, float(viewport[2]), float(viewport[3]),
                                               g_GRDrawSwitches.vectorAntialiasLevel);
    }
    VectorShape_Draw(*frame.sprite, *frame.data, frame.data->items[size_t(o.item)], shape, paint);
}

SolidTexture SolidFillTexture(const CSprite& sprite) {
    SolidTexture t;
    if (!Shader_UserShaderCurrent()) return t;
    t.textured = true;
    const TPageEntry* e = nullptr;
    TexturePage* page = FramePage(sprite, 0, &e);
    if (!page) return t;
    t.page = page;
    t.u = float(e->x) * page->invTextureWidth;
    t.v = float(e->y) * page->invTextureHeight;
    return t;
}

// The stencil states a frame's clipping shapes change and the addressing its fills set, kept to be
// put back.
struct StencilStates {
    static constexpr int32_t kFuncEqual = 3, kFuncAlways = 8, kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;
    static constexpr int32_t kSaved[6] = {kRS_ColourWriteEnable, kRS_StencilEnable, kRS_StencilPass,
                                          kRS_StencilFunc,       kRS_StencilRef,    kRS_ZWriteEnable};
    uint32_t saved[6] = {};
    uint32_t addressU = 0, addressV = 0;
    StencilStates() {
        for (int i = 0; i < 6; ++i) saved[i] = RenderStateManager::GetRenderState(kSaved[i]);
        addressU = RenderStateManager::GetSamplerState(0, kSS_AddressU);
        addressV = RenderStateManager::GetSamplerState(0, kSS_AddressV);
    }
    ~StencilStates() {
        for (int i = 0; i < 6; ++i) RenderStateManager::SetRenderState(kSaved[i], saved[i]);
        RenderStateManager::SetSamplerState(0, kSS_AddressU, addressU);
        RenderStateManager::SetSamplerState(0, kSS_AddressV, addressV);
    }
    // Clipping shapes count themselves into the stencil, unseen.
    static void Write(uint32_t op) {
        RenderStateManager::SetRenderState(kRS_StencilEnable, 1);
        RenderStateManager::SetRenderState(kRS_StencilFunc, kFuncAlways);
        RenderStateManager::SetRenderState(kRS_StencilPass, op);
        RenderStateManager::SetRenderState(kRS_ColourWriteEnable, 0);
        RenderStateManager::SetRenderState(kRS_ZWriteEnable, 0);
    }
    // Other shapes show only where all `depth` active clipping shapes cover.
    void Test(int32_t depth) const {
        RenderStateManager::SetRenderState(kRS_StencilRef, uint32_t(depth));
        RenderStateManager::SetRenderState(kRS_StencilFunc, kFuncEqual);
        RenderStateManager::SetRenderState(kRS_StencilPass, kOpKeep);
        RenderStateManager::SetRenderState(kRS_ColourWriteEnable, saved[0]);
        RenderStateManager::SetRenderState(kRS_ZWriteEnable, saved[5]);
    }
};

}  // namespace

void VectorFringe_Corners(const std::vector<float>& verts, const std::vector<float>& normals,
                          const std::vector<uint16_t>& edges, float scale, std::vector<VectorCorner>* out) {
    if (normals.size() != verts.size()) return;
    const size_t count = verts.size() / 2;
    auto inner = [&](size_t k) { return VectorCorner{verts[k * 2], verts[k * 2 + 1], false}; };
    auto outer = [&](size_t k) {
        return VectorCorner{verts[k * 2] + normals[k * 2] * scale,
                            verts[k * 2 + 1] + normals[k * 2 + 1] * scale, true};
    };
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        const size_t a = edges[e], b = edges[e + 1];
        if (a >= count || b >= count) continue;
        out->insert(out->end(), {inner(a), inner(b), outer(a), outer(a), inner(b), outer(b)});
    }
}

float VectorFringe_Scale(const float shape[16], const float worldViewProj[16], float viewportWidth,
                         float viewportHeight, float level) {
    float m[16];
    Matrix_Multiply(m, shape, worldViewProj);
    // A point (x, y, 0, 1) of the shape's space, after the perspective divide, in viewport units.
    auto project = [&](float x, float y, float* sx, float* sy) {
        const float w = x * m[3] + y * m[7] + m[15];
        const float d = w != 0 ? 1.0f / w : 1.0f;
        *sx = (x * m[0] + y * m[4] + m[12]) * d * viewportWidth;
        *sy = (x * m[1] + y * m[5] + m[13]) * d * viewportHeight;
    };
    float ox, oy, xx, xy, yx, yy;
    project(0, 0, &ox, &oy);
    project(1, 0, &xx, &xy);
    project(0, 1, &yx, &yy);
    const float p = 0.5f * std::max(std::hypot(xx - ox, xy - oy), std::hypot(yx - ox, yy - oy));
    return p > 0 ? level / p : level;
}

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
    FrameDraw fd;
    fd.sprite = this;
    fd.data = data;
    fd.draw = draw;
    fd.place = Affine{1, 0, 0, 1, -originX / kTwip, -originY / kTwip}
                   .Then(Affine{xscale * kTwip, 0, 0, yscale * kTwip, 0, 0})
                   .Then(Affine::From(rot))
                   .Then(Affine{1, 0, 0, 1, x, y});
    fd.solid = SolidFillTexture(*this);
    const bool antialias = g_GRDrawSwitches.vectorAntialias;
    StencilStates states;
    // Clipping shapes in force, and how many: later shapes show where the stencil holds that count.
    std::vector<const VectorDisplayObject*> clips;
    int32_t active = 0;
    for (const VectorDisplayObject& o : data->frames[size_t(f)].objects) {
        // Clips that end below this object take their count back out of the stencil.
        for (auto it = clips.begin(); it != clips.end();) {
            if ((*it)->clipDepth >= o.depth) {
                ++it;
                continue;
            }
            StencilStates::Write(StencilStates::kOpDecrement);
            DrawObject(fd, **it, false);
            states.Test(--active);
            it = clips.erase(it);
        }
        const bool clip = o.clipDepth > 0;
        if (clip) {
            StencilStates::Write(StencilStates::kOpIncrement);
            clips.push_back(&o);
            ++active;
        }
        if (active == 0) RenderStateManager::SetRenderState(kRS_StencilEnable, 0);
        DrawObject(fd, o, antialias && !clip);
        if (clip) states.Test(active);
    }
    if (!clips.empty()) {
        StencilStates::Write(StencilStates::kOpDecrement);
        for (const VectorDisplayObject* c : clips) DrawObject(fd, *c, false);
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
