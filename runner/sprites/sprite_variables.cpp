// The instance variables read from the instance's sprite: its size and origin scaled by the instance.
#include "runner/sprites/sprite_variables.h"

#include "runner/core/gc/object_base.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/sprite.h"

namespace {

const CInstance* InstanceOf(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// The sprite's measure times the instance's scale; 0 without an instance or a sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetScaled(CInstance* self, int32_t, RValue* result) {
    const CInstance* inst = InstanceOf(self);
    const CSprite* s = inst ? Sprite_Data(inst->spriteIndex) : nullptr;
    BuiltinVar_ResultReal(result,
                          s ? static_cast<double>(s->*Measure) * static_cast<double>(inst->*Scale) : 0.0);
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"sprite_width", GetScaled<&CSprite::width, &CInstance::imageXScale>, nullptr},
    {"sprite_height", GetScaled<&CSprite::height, &CInstance::imageYScale>, nullptr},
    {"sprite_xoffset", GetScaled<&CSprite::originX, &CInstance::imageXScale>, nullptr},
    {"sprite_yoffset", GetScaled<&CSprite::originY, &CInstance::imageYScale>, nullptr},
};

}  // namespace

void Sprite_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}
