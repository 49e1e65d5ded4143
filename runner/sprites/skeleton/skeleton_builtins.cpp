// The skeleton_* and draw_skeleton* built-ins: tracks and mixes, skins, attachments made from sprite
// frames, bones and slots, bounding polygons, name lists and drawing outside an instance's Draw.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/library/array/array_ops.h"
#include "runner/library/ds/ds_list.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

namespace {

using Args = RValue*;

// Self's skeleton state; null (after the instance-context error when self is no instance) when
// there is none.
CSkeletonInstance* SelfSkeleton(CInstance* self) {
    KKObjectBase* o = Self_AsObject(self);
    if (!o || o->objectKind != OBJECT_KIND_INSTANCE) {
        Arg_RequireInstanceSelf(self);
        return nullptr;
    }
    CSkeletonInstance* st = Skeleton_OfInstance(self);
    return st && st->skeleton ? st : nullptr;
}

void ResultString(RValue& result, const std::string& text) {
    FreeValueIfCounted(&result);
    RValue_InitString(&result, text.c_str());
}

CSprite* SpriteArg(Args a, int32_t i) {
    return Sprite_Data(
        static_cast<int32_t>(Arg_GetRefChecked(a, i, REFTYPE_SPRITE, Sprite_Exists, false, false)));
}

// The list argument: an existing ds_list, else the error.
bool ListArg(Args a, int32_t i, int32_t* list) {
    *list = Arg_GetInt32(a, i);
    if (DsList_Find(*list)) return true;
    Error_Raise("Data structure with index does not exist.");
    return false;
}

void ResultArray(RValue& result, const std::vector<double>& values) {
    Array_NewResult(result);
    for (size_t i = values.size(); i-- > 0;)
        if (RValue* cell = Array_ElementForWrite(&result, static_cast<int32_t>(i)))
            AssignReal(cell, values[i]);
}

// ---- animation and tracks ----

void F_AnimationSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const bool loop = argc > 1 ? Arg_GetBool(a, 1) : true;
    if (!st->SetAnimation(Arg_GetString(a, 0), loop, self)) {
        self->imageIndex = 0;
        st->SetTrackFrame(0, 0);
    }
    Arg_ResultReal(result, 1);
}

void F_AnimationSetExt(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const int32_t track = Arg_GetInt32(a, 1);
    const bool loop = argc > 2 ? Arg_GetBool(a, 2) : true;
    if (!st->SetAnimationOnTrack(Arg_GetString(a, 0), track, loop, self) && track == 0) {
        self->imageIndex = 0;
        st->SetTrackFrame(0, 0);
    }
    Arg_ResultReal(result, 1);
}

void F_AnimationGet(RValue& result, CInstance* self, CInstance*, int32_t, Args) {
    ResultString(result, "");
    if (CSkeletonInstance* st = SelfSkeleton(self)) ResultString(result, st->GetTrackAnimationName(0));
}

void F_AnimationGetExt(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    ResultString(result, "");
    CSkeletonInstance* st = SelfSkeleton(self);
    if (st && argc == 1) ResultString(result, st->GetTrackAnimationName(Arg_GetInt32(a, 0)));
}

void F_AnimationMix(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 3)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    st->SetMix(Arg_GetString(a, 0), Arg_GetString(a, 1), Arg_GetFloat(a, 2));
    Arg_ResultReal(result, 1);
}

void F_AnimationClear(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    st->ClearTrack(Arg_GetInt32(a, 0), argc > 1 && Arg_GetBool(a, 1), argc > 2 ? Arg_GetFloat(a, 2) : 0.0f);
}

void F_AnimationGetFrame(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    st->UpdateForInstance(self);
    Arg_ResultReal(result, st->GetTrackFrame(Arg_GetInt32(a, 0)));
}

void F_AnimationSetFrame(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 2)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self)) st->SetTrackFrame(Arg_GetInt32(a, 0), Arg_GetFloat(a, 1));
}

void F_AnimationGetPosition(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const int32_t track = Arg_GetInt32(a, 0);
    st->UpdateForInstance(self);
    const double count = std::trunc(st->GetTrackFrameCount(nullptr, track));
    const double frame = std::trunc(st->GetTrackFrame(track));
    if (count != 0) Arg_ResultReal(result, std::clamp(frame / count, 0.0, 1.0));
}

void F_AnimationSetPosition(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 2)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const int32_t track = Arg_GetInt32(a, 0);
    double p = Arg_GetReal(a, 1);
    if (std::isnan(p)) return;
    p -= std::trunc(p);
    if (p < 0) p += 1;
    const double count = std::trunc(st->GetTrackFrameCount(nullptr, track));
    if (count == 0) return;
    double frame = std::trunc(count * p);
    if (frame < 0) frame = 0;
    if (frame >= count) frame = count - 1;
    st->SetTrackFrame(track, static_cast<float>(frame));
}

void F_AnimationIsFinished(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    AssignBool(&result, false);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    st->UpdateForInstance(self);
    AssignBool(&result, st->IsTrackFinished(Arg_GetInt32(a, 0)));
}

void F_AnimationIsLooping(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    AssignBool(&result, false);
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        AssignBool(&result, st->IsTrackLooping(Arg_GetInt32(a, 0)));
}

void F_AnimationGetDuration(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->GetAnimationDuration(Arg_GetString(a, 0)));
}

void F_AnimationGetFrames(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->GetAnimationFrames(Arg_GetString(a, 0)));
}

void F_AnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    if (!Arg_HasCount(argc, 2)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    std::vector<float> frames;
    if (!st || !st->GetEventFrames(Arg_GetString(a, 0), Arg_GetString(a, 1), &frames)) {
        ResultArray(result, {-1});
        return;
    }
    ResultArray(result, std::vector<double>(frames.begin(), frames.end()));
}

// ---- skins and attachments ----

void F_SkinSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    KKObjectBase* o = RValue_Kind(&a[0]) == VALUE_OBJECT ? ValueAsObject(&a[0]) : nullptr;
    if (o && o->objectKind == OBJECT_KIND_SKELETON_SKIN) {
        // The result stays -1 for a skin struct.
        st->SetSkinObject(static_cast<CSkeletonSkin*>(o));
        return;
    }
    st->SetSkinByName(Arg_GetString(a, 0));
    Arg_ResultReal(result, 1);
}

void F_SkinCreate(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    if (!Arg_HasCount(argc, 2)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (RValue_Kind(&a[1]) != VALUE_ARRAY || !a[1].arr) {
        Error_Raise("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array",
                    RValue_KindName(&a[1]));
        return;
    }
    std::vector<std::string> names;
    const ScriptArray* arr = a[1].arr;
    for (int32_t i = 0; i < arr->length; ++i) {
        const RValue* e = &arr->items[i];
        if (RValue_Kind(e) != VALUE_STRING) {
            Error_Raise(
                "skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String",
                i, RValue_KindName(e));
            return;
        }
        names.push_back(RValue_StringText(e) ? RValue_StringText(e) : "");
    }
    if (!st) return;
    const std::string name = Arg_GetString(a, 0);
    FreeValueIfCounted(&result);
    SetValueToObject(&result, st->CreateSkin(name.c_str(), names));
}

void F_SkinGet(RValue& result, CInstance* self, CInstance*, int32_t, Args) {
    ResultString(result, "");
    if (CSkeletonInstance* st = SelfSkeleton(self)) ResultString(result, st->GetSkinName());
}

void F_AttachmentSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const char* slot = Arg_GetString(a, 0);
    std::string name;
    bool clear = false;
    if (RValue_Kind(&a[1]) == VALUE_STRING) {
        name = Arg_GetString(a, 1);
    } else if (RValue_Kind(&a[1]) != VALUE_REF && Arg_GetInt64(a, 1) == -1) {
        clear = true;
    } else {
        CSprite* s = SpriteArg(a, 1);
        if (!s) return;
        name = s->name ? s->name : "";
        if (!st->FindAttachment(slot, name.c_str(), true))
            st->CreateSpriteAttachment(name.c_str(), s, 0, static_cast<float>(s->originX),
                                       static_cast<float>(s->originY), 1, 1, 0, 0xFFFFFF, 1, false);
    }
    st->SetAttachment(slot, clear ? nullptr : name.c_str(), false);
    Arg_ResultReal(result, 1);
}

void F_AttachmentGet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    ResultString(result, "");
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        ResultString(result, st->GetSlotAttachmentName(Arg_GetString(a, 0)));
}

template <bool kColour, bool kReplace>
void F_AttachmentCreate(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, kColour ? 10 : 8)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const std::string name = Arg_GetString(a, 0);
    CSprite* s = SpriteArg(a, 1);
    const int32_t frame = Arg_GetInt32(a, 2);
    if (!s || frame < 0) return;
    if (s->kind != kSpriteBitmap) {
        if (MainConsole)
            MainConsole->Output(
                "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                s->name ? s->name : "");
        return;
    }
    const uint32_t colour = kColour ? Arg_GetUInt32(a, 8) : 0xFFFFFFu;
    const float alpha = kColour ? Arg_GetFloat(a, 9) : 1.0f;
    st->CreateSpriteAttachment(name.c_str(), s, frame, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                               Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), colour, alpha,
                               kReplace);
    Arg_ResultReal(result, 1);
}

void F_AttachmentDestroy(RValue&, CInstance* self, CInstance*, int32_t argc, Args a) {
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const char* name = Arg_GetString(a, 0);
    if (!st->DestroyAttachment(name) && MainConsole)
        MainConsole->Output(
            "skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name);
}

void F_AttachmentExists(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (st) AssignBool(&result, st->FindAttachment(nullptr, Arg_GetString(a, 0), true));
}

// ---- bones and slots ----

template <bool (CSkeletonInstance::*Get)(const char*, int32_t) const>
void F_BoneData(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, (st->*Get)(Arg_GetString(a, 0), Arg_GetInt32(a, 1)) ? 1 : 0);
}

void F_BoneDataSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->SetBoneData(Arg_GetString(a, 0), Arg_GetInt32(a, 1)) ? 1 : 0);
}

void F_BoneStateGet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->GetBoneState(Arg_GetString(a, 0), Arg_GetInt32(a, 1), self) ? 1 : 0);
}

void F_BoneStateSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->SetBoneState(Arg_GetString(a, 0), Arg_GetInt32(a, 1), self) ? 1 : 0);
}

void F_SlotColourSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 3)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    const char* slot = Arg_GetString(a, 0);
    st->SetSlotColour(slot, Arg_GetUInt32(a, 1));
    st->SetSlotAlpha(slot, Arg_GetFloat(a, 2));
    Arg_ResultReal(result, 1);
}

void F_SlotColourGet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result,
                       static_cast<double>(static_cast<uint32_t>(st->GetSlotColour(Arg_GetString(a, 0)))));
}

void F_SlotAlphaGet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    if (CSkeletonInstance* st = SelfSkeleton(self))
        Arg_ResultReal(result, st->GetSlotAlpha(Arg_GetString(a, 0)));
}

void F_FindSlot(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Array_NewResult(result);
    if (!Arg_HasCount(argc, 3)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    int32_t list;
    if (!st || !ListArg(a, 2, &list)) return;
    CSprite* s = Sprite_Data(self->spriteIndex);
    if (!s || !s->skeleton) return;
    float frame = self->GetImageIndex();
    const float n = st->GetTrackFrameCount(nullptr, 0);
    if (n > 0) frame = std::fmod(std::fmod(frame, n) + n, n);
    Skeleton_FindSlotsAtPoint(s->skeleton, self, nullptr, nullptr, frame, self->x, self->y, self->imageXScale,
                              self->imageYScale, self->imageAngle, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1),
                              list);
}

void F_CollisionDrawSet(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st) return;
    st->drawCollision = Arg_GetBool(a, 0);
    Arg_ResultReal(result, 1);
}

// ---- name lists ----

// The name lists keep their -1; only the slot maps answer 1.
template <void (CSkeletonSprite::*List)(int32_t) const, bool kAnswerOne = false>
void ListInto(RValue& result, int32_t argc, Args a, const char* refusal) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 2)) return;
    CSprite* s = SpriteArg(a, 0);
    if (!s) return;
    if (s->kind != kSpriteSkeleton) {
        Error_Raise("%s", refusal);
        return;
    }
    int32_t list;
    if (!ListArg(a, 1, &list)) return;
    if (s->skeleton) (s->skeleton->*List)(list);
    if (kAnswerOne) Arg_ResultReal(result, 1);
}

void F_AnimationList(RValue& r, CInstance*, CInstance*, int32_t argc, Args a) {
    ListInto<&CSkeletonSprite::ListAnimations>(r, argc, a,
                                               "skeleton_animation_list: Sprite is not a Skeleton");
}
void F_SkinList(RValue& r, CInstance*, CInstance*, int32_t argc, Args a) {
    ListInto<&CSkeletonSprite::ListSkins>(r, argc, a, "skeleton_skin_list: Sprite is not a Skeleton");
}
void F_BoneList(RValue& r, CInstance*, CInstance*, int32_t argc, Args a) {
    ListInto<&CSkeletonSprite::ListBones>(r, argc, a, "skeleton_bone_list: Sprite is not a Skeleton");
}
void F_SlotList(RValue& r, CInstance*, CInstance*, int32_t argc, Args a) {
    ListInto<&CSkeletonSprite::ListSlots>(r, argc, a, "skeleton_slot_list: Sprite is not a Skeleton");
}
void F_SlotData(RValue& r, CInstance*, CInstance*, int32_t argc, Args a) {
    ListInto<&CSkeletonSprite::ListSlotData, true>(r, argc, a, "skeleton_slot_map: Sprite is not a Skeleton");
}

void F_SlotDataInstance(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 1)) return;
    // Called without an instance it answers -1 like one without a skeleton, with no error.
    KKObjectBase* o = Self_AsObject(self);
    if (!o || o->objectKind != OBJECT_KIND_INSTANCE) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    int32_t list;
    if (!st || !ListArg(a, 0, &list)) return;
    st->ListSlotData(list);
    Arg_ResultReal(result, 1);
}

// ---- bounds ----

void F_GetNumBounds(RValue& result, CInstance* self, CInstance*, int32_t, Args) {
    Arg_ResultReal(result, 0);
    if (CSkeletonInstance* st = SelfSkeleton(self)) Arg_ResultReal(result, st->GetNumBounds());
}

void F_GetMinMax(RValue& result, CInstance* self, CInstance*, int32_t, Args) {
    float box[4] = {0, 0, 0, 0};
    CSkeletonInstance* st = SelfSkeleton(self);
    if (!st || !st->GetMinMax(box)) box[0] = box[1] = box[2] = box[3] = 0;
    ResultArray(result, {box[0], box[1], box[2], box[3]});
}

void F_GetBounds(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    if (!Arg_HasCount(argc, 1)) return;
    CSkeletonInstance* st = SelfSkeleton(self);
    std::string name;
    std::vector<float> points;
    Array_NewResult(result);
    const bool found = st && st->GetBounds(Arg_GetInt32(a, 0), &name, &points);
    const auto n = static_cast<int32_t>(points.size() / 2);
    if (RValue* cell = Array_ElementForWrite(&result, 0)) AssignReal(cell, found ? n : 0);
    if (RValue* cell = Array_ElementForWrite(&result, 1)) {
        FreeValueIfCounted(cell);
        RValue_InitString(cell, found ? name.c_str() : "");
    }
    for (size_t i = 0; found && i < points.size(); ++i)
        if (RValue* cell = Array_ElementForWrite(&result, static_cast<int32_t>(i) + 2))
            AssignReal(cell, points[i]);
}

// ---- drawing ----

// An empty name stands for the default (first animation, default skin).
const char* NameOrNull(Args a, int32_t i) {
    const char* s = Arg_GetString(a, i);
    return s && *s ? s : nullptr;
}

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 11)) return;
    CSprite* s = SpriteArg(a, 0);
    if (!s || s->kind != kSpriteSkeleton || !s->skeleton) return;
    KKObjectBase* o = Self_AsObject(self);
    CInstance* inst =
        o && o->objectKind == OBJECT_KIND_INSTANCE && self->spriteIndex == s->index ? self : nullptr;
    s->skeleton->DrawAnimation(NameOrNull(a, 1), NameOrNull(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                               Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), Arg_GetFloat(a, 8),
                               Arg_GetUInt32(a, 9), Arg_GetFloat(a, 10), inst, s);
}

void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 11)) return;
    CSprite* s = SpriteArg(a, 0);
    if (!s || s->kind != kSpriteSkeleton || !s->skeleton) return;
    s->skeleton->DrawTime(NameOrNull(a, 1), NameOrNull(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                          Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), Arg_GetFloat(a, 8),
                          Arg_GetUInt32(a, 9), Arg_GetFloat(a, 10));
}

void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 11)) return;
    const int32_t id = Arg_GetInt32(a, 0);
    CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
    if (!inst) {
        if (MainConsole)
            MainConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* st = Skeleton_OfInstance(inst);
    if (!st || !st->skeleton) {
        if (MainConsole)
            MainConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n",
                                id);
        return;
    }
    CSprite* s = Sprite_Data(inst->spriteIndex);
    if (!s || s->kind != kSpriteSkeleton || !s->skeleton) return;
    s->skeleton->DrawInstance(st, NameOrNull(a, 1), NameOrNull(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                              Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), Arg_GetFloat(a, 8),
                              Arg_GetUInt32(a, 9), Arg_GetFloat(a, 10));
}

void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int32_t argc, Args a) {
    Arg_ResultReal(result, -1);
    if (!Arg_HasCount(argc, 9)) return;
    CSprite* s = SpriteArg(a, 0);
    if (!s || s->kind != kSpriteSkeleton || !s->skeleton) return;
    s->skeleton->DrawCollision(NameOrNull(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                               Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), s);
}

struct Entry {
    const char* name;
    void (*fn)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
    int32_t count;
};

const Entry kBuiltins[] = {
    {"skeleton_animation_set", F_AnimationSet, 1},
    {"skeleton_animation_set_ext", F_AnimationSetExt, 2},
    {"skeleton_animation_get", F_AnimationGet, 0},
    {"skeleton_animation_get_ext", F_AnimationGetExt, 1},
    {"skeleton_animation_mix", F_AnimationMix, 3},
    {"skeleton_animation_clear", F_AnimationClear, 1},
    {"skeleton_animation_get_frame", F_AnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_AnimationSetFrame, 2},
    {"skeleton_animation_get_position", F_AnimationGetPosition, 1},
    {"skeleton_animation_set_position", F_AnimationSetPosition, 2},
    {"skeleton_animation_is_finished", F_AnimationIsFinished, 1},
    {"skeleton_animation_is_looping", F_AnimationIsLooping, 1},
    {"skeleton_animation_get_duration", F_AnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_AnimationGetFrames, 1},
    {"skeleton_animation_get_event_frames", F_AnimationGetEventFrames, 2},
    {"skeleton_skin_set", F_SkinSet, 2},
    {"skeleton_skin_get", F_SkinGet, 2},
    {"skeleton_skin_create", F_SkinCreate, 2},
    {"skeleton_attachment_set", F_AttachmentSet, 2},
    {"skeleton_attachment_get", F_AttachmentGet, 2},
    {"skeleton_attachment_create", F_AttachmentCreate<false, false>, 8},
    {"skeleton_attachment_create_colour", F_AttachmentCreate<true, false>, 10},
    {"skeleton_attachment_create_color", F_AttachmentCreate<true, false>, 10},
    {"skeleton_attachment_replace", F_AttachmentCreate<false, true>, 8},
    {"skeleton_attachment_replace_colour", F_AttachmentCreate<true, true>, 10},
    {"skeleton_attachment_replace_color", F_AttachmentCreate<true, true>, 10},
    {"skeleton_attachment_destroy", F_AttachmentDestroy, 1},
    {"skeleton_attachment_exists", F_AttachmentExists, 1},
    {"skeleton_bone_data_get", F_BoneData<&CSkeletonInstance::GetBoneData>, 2},
    {"skeleton_bone_data_set", F_BoneDataSet, 2},
    {"skeleton_bone_state_get", F_BoneStateGet, 2},
    {"skeleton_bone_state_set", F_BoneStateSet, 2},
    {"skeleton_slot_colour_set", F_SlotColourSet, 3},
    {"skeleton_slot_color_set", F_SlotColourSet, 3},
    {"skeleton_slot_colour_get", F_SlotColourGet, 1},
    {"skeleton_slot_color_get", F_SlotColourGet, 1},
    {"skeleton_slot_alpha_get", F_SlotAlphaGet, 1},
    {"skeleton_find_slot", F_FindSlot, 3},
    {"skeleton_collision_draw_set", F_CollisionDrawSet, 1},
    {"skeleton_animation_list", F_AnimationList, 2},
    {"skeleton_skin_list", F_SkinList, 2},
    {"skeleton_bone_list", F_BoneList, 2},
    {"skeleton_slot_list", F_SlotList, 2},
    {"skeleton_slot_data", F_SlotData, 2},
    {"skeleton_slot_data_instance", F_SlotDataInstance, 1},
    {"skeleton_get_num_bounds", F_GetNumBounds, 0},
    {"skeleton_get_minmax", F_GetMinMax, 0},
    {"skeleton_get_bounds", F_GetBounds, 1},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 11},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
};

}  // namespace

void Skeleton_RegisterBuiltins() {
    for (const Entry& e : kBuiltins) Function_Register(e.name, e.fn, e.count);
}
