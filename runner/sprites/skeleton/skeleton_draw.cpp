// A posed skeleton turned into textured triangles (per-slot blend modes and colours), the skeleton
// drawing calls, and the geometric questions asked of a skeleton's bounding polygons.
#include <algorithm>
#include <cmath>

#include "runner/core/error/console.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/library/ds/ds_entries.h"
#include "runner/library/ds/ds_list.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// World vertices of every attachment drawn, shared and grown to the next power of two.
std::vector<float> g_worldVertices;

float* EnsureVertexBuffer(size_t floats) {
    if (g_worldVertices.size() < floats) {
        size_t n = 16;
        while (n < floats) n <<= 1;
        g_worldVertices.resize(n);
    }
    return g_worldVertices.data();
}

uint32_t Channel(float v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF;
}

void BlendFactors(skl::BlendMode mode, uint32_t* src, uint32_t* dest) {
    switch (mode) {
        case skl::BlendMode::Additive:
            *src = 5, *dest = 2;
            break;
        case skl::BlendMode::Multiply:
            *src = 9, *dest = 6;
            break;
        case skl::BlendMode::Screen:
            *src = 2, *dest = 4;
            break;
        default:
            *src = 5, *dest = 6;
            break;
    }
}

// The texture of a region's page and the map of the region's coordinates into it.
struct PageTexture {
    TexturePage* page = nullptr;
    float u0 = 0, v0 = 0, us = 1, vs = 1;
};

bool ResolvePage(const skl::AtlasRegion* region, PageTexture* out) {
    if (!region || !region->page) return false;
    const auto* rec = static_cast<const SkeletonPageTexture*>(region->page->rendererObject);
    if (!rec) return false;
    const int32_t id = rec->entry ? rec->entry->page : rec->texture;
    TexturePage* page = id >= 0 ? GR_Texture_GetForDraw(id, false, false, false, true) : nullptr;
    if (!page || !page->texture) return false;
    out->page = page;
    if (rec->entry) {
        // The atlas page lies inside a texture page at the entry's place.
        out->u0 = static_cast<float>(rec->entry->x) * page->invTextureWidth;
        out->v0 = static_cast<float>(rec->entry->y) * page->invTextureHeight;
        out->us = static_cast<float>(rec->entry->width) * page->invTextureWidth;
        out->vs = static_cast<float>(rec->entry->height) * page->invTextureHeight;
    }
    return true;
}

void Emit(const float* verts, const float* uvs, const uint16_t* indices, size_t count, const PageTexture& tex,
          uint32_t colour, double c, double s, float cx, float cy) {
    const float z = GR_GetDepth();
    constexpr size_t kChunk = (VertexBuilder_MaxVerts / 3) * 3;
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t n = std::min(kChunk, count - start);
        auto* v = static_cast<VertexTextured*>(VertexBuilder_AllocVerts(
            kPrimTriangleList, tex.page->texture, kVertexFormatTextured, static_cast<int32_t>(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = size_t(indices[start + i]) * 2;
            const double x = verts[k] - cx, y = verts[k + 1] - cy;
            v[i] = VertexTextured_At(static_cast<float>(x * c - y * s + cx),
                                     static_cast<float>(x * s + y * c + cy), z, colour,
                                     tex.u0 + uvs[k] * tex.us, tex.v0 + uvs[k + 1] * tex.vs);
        }
    }
}

// The dark colour of the slots (two-colour tint) goes to shaders that declare the uniform; it is
// sent, and the batch flushed for it, only when the value or the shader changes.
struct TintBlackCache {
    const ShaderRecord* shader = nullptr;
    int32_t compiled = -1;
    int32_t handle = -1;
    float last[4] = {};
};
TintBlackCache g_tintBlack;

class TintBlack {
  public:
    TintBlack() {
        ShaderRecord* current = Shader_GetPending();
        const int32_t compiled = current ? current->compiled : -1;
        if (current != g_tintBlack.shader || compiled != g_tintBlack.compiled) {
            g_tintBlack.shader = current;
            g_tintBlack.compiled = compiled;
            g_tintBlack.handle = current ? Shader_GetUniform(current, "zv_SpineTintBlackColour") : -1;
            changed_ = true;
        }
    }
    void Send(const float value[4]) {
        if (!g_tintBlack.shader || g_tintBlack.handle == -1) return;
        if (!changed_ && std::equal(value, value + 4, g_tintBlack.last)) return;
        VertexBuilder_Flush();
        if (Shader_PendingChanged()) Shader_ApplyPending();
        std::copy(value, value + 4, g_tintBlack.last);
        Shader_SetUniformFloats(g_tintBlack.handle, 4, value);
        changed_ = false;
    }

  private:
    bool changed_ = false;
};

// A temporary state for one drawing call, or the instance's own.
struct StateFor {
    CSkeletonInstance* state = nullptr;
    std::unique_ptr<CSkeletonInstance> temporary;
    StateFor(CSkeletonSprite* sprite, CInstance* inst) {
        if (inst) state = Skeleton_OfInstance(inst);
        if (state && state->sprite != sprite) state = nullptr;
        if (!state) {
            temporary = std::make_unique<CSkeletonInstance>(sprite);
            state = temporary.get();
        }
    }
};

void SetAnimationAndSkin(CSkeletonInstance* st, const char* animation, const char* skin) {
    if (!animation || st->GetTrackAnimationName(0) != animation) st->SetAnimation(animation, true, nullptr);
    if (!skin || st->GetSkinName() != skin) st->SetSkinByName(skin);
}

}  // namespace

void Skeleton_DrawSkeleton(CSkeletonSprite* sprite, const skl::Skeleton& skeleton, uint32_t colour,
                           float alpha, float angle, float cx, float cy) {
    const bool blendModes = g_GRDrawSwitches.skeletonBlendModes;
    uint32_t saved[4] = {};
    const int kStates[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
    if (blendModes)
        for (int i = 0; i < 4; ++i) saved[i] = RenderStateManager::GetRenderState(kStates[i]);
    const float dr = static_cast<float>(colour & 0xFF) / 255.0f,
                dg = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                db = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    TintBlack tint;
    const double r = -angle * kPi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    skl::SkeletonClipping* clipper = sprite ? sprite->clipper.get() : nullptr;
    for (const skl::Slot* slot : skeleton.drawOrder) {
        const skl::Attachment* att = slot->attachment;
        if (!att) {
            if (clipper) clipper->ClipEnd(*slot);
            continue;
        }
        if (blendModes) {
            uint32_t src, dest;
            BlendFactors(slot->data.blend, &src, &dest);
            RenderStateManager::SetRenderState(kRS_SrcBlend, src);
            RenderStateManager::SetRenderState(kRS_DestBlend, dest);
            RenderStateManager::SetRenderState(kRS_SrcBlendAlpha, src);
            RenderStateManager::SetRenderState(kRS_DestBlendAlpha, dest);
        }
        const float dark[4] = {dr * slot->dark.r, dg * slot->dark.g, db * slot->dark.b, alpha};
        tint.Send(dark);
        skl::Color ac;
        const skl::AtlasRegion* region = nullptr;
        const float* verts = nullptr;
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        size_t count = 0, floats = 0;
        if (att->type == skl::AttachmentType::Region) {
            const auto* ra = static_cast<const skl::RegionAttachment*>(att);
            ac = ra->color;
            region = ra->region;
            float* w = EnsureVertexBuffer(8);
            ra->ComputeWorldVertices(slot->bone, w, 0, 2);
            verts = w;
            floats = 8;
            uvs = ra->uvs;
            indices = kQuad;
            count = 6;
        } else if (att->type == skl::AttachmentType::Mesh) {
            const auto* ma = static_cast<const skl::MeshAttachment*>(att);
            ac = ma->color;
            region = ma->region;
            float* w = EnsureVertexBuffer(size_t(ma->worldVerticesLength));
            ma->ComputeWorldVertices(skeleton, *slot, 0, ma->worldVerticesLength, w, 0, 2);
            verts = w;
            floats = size_t(ma->worldVerticesLength);
            uvs = ma->uvs.data();
            indices = ma->triangles.data();
            count = ma->triangles.size();
        } else if (att->type == skl::AttachmentType::Clipping) {
            if (sprite && !sprite->clipper) sprite->clipper = std::make_unique<skl::SkeletonClipping>();
            clipper = sprite ? sprite->clipper.get() : nullptr;
            if (clipper)
                clipper->ClipStart(skeleton, *slot, static_cast<const skl::ClippingAttachment*>(att));
            continue;
        }
        PageTexture tex;
        if (count && ResolvePage(region, &tex)) {
            if (clipper && clipper->IsClipping()) {
                clipper->ClipTriangles(verts, static_cast<int32_t>(floats), indices,
                                       static_cast<int32_t>(count), uvs, 2);
                if (clipper->cutsSpent && sprite && !sprite->clipCutsReported) {
                    sprite->clipCutsReported = true;
                    MainConsole->Output(
                        "Skeleton clipping of slot %s needs more than the %lld cuts one clip may make; what "
                        "lies past them is not drawn\n",
                        slot->data.name.c_str(), static_cast<long long>(skl::kMaxClipCuts));
                }
                verts = clipper->clippedVertices.data();
                uvs = clipper->clippedUVs.data();
                indices = clipper->clippedTriangles.data();
                count = clipper->clippedTriangles.size();
            }
            const skl::Color& k = skeleton.color;
            const skl::Color& sc = slot->color;
            const uint32_t vc = Channel(k.r * sc.r * ac.r * dr) | Channel(k.g * sc.g * ac.g * dg) << 8 |
                                Channel(k.b * sc.b * ac.b * db) << 16 |
                                Channel(k.a * sc.a * ac.a * alpha) << 24;
            if (count) Emit(verts, uvs, indices, count, tex, vc, c, s, cx, cy);
        }
        if (clipper) clipper->ClipEnd(*slot);
    }
    if (clipper) clipper->ClipEnd();
    if (blendModes)
        for (int i = 0; i < 4; ++i) RenderStateManager::SetRenderState(kStates[i], saved[i]);
}

void Skeleton_DrawLine(float x1, float y1, float x2, float y2) {
    if (!Shader_GetPending()) {
        GR_Draw_Line(x1, y1, x2, y2);
        return;
    }
    // A game shader reads texture coordinates: the line goes out textured, on the white texture.
    GPUTexture* white = GR_GetWhiteTexture();
    if (!white) return;
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimLineList, white, kVertexFormatTextured, 2));
    if (!v) return;
    const float z = GR_GetDepth();
    const uint32_t colour = GR_Draw_GetColour();
    v[0] = VertexTextured_At(x1, y1, z, colour, 0, 0);
    v[1] = VertexTextured_At(x2, y2, z, colour, 0, 0);
}

void Skeleton_DrawBounds(const skl::SkeletonBounds& b) {
    Skeleton_DrawLine(b.minX, b.minY, b.minX, b.maxY);
    Skeleton_DrawLine(b.minX, b.maxY, b.maxX, b.maxY);
    Skeleton_DrawLine(b.maxX, b.maxY, b.maxX, b.minY);
    Skeleton_DrawLine(b.maxX, b.minY, b.minX, b.minY);
    for (const auto& p : b.polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            Skeleton_DrawLine(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
        }
    }
}

// ---- drawing calls ----

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha, CSprite* spr) {
    skl::SetYDown(true);
    CInstance* owner = g_CurrentDrawInstance;
    CSkeletonInstance* st = owner ? Skeleton_OfInstance(owner) : nullptr;
    if (st && st->sprite == this) {
        if (!st->skeleton) return;
        st->Update(frame, x, y, xscale, yscale, angle, owner, spr);
        Skeleton_DrawSkeleton(this, *st->skeleton, colour, alpha, angle, st->skeleton->x, st->skeleton->y);
        if (st->drawCollision && st->bounds) Skeleton_DrawBounds(*st->bounds);
        return;
    }
    DrawAnimation(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr, spr);
}

void CSkeletonSprite::DrawAnimation(const char* animation, const char* skin, float frame, float x, float y,
                                    float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                    CInstance* inst, CSprite* spr) {
    skl::SetYDown(true);
    StateFor f(this, inst);
    CSkeletonInstance* st = f.state;
    if (!st->skeleton) return;
    const skl::Animation* before = st->currentAnimation;
    SetAnimationAndSkin(st, animation, skin);
    if (st->currentAnimation != before) st->dirty = true;
    st->Update(frame, x, y, xscale, yscale, angle, nullptr, spr);
    Skeleton_DrawSkeleton(this, *st->skeleton, colour, alpha, angle, st->skeleton->x, st->skeleton->y);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y,
                               float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    skl::SetYDown(true);
    CSkeletonInstance st(this);
    if (!st.skeleton) return;
    st.SetAnimation(animation, true, nullptr);
    st.SetSkinByName(skin);
    const skl::TrackEntry* e = st.state->GetCurrent(0);
    const float duration = e && e->animation ? e->animation->duration : 0;
    const float length = st.GetTrackFrameCount(nullptr, 0);
    const float frame = duration > 0 ? std::floor(time / duration * length + 0.5f) : 0;
    st.Update(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    Skeleton_DrawSkeleton(this, *st.skeleton, colour, alpha, angle, st.skeleton->x, st.skeleton->y);
}

void CSkeletonSprite::DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin,
                                   float frame, float x, float y, float xscale, float yscale, float angle,
                                   uint32_t colour, float alpha) {
    skl::SetYDown(true);
    if (!source) return;
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(*source);
    if (!copy.skeleton) return;
    copy.SetAnimation(animation, true, nullptr);
    copy.SetSkinByName(skin);
    copy.Update(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    for (const auto& slot : source->skeleton->slots)
        if (slot->attachment)
            for (const auto& c : copy.custom)
                if (c.attachment->name == slot->attachment->name) {
                    copy.SetAttachment(slot->data.name.c_str(), c.attachment->name.c_str(), true);
                    break;
                }
    Skeleton_DrawSkeleton(this, *copy.skeleton, colour, alpha, angle, copy.skeleton->x, copy.skeleton->y);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle, CSprite* spr) {
    skl::SetYDown(true);
    CSkeletonInstance st(this);
    if (!st.skeleton) return;
    st.SetAnimation(animation, true, nullptr);
    st.Update(frame, x, y, xscale, yscale, angle, nullptr, spr);
    if (st.bounds) Skeleton_DrawBounds(*st.bounds);
}

// ---- bounds and collision ----

bool CSkeletonInstance::GetBoundingBox(float frame, float x, float y, float xscale, float yscale, float a,
                                       float out[4]) {
    CInstance* owner = g_CurrentDrawInstance;
    Update(frame, x, y, xscale, yscale, a, nullptr, owner ? Sprite_Data(owner->spriteIndex) : nullptr);
    return GetMinMax(out);
}

bool CSkeletonInstance::CollidesWithPoint(float frame, float x, float y, float xs, float ys, float a,
                                          float px, float py) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    return bounds && bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollidesWithLine(float frame, float x, float y, float xs, float ys, float a, float x1,
                                         float y1, float x2, float y2) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    return bounds && bounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollidesWithRectangle(float frame, float x, float y, float xs, float ys, float a,
                                              float x1, float y1, float x2, float y2) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    if (!bounds) return false;
    const float segs[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& sg : segs)
        if (bounds->IntersectsSegment(sg[0], sg[1], sg[2], sg[3])) return true;
    return false;
}

bool CSkeletonInstance::CollidesWithSkeleton(float frame, float x, float y, float xs, float ys, float a,
                                             CSkeletonInstance* other, float oframe, float ox, float oy,
                                             float oxs, float oys, float oa) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    if (!other || !bounds) return false;
    other->Update(oframe, ox, oy, oxs, oys, oa, nullptr, nullptr);
    if (!other->bounds) return false;
    for (const auto& p : other->bounds->polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            if (bounds->IntersectsSegment(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1])) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollidesWithEllipse(float frame, float x, float y, float xs, float ys, float a,
                                            float x1, float y1, float x2, float y2) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    if (!bounds || bounds->polygons.empty() || !skeleton) return false;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (rx <= 0 || ry <= 0) return false;
    const auto l = static_cast<int64_t>(std::floor(std::max(bounds->minX, x1)));
    const auto r = static_cast<int64_t>(std::ceil(std::min(bounds->maxX, x2)));
    const auto t = static_cast<int64_t>(std::floor(std::max(bounds->minY, y1)));
    const auto b = static_cast<int64_t>(std::ceil(std::min(bounds->maxY, y2)));
    for (int64_t i = l; i <= r; ++i)
        for (int64_t j = t; j <= b; ++j) {
            const double u = (double(i) - cx) / rx, v = (double(j) - cy) / ry;
            if (u * u + v * v > 1) continue;
            if (bounds->ContainsPoint(static_cast<float>(i), static_cast<float>(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::CollidesWithMask(float frame, float x, float y, float xs, float ys, float a,
                                         const CSprite* spr, int32_t spriteFrame, const float box[4],
                                         float ox, float oy, float sx, float sy, float oangle) {
    Update(frame, x, y, xs, ys, a, nullptr, nullptr);
    if (!spr || spr->frameCount <= 0 || !bounds || bounds->polygons.empty() || sx == 0 || sy == 0)
        return false;
    const uint8_t* mask = spr->GetCollisionMask(spriteFrame);
    const float rho = -oangle * 3.1415927f / 180.0f;
    const float c = std::cos(rho), s = std::sin(rho);
    const auto l = static_cast<int64_t>(std::floor(std::max(bounds->minX, box[0])));
    const auto r = static_cast<int64_t>(std::ceil(std::min(bounds->maxX, box[2])));
    const auto t = static_cast<int64_t>(std::floor(std::max(bounds->minY, box[1])));
    const auto b = static_cast<int64_t>(std::ceil(std::min(bounds->maxY, box[3])));
    for (int64_t i = l; i <= r; ++i)
        for (int64_t j = t; j <= b; ++j) {
            const float di = static_cast<float>(i) - ox, dj = static_cast<float>(j) - oy;
            const auto mx = static_cast<int32_t>((dj * s + di * c) / sx + static_cast<float>(spr->originX));
            const auto my = static_cast<int32_t>((dj * c - di * s) / sy + static_cast<float>(spr->originY));
            const bool set = mask ? spr->TestMaskPoint(mx, my, mask)
                                  : mx >= 0 && my >= 0 && mx < spr->width && my < spr->height;
            if (set && bounds->ContainsPoint(static_cast<float>(i), static_cast<float>(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::GetMinMax(float out[4]) {
    UpdateWorldAndBounds();
    if (!bounds || bounds->polygons.empty()) return false;
    out[0] = bounds->minX;
    out[1] = bounds->minY;
    out[2] = bounds->maxX;
    out[3] = bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
    UpdateWorldAndBounds();
    return bounds ? static_cast<int32_t>(bounds->polygons.size()) : 0;
}

bool CSkeletonInstance::GetBounds(int32_t index, std::string* name, std::vector<float>* points) {
    UpdateWorldAndBounds();
    if (!bounds || index < 0 || size_t(index) >= bounds->polygons.size()) return false;
    *name = bounds->boundingBoxes[size_t(index)]->name;
    *points = bounds->polygons[size_t(index)];
    return true;
}

// ---- slots under a point ----

namespace {

float Cross(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Every edge cross product of the polygon with the point has the sign wanted (strictly).
bool StrictlyInside(const float* v, size_t n, float px, float py, bool negative) {
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float c = Cross(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1], px, py);
        if (negative ? c >= 0 : c <= 0) return false;
    }
    return true;
}

bool InsideEitherWinding(const float* v, size_t n, float px, float py) {
    return StrictlyInside(v, n, px, py, true) || StrictlyInside(v, n, px, py, false);
}

}  // namespace

void Skeleton_FindSlotsAtPoint(CSkeletonSprite* sprite, CInstance* inst, const char* animation,
                               const char* skin, float frame, float x, float y, float xscale, float yscale,
                               float angle, float px, float py, int32_t list) {
    DsList_Clear(list);
    skl::SetYDown(true);
    StateFor f(sprite, inst);
    CSkeletonInstance* st = f.state;
    if (!st->skeleton) return;
    if (f.temporary || animation) st->SetAnimation(animation, true, nullptr);
    if (f.temporary || skin) st->SetSkinByName(skin);
    st->Update(frame, x, y, xscale, yscale, angle, inst, nullptr);
    std::vector<std::string> hits;
    for (const skl::Slot* slot : st->skeleton->drawOrder) {
        const skl::Attachment* att = slot->attachment;
        if (!att) continue;
        bool hit = false;
        if (att->type == skl::AttachmentType::Region) {
            float w[8];
            static_cast<const skl::RegionAttachment*>(att)->ComputeWorldVertices(slot->bone, w, 0, 2);
            hit = InsideEitherWinding(w, 4, px, py);
        } else if (att->type == skl::AttachmentType::BoundingBox || att->type == skl::AttachmentType::Mesh) {
            const auto* va = static_cast<const skl::VertexAttachment*>(att);
            std::vector<float> w(size_t(va->worldVerticesLength));
            va->ComputeWorldVertices(*st->skeleton, *slot, 0, va->worldVerticesLength, w.data(), 0, 2);
            if (att->type == skl::AttachmentType::BoundingBox) {
                hit = InsideEitherWinding(w.data(), w.size() / 2, px, py);
            } else {
                const auto* ma = static_cast<const skl::MeshAttachment*>(att);
                for (size_t k = 0; !hit && k + 2 < ma->triangles.size(); k += 3) {
                    const float tri[6] = {w[2 * ma->triangles[k]],     w[2 * ma->triangles[k] + 1],
                                          w[2 * ma->triangles[k + 1]], w[2 * ma->triangles[k + 1] + 1],
                                          w[2 * ma->triangles[k + 2]], w[2 * ma->triangles[k + 2] + 1]};
                    hit = InsideEitherWinding(tri, 3, px, py);
                }
            }
        }
        if (hit) hits.push_back(slot->data.name);
    }
    CDS_List* l = DsList_Find(list);
    if (!l) return;
    for (size_t i = hits.size(); i-- > 0;) {
        RValue v;
        RValue_InitString(&v, hits[i].c_str());
        l->Add(&v);
        FreeValue(&v);
    }
}
