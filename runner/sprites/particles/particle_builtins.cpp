// The part_*, particle_* and effect_* built-ins: argument checks and handles around the particle
// operations.
#include <cmath>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/particles/particle_assets.h"
#include "runner/sprites/sprite.h"

namespace {

void ResultRef(RValue& result, int32_t type, int32_t index) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.bits = (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(index);
    result.kind = VALUE_REF;
}

void ResultBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    ConstructValueBool(&result, b ? 1 : 0);
}

// Handle arguments: the index, or -1 when it names nothing (after the argument error, should that
// return).
int32_t SystemArg(RValue* args, int32_t i, bool quiet = false) {
    const int32_t s = Arg_GetRef(args, i, REFTYPE_PARTICLE_SYSTEM_INSTANCE, ParticleSystem_TableLength(),
                                 reinterpret_cast<void* const*>(ParticleSystem_Table()), quiet, quiet);
    return ParticleSystem_Exists(s) ? s : -1;
}

int32_t TypeArg(RValue* args, int32_t i) {
    const int32_t t = Arg_GetRef(args, i, REFTYPE_PARTICLE_TYPE, ParticleType_TableLength(),
                                 reinterpret_cast<void* const*>(ParticleType_Table()), false, false);
    return ParticleType_Exists(t) ? t : -1;
}

int32_t QuietTypeArg(RValue* args, int32_t i) {
    return static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_TYPE, true));
}

// The emitter index within the system's array (in use or not); -1 outside it.
int32_t EmitterArg(RValue* args, int32_t i, int32_t system, bool quiet = false) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    const auto count = ps ? static_cast<int32_t>(ps->emitters.size()) : 0;
    const int32_t e = Arg_GetRef(args, i, REFTYPE_PARTICLE_EMITTER, count, nullptr, quiet, quiet);
    return e >= 0 && e < count ? e : -1;
}

int32_t AssetArg(RValue* args, int32_t i, bool quiet = false) {
    return static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_PARTICLE_SYSTEM_RESOURCE,
                                                  ParticleSystemAsset_Exists, quiet, quiet));
}

// Arg_GetLayer: a layer name or a layer handle of the room the layer built-ins work on; -1 (after the
// error) when there is none.
int32_t LayerArg(RValue* args, int32_t i, const char* builtin) {
    const ParticleWorldHooks& hooks = Particle_WorldHooks();
    ParticleLayerInfo layer;
    if (RValue_Kind(&args[i]) == VALUE_STRING) {
        const char* name = Arg_GetString(args, i);
        if (hooks.layerByName && hooks.layerByName(name, &layer)) return layer.id;
        Error_Raise("%s invalid argument %d layer name (%s) does not exist", builtin, i + 1, name);
        return -1;
    }
    const int32_t id = static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_LAYER, true));
    if (hooks.layerById && hooks.layerById(id, &layer)) return layer.id;
    Error_Raise("%s invalid argument %d layer ID (%d) does not exist", builtin, i + 1, id);
    return -1;
}

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
#define NEED(n)   \
    (void)result; \
    if (!Arg_HasCount(argc, n)) return

// ---- types --------------------------------------------------------------------------------------

BUILTIN(F_PartTypeCreate) {
    (void)argc, (void)args;
    ResultRef(result, REFTYPE_PARTICLE_TYPE, ParticleType_Create());
}
BUILTIN(F_PartTypeDestroy) {
    NEED(1);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_Destroy(t);
}
BUILTIN(F_PartTypeExists) {
    NEED(1);
    Arg_ResultReal(result, ParticleType_Exists(QuietTypeArg(args, 0)) ? 1 : 0);
}
BUILTIN(F_PartTypeClear) {
    NEED(1);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_Reset(t);
}

// Setters: the type argument, then n values read as reals or integers.
template <void (*Set)(int32_t, float, float, float, float)>
BUILTIN(F_TypeFour) {
    NEED(5);
    const int32_t t = TypeArg(args, 0);
    if (t < 0) return;
    Set(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}
BUILTIN(F_PartTypeShape) {
    NEED(2);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetShape(t, Arg_GetInt32(args, 1));
}
BUILTIN(F_PartTypeSprite) {
    NEED(5);
    const int32_t t = TypeArg(args, 0);
    if (t < 0) return;
    const int32_t sprite =
        static_cast<int32_t>(Arg_GetRefChecked(args, 1, REFTYPE_SPRITE, Sprite_Exists, false, false));
    ParticleType_SetSprite(t, sprite, Arg_GetBool(args, 2), Arg_GetBool(args, 3), Arg_GetBool(args, 4));
}
BUILTIN(F_PartTypeSubimage) {
    NEED(2);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetSubimage(t, Arg_GetInt32(args, 1));
}
BUILTIN(F_PartTypeScale) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetScale(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_PartTypeLife) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetLife(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
BUILTIN(F_PartTypeStep) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetStep(t, Arg_GetInt32(args, 1), QuietTypeArg(args, 2));
}
BUILTIN(F_PartTypeDeath) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetDeath(t, Arg_GetInt32(args, 1), QuietTypeArg(args, 2));
}
BUILTIN(F_PartTypeOrientation) {
    NEED(6);
    const int32_t t = TypeArg(args, 0);
    if (t < 0) return;
    ParticleType_SetOrientation(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                Arg_GetFloat(args, 4), Arg_GetBool(args, 5));
}
BUILTIN(F_PartTypeGravity) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetGravity(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_PartTypeColourMix) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetColourMix(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
template <void (*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
BUILTIN(F_TypeSix) {
    NEED(7);
    const int32_t t = TypeArg(args, 0);
    if (t < 0) return;
    Set(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
        Arg_GetInt32(args, 5), Arg_GetInt32(args, 6));
}
BUILTIN(F_PartTypeColour1) {
    NEED(2);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetColour1(t, Arg_GetInt32(args, 1));
}
BUILTIN(F_PartTypeColour2) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetColour2(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
BUILTIN(F_PartTypeColour3) {
    NEED(4);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0)
        ParticleType_SetColour3(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}
BUILTIN(F_PartTypeAlpha1) {
    NEED(2);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetAlpha1(t, Arg_GetFloat(args, 1));
}
BUILTIN(F_PartTypeAlpha2) {
    NEED(3);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetAlpha2(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_PartTypeAlpha3) {
    NEED(4);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0)
        ParticleType_SetAlpha3(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}
BUILTIN(F_PartTypeBlend) {
    NEED(2);
    const int32_t t = TypeArg(args, 0);
    if (t >= 0) ParticleType_SetBlend(t, Arg_GetBool(args, 1));
}

// ---- assets -------------------------------------------------------------------------------------

BUILTIN(F_ParticleGetInfo) {
    NEED(1);
    const bool instance = RValue_Kind(&args[0]) == VALUE_REF &&
                          static_cast<int32_t>(args[0].bits >> 32) == REFTYPE_PARTICLE_SYSTEM_INSTANCE;
    if (instance) {
        const int32_t s = SystemArg(args, 0);
        if (s >= 0) ParticleInfo_Build(&result, s, true);
        return;
    }
    const int32_t a = AssetArg(args, 0);
    if (ParticleSystemAsset_Exists(a)) ParticleInfo_Build(&result, a, false);
}
BUILTIN(F_ParticleExists) {
    NEED(1);
    ResultBool(result, ParticleSystemAsset_Exists(AssetArg(args, 0, true)));
}

// ---- systems ------------------------------------------------------------------------------------

// The system made from an asset argument, or an empty one when the asset does not exist.
int32_t CreateFromAsset(RValue* args, int32_t i, int32_t layer, bool persistent, const char* builtin) {
    const int32_t asset = AssetArg(args, i, true);
    if (!ParticleSystemAsset_Exists(asset)) {
        Error_Raise("%s particle system resource %d does not exist", builtin, asset);
        return ParticleSystemAsset_CreateInstance(-1, layer, persistent, -1);
    }
    return ParticleSystemAsset_CreateInstance(asset, layer, persistent, -1);
}

BUILTIN(F_PartSystemCreate) {
    const int32_t s =
        argc > 0 ? CreateFromAsset(args, 0, -1, true, "part_system_create") : ParticleSystem_Create(-1, true);
    ResultRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, s);
}
BUILTIN(F_PartSystemCreateLayer) {
    NEED(1);
    const int32_t layer = LayerArg(args, 0, "part_system_create_layer");
    if (layer < 0) return;
    const bool persistent = argc > 1 && Arg_GetBool(args, 1);
    const int32_t s = argc > 2 ? CreateFromAsset(args, 2, layer, persistent, "part_system_create_layer")
                               : ParticleSystem_Create(layer, persistent);
    ResultRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, s);
}
BUILTIN(F_PartSystemDestroy) {
    NEED(1);
    ParticleSystem_Destroy(SystemArg(args, 0, true));
}
BUILTIN(F_PartSystemExists) {
    NEED(1);
    Arg_ResultReal(result, SystemArg(args, 0, true) >= 0 ? 1 : 0);
}
BUILTIN(F_PartSystemClear) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_Clear(s, true);
}

template <void (*Set)(int32_t, bool)>
BUILTIN(F_SystemFlag) {
    NEED(2);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) Set(s, Arg_GetBool(args, 1));
}
BUILTIN(F_PartSystemDepth) {
    NEED(2);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_SetDepth(s, Arg_GetFloat(args, 1));
}
BUILTIN(F_PartSystemColour) {
    NEED(3);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0)
        ParticleSystem_SetColour(s, static_cast<uint32_t>(Arg_GetInt32(args, 1)), Arg_GetFloat(args, 2));
}
BUILTIN(F_PartSystemPosition) {
    NEED(3);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_SetPosition(s, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_PartSystemAngle) {
    NEED(2);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_SetAngle(s, Arg_GetFloat(args, 1));
}
BUILTIN(F_PartSystemUpdate) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_Update(s);
}
BUILTIN(F_PartSystemDrawit) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_DrawIt(s);
}
BUILTIN(F_PartSystemGetLayer) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) Arg_ResultReal(result, ParticleSystem_GetLayer(s));
}
BUILTIN(F_PartSystemLayer) {
    NEED(2);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t layer = LayerArg(args, 1, "part_system_layer");
    if (layer >= 0) ParticleSystem_MoveToLayer(s, layer);
}
BUILTIN(F_PartSystemGetInfo) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleInfo_Build(&result, s, true);
}

// ---- particles ----------------------------------------------------------------------------------

BUILTIN(F_PartParticlesCreate) {
    NEED(5);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    ParticleSystem_CreateParticles(s, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), TypeArg(args, 3),
                                   Arg_GetInt32(args, 4));
}
BUILTIN(F_PartParticlesCreateColour) {
    NEED(6);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    ParticleSystem_CreateParticlesColour(s, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), TypeArg(args, 3),
                                         static_cast<uint32_t>(Arg_GetInt32(args, 4)), Arg_GetInt32(args, 5));
}
BUILTIN(F_PartParticlesBurst) {
    NEED(4);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    ParticleSystem_BurstAsset(s, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), AssetArg(args, 3));
}
BUILTIN(F_PartParticlesClear) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleSystem_ClearParticles(s);
}
BUILTIN(F_PartParticlesCount) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) Arg_ResultReal(result, ParticleSystem_CountParticles(s));
}

// ---- emitters -----------------------------------------------------------------------------------

BUILTIN(F_PartEmitterCreate) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ResultRef(result, REFTYPE_PARTICLE_EMITTER, ParticleEmitter_Create(s));
}
BUILTIN(F_PartEmitterDestroy) {
    NEED(2);
    const int32_t s = SystemArg(args, 0, true);
    ParticleEmitter_Destroy(s, EmitterArg(args, 1, s, true));
}
BUILTIN(F_PartEmitterDestroyAll) {
    NEED(1);
    const int32_t s = SystemArg(args, 0);
    if (s >= 0) ParticleEmitter_DestroyAll(s);
}
BUILTIN(F_PartEmitterExists) {
    NEED(2);
    const int32_t s = SystemArg(args, 0, true);
    Arg_ResultReal(result, ParticleEmitter_Exists(s, EmitterArg(args, 1, s, true)) ? 1 : 0);
}
BUILTIN(F_PartEmitterEnable) {
    NEED(3);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e >= 0) ParticleEmitter_SetEnabled(s, e, Arg_GetBool(args, 2));
}
BUILTIN(F_PartEmitterRelative) {
    NEED(3);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e >= 0) ParticleEmitter_SetRelative(s, e, Arg_GetBool(args, 2));
}
BUILTIN(F_PartEmitterClear) {
    NEED(2);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e >= 0) ParticleEmitter_Reset(s, e);
}
BUILTIN(F_PartEmitterRegion) {
    NEED(8);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e < 0) return;
    ParticleEmitter_SetRegion(s, e, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                              Arg_GetFloat(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}
BUILTIN(F_PartEmitterBurst) {
    NEED(4);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e < 0) return;
    const int32_t t = TypeArg(args, 2);
    ParticleEmitter_Burst(s, e, t, std::trunc(Arg_GetFloat(args, 3)));
}
BUILTIN(F_PartEmitterStream) {
    NEED(4);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e < 0) return;
    const int32_t t = TypeArg(args, 2);
    ParticleEmitter_SetStream(s, e, t, std::trunc(Arg_GetFloat(args, 3)));
}

int32_t UnitArg(RValue* args, const char* builtin) {
    const int32_t unit = Arg_GetInt32(args, 4);
    if (unit != 0 && unit != 1)
        Error_Raise("%s invalid argument %d expecting a time source unit", builtin, 5);
    return unit;
}
BUILTIN(F_PartEmitterDelay) {
    NEED(5);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e < 0) return;
    ParticleEmitter_SetDelay(s, e, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                             UnitArg(args, "part_emitter_delay"));
}
BUILTIN(F_PartEmitterInterval) {
    NEED(5);
    const int32_t s = SystemArg(args, 0);
    if (s < 0) return;
    const int32_t e = EmitterArg(args, 1, s);
    if (e < 0) return;
    ParticleEmitter_SetInterval(s, e, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                UnitArg(args, "part_emitter_interval"));
}

// ---- effects ------------------------------------------------------------------------------------

void EffectInto(int32_t system, RValue* args, int32_t first) {
    Effect_CreateLegacy(system, Arg_GetInt32(args, first), Arg_GetFloat(args, first + 1),
                        Arg_GetFloat(args, first + 2), Arg_GetInt32(args, first + 3),
                        static_cast<uint32_t>(Arg_GetInt32(args, first + 4)));
}

// The effect system of a layer, made on the layer when it has none.
int32_t LayerEffectSystem(int32_t layer) {
    int32_t s = ParticleSystem_LayerEffectSystem(layer);
    if (!ParticleSystem_Exists(s)) {
        s = ParticleSystem_Create(layer, false);
        if (s >= 0) ParticleSystem_SetLayerEffectSystem(layer, s);
    }
    return s;
}

BUILTIN(F_EffectCreateBelow) {
    NEED(5);
    EffectInto(Effect_SystemBelow(), args, 0);
}
BUILTIN(F_EffectCreateAbove) {
    NEED(5);
    EffectInto(Effect_SystemAbove(), args, 0);
}
BUILTIN(F_EffectCreateLayer) {
    NEED(6);
    const int32_t layer = LayerArg(args, 0, "effect_create_layer");
    if (layer < 0) {
        Error_Raise("Specified layer does not exist");
        return;
    }
    const int32_t s = LayerEffectSystem(layer);
    if (s >= 0) EffectInto(s, args, 1);
}
BUILTIN(F_EffectCreateDepth) {
    NEED(6);
    const ParticleWorldHooks& hooks = Particle_WorldHooks();
    const int32_t layer = hooks.dynamicLayerAtDepth ? hooks.dynamicLayerAtDepth(Arg_GetInt32(args, 0)) : -1;
    if (layer < 0) return;
    const int32_t s = LayerEffectSystem(layer);
    if (s >= 0) EffectInto(s, args, 1);
}
BUILTIN(F_EffectClear) {
    (void)result, (void)argc, (void)args;
    Effect_Clear();
}

#undef NEED
#undef BUILTIN

}  // namespace

void Particle_RegisterBuiltins() {
    struct Entry {
        const char* name;
        BuiltinFunction f;
        int32_t argc;
    };
    static const Entry kEntries[] = {
        {"part_type_create", F_PartTypeCreate, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1},
        {"part_type_exists", F_PartTypeExists, 1},
        {"part_type_clear", F_PartTypeClear, 1},
        {"part_type_shape", F_PartTypeShape, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_subimage", F_PartTypeSubimage, 2},
        {"part_type_size", F_TypeFour<ParticleType_SetSize>, 5},
        {"part_type_size_x", F_TypeFour<ParticleType_SetSizeX>, 5},
        {"part_type_size_y", F_TypeFour<ParticleType_SetSizeY>, 5},
        {"part_type_scale", F_PartTypeScale, 3},
        {"part_type_life", F_PartTypeLife, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_TypeFour<ParticleType_SetSpeed>, 5},
        {"part_type_direction", F_TypeFour<ParticleType_SetDirection>, 5},
        {"part_type_orientation", F_PartTypeOrientation, 6},
        {"part_type_gravity", F_PartTypeGravity, 3},
        {"part_type_color_mix", F_PartTypeColourMix, 3},
        {"part_type_colour_mix", F_PartTypeColourMix, 3},
        {"part_type_color_rgb", F_TypeSix<ParticleType_SetColourRGB>, 7},
        {"part_type_colour_rgb", F_TypeSix<ParticleType_SetColourRGB>, 7},
        {"part_type_color_hsv", F_TypeSix<ParticleType_SetColourHSV>, 7},
        {"part_type_colour_hsv", F_TypeSix<ParticleType_SetColourHSV>, 7},
        {"part_type_color1", F_PartTypeColour1, 2},
        {"part_type_colour1", F_PartTypeColour1, 2},
        {"part_type_color2", F_PartTypeColour2, 3},
        {"part_type_colour2", F_PartTypeColour2, 3},
        {"part_type_color3", F_PartTypeColour3, 4},
        {"part_type_colour3", F_PartTypeColour3, 4},
        {"part_type_alpha1", F_PartTypeAlpha1, 2},
        {"part_type_alpha2", F_PartTypeAlpha2, 3},
        {"part_type_alpha3", F_PartTypeAlpha3, 4},
        {"part_type_blend", F_PartTypeBlend, 2},
        {"particle_get_info", F_ParticleGetInfo, 1},
        {"particle_exists", F_ParticleExists, 1},
        {"part_system_create", F_PartSystemCreate, -1},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_SystemFlag<ParticleSystem_SetDrawOrder>, 2},
        {"part_system_depth", F_PartSystemDepth, 2},
        {"part_system_color", F_PartSystemColour, 3},
        {"part_system_colour", F_PartSystemColour, 3},
        {"part_system_position", F_PartSystemPosition, 3},
        {"part_system_angle", F_PartSystemAngle, 2},
        {"part_system_automatic_update", F_SystemFlag<ParticleSystem_SetAutoUpdate>, 2},
        {"part_system_automatic_draw", F_SystemFlag<ParticleSystem_SetAutoDraw>, 2},
        {"part_system_update", F_PartSystemUpdate, 1},
        {"part_system_drawit", F_PartSystemDrawit, 1},
        {"part_system_create_layer", F_PartSystemCreateLayer, -1},
        {"part_system_get_layer", F_PartSystemGetLayer, 1},
        {"part_system_layer", F_PartSystemLayer, 2},
        {"part_system_global_space", F_SystemFlag<ParticleSystem_SetGlobalSpace>, 2},
        {"part_system_get_info", F_PartSystemGetInfo, 1},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
        {"part_particles_burst", F_PartParticlesBurst, 4},
        {"part_particles_clear", F_PartParticlesClear, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2},
        {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
        {"part_emitter_enable", F_PartEmitterEnable, 3},
        {"part_emitter_exists", F_PartEmitterExists, 2},
        {"part_emitter_clear", F_PartEmitterClear, 2},
        {"part_emitter_region", F_PartEmitterRegion, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        {"part_emitter_delay", F_PartEmitterDelay, 5},
        {"part_emitter_interval", F_PartEmitterInterval, 5},
        {"part_emitter_relative", F_PartEmitterRelative, 3},
        {"effect_create_below", F_EffectCreateBelow, 5},
        {"effect_create_above", F_EffectCreateAbove, 5},
        {"effect_create_layer", F_EffectCreateLayer, 6},
        {"effect_create_depth", F_EffectCreateDepth, 6},
        {"effect_clear", F_EffectClear, 0},
    };
    for (const Entry& e : kEntries) Function_Register(e.name, e.f, e.argc);
}
