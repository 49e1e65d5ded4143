// The part_*, particle_* and effect_* built-ins: argument checks and handles around the particle
// operations.
#include <cmath>
#include <tuple>
#include <utility>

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
    result = MakeRef(type, index);
}

void ResultBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    result = MakeBool(b ? 1 : 0);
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

// The system of argument 0 and its emitter of argument 1; false when either names nothing.
bool EmitterArgs(RValue* args, int32_t* system, int32_t* emitter) {
    *system = SystemArg(args, 0);
    if (*system < 0) return false;
    *emitter = EmitterArg(args, 1, *system);
    return *emitter >= 0;
}

int32_t AssetArg(RValue* args, int32_t i, bool quiet = false) {
    return static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_PARTICLE_SYSTEM_RESOURCE,
                                                  ParticleSystemAsset_Exists, quiet, quiet));
}

// Arg_GetLayer: a layer name or a layer handle of the room the layer built-ins work on; -1 (after the
// error) when there is none.
int32_t LayerArg(RValue* args, int32_t i, const char* builtin) {
    ParticleLayerInfo layer;
    if (RValue_Kind(&args[i]) == VALUE_STRING) {
        const char* name = Arg_GetString(args, i);
        if (ParticleLayer_ByName(name, &layer)) return layer.id;
        Error_Raise("%s invalid argument %d layer name (%s) does not exist", builtin, i + 1, name);
        return -1;
    }
    const int32_t id = static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_LAYER, true));
    if (ParticleLayer_ById(id, &layer)) return layer.id;
    Error_Raise("%s invalid argument %d layer ID (%d) does not exist", builtin, i + 1, id);
    return -1;
}

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
#define NEED(n)   \
    (void)result; \
    if (!Arg_HasCount(argc, n)) return

// ---- setters: a handle, then values read in order ---------------------------------------------

template <typename T>
T ArgAs(RValue* args, int32_t i);
template <>
float ArgAs<float>(RValue* args, int32_t i) {
    return Arg_GetFloat(args, i);
}
template <>
int32_t ArgAs<int32_t>(RValue* args, int32_t i) {
    return Arg_GetInt32(args, i);
}
template <>
uint32_t ArgAs<uint32_t>(RValue* args, int32_t i) {
    return static_cast<uint32_t>(Arg_GetInt32(args, i));
}
template <>
bool ArgAs<bool>(RValue* args, int32_t i) {
    return Arg_GetBool(args, i);
}

// Reads the values left to right (a braced list keeps that order, so the first bad argument is the
// one reported) and calls the operation with the handles before them.
template <typename... A>
struct Values {};

template <typename F, typename Handles, typename... A, size_t... I>
void ApplyValues(F set, const Handles& handles, RValue* args, int32_t first, Values<A...>,
                 std::index_sequence<I...>) {
    (void)args, (void)first;  // nothing to read for an operation without values
    const std::tuple<A...> values{ArgAs<A>(args, first + static_cast<int32_t>(I))...};
    std::apply(set, std::tuple_cat(handles, values));
}

template <typename... A>
void SetOnType(void (*set)(int32_t, A...), int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1 + static_cast<int32_t>(sizeof...(A)))) return;
    const int32_t t = TypeArg(args, 0);
    if (t >= 0)
        ApplyValues(set, std::tuple<int32_t>{t}, args, 1, Values<A...>{}, std::index_sequence_for<A...>{});
}

template <typename... A>
void SetOnSystem(void (*set)(int32_t, A...), int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1 + static_cast<int32_t>(sizeof...(A)))) return;
    const int32_t s = SystemArg(args, 0);
    if (s >= 0)
        ApplyValues(set, std::tuple<int32_t>{s}, args, 1, Values<A...>{}, std::index_sequence_for<A...>{});
}

template <typename... A>
void SetOnEmitter(void (*set)(int32_t, int32_t, A...), int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2 + static_cast<int32_t>(sizeof...(A)))) return;
    int32_t s = -1, e = -1;
    if (EmitterArgs(args, &s, &e))
        ApplyValues(set, std::tuple<int32_t, int32_t>{s, e}, args, 2, Values<A...>{},
                    std::index_sequence_for<A...>{});
}

template <auto Set>
void F_Type(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetOnType(Set, argc, args);
}
template <auto Set>
void F_System(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetOnSystem(Set, argc, args);
}
template <auto Set>
void F_Emitter(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetOnEmitter(Set, argc, args);
}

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
// Setters: the type argument, then n values read as reals or integers.
BUILTIN(F_PartTypeSprite) {
    NEED(5);
    const int32_t t = TypeArg(args, 0);
    if (t < 0) return;
    Sprite_StrictArg(args, 1);
    const auto sprite = static_cast<int32_t>(Arg_GetRefIndex(args, 1, REFTYPE_SPRITE, true));
    ParticleType_SetSprite(t, sprite, Arg_GetBool(args, 2), Arg_GetBool(args, 3), Arg_GetBool(args, 4));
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
BUILTIN(F_PartEmitterExists) {
    NEED(2);
    const int32_t s = SystemArg(args, 0, true);
    Arg_ResultReal(result, ParticleEmitter_Exists(s, EmitterArg(args, 1, s, true)) ? 1 : 0);
}
BUILTIN(F_PartEmitterBurst) {
    NEED(4);
    int32_t s = -1, e = -1;
    if (!EmitterArgs(args, &s, &e)) return;
    const int32_t t = TypeArg(args, 2);
    ParticleEmitter_Burst(s, e, t, std::trunc(Arg_GetFloat(args, 3)));
}
BUILTIN(F_PartEmitterStream) {
    NEED(4);
    int32_t s = -1, e = -1;
    if (!EmitterArgs(args, &s, &e)) return;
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
    int32_t s = -1, e = -1;
    if (!EmitterArgs(args, &s, &e)) return;
    ParticleEmitter_SetDelay(s, e, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                             UnitArg(args, "part_emitter_delay"));
}
BUILTIN(F_PartEmitterInterval) {
    NEED(5);
    int32_t s = -1, e = -1;
    if (!EmitterArgs(args, &s, &e)) return;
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
    const int32_t layer = ParticleLayer_DynamicAtDepth(Arg_GetInt32(args, 0));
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
        {"part_type_clear", F_Type<ParticleType_Reset>, 1},
        {"part_type_shape", F_Type<ParticleType_SetShape>, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_subimage", F_Type<ParticleType_SetSubimage>, 2},
        {"part_type_size", F_Type<ParticleType_SetSize>, 5},
        {"part_type_size_x", F_Type<ParticleType_SetSizeX>, 5},
        {"part_type_size_y", F_Type<ParticleType_SetSizeY>, 5},
        {"part_type_scale", F_Type<ParticleType_SetScale>, 3},
        {"part_type_life", F_Type<ParticleType_SetLife>, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_Type<ParticleType_SetSpeed>, 5},
        {"part_type_direction", F_Type<ParticleType_SetDirection>, 5},
        {"part_type_orientation", F_Type<ParticleType_SetOrientation>, 6},
        {"part_type_gravity", F_Type<ParticleType_SetGravity>, 3},
        {"part_type_color_mix", F_Type<ParticleType_SetColourMix>, 3},
        {"part_type_colour_mix", F_Type<ParticleType_SetColourMix>, 3},
        {"part_type_color_rgb", F_Type<ParticleType_SetColourRGB>, 7},
        {"part_type_colour_rgb", F_Type<ParticleType_SetColourRGB>, 7},
        {"part_type_color_hsv", F_Type<ParticleType_SetColourHSV>, 7},
        {"part_type_colour_hsv", F_Type<ParticleType_SetColourHSV>, 7},
        {"part_type_color1", F_Type<ParticleType_SetColour1>, 2},
        {"part_type_colour1", F_Type<ParticleType_SetColour1>, 2},
        {"part_type_color2", F_Type<ParticleType_SetColour2>, 3},
        {"part_type_colour2", F_Type<ParticleType_SetColour2>, 3},
        {"part_type_color3", F_Type<ParticleType_SetColour3>, 4},
        {"part_type_colour3", F_Type<ParticleType_SetColour3>, 4},
        {"part_type_alpha1", F_Type<ParticleType_SetAlpha1>, 2},
        {"part_type_alpha2", F_Type<ParticleType_SetAlpha2>, 3},
        {"part_type_alpha3", F_Type<ParticleType_SetAlpha3>, 4},
        {"part_type_blend", F_Type<ParticleType_SetBlend>, 2},
        {"particle_get_info", F_ParticleGetInfo, 1},
        {"particle_exists", F_ParticleExists, 1},
        {"part_system_create", F_PartSystemCreate, -1},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_System<ParticleSystem_SetDrawOrder>, 2},
        {"part_system_depth", F_System<ParticleSystem_SetDepth>, 2},
        {"part_system_color", F_System<ParticleSystem_SetColour>, 3},
        {"part_system_colour", F_System<ParticleSystem_SetColour>, 3},
        {"part_system_position", F_System<ParticleSystem_SetPosition>, 3},
        {"part_system_angle", F_System<ParticleSystem_SetAngle>, 2},
        {"part_system_automatic_update", F_System<ParticleSystem_SetAutoUpdate>, 2},
        {"part_system_automatic_draw", F_System<ParticleSystem_SetAutoDraw>, 2},
        {"part_system_update", F_System<ParticleSystem_Update>, 1},
        {"part_system_drawit", F_System<ParticleSystem_DrawIt>, 1},
        {"part_system_create_layer", F_PartSystemCreateLayer, -1},
        {"part_system_get_layer", F_PartSystemGetLayer, 1},
        {"part_system_layer", F_PartSystemLayer, 2},
        {"part_system_global_space", F_System<ParticleSystem_SetGlobalSpace>, 2},
        {"part_system_get_info", F_PartSystemGetInfo, 1},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
        {"part_particles_burst", F_PartParticlesBurst, 4},
        {"part_particles_clear", F_System<ParticleSystem_ClearParticles>, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2},
        {"part_emitter_destroy_all", F_System<ParticleEmitter_DestroyAll>, 1},
        {"part_emitter_enable", F_Emitter<ParticleEmitter_SetEnabled>, 3},
        {"part_emitter_exists", F_PartEmitterExists, 2},
        {"part_emitter_clear", F_Emitter<ParticleEmitter_Reset>, 2},
        {"part_emitter_region", F_Emitter<ParticleEmitter_SetRegion>, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        {"part_emitter_delay", F_PartEmitterDelay, 5},
        {"part_emitter_interval", F_PartEmitterInterval, 5},
        {"part_emitter_relative", F_Emitter<ParticleEmitter_SetRelative>, 3},
        {"effect_create_below", F_EffectCreateBelow, 5},
        {"effect_create_above", F_EffectCreateAbove, 5},
        {"effect_create_layer", F_EffectCreateLayer, 6},
        {"effect_create_depth", F_EffectCreateDepth, 6},
        {"effect_clear", F_EffectClear, 0},
    };
    for (const Entry& e : kEntries) Function_Register(e.name, e.f, e.argc);
}
