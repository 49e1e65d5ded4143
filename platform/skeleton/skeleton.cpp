// Bones, slots, skins, attachments and the posed skeleton.
#include <algorithm>
#include <cmath>

#include "platform/skeleton/skeleton.h"

namespace skl {

namespace {

bool g_yDown = false;
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

template <typename T>
T* FindByName(const std::vector<std::unique_ptr<T>>& items, const std::string& name) {
    for (const auto& item : items)
        if (item->name == name) return item.get();
    return nullptr;
}

}  // namespace

void SetYDown(bool on) {
    g_yDown = on;
}

bool YDown() {
    return g_yDown;
}

namespace {
constexpr uint8_t kScrambleSeed = 0x5B;
}  // namespace

void Scramble(char* text, size_t length) {
    uint8_t k = kScrambleSeed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) + k);
        k = static_cast<uint8_t>(k * (k + 1));
    }
}

void Descramble(char* text, size_t length) {
    uint8_t k = kScrambleSeed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) - k);
        k = static_cast<uint8_t>(k * (k + 1));
    }
}

void Color::Clamp() {
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    a = std::clamp(a, 0.0f, 1.0f);
}

// ---- skins ----

void Skin::SetAttachment(int32_t slotIndex, const std::string& attName, Attachment* attachment) {
    const auto key = std::make_pair(slotIndex, attName);
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].attachment = attachment;
        return;
    }
    index_[key] = entries_.size();
    entries_.push_back(Entry{slotIndex, attName, attachment});
}

Attachment* Skin::GetAttachment(int32_t slotIndex, const std::string& attName) const {
    auto it = index_.find(std::make_pair(slotIndex, attName));
    return it == index_.end() ? nullptr : entries_[it->second].attachment;
}

void Skin::AddSkin(const Skin& other) {
    for (const Entry& e : other.entries_) SetAttachment(e.slotIndex, e.name, e.attachment);
}

// ---- setup data ----

BoneData* SkeletonData::FindBone(const std::string& name) const {
    return FindByName(bones, name);
}
int32_t SkeletonData::FindBoneIndex(const std::string& name) const {
    const BoneData* b = FindBone(name);
    return b ? b->index : -1;
}
SlotData* SkeletonData::FindSlot(const std::string& name) const {
    return FindByName(slots, name);
}
int32_t SkeletonData::FindSlotIndex(const std::string& name) const {
    const SlotData* s = FindSlot(name);
    return s ? s->index : -1;
}
Skin* SkeletonData::FindSkin(const std::string& name) const {
    return FindByName(skins, name);
}
EventData* SkeletonData::FindEvent(const std::string& name) const {
    return FindByName(events, name);
}
Animation* SkeletonData::FindAnimation(const std::string& name) const {
    return FindByName(animations, name);
}

// ---- attachments ----

void RegionAttachment::UpdateOffset() {
    const float hw = width * 0.5f * scaleX, hh = height * 0.5f * scaleY;
    const float c = std::cos(rotation * kDegRad), s = std::sin(rotation * kDegRad);
    const float lx[4] = {-hw, -hw, hw, hw}, ly[4] = {-hh, hh, hh, -hh};
    for (int i = 0; i < 4; ++i) {
        offset[2 * i] = x + lx[i] * c - ly[i] * s;
        offset[2 * i + 1] = y + lx[i] * s + ly[i] * c;
    }
}

void RegionAttachment::SetUVs(float u, float v, float u2, float v2) {
    const float uv[8] = {u, v2, u, v, u2, v, u2, v2};
    std::copy(uv, uv + 8, uvs);
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out, int32_t at, int32_t stride) const {
    for (int i = 0; i < 4; ++i) {
        const float ox = offset[2 * i], oy = offset[2 * i + 1];
        out[at] = ox * bone.a + oy * bone.b + bone.worldX;
        out[at + 1] = ox * bone.c + oy * bone.d + bone.worldY;
        at += stride;
    }
}

void VertexAttachment::ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, int32_t start,
                                            int32_t count, float* out, int32_t at, int32_t stride) const {
    const int32_t end = start + count;
    if (bones.empty()) {
        const Bone& bone = slot.bone;
        for (int32_t v = start; v + 1 < end && size_t(v) + 1 < vertices.size(); v += 2) {
            const float vx = vertices[size_t(v)], vy = vertices[size_t(v) + 1];
            out[at] = vx * bone.a + vy * bone.b + bone.worldX;
            out[at + 1] = vx * bone.c + vy * bone.d + bone.worldY;
            at += stride;
        }
        return;
    }
    // Skip the influences of the vertices before start.
    size_t bi = 0, vi = 0;
    for (int32_t i = 0; i < start; i += 2) {
        const auto n = static_cast<size_t>(bones[bi]);
        bi += n + 1;
        vi += n * 3;
    }
    for (int32_t w = start; w < end; w += 2) {
        float wx = 0, wy = 0;
        const auto n = static_cast<size_t>(bones[bi++]);
        for (size_t k = 0; k < n; ++k, ++bi, vi += 3) {
            const Bone& bone = *skeleton.bones[static_cast<size_t>(bones[bi])];
            const float vx = vertices[vi], vy = vertices[vi + 1], weight = vertices[vi + 2];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[at] = wx;
        out[at + 1] = wy;
        at += stride;
    }
}

void MeshAttachment::UpdateUVs() {
    uvs.resize(regionUVs.size());
    const float u = region ? region->u : 0, v = region ? region->v : 0;
    const float w = region ? region->u2 - u : 1, h = region ? region->v2 - v : 1;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        uvs[i] = u + regionUVs[i] * w;
        uvs[i + 1] = v + regionUVs[i + 1] * h;
    }
}

std::unique_ptr<RegionAttachment> NewRegionAttachment(const std::string& name, const AtlasRegion* region) {
    auto r = std::make_unique<RegionAttachment>();
    r->name = name;
    r->path = name;
    r->region = region;
    if (region) {
        r->width = r->regionWidth = static_cast<float>(region->originalWidth);
        r->height = r->regionHeight = static_cast<float>(region->originalHeight);
        r->SetUVs(region->u, region->v, region->u2, region->v2);
    }
    r->UpdateOffset();
    return r;
}

// ---- bones ----

void Bone::SetToSetupPose() {
    x = data.x;
    y = data.y;
    rotation = data.rotation;
    scaleX = data.scaleX;
    scaleY = data.scaleY;
}

void Bone::UpdateWorldTransform(const Skeleton& skeleton) {
    const float r = rotation * kDegRad;
    const float cs = std::cos(r), sn = std::sin(r);
    const float la = cs * scaleX, lb = -sn * scaleY, lc = sn * scaleX, ld = cs * scaleY;
    if (!parent) {
        const float sx = skeleton.scaleX, sy = g_yDown ? -skeleton.scaleY : skeleton.scaleY;
        a = la * sx;
        b = lb * sx;
        c = lc * sy;
        d = ld * sy;
        worldX = x * sx + skeleton.x;
        worldY = y * sy + skeleton.y;
        return;
    }
    const Bone& p = *parent;
    worldX = p.a * x + p.b * y + p.worldX;
    worldY = p.c * x + p.d * y + p.worldY;
    a = p.a * la + p.b * lc;
    b = p.a * lb + p.b * ld;
    c = p.c * la + p.d * lc;
    d = p.c * lb + p.d * ld;
}

void Bone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
    const float det = a * d - b * c;
    const float px = wx - worldX, py = wy - worldY;
    if (det == 0) {
        *lx = *ly = 0;
        return;
    }
    *lx = (px * d - py * b) / det;
    *ly = (py * a - px * c) / det;
}

void Bone::LocalToWorld(float lx, float ly, float* wx, float* wy) const {
    *wx = lx * a + ly * b + worldX;
    *wy = lx * c + ly * d + worldY;
}

float Bone::WorldRotationX() const {
    return std::atan2(g_yDown ? -c : c, a) / kDegRad;
}
float Bone::WorldRotationY() const {
    return std::atan2(g_yDown ? -d : d, b) / kDegRad - 90.0f;
}
float Bone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float Bone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

// ---- slots and the skeleton ----

void Slot::SetToSetupPose(const Skeleton& skeleton) {
    color = data.color;
    dark = data.dark;
    attachment =
        data.attachmentName.empty() ? nullptr : skeleton.GetAttachment(data.index, data.attachmentName);
}

Skeleton::Skeleton(const SkeletonData& d) : data(d) {
    for (const auto& bd : data.bones)
        bones.push_back(
            std::make_unique<Bone>(*bd, bd->parent ? bones[size_t(bd->parent->index)].get() : nullptr));
    for (const auto& sd : data.slots) {
        slots.push_back(std::make_unique<Slot>(*sd, *bones[size_t(sd->bone->index)]));
        drawOrder.push_back(slots.back().get());
    }
    SetToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    for (auto& b : bones) b->UpdateWorldTransform(*this);
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (auto& b : bones) b->SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    drawOrder.clear();
    for (auto& s : slots) {
        drawOrder.push_back(s.get());
        s->SetToSetupPose(*this);
    }
}

Bone* Skeleton::FindBone(const std::string& name) {
    const int32_t i = data.FindBoneIndex(name);
    return i < 0 ? nullptr : bones[size_t(i)].get();
}

Slot* Skeleton::FindSlot(const std::string& name) {
    const int32_t i = data.FindSlotIndex(name);
    return i < 0 ? nullptr : slots[size_t(i)].get();
}

void Skeleton::SetSkin(Skin* newSkin) {
    if (newSkin == skin) return;
    if (newSkin) {
        for (auto& s : slots) {
            std::string name;
            if (skin) {
                if (!s->attachment) continue;
                for (const Skin::Entry& e : skin->Entries())
                    if (e.slotIndex == s->data.index && e.attachment == s->attachment) {
                        name = e.name;
                        break;
                    }
            } else {
                name = s->data.attachmentName;
            }
            if (name.empty()) continue;
            if (Attachment* a = newSkin->GetAttachment(s->data.index, name)) s->attachment = a;
        }
    }
    skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name) {
    Skin* s = data.FindSkin(name);
    if (!s) return false;
    SetSkin(s);
    return true;
}

Attachment* Skeleton::GetAttachment(int32_t slotIndex, const std::string& name) const {
    if (skin)
        if (Attachment* a = skin->GetAttachment(slotIndex, name)) return a;
    return data.defaultSkin ? data.defaultSkin->GetAttachment(slotIndex, name) : nullptr;
}

// ---- bounds ----

void SkeletonBounds::Update(const Skeleton& skeleton, bool updateAabb) {
    polygons.clear();
    boundingBoxes.clear();
    for (const auto& slot : skeleton.slots) {
        const Attachment* a = slot->attachment;
        if (!a || a->type != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(a);
        std::vector<float> poly(size_t(box->worldVerticesLength));
        box->ComputeWorldVertices(skeleton, *slot, 0, box->worldVerticesLength, poly.data(), 0, 2);
        polygons.push_back(std::move(poly));
        boundingBoxes.push_back(box);
    }
    if (updateAabb) UpdateAabb();
}

void SkeletonBounds::UpdateAabb() {
    bool first = true;
    minX = minY = maxX = maxY = 0;
    for (const auto& p : polygons)
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            if (first) {
                minX = maxX = p[i];
                minY = maxY = p[i + 1];
                first = false;
                continue;
            }
            minX = std::min(minX, p[i]);
            maxX = std::max(maxX, p[i]);
            minY = std::min(minY, p[i + 1]);
            maxY = std::max(maxY, p[i + 1]);
        }
}

bool SkeletonBounds::AabbContainsPoint(float x, float y) const {
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
}

bool SkeletonBounds::PolygonContainsPoint(const std::vector<float>& p, float x, float y) {
    const size_t n = p.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        if ((yi < y && yj >= y) || (yj < y && yi >= y))
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
    return inside;
}

bool SkeletonBounds::PolygonIntersectsSegment(const std::vector<float>& p, float x1, float y1, float x2,
                                              float y2) {
    // A little slack: segments clipped to the bounds' box end exactly on an edge.
    const auto within = [](float v, float a, float b) {
        return v >= std::min(a, b) - 1e-3f && v <= std::max(a, b) + 1e-3f;
    };
    const size_t n = p.size() / 2;
    const float w12 = x1 - x2, h12 = y1 - y2, det1 = x1 * y2 - y1 * x2;
    float x3 = p[2 * (n - 1)], y3 = p[2 * (n - 1) + 1];
    for (size_t i = 0; i < n; ++i) {
        const float x4 = p[2 * i], y4 = p[2 * i + 1];
        const float det2 = x3 * y4 - y3 * x4, w34 = x3 - x4, h34 = y3 - y4;
        const float det3 = w12 * h34 - h12 * w34;
        if (det3 != 0) {
            const float px = (det1 * w34 - w12 * det2) / det3, py = (det1 * h34 - h12 * det2) / det3;
            if (within(px, x3, x4) && within(px, x1, x2) && within(py, y3, y4) && within(py, y1, y2))
                return true;
        }
        x3 = x4;
        y3 = y4;
    }
    return false;
}

const BoundingBoxAttachment* SkeletonBounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (polygons[i].size() >= 6 && PolygonContainsPoint(polygons[i], x, y)) return boundingBoxes[i];
    return nullptr;
}

const BoundingBoxAttachment* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < polygons.size(); ++i)
        if (polygons[i].size() >= 4 && PolygonIntersectsSegment(polygons[i], x1, y1, x2, y2))
            return boundingBoxes[i];
    return nullptr;
}

}  // namespace skl
