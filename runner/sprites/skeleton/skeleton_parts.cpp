// What scripts change on a playing skeleton: its skin, custom attachments made from sprite frames,
// the attachments and colours of its slots, and its bones read and written through ds_maps.
#include <algorithm>
#include <cmath>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_map.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

void Skeleton_AddSlotMap(int32_t list, const std::string& slot, const std::string& bone,
                         const std::string& attachment);

namespace {

void Say(const char* format, const char* a = "", const char* b = "") {
    if (MainConsole) MainConsole->Output(format, a, b);
}

bool MapReal(CDS_Map* map, const char* key, float* out) {
    RValue k;
    RValue_InitConstString(&k, key);
    DsMapEntry* e = map->Find(&k);
    FreeValue(&k);
    if (!e) return false;
    *out = static_cast<float>(RValue_ToReal(&e->value));
    return true;
}

void Rotate(float x, float y, float px, float py, double degrees, float* ox, float* oy) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    *ox = static_cast<float>(c * (x - px) - s * (y - py) + px);
    *oy = static_cast<float>(c * (y - py) + s * (x - px) + py);
}

}  // namespace

// ---- skins ----

CSkeletonSkin::CSkeletonSkin(std::unique_ptr<skl::Skin> s)
    : KKObjectBase(0, VALUE_UNSET), skin(std::move(s)) {
    objectKind = OBJECT_KIND_SKELETON_SKIN;
    GC_RegisterObject(this);
}

CSkeletonSkin::~CSkeletonSkin() = default;

void CSkeletonSkin::Attach() {
    if (attachments++ == 0 && g_GCRootContainer) GC_AddRoot(this);
}

void CSkeletonSkin::Detach() {
    if (attachments > 0 && --attachments == 0 && g_GCRootContainer) GC_RemoveRoot(this);
}

CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const std::vector<std::string>& skins) const {
    auto skin = std::make_unique<skl::Skin>(name ? name : "");
    for (const std::string& n : skins) {
        const skl::Skin* s = data ? data->FindSkin(n) : nullptr;
        if (s)
            skin->AddSkin(*s);
        else
            Say("Skin %s not found in skeleton\n", n.c_str());
    }
    return new CSkeletonSkin(std::move(skin));
}

void CSkeletonInstance::DetachSkinObject() {
    if (!skinObject) return;
    if (skeleton && skeleton->skin == skinObject->skin.get()) skeleton->SetSkin(nullptr);
    skinObject->Detach();
    skinObject = nullptr;
}

void CSkeletonInstance::SetSkinObject(CSkeletonSkin* object) {
    if (!skeleton || !object || skeleton->skin == object->skin.get()) return;
    DetachSkinObject();
    object->Attach();
    skinObject = object;
    skeleton->SetSkin(object->skin.get());
    skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetSkinByName(const char* name) {
    DetachSkinObject();
    if (!skeleton || !data) return;
    skl::Skin* skin = name ? data->FindSkin(name) : data->defaultSkin;
    if (!skin) return;
    if (skeleton->skin && skeleton->skin->name == skin->name) return;
    skeleton->SetSkin(skin);
    skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
    return skeleton && skeleton->skin ? skeleton->skin->name : "";
}

// ---- custom attachments ----

void CSkeletonInstance::CreateSpriteAttachment(const char* name, CSprite* spr, int32_t frame, float x,
                                               float y, float xscale, float yscale, float rotation,
                                               uint32_t colour, float alpha, bool replace) {
    const char* sname = spr && spr->name ? spr->name : "";
    if (!spr || spr->kind != kSpriteBitmap || spr->frameCount <= 0 || !spr->frames) {
        Say("ERROR: Sprite '%s' is not valid for use as an attachment\n", sname);
        return;
    }
    int32_t f = frame % spr->frameCount;
    if (f < 0) f += spr->frameCount;
    const TPageEntry* e = spr->frames[f];
    const TexturePage* page = e ? GR_Texture_Find(e->page) : nullptr;
    if (!e || !page || !skeleton) {
        Say("ERROR: Sprite '%s' is not valid for use as an attachment\n", sname);
        return;
    }
    if (e->cropWidth != e->frameWidth || e->cropHeight != e->frameHeight || e->xOffset || e->yOffset)
        Say("WARNING: Sprite '%s' is cropped, sprites used by skeletons must be uncropped\n", sname);
    const float su = page->invTextureWidth, sv = page->invTextureHeight;
    auto it = std::find_if(custom.begin(), custom.end(),
                           [&](const CustomAttachment& c) { return c.attachment->name == name; });
    if (it != custom.end() && !replace) {
        Error_Raise("Custom attachment with name '%s' already exists", name);
        return;
    }
    CustomAttachment made;
    made.texture = e->page;
    made.atlas = std::make_unique<skl::Atlas>();
    skl::AtlasPage* p = made.atlas->AddPage(sname, page->width, page->height,
                                            new SkeletonPageTexture{nullptr, e->page, true});
    skl::AtlasRegion* region = made.atlas->AddRegion(p, name, e->width, e->height, e->x * su, e->y * sv,
                                                     (e->x + e->width) * su, (e->y + e->height) * sv);
    made.attachment = skl::NewRegionAttachment(name, region);
    skl::RegionAttachment& a = *made.attachment;
    a.x = x - e->xOffset;
    a.y = y - e->yOffset;
    a.scaleX = xscale;
    a.scaleY = yscale;
    a.rotation = rotation;
    a.color = skl::Color{static_cast<float>(colour & 0xFF) / 255.0f,
                         static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
    a.UpdateOffset();
    if (it != custom.end()) {
        ReplaceAttachmentOnSlots(it->attachment.get(), made.attachment.get());
        *it = std::move(made);
    } else {
        custom.push_back(std::move(made));
    }
}

bool CSkeletonInstance::DestroyAttachment(const char* name) {
    auto it = std::find_if(custom.begin(), custom.end(),
                           [&](const CustomAttachment& c) { return c.attachment->name == name; });
    if (it == custom.end()) return false;
    ReplaceAttachmentOnSlots(it->attachment.get(), nullptr);
    custom.erase(it);
    return true;
}

bool CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool customOnly) const {
    if (!customOnly && data && name) {
        const int32_t index = slot ? data->FindSlotIndex(slot) : -1;
        for (const auto& skin : data->skins)
            if (skin->GetAttachment(index, name)) return true;
    }
    for (const CustomAttachment& c : custom)
        if (name && c.attachment->name == name) return true;
    return false;
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool customOnly) {
    if (!skeleton) {
        Say("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
            name ? name : "", slotName);
        return;
    }
    if (!skeleton->skin) {
        Say("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
            name ? name : "", slotName);
        return;
    }
    skl::Slot* slot = skeleton->FindSlot(slotName);
    if (!slot) return;
    if (!name) {
        slot->attachment = nullptr;
        return;
    }
    if (!customOnly) {
        const int32_t index = slot->data.index;
        skl::Attachment* a = skeleton->skin->GetAttachment(index, name);
        for (size_t i = 0; !a && i < data->skins.size(); ++i) a = data->skins[i]->GetAttachment(index, name);
        if (a) {
            slot->attachment = a;
            return;
        }
    }
    for (CustomAttachment& c : custom)
        if (c.attachment->name == name) {
            slot->attachment = c.attachment.get();
            return;
        }
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slotName) const {
    const skl::Slot* slot = skeleton ? skeleton->FindSlot(slotName) : nullptr;
    return slot && slot->attachment ? slot->attachment->name : "";
}

void CSkeletonInstance::ReplaceAttachmentOnSlots(const skl::Attachment* old, skl::Attachment* replacement) {
    if (!skeleton) return;
    for (auto& s : skeleton->slots)
        if (s->attachment == old) s->attachment = replacement;
}

// ---- slot colours ----

int32_t CSkeletonInstance::GetSlotColour(const char* slotName) const {
    const skl::Slot* slot = skeleton ? skeleton->FindSlot(slotName) : nullptr;
    if (!slot) return -1;
    skl::Color c = slot->color;
    c.Clamp();
    const auto ch = [](float v) { return static_cast<uint32_t>(v * 255.0f) & 0xFF; };
    return static_cast<int32_t>(ch(c.r) | ch(c.g) << 8 | ch(c.b) << 16 | 0xFF000000u);
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const {
    const skl::Slot* slot = skeleton ? skeleton->FindSlot(slotName) : nullptr;
    return slot ? slot->color.a : 1.0f;
}

void CSkeletonInstance::SetSlotColour(const char* slotName, uint32_t colour) {
    skl::Slot* slot = skeleton ? skeleton->FindSlot(slotName) : nullptr;
    if (!slot) return;
    slot->color.r = static_cast<float>(colour & 0xFF) / 255.0f;
    slot->color.g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    slot->color.b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slotName, float alpha) {
    skl::Slot* slot = skeleton ? skeleton->FindSlot(slotName) : nullptr;
    if (slot) slot->color.a = alpha;
}

void CSkeletonInstance::ListSlotData(int32_t list) const {
    if (!skeleton) return;
    for (const auto& s : skeleton->slots)
        Skeleton_AddSlotMap(list, s->data.name, s->bone.data.name, s->attachment ? s->attachment->name : "");
}

// ---- bones ----

bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t mapIndex) const {
    const skl::BoneData* b = data && boneName ? data->FindBone(boneName) : nullptr;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!b || !map) return false;
    map->Clear();
    const std::pair<const char*, float> values[] = {{"length", b->length}, {"x", b->x},
                                                    {"y", b->y},           {"angle", b->rotation},
                                                    {"xscale", b->scaleX}, {"yscale", b->scaleY}};
    for (const auto& [k, v] : values) map->AddPair(k, v, nullptr);
    map->AddPair("parent", 0, b->parent ? b->parent->name.c_str() : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t mapIndex) {
    skl::BoneData* b = data && boneName ? data->FindBone(boneName) : nullptr;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!b || !map) return false;
    // The setup values belong to the sprite's data: every instance of the sprite sees the change.
    MapReal(map, "length", &b->length);
    MapReal(map, "x", &b->x);
    MapReal(map, "y", &b->y);
    MapReal(map, "angle", &b->rotation);
    MapReal(map, "xscale", &b->scaleX);
    MapReal(map, "yscale", &b->scaleY);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t mapIndex, const CInstance* inst) const {
    const skl::Bone* b = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!b || !map) return false;
    const float imageAngle = inst ? inst->imageAngle : 0;
    float wx, wy;
    Rotate(b->worldX, b->worldY, skeleton->x, skeleton->y, -imageAngle, &wx, &wy);
    map->Clear();
    const std::pair<const char*, float> values[] = {{"x", b->x},
                                                    {"y", b->y},
                                                    {"angle", b->rotation},
                                                    {"xscale", b->scaleX},
                                                    {"yscale", b->scaleY},
                                                    {"worldX", wx},
                                                    {"worldY", wy},
                                                    {"worldAngleX", b->WorldRotationX() - imageAngle},
                                                    {"worldAngleY", b->WorldRotationY() - imageAngle},
                                                    {"worldScaleX", b->WorldScaleX()},
                                                    {"worldScaleY", b->WorldScaleY()},
                                                    {"appliedAngle", b->rotation}};
    for (const auto& [k, v] : values) map->AddPair(k, v, nullptr);
    if (b->parent) map->AddPair("parent", 0, b->parent->data.name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t mapIndex, const CInstance* inst) {
    skl::Bone* b = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!b || !map) return false;
    MapReal(map, "angle", &b->rotation);
    MapReal(map, "xscale", &b->scaleX);
    MapReal(map, "yscale", &b->scaleY);
    const float imageAngle = inst ? inst->imageAngle : 0;
    float wx, wy;
    Rotate(b->worldX, b->worldY, skeleton->x, skeleton->y, -imageAngle, &wx, &wy);
    MapReal(map, "worldX", &wx);
    MapReal(map, "worldY", &wy);
    Rotate(wx, wy, skeleton->x, skeleton->y, imageAngle, &wx, &wy);
    if (std::fabs(wx - b->worldX) < 0.01f && std::fabs(wy - b->worldY) < 0.01f) {
        MapReal(map, "x", &b->x);
        MapReal(map, "y", &b->y);
    } else if (b->parent) {
        b->parent->WorldToLocal(wx, wy, &b->x, &b->y);
    } else {
        // The root's parent space is the skeleton's own placement.
        const float sx = skeleton->scaleX, sy = skl::YDown() ? -skeleton->scaleY : skeleton->scaleY;
        if (sx != 0) b->x = (wx - skeleton->x) / sx;
        if (sy != 0) b->y = (wy - skeleton->y) / sy;
    }
    skeleton->UpdateWorldTransform();
    return true;
}
