// The draw_sprite family, draw_self, sprite_get_info and the direct entries of compiled code.
#include "runner/sprites/sprite_builtins.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/surface/surface.h"
#include "runner/objects/instance/instance.h"
#include "runner/sequences/sequence.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite_load.h"
#include "runner/sprites/sprite_nineslice.h"
#include "runner/world/room.h"

namespace {

bool SelfIsInstance(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    return obj && obj->objectKind == OBJECT_KIND_INSTANCE;
}

float DrawAlpha() {
    return GR_Draw_GetAlpha();
}

// The sprite argument; null (after the reference error) when it names no sprite.
CSprite* SpriteArg(RValue* args, int32_t i) {
    const auto index =
        static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_SPRITE, Sprite_Exists, false, false));
    return Sprite_Data(index);
}

float FrameArg(CInstance* self, RValue* args, int32_t i) {
    const float subimg = Arg_GetFloat(args, i);
    if (subimg < 0 && SelfIsInstance(self)) return self->GetImageIndex();
    return subimg;
}

// Refuses the kinds a draw cannot show; true when the draw may go on.
bool Accepts(const CSprite* s, const char* name, bool refuseVector) {
    if (s->kind == kSpriteVector && refuseVector) {
        Error_Raise("%s: not supported for vector sprites", name);
        return false;
    }
    if (s->kind == kSpriteSkeleton) {
        Error_Raise("%s: not supported for skeleton based sprites", name);
        return false;
    }
    return true;
}

bool RoomArea(float* w, float* h) {
    if (!g_RunRoom) return false;
    *w = static_cast<float>(g_RunRoom->width);
    *h = static_cast<float>(g_RunRoom->height);
    return true;
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    s->DrawSimple(FrameArg(self, args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    KKC_DrawSpriteExt(SelfIsInstance(self) ? self : nullptr, s->index, FrameArg(self, args, 1),
                      Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                      Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                      static_cast<uint32_t>(Arg_GetInt32(args, 7)), Arg_GetFloat(args, 8));
}

void DrawPartWith(const char* name, CInstance* self, RValue* args, bool ext) {
    CSprite* s = SpriteArg(args, 0);
    if (!s || !Accepts(s, name, true)) return;
    const float frame = FrameArg(self, args, 1);
    float v[6];
    for (int i = 0; i < 6; ++i) v[i] = Arg_GetFloat(args, 2 + i);
    float xs = 1, ys = 1, alpha = DrawAlpha();
    uint32_t colour = 0xFFFFFF;
    if (ext) {
        xs = Arg_GetFloat(args, 8);
        ys = Arg_GetFloat(args, 9);
        colour = static_cast<uint32_t>(Arg_GetInt32(args, 10));
        alpha = Arg_GetFloat(args, 11);
    }
    s->DrawPart(frame, v[0], v[1], v[2], v[3], v[4], v[5], xs, ys, colour, alpha);
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    DrawPartWith("draw_sprite_part", self, args, false);
}
void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    DrawPartWith("draw_sprite_part_ext", self, args, true);
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s || !Accepts(s, "draw_sprite_general", true)) return;
    const float frame = FrameArg(self, args, 1);
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, 2 + i);
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = static_cast<uint32_t>(Arg_GetInt32(args, 11 + i));
    s->DrawGeneral(frame, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], c[0], c[1], c[2], c[3],
                   Arg_GetFloat(args, 15));
}

void F_DrawSpritePos(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const auto index =
        static_cast<int32_t>(Arg_GetRefChecked(args, 0, REFTYPE_SPRITE, nullptr, false, false));
    CSprite* s = Sprite_Data(index);
    if (!s) {
        Error_Raise("Trying to draw non-existing sprite.");
        return;
    }
    if (!Accepts(s, "draw_sprite_pos", true)) return;
    const float frame = FrameArg(self, args, 1);
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = Arg_GetFloat(args, 2 + i);
    s->DrawPos(frame, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 0xFFFFFFFFu, Arg_GetFloat(args, 10));
}

void StretchedWith(const char* name, CInstance* self, RValue* args, bool ext) {
    CSprite* s = SpriteArg(args, 0);
    if (!s || !Accepts(s, name, false)) return;
    const float frame = FrameArg(self, args, 1);
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = Arg_GetFloat(args, 2 + i);
    uint32_t colour = 0xFFFFFF;
    float alpha = DrawAlpha();
    if (ext) {
        colour = static_cast<uint32_t>(Arg_GetInt32(args, 6));
        alpha = Arg_GetFloat(args, 7);
    }
    s->DrawStretched(frame, v[0], v[1], v[2], v[3], colour, alpha);
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    StretchedWith("draw_sprite_stretched", self, args, false);
}
void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    StretchedWith("draw_sprite_stretched_ext", self, args, true);
}

void TiledWith(const char* name, CInstance* self, RValue* args, bool ext) {
    CSprite* s = SpriteArg(args, 0);
    if (!s || !Accepts(s, name, false)) return;
    const float frame = FrameArg(self, args, 1);
    const float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    float xs = 1, ys = 1, alpha = DrawAlpha();
    uint32_t colour = 0xFFFFFF;
    if (ext) {
        xs = Arg_GetFloat(args, 4);
        ys = Arg_GetFloat(args, 5);
        colour = static_cast<uint32_t>(Arg_GetInt32(args, 6));
        alpha = Arg_GetFloat(args, 7);
    }
    float w = 0, h = 0;
    if (!RoomArea(&w, &h)) return;
    s->DrawTiled(frame, x, y, xs, ys, true, true, 0, 0, w, h, colour, alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    TiledWith("draw_sprite_tiled", self, args, false);
}
void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    TiledWith("draw_sprite_tiled_ext", self, args, true);
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    if (SelfIsInstance(self)) KKC_DrawSelf(self);
}

// ---- sprite_get_info ----

void AddList(KKObjectBase* into, const char* name, RValue* list, int32_t count) {
    if (count == 0) {
        into->AddNumber(name, 0, 0);
        FreeValue(list);
        return;
    }
    into->AddValue(name, list, 0);
    FreeValue(list);
}

// A list whose entries fill(cell, i) sets; an empty list is the number 0, as for the frames.
template <typename Fill>
void AddFilledList(KKObjectBase* into, const char* name, int32_t count, Fill fill) {
    RValue list;
    list.flags = 0;
    list.kind = VALUE_UNDEFINED;
    if (count > 0) Array_MakeValue(&list, count, fill);
    AddList(into, name, &list, count);
}

// A new plain struct in out (its old content released); members are added by the caller.
KKObjectBase* NewStruct(RValue* out) {
    FreeValueIfCounted(out);
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    KKObjectBase* o = Struct_CreateInValue(out);
    Struct_SetupGenericObject(out);
    return o;
}

template <typename Named>
void AddNameList(KKObjectBase* into, const char* name, const std::vector<std::unique_ptr<Named>>& items) {
    AddFilledList(into, name, static_cast<int32_t>(items.size()), [&](RValue* cell, int32_t i) {
        RValue_AssignString(cell, items[static_cast<size_t>(i)]->name.c_str());
    });
}

// The skeleton members: the atlas, and with skeleton data its names, bones and slots.
void AddSkeletonInfo(KKObjectBase* info, const CSkeletonSprite& sk) {
    const int32_t pages = sk.GetAtlasPageCount();
    info->AddInteger("num_atlas", pages, 0);
    AddFilledList(info, "atlas_textures", pages,
                  [&](RValue* cell, int32_t i) { AssignReal(cell, sk.GetAtlasPageTexture(i)); });
    info->AddBool("premultiplied", sk.IsPremultiplied(), 0);
    if (!sk.data) return;
    const skl::SkeletonData& d = *sk.data;
    AddNameList(info, "animation_names", d.animations);
    AddNameList(info, "skin_names", d.skins);
    AddFilledList(info, "bones", static_cast<int32_t>(d.bones.size()), [&](RValue* cell, int32_t i) {
        const skl::BoneData& b = *d.bones[static_cast<size_t>(i)];
        KKObjectBase* o = NewStruct(cell);
        if (b.parent) {
            o->AddString("parent", b.parent->name.c_str(), 0);
        } else {
            RValue none;
            none.flags = 0;
            none.kind = VALUE_UNDEFINED;
            o->AddValue("parent", &none, 0);
        }
        o->AddString("name", b.name.c_str(), 0);
        o->AddInteger("index", b.index, 0);
        o->AddNumber("length", b.length, 0);
        o->AddNumber("x", b.x, 0);
        o->AddNumber("y", b.y, 0);
        o->AddNumber("rotation", b.rotation, 0);
        o->AddNumber("scale_x", b.scaleX, 0);
        o->AddNumber("scale_y", b.scaleY, 0);
        // The kit keeps no shear and only the normal transform mode.
        o->AddNumber("shear_x", 0, 0);
        o->AddNumber("shear_y", 0, 0);
        o->AddInteger("transform_mode", 0, 0);
    });
    AddFilledList(info, "slots", static_cast<int32_t>(d.slots.size()), [&](RValue* cell, int32_t i) {
        const skl::SlotData& sl = *d.slots[static_cast<size_t>(i)];
        KKObjectBase* o = NewStruct(cell);
        o->AddString("name", sl.name.c_str(), 0);
        o->AddInteger("index", sl.index, 0);
        o->AddString("bone", sl.bone ? sl.bone->name.c_str() : "(none)", 0);
        o->AddString("attachment", sl.attachmentName.c_str(), 0);
        o->AddNumber("red", sl.color.r, 0);
        o->AddNumber("green", sl.color.g, 0);
        o->AddNumber("blue", sl.color.b, 0);
        o->AddNumber("alpha", sl.color.a, 0);
        o->AddInteger("blend_mode", static_cast<int32_t>(sl.blend), 0);
        if (sl.hasDark) {
            o->AddNumber("dark_red", sl.dark.r, 0);
            o->AddNumber("dark_green", sl.dark.g, 0);
            o->AddNumber("dark_blue", sl.dark.b, 0);
            o->AddNumber("dark_alpha", sl.dark.a, 0);
        }
        const std::vector<std::string> names = sk.ListSlotAttachmentNames(sl.name);
        RValue attachments;
        attachments.flags = 0;
        attachments.kind = VALUE_UNDEFINED;
        Array_MakeValue(&attachments, static_cast<int32_t>(names.size()), [&](RValue* c, int32_t k) {
            RValue_AssignString(c, names[static_cast<size_t>(k)].c_str());
        });
        o->AddValue("attachments", &attachments, 0);
        FreeValue(&attachments);
    });
}

// A list of new structs, each filled by fill(struct, i); with no entries undefined when
// `undefinedWhenNone` (there is no such list), else the number 0 like every empty list here.
template <typename Fill>
void AddStructList(KKObjectBase* into, const char* name, int32_t count, bool undefinedWhenNone, Fill fill) {
    if (count == 0 && undefinedWhenNone) {
        RValue none;
        none.flags = 0;
        none.kind = VALUE_UNDEFINED;
        into->AddValue(name, &none, 0);
        return;
    }
    AddFilledList(into, name, count, [&](RValue* cell, int32_t i) { fill(NewStruct(cell), i); });
}

// The sequence's broadcast messages (one struct per text of each message key, in key order) and
// the keys of its frames track; each undefined when the sequence has no such list.
void AddSequenceInfo(KKObjectBase* info, CSequence* seq) {
    struct Message {
        double frame;
        std::string text;
    };
    std::vector<Message> messages;
    const std::vector<KKObjectBase*> keyframes =
        SequenceObject_List(seq, kSequenceMessagesMember, OBJECT_KIND_KEYFRAME);
    for (KKObjectBase* keyframe : keyframes) {
        const double frame = SequenceKey_Number(keyframe, "frame", 0);
        for (KKObjectBase* key : SequenceObject_List(keyframe, "channels", OBJECT_KIND_TRACK_KEY))
            for (std::string& text : SequenceKey_Messages(key)) messages.push_back({frame, std::move(text)});
    }
    AddStructList(info, "messages", static_cast<int32_t>(messages.size()), keyframes.empty(),
                  [&](KKObjectBase* o, int32_t i) {
                      const Message& m = messages[static_cast<size_t>(i)];
                      o->AddNumber("frame", m.frame, 0);
                      o->AddString("message", m.text.c_str(), 0);
                  });
    CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(seq, false);
    const IKeyframeStore* store = frames ? frames->GetLinkedKeyframeStore() : nullptr;
    const int32_t keys = store ? store->Count() : 0;
    AddStructList(info, "frame_info", keys, !frames, [&](KKObjectBase* o, int32_t i) {
        o->AddNumber("frame", SequenceKey_Start(store, i), 0);
        o->AddNumber("duration", SequenceKey_Number(store->At(i), "length", 0), 0);
        o->AddNumber("image_index", SequenceKey_Number(SequenceKey_Data(store, i), "value", 0), 0);
    });
}

void F_SpriteGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    FreeValueIfCounted(&result);
    result.flags = 0;
    KKObjectBase* info = Struct_CreateInValue(&result);
    Struct_SetupGenericObject(&result);
    info->AddInteger("width", s->width, 0);
    info->AddInteger("height", s->height, 0);
    info->AddInteger("xoffset", s->originX, 0);
    info->AddInteger("yoffset", s->originY, 0);
    info->AddBool("transparent", s->transparent, 0);
    info->AddBool("smooth", s->smooth, 0);
    info->AddBool("preload", s->preload, 0);
    info->AddInteger("type", s->kind, 0);
    info->AddNumber("bbox_left", s->bboxLeft, 0);
    info->AddNumber("bbox_top", s->bboxTop, 0);
    info->AddNumber("bbox_right", s->bboxRight, 0);
    info->AddNumber("bbox_bottom", s->bboxBottom, 0);
    info->AddString("name", s->name ? s->name : "", 0);
    int32_t frames = s->frameCount;
    if (s->kind == kSpriteBitmap && (s->frameCount <= 0 || !s->GetTPE(0)) && s->GetTexture(0) < 0) frames = 0;
    info->AddInteger("num_subimages", frames, 0);
    // A sprite whose frames follow its own sequence plays at the sequence's speed.
    info->AddNumber("frame_speed", s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed, 0);
    info->AddInteger("frame_type", s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType, 0);
    info->AddBool("use_mask", s->collisionKind == kCollisionPrecise, 0);
    info->AddBool("rotated_bounds", s->collisionKind == kCollisionRotatedRect, 0);
    info->AddInteger("num_masks", s->masks.empty() ? s->fileMaskCount : static_cast<int32_t>(s->masks.size()),
                     0);
    if (s->kind == kSpriteBitmap) {
        RValue list;
        list.flags = 0;
        list.kind = VALUE_UNDEFINED;
        int32_t n = 0;
        for (int32_t f = 0; f < frames; ++f) {
            const TPageEntry* e = s->GetTPE(f);
            TPageEntry whole{};
            if (!e) {
                const int32_t tex = s->GetTexture(f);
                const auto w = static_cast<int16_t>(s->width), h = static_cast<int16_t>(s->height);
                whole = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(tex)};
                e = &whole;
            }
            RValue frame;
            frame.flags = 0;
            KKObjectBase* fr = Struct_CreateInValue(&frame);
            Struct_SetupGenericObject(&frame);
            fr->AddInteger("x", e->x, 0);
            fr->AddInteger("y", e->y, 0);
            fr->AddInteger("w", e->width, 0);
            fr->AddInteger("h", e->height, 0);
            fr->AddInteger("x_offset", e->xOffset, 0);
            fr->AddInteger("y_offset", e->yOffset, 0);
            fr->AddInteger("crop_width", e->cropWidth, 0);
            fr->AddInteger("crop_height", e->cropHeight, 0);
            fr->AddInteger("original_width", e->frameWidth, 0);
            fr->AddInteger("original_height", e->frameHeight, 0);
            fr->AddInteger("texture", e->page, 0);
            RValue* slot = GetArrayElementForWrite(&list, n++);
            if (slot) AssignValue(slot, &frame);
            FreeValue(&frame);
        }
        AddList(info, "frames", &list, n);
    }
    if (s->kind == kSpriteSkeleton && s->skeleton) AddSkeletonInfo(info, *s->skeleton);
    RValue undefined;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    if (s->nineSliceObject)
        info->AddObject("nineslice", s->nineSliceObject, 0);
    else
        info->AddValue("nineslice", &undefined, 0);
    if (s->sequence) {
        AddSequenceInfo(info, s->sequence);
    } else {
        info->AddValue("frame_info", &undefined, 0);
        info->AddValue("messages", &undefined, 0);
    }
}

// ---- run-time sprites ----

void ResultSpriteRef(RValue& result, int32_t index) {
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_SPRITE, index);
}

// removeback, smooth, xorig, yorig from argument `first` on.
SpriteLoadFlags LoadFlagArgs(RValue* args, int32_t first, bool precise) {
    SpriteLoadFlags f;
    f.removeBackground = Arg_GetInt32(args, first) > 0;
    f.smooth = Arg_GetInt32(args, first + 1) > 0;
    f.originX = Arg_GetInt32(args, first + 2);
    f.originY = Arg_GetInt32(args, first + 3);
    f.precise = precise;
    f.preload = precise;
    return f;
}

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const int32_t frames = Arg_GetInt32(args, 1);
    ResultSpriteRef(result, Sprite_Add(name, frames, LoadFlagArgs(args, 2, false)));
}

void F_SpriteAddExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    ResultSpriteRef(result, Sprite_AddExt(name, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                          Arg_GetInt32(args, 3), Arg_GetBool(args, 4)));
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, false));
    if (index < 0 || index >= Sprite_Count()) {
        ResultSpriteRef(result, -1);
        return;
    }
    const char* name = Arg_GetString(args, 1);
    const int32_t frames = Arg_GetInt32(args, 2);
    ResultSpriteRef(result, Sprite_Replace(index, name, frames, LoadFlagArgs(args, 3, true)) ? 1 : 0);
}

// Refuses vector and skeleton sprites for a built-in that copies bitmaps; `role` names the
// argument in the message ("" for a single sprite). True when the sprite may be used.
bool BitmapOnly(const CSprite* s, const char* name, const char* role) {
    if (s->kind == kSpriteVector) {
        Error_Raise("%s: not supported for vector sprites%s%s%s", name, *role ? " - " : "", role,
                    *role ? " sprite is a vector sprite" : "");
        return false;
    }
    if (s->kind == kSpriteSkeleton) {
        Error_Raise("%s: not supported for skeleton based sprites%s%s%s", name, *role ? " - " : "", role,
                    *role ? " sprite is a skeleton sprite" : "");
        return false;
    }
    return true;
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CSprite* s = SpriteArg(args, 0);
    if (!s || !BitmapOnly(s, "sprite_duplicate", "")) return;
    ResultSpriteRef(result, Sprite_Duplicate(s->index));
}

// The two sprites of sprite_assign and sprite_merge: vectors refused first, then skeletons,
// destination before source. False after the error.
bool BitmapPair(RValue* args, const char* name, const char* missing, CSprite** destination,
                CSprite** source) {
    // An index past the table is a bad reference; a slot inside it whose sprite was deleted is a
    // missing sprite, told by the built-in's own text.
    const auto inTable = [](int32_t index) { return index >= 0 && index < Sprite_Count(); };
    *destination =
        Sprite_Data(static_cast<int32_t>(Arg_GetRefChecked(args, 0, REFTYPE_SPRITE, inTable, false, false)));
    *source =
        Sprite_Data(static_cast<int32_t>(Arg_GetRefChecked(args, 1, REFTYPE_SPRITE, inTable, false, false)));
    if (!*destination || !*source) {
        Error_Raise("%s", missing);
        return false;
    }
    for (int32_t kind : {kSpriteVector, kSpriteSkeleton}) {
        if ((*destination)->kind == kind && !BitmapOnly(*destination, name, "destination")) return false;
        if ((*source)->kind == kind && !BitmapOnly(*source, name, "source")) return false;
    }
    return true;
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* destination = nullptr;
    CSprite* source = nullptr;
    if (!BitmapPair(args, "sprite_assign", "Cannot assign to or from non-existing sprite", &destination,
                    &source))
        return;
    if (!Sprite_Assign(destination->index, source->index)) Error_Raise("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* destination = nullptr;
    CSprite* source = nullptr;
    if (!BitmapPair(args, "sprite_merge", "Cannot merge to or from non-existing sprite", &destination,
                    &source))
        return;
    destination->AddFromSprite(source);
    Sprite_DirtyInstanceBBoxes(destination->index);
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* destination = SpriteArg(args, 0);
    CSprite* source = SpriteArg(args, 1);
    if (!destination || !source) return;
    // Only bitmap sprites have pixels to change or read; skeletons are told as vectors are.
    static constexpr const char* kPrefix =
        "sprite_set_alpha_from_sprite: not supported with vector sprites - ";
    if (destination->kind != kSpriteBitmap) {
        Error_Raise("%ssprite to change is a vector sprite", kPrefix);
        return;
    }
    if (source->kind != kSpriteBitmap) {
        Error_Raise("%ssprite to derive transparency from is a vector sprite", kPrefix);
        return;
    }
    destination->SetAlphaFromSprite(source);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    Arg_ResultReal(result, Sprite_Delete(s->index) ? 1 : 0);
}

// ---- sprites from surfaces, and saving ----

// The surface of argument i; false (after the reference error) when it names none.
bool SurfaceArg(RValue* args, int32_t i, int32_t* surface) {
    *surface =
        static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_SURFACE, GR_Surface_Exists, false, false));
    return GR_Surface_Exists(*surface);
}

// The pixels of the rectangle at arguments i + 1 and i + 2 of a surface, null when none could be read;
// the caller frees them with MemoryManager_Free.
uint8_t* SurfacePixels(int32_t surface, RValue* args, int32_t i, int32_t w, int32_t h) {
    return GR_Surface_Screenshot_Part(surface, Arg_GetInt32(args, i + 1), Arg_GetInt32(args, i + 2), w, h);
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    if (w <= 0 || h <= 0) {
        ResultSpriteRef(result, -1);
        return;
    }
    // The surface is checked before the sprite is made, so a bad handle leaves no empty sprite behind.
    int32_t surface;
    if (!SurfaceArg(args, 0, &surface)) return;
    uint8_t* pixels = SurfacePixels(surface, args, 0, w, h);
    const int32_t index = Sprite_CreateNew();
    ResultSpriteRef(result, index);
    if (pixels == nullptr) return;
    const bool removeBackground = Arg_GetInt32(args, 5) > 0;
    Sprite_Data(index)->LoadFromBitmap(reinterpret_cast<const uint32_t*>(pixels), w, h, kCollisionPrecise,
                                       removeBackground, Arg_GetInt32(args, 6) > 0, false,
                                       Arg_GetInt32(args, 7), Arg_GetInt32(args, 8), !removeBackground);
    MemoryManager_Free(pixels, false);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    if (s->kind != kSpriteBitmap) {
        Error_Raise("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    if (s->bitmaps.empty()) {
        Error_Raise("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    const int32_t w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
    int32_t surface;
    if (!SurfaceArg(args, 1, &surface) || w <= 0 || h <= 0) return;
    uint8_t* pixels = SurfacePixels(surface, args, 1, w, h);
    if (pixels == nullptr) return;
    s->AddFromSurface(reinterpret_cast<const uint32_t*>(pixels), w, h, Arg_GetInt32(args, 6) > 0,
                      Arg_GetInt32(args, 7) > 0);
    MemoryManager_Free(pixels, false);
    Sprite_DirtyInstanceBBoxes(s->index);
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) return;
    // Only bitmap sprites have pixels to write; a skeleton is told as a vector is.
    if (s->kind != kSpriteBitmap) {
        Error_Raise("sprite_save: not supported for vector sprites");
        return;
    }
    const CSpriteBitmap* b = s->GetFrameBitmap(Arg_GetInt32(args, 1));
    if (b == nullptr) {
        MainConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    write_png_file(Arg_GetString(args, 2), b->pixels.data(), b->width, b->height);
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, false));
    CSprite* s = Sprite_Data(index);
    const char* name = Arg_GetString(args, 1);
    if (!s || !name || !*name || s->frameCount <= 0) return;
    if (s->kind != kSpriteBitmap) {
        Error_Raise("sprite_save_strip: not supported for vector sprites");
        return;
    }
    const uint64_t stripWidth = uint64_t(s->width) * uint64_t(s->frameCount);
    if (s->width <= 0 || s->height <= 0 || stripWidth * uint64_t(s->height) > kImageMaxPixels) return;
    std::vector<uint32_t> strip(size_t(stripWidth) * size_t(s->height), 0xFF000000u);
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const CSpriteBitmap* b = s->GetFrameBitmap(f);
        if (b == nullptr) {
            MainConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        for (int32_t y = 0; y < s->height; ++y)
            std::copy_n(b->pixels.data() + size_t(y) * size_t(s->width), size_t(s->width),
                        strip.data() + size_t(y) * size_t(stripWidth) + size_t(f) * size_t(s->width));
    }
    write_png_file(name, strip.data(), static_cast<int32_t>(stripWidth), s->height);
}

}  // namespace

void KKC_DrawSprite(CInstance* self, int32_t sprite, float subimg, float x, float y) {
    if (subimg < 0 && self) subimg = self->GetImageIndex();
    CSprite* s = Sprite_Data(sprite);
    if (!s) {
        Error_Raise("Unable to render sprite %d\n", sprite);
        return;
    }
    s->DrawSimple(subimg, x, y);
}

void KKC_DrawSpriteExt(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha) {
    if (subimg < 0 && self) subimg = self->GetImageIndex();
    CSprite* s = Sprite_Data(sprite);
    if (!s) {
        Error_Raise("Unable to render sprite %d\n", sprite);
        return;
    }
    CInstance* saved = g_CurrentDrawInstance;
    g_CurrentDrawInstance = self && self->spriteIndex == sprite ? self : nullptr;
    s->Draw(subimg, x, y, xscale, yscale, angle, colour & 0xFFFFFFu, alpha);
    g_CurrentDrawInstance = saved;
}

void KKC_DrawSelf(CInstance* self) {
    if (!self) return;
    CSprite* s = Sprite_Data(self->spriteIndex);
    if (!s) return;
    g_CurrentDrawInstance = self;
    s->Draw(self->GetImageIndex(), self->x, self->y, self->imageXScale, self->imageYScale, self->imageAngle,
            self->imageBlend, self->imageAlpha);
    g_CurrentDrawInstance = nullptr;
}

void Sprite_RegisterDrawBuiltins() {
    Function_Register("draw_sprite", F_DrawSprite, 4);
    Function_Register("draw_sprite_ext", F_DrawSpriteExt, 9);
    Function_Register("draw_sprite_part", F_DrawSpritePart, 8);
    Function_Register("draw_sprite_part_ext", F_DrawSpritePartExt, 12);
    Function_Register("draw_sprite_general", F_DrawSpriteGeneral, 16);
    Function_Register("draw_sprite_pos", F_DrawSpritePos, 11);
    Function_Register("draw_sprite_stretched", F_DrawSpriteStretched, 6);
    Function_Register("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8);
    Function_Register("draw_sprite_tiled", F_DrawSpriteTiled, 4);
    Function_Register("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8);
    Function_Register("draw_self", F_DrawSelf, 0);
    Function_Register("sprite_get_info", F_SpriteGetInfo, 1);
}

void Sprite_RegisterLoadBuiltins() {
    Function_Register("sprite_add", F_SpriteAdd, 6);
    Function_Register("sprite_add_ext", F_SpriteAddExt, 5);
    Function_Register("sprite_replace", F_SpriteReplace, 7);
    Function_Register("sprite_delete", F_SpriteDelete, 1);
    Function_Register("sprite_duplicate", F_SpriteDuplicate, 1);
    Function_Register("sprite_assign", F_SpriteAssign, 2);
    Function_Register("sprite_merge", F_SpriteMerge, 2);
    Function_Register("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2);
    Function_Register("sprite_create_from_surface", F_SpriteCreateFromSurface, 9);
    Function_Register("sprite_add_from_surface", F_SpriteAddFromSurface, 8);
    Function_Register("sprite_save", F_SpriteSave, 3);
    Function_Register("sprite_save_strip", F_SpriteSaveStrip, 2);
}
