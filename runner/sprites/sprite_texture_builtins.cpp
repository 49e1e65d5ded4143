#include "runner/sprites/sprite_texture_builtins.h"

#include <cmath>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/texture_uvs.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/sprite.h"

namespace {

CSprite* TextureSprite(int32_t index) {
    CSprite* s = Sprite_Data(index);
    if (!s) Error_Raise("Trying to get texture from non-existing sprite.");
    return s;
}

int32_t SpriteIndexArg(RValue* args) {
    return static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, true));
}

void F_SpriteGetUvs(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const int32_t index = SpriteIndexArg(args);
    auto frame = static_cast<int32_t>(std::trunc(Arg_GetFloat(args, 1)));
    const KKObjectBase* obj = Self_AsObject(self);
    if (frame < 0 && obj && obj->objectKind == OBJECT_KIND_INSTANCE)
        frame = static_cast<int32_t>(std::floor(self->GetImageIndex()));
    CSprite* s = TextureSprite(index);
    if (!s) return;
    if (s->kind != kSpriteBitmap) return Error_Raise("sprite_get_uvs: not supported for vector sprites");
    const TPageEntry* e = s->GetTPE(frame);
    const TexturePage* p = e ? GR_Texture_GetForDraw(e->page, false, false, false, true) : nullptr;
    if (e && p) return Texture_MakeUVArray(&result, e, p);
    Texture_MakeDefaultUVArray(&result);
}

void SpriteTexture(RValue* result, int32_t index, int32_t frame) {
    CSprite* s = TextureSprite(index);
    if (!s) return;
    if (s->kind == kSpriteVector) {
        AssignReal(result, -1);
        return Error_Raise("sprite_get_texture: not supported for vector sprites");
    }
    if (s->kind == kSpriteSkeleton) {
        AssignReal(result, -1);
        return Error_Raise("sprite_get_texture: not supported for skeleton based sprites");
    }
    int64_t handle = -1;
    if (const TPageEntry* e = s->GetTPE(frame))
        handle = static_cast<int64_t>(reinterpret_cast<intptr_t>(e));
    else
        handle = s->GetTexture(frame);
    Texture_ResultHandle(result, handle);
}

void F_SpriteGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = SpriteIndexArg(args);
    SpriteTexture(&result, index, static_cast<int32_t>(std::trunc(Arg_GetFloat(args, 1))));
}

}  // namespace

RValue* KKC_SpriteGetTexture(RValue* result, int32_t sprite, int32_t subimage) {
    SpriteTexture(result, sprite, subimage);
    return result;
}

void Sprite_RegisterTextureBuiltins() {
    Function_Register("sprite_get_uvs", F_SpriteGetUvs, 2, 1);
    Function_Register("sprite_get_texture", F_SpriteGetTexture, 2, 1);
}
