// The sprite built-ins that read and change a sprite's settings (origin, bounding box, collision
// mask, speed), and the ones that move its texture pages onto or off the device.
#include <utility>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/sequences/sequence.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_builtins.h"
#include "runner/sprites/sprite_nineslice.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"

namespace {

const char* CurrentName() {
    return Function_EntryName(Function_GetCurrentEntry());
}

// Range-lenient: an index outside the table passes through and finds nothing.
CSprite* LenientSprite(RValue* args, int32_t i) {
    return Sprite_Data(Arg_GetRef(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, true, false));
}

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const bool exists =
        argc >= 1 && Sprite_Exists(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, true)));
    Arg_ResultReal(result, exists ? 1.0 : 0.0);
}

void F_SpriteGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_SPRITE, Sprite_Count(), nullptr, true, false);
    FreeValueIfCounted(&result);
    RValue_InitString(&result, Sprite_GetName(index));
}

template <typename Field>
void Lenient(RValue& result, int32_t argc, RValue* args, Field field) {
    if (!Arg_HasCount(argc, 1)) return;
    const CSprite* s = LenientSprite(args, 0);
    Arg_ResultReal(result, s ? field(*s) : -1.0);
}

void F_SpriteGetNumber(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Lenient(result, argc, args, [](const CSprite& s) { return static_cast<double>(s.frameCount); });
}

void F_SpriteGetWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Lenient(result, argc, args, [](const CSprite& s) { return static_cast<double>(s.width); });
}

// Strict getters of one field.
template <typename T, T CSprite::*Field>
void F_SpriteField(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (const CSprite* s = Sprite_StrictArg(args, 0)) Arg_ResultReal(result, static_cast<double>(s->*Field));
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    s->playbackSpeed = Arg_GetFloat(args, 1);
    s->playbackSpeedType = Arg_GetInt32(args, 2);
    // A sprite that plays its own frame sequence plays at the sequence's speed.
    if (s->sequence) {
        s->sequence->playbackSpeed = s->playbackSpeed;
        s->sequence->playbackSpeedType = s->playbackSpeedType;
    }
}

// The speed the sprite plays at: its sequence's when it has one.
template <bool Type>
void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    if (Type)
        Arg_ResultReal(result, s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType);
    else
        Arg_ResultReal(result, s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed);
}

void F_SpriteGetTpe(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2) || !Sprite_StrictArg(args, 0)) return;
    if (RValue_Kind(&args[1]) != VALUE_REAL) {
        Error_Raise("%s argument %d should be a Real!", CurrentName(), 1);
        return;
    }
    // Page entries are not handed to scripts.
    Arg_ResultReal(result, 0.0);
}

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    s->originX = Arg_GetInt32(args, 1);
    s->originY = Arg_GetInt32(args, 2);
    s->ComputeMaxRadius();
    Sprite_DirtyInstanceBBoxes(s->index);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    const int32_t mode = Arg_GetInt32(args, 1);
    if (s->kind == kSpriteSkeleton && mode == kBBoxAutomatic) {
        Error_Raise("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    s->SetBBoxMode(static_cast<uint32_t>(mode));
    Sprite_DirtyInstanceBBoxes(s->index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    const float rect[4] = {Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                           Arg_GetFloat(args, 4)};
    s->SetBBox(rect);
    Sprite_DirtyInstanceBBoxes(s->index);
}

constexpr int32_t kMaskKindSkeleton = 4;

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 9)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    const bool separate = Arg_GetInt32(args, 1) > 0;
    const int32_t bboxMode = Arg_GetInt32(args, 2);
    float rect[4] = {Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6)};
    const int32_t maskKind = Arg_GetInt32(args, 7);
    const int32_t tolerance = Arg_GetInt32(args, 8);
    if (rect[3] < rect[1]) std::swap(rect[1], rect[3]);
    if (rect[0] > rect[2]) std::swap(rect[0], rect[2]);
    if (s->frameCount <= 0) return;
    if (s->kind == kSpriteBitmap) {
        if (maskKind == kMaskKindSkeleton) {
            Error_Raise("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            return;
        }
        s->collisionKind = maskKind == kMaskRectangle ? kCollisionRectangle : kCollisionPrecise;
        s->GenerateCollisionMask(separate, bboxMode, rect, maskKind, static_cast<uint32_t>(tolerance) << 24);
        Sprite_DirtyInstanceBBoxes(s->index);
        return;
    }
    if (s->kind == kSpriteSkeleton) {
        if (bboxMode != kBBoxFullImage && bboxMode != kBBoxManual) {
            Error_Raise("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine "
                        "sprites");
            return;
        }
        if (maskKind != kMaskRectangle && maskKind != kMaskKindSkeleton) {
            Error_Raise("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        s->SetBBoxMode(static_cast<uint32_t>(bboxMode));
        s->SetBBox(rect);
        s->ComputeBoundingBox();
        s->collisionKind = maskKind == kMaskRectangle ? kCollisionRectangle : 3;
        Sprite_DirtyInstanceBBoxes(s->index);
        return;
    }
    Error_Raise("sprite_collision_mask: not supported for this sprite type");
}

// ---- texture residency ----

// The texture of each frame made resident (prefetch) or let go of on the device (flush); the
// texture group of the last page prefetched is prefetched after.
template <bool Prefetch>
double Residency(const char* prefix, CSprite* s) {
    if (s->kind == kSpriteVector) {
        if (MainConsole)
            MainConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", prefix, s->index);
        return -1.0;
    }
    // One texture page made resident or let go of; its group when it was made resident, else -1.
    const auto one = [](int32_t id) {
        TexturePage* page =
            Prefetch ? GR_Texture_GetForDraw(id, true, true, true, false) : GR_Texture_Find(id);
        if (!page || page->borrowed || !page->texture) return -1;
        if (!Prefetch) {
            GR_D3D_UnbindTexture(page->texture);
            return -1;
        }
        GR_D3D_PrefetchTexture(page->texture);
        return page->group;
    };
    if (s->kind == kSpriteSkeleton) {
        if (!s->skeleton) {
            if (MainConsole)
                MainConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", prefix,
                                    s->index);
            return -1.0;
        }
        for (int32_t p = 0; p < s->skeleton->GetAtlasPageCount(); ++p) {
            const int32_t id = s->skeleton->GetAtlasPageTexture(p);
            if (id < 0) {
                if (MainConsole)
                    MainConsole->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", prefix,
                                        s->index);
                continue;
            }
            const int32_t group = one(id);
            if (group >= 0) TextureGroup_Prefetch(group);
        }
        return -1.0;
    }
    int32_t lastGroup = -1;
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const int32_t id = s->GetTexture(f);
        if (id < 0) continue;
        const int32_t group = one(id);
        if (group >= 0) lastGroup = group;
    }
    if (Prefetch && lastGroup >= 0) TextureGroup_Prefetch(lastGroup);
    return 0.0;
}

template <bool Prefetch>
void F_SpriteResidency(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1.0);
    if (!Arg_HasCount(argc, 1)) return;
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    if (!Prefetch) VertexBuilder_Flush();
    Arg_ResultReal(result, Residency<Prefetch>(Prefetch ? "sprite_prefetch" : "sprite_flush", s));
}

template <bool Prefetch>
void F_SpriteResidencyMulti(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = Prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    Arg_ResultReal(result, -1.0);
    if (!Arg_HasCount(argc, 1)) return;
    RValue* list = &args[0];
    if (RValue_Kind(list) != VALUE_ARRAY) {
        if (MainConsole) MainConsole->Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    if (!list->arr || !list->arr->items) {
        if (MainConsole) MainConsole->Output("%s: array parameter invalid\n", name);
        return;
    }
    if (!Prefetch) VertexBuilder_Flush();
    // A vector sprite ends the walk; a skeleton sprite is the last one handled.
    for (int32_t e = 0; e < list->arr->length; ++e) {
        CSprite* s = Sprite_StrictArg(list->arr->items, e);
        if (!s) return;
        const double answer = Residency<Prefetch>(Prefetch ? "sprite_prefetch" : "sprite_flush", s);
        if (s->kind != kSpriteBitmap || answer < 0) return;
    }
    Arg_ResultReal(result, 0.0);
}

// ---- nine-slice ----

void ResultStruct(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, object);
}

void F_SpriteGetNineslice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_Raise("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    // A sprite without one gets a fresh struct, so scripts always have one to edit.
    if (!s->nineSliceObject) s->SetNineSlice(NineSlice_New());
    ResultStruct(result, s->nineSliceObject);
}

void F_SpriteSetNineslice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 2) {
        Error_Raise("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* s = Sprite_StrictArg(args, 0);
    if (!s) return;
    Arg_ResultReal(result, -1);
    RValue* value = &args[1];
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (value->obj && value->obj->objectKind == OBJECT_KIND_NINESLICE) {
            s->SetNineSlice(static_cast<CNineSliceData*>(value->obj));
            return;
        }
    } else if (RValue_ToInt32(value) == -1) {
        s->SetNineSlice(nullptr);
        return;
    }
    if (MainConsole)
        MainConsole->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

void F_SpriteNinesliceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultStruct(result, NineSlice_New());
}

void F_SpriteSetCacheSize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0.0);
}

}  // namespace

CSprite* Sprite_StrictArg(RValue* args, int32_t i) {
    const int32_t index = Arg_GetRef(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false);
    CSprite* s = Sprite_Data(index);
    if (!s)
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d", CurrentName(), i + 1,
                    "sprite", index, Sprite_Count());
    return s;
}

void Sprite_RegisterQueryBuiltins() {
    Function_Register("sprite_exists", F_SpriteExists, 1);
    Function_Register("sprite_get_name", F_SpriteGetName, 1);
    Function_Register("sprite_get_number", F_SpriteGetNumber, 1);
    Function_Register("sprite_get_width", F_SpriteGetWidth, 1);
    Function_Register("sprite_get_height", F_SpriteField<int32_t, &CSprite::height>, 1);
    Function_Register("sprite_get_xoffset", F_SpriteField<int32_t, &CSprite::originX>, 1);
    Function_Register("sprite_get_yoffset", F_SpriteField<int32_t, &CSprite::originY>, 1);
    Function_Register("sprite_get_bbox_mode", F_SpriteField<int32_t, &CSprite::bboxMode>, 1);
    Function_Register("sprite_get_bbox_left", F_SpriteField<float, &CSprite::bboxLeft>, 1);
    Function_Register("sprite_get_bbox_top", F_SpriteField<float, &CSprite::bboxTop>, 1);
    Function_Register("sprite_get_bbox_right", F_SpriteField<float, &CSprite::bboxRight>, 1);
    Function_Register("sprite_get_bbox_bottom", F_SpriteField<float, &CSprite::bboxBottom>, 1);
    Function_Register("sprite_get_speed", F_SpriteGetSpeed<false>, 1);
    Function_Register("sprite_get_speed_type", F_SpriteGetSpeed<true>, 1);
    Function_Register("sprite_set_speed", F_SpriteSetSpeed, 3);
    Function_Register("sprite_get_tpe", F_SpriteGetTpe, 2);
    Function_Register("sprite_set_offset", F_SpriteSetOffset, 3);
    Function_Register("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2);
    Function_Register("sprite_set_bbox", F_SpriteSetBBox, 5);
    Function_Register("sprite_collision_mask", F_SpriteCollisionMask, 9);
    Function_Register("sprite_prefetch", F_SpriteResidency<true>, 1);
    Function_Register("sprite_flush", F_SpriteResidency<false>, 1);
    Function_Register("sprite_prefetch_multi", F_SpriteResidencyMulti<true>, 1);
    Function_Register("sprite_flush_multi", F_SpriteResidencyMulti<false>, 1);
    Function_Register("sprite_get_nineslice", F_SpriteGetNineslice, 1);
    Function_Register("sprite_set_nineslice", F_SpriteSetNineslice, 2);
    Function_Register("sprite_nineslice_create", F_SpriteNinesliceCreate, 0);
    Function_Register("sprite_set_cache_size", F_SpriteSetCacheSize, 2);
    Function_Register("sprite_set_cache_size_ext", F_SpriteSetCacheSize, 3);
}
