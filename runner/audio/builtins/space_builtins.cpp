// Built-ins that place and route sounds: emitters, the listener, engine settings, buses and effects.
#include <vector>

#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/audio_structs.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/error/error.h"

namespace audio_builtins {
namespace {

// ---- struct arguments -----------------------------------------------------------------------------

// The bus an argument holds; undefined (what the bus built-ins give without audio) is null without
// an error, any other value that is not a bus is refused.
AudioBusStruct* BusArg(RValue* args, int32_t i, const char* name) {
    RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_AUDIO_BUS)
        return static_cast<AudioBusStruct*>(v->obj);
    if (RValue_Kind(v) != VALUE_UNDEFINED) Error_Raise("%s: argument %d is not an audio bus", name, i + 1);
    return nullptr;
}

// ---- emitters -------------------------------------------------------------------------------------

void F_AudioEmitterCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultInt32(result, Audio_EmitterCreate());
}
void F_AudioEmitterFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_EmitterFree(Arg_GetInt32(args, 0));
}
void F_AudioEmitterExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultBool(result, Audio_EmitterExists(Arg_GetInt32(args, 0)));
}
template <void (*Set)(int32_t, double, double, double)>
void F_EmitterTriple(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
template <void (*Get)(int32_t, float*, float*, float*), int C>
void F_EmitterComponent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    float v[3];
    Get(Arg_GetInt32(args, 0), &v[0], &v[1], &v[2]);
    AssignReal(&result, v[C]);
}
template <void (*Set)(int32_t, double)>
void F_EmitterSetReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
template <float (*Get)(int32_t)>
void F_EmitterGetReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Get(Arg_GetInt32(args, 0)));
}
void F_AudioEmitterSetListenerMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_EmitterSetListenerMask(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}
void F_AudioEmitterGetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, static_cast<int32_t>(Audio_EmitterGetListenerMask(Arg_GetInt32(args, 0))));
}
void F_AudioEmitterBus(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t emitter = Arg_GetInt32(args, 0);
    if (AudioBusStruct* bus = BusArg(args, 1, "audio_emitter_bus")) Audio_EmitterSetBus(emitter, bus);
}
void F_AudioEmitterGetBus(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultStruct(result, Audio_EmitterGetBus(Arg_GetInt32(args, 0)));
}

// ---- listener and engine --------------------------------------------------------------------------

template <void (*Set)(int32_t, double, double, double)>
void F_ListenerTriple0(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}
template <void (*Set)(int32_t, double, double, double)>
void F_ListenerTriple(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
void F_AudioListenerOrientation(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_ListenerSetOrientation(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                 Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5));
}
void F_AudioListenerSetOrientation(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_ListenerSetOrientation(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                 Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5),
                                 Arg_GetReal(args, 6));
}
void F_AudioListenerGetData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, Audio_ListenerGetData(Arg_GetInt32(args, 0)));
}
void F_AudioGetListenerCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, Audio_GetListenerCount());
}
void F_AudioGetListenerInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Audio_GetListenerInfo(Arg_GetInt32(args, 0)));
}
void F_AudioGetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultInt32(result, static_cast<int32_t>(Audio_GetListenerMask()));
}
void F_AudioSetListenerMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SetListenerMask(Arg_GetUInt32(args, 0));
}
void F_AudioMasterGain(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SetMasterGain(0, static_cast<float>(Arg_GetReal(args, 0)));
}
void F_AudioSetMasterGain(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SetMasterGain(Arg_GetInt32(args, 0), static_cast<float>(Arg_GetReal(args, 1)));
}
void F_AudioGetMasterGain(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Audio_GetMasterGain(Arg_GetInt32(args, 0)));
}
template <void (*Set)(int32_t)>
void F_SetInt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(Arg_GetInt32(args, 0));
}
void F_AudioSystem(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultInt32(result, Audio_SystemGetKind());
}
void F_AudioSystemIsAvailable(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultBool(result, Audio_SystemIsAvailable());
}
void F_AudioSystemIsInitialised(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultBool(result, true);
}
template <double (*Convert)(double)>
void F_Convert(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Convert(Arg_GetReal(args, 0)));
}
void F_AudioDebug(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SetDebug(Arg_GetBool(args, 0));
}

// ---- buses and effects ----------------------------------------------------------------------------

void F_AudioBusCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultStruct(result, Audio_BusCreate());
}
void F_AudioBusGetEmitters(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::vector<int32_t> emitters = Audio_BusGetEmitters(BusArg(args, 0, "audio_bus_get_emitters"));
    ResultArray(result, emitters.data(), emitters.size(), false);
}
void F_AudioBusClearEmitters(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_BusClearEmitters(BusArg(args, 0, "audio_bus_clear_emitters"));
}
void F_AudioEffectCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) {
        Error_Raise("audio_effect_create requires at least 1 argument");
        return;
    }
    KKObjectBase* options = nullptr;
    if (argc >= 2) {
        RValue* v = &args[1];
        if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_STRUCT) {
            options = v->obj;
        } else if (RValue_Kind(v) != VALUE_UNDEFINED) {
            Error_Raise("audio_effect_create: the options argument must be a struct");
            return;
        }
    }
    ResultStruct(result, Audio_EffectCreate(Arg_GetInt32(args, 0), options));
}

}  // namespace

void RegisterSpaceBuiltins() {
    Function_Register("audio_emitter_create", F_AudioEmitterCreate, 0);
    Function_Register("audio_emitter_free", Counted<F_AudioEmitterFree, 1>, 1);
    Function_Register("audio_emitter_exists", Counted<F_AudioEmitterExists, 1>, 1);
    Function_Register("audio_emitter_position", Counted<F_EmitterTriple<Audio_EmitterSetPosition>, 4>, 4);
    Function_Register("audio_emitter_get_x", Counted<F_EmitterComponent<Audio_EmitterGetPosition, 0>, 1>, 1);
    Function_Register("audio_emitter_get_y", Counted<F_EmitterComponent<Audio_EmitterGetPosition, 1>, 1>, 1);
    Function_Register("audio_emitter_get_z", Counted<F_EmitterComponent<Audio_EmitterGetPosition, 2>, 1>, 1);
    Function_Register("audio_emitter_velocity", Counted<F_EmitterTriple<Audio_EmitterSetVelocity>, 4>, 4);
    Function_Register("audio_emitter_get_vx", Counted<F_EmitterComponent<Audio_EmitterGetVelocity, 0>, 1>, 1);
    Function_Register("audio_emitter_get_vy", Counted<F_EmitterComponent<Audio_EmitterGetVelocity, 1>, 1>, 1);
    Function_Register("audio_emitter_get_vz", Counted<F_EmitterComponent<Audio_EmitterGetVelocity, 2>, 1>, 1);
    Function_Register("audio_emitter_falloff", Counted<F_EmitterTriple<Audio_EmitterSetFalloff>, 4>, 4);
    Function_Register("audio_emitter_gain", Counted<F_EmitterSetReal<Audio_EmitterSetGain>, 2>, 2);
    Function_Register("audio_emitter_get_gain", Counted<F_EmitterGetReal<Audio_EmitterGetGain>, 1>, 1);
    Function_Register("audio_emitter_pitch", Counted<F_EmitterSetReal<Audio_EmitterSetPitch>, 2>, 2);
    Function_Register("audio_emitter_get_pitch", Counted<F_EmitterGetReal<Audio_EmitterGetPitch>, 1>, 1);
    Function_Register("audio_emitter_set_listener_mask", Counted<F_AudioEmitterSetListenerMask, 2>, 2);
    Function_Register("audio_emitter_get_listener_mask", Counted<F_AudioEmitterGetListenerMask, 1>, 1);
    Function_Register("audio_emitter_bus", Counted<F_AudioEmitterBus, 2>, 2);
    Function_Register("audio_emitter_get_bus", Counted<F_AudioEmitterGetBus, 1>, 1);

    Function_Register("audio_listener_position", Counted<F_ListenerTriple0<Audio_ListenerSetPosition>, 3>, 3);
    Function_Register("audio_listener_set_position", Counted<F_ListenerTriple<Audio_ListenerSetPosition>, 4>,
                      4);
    Function_Register("audio_listener_velocity", Counted<F_ListenerTriple0<Audio_ListenerSetVelocity>, 3>, 3);
    Function_Register("audio_listener_set_velocity", Counted<F_ListenerTriple<Audio_ListenerSetVelocity>, 4>,
                      4);
    Function_Register("audio_listener_orientation", Counted<F_AudioListenerOrientation, 6>, 6);
    Function_Register("audio_listener_set_orientation", Counted<F_AudioListenerSetOrientation, 7>, 7);
    Function_Register("audio_listener_get_data", Counted<F_AudioListenerGetData, 1>, 1);
    Function_Register("audio_get_listener_count", F_AudioGetListenerCount, 0);
    Function_Register("audio_get_listener_info", Counted<F_AudioGetListenerInfo, 1>, 1);
    Function_Register("audio_get_listener_mask", F_AudioGetListenerMask, 0);
    Function_Register("audio_set_listener_mask", Counted<F_AudioSetListenerMask, 1>, 1);
    Function_Register("audio_master_gain", Counted<F_AudioMasterGain, 1>, 1);
    Function_Register("audio_set_master_gain", Counted<F_AudioSetMasterGain, 2>, 2);
    Function_Register("audio_get_master_gain", Counted<F_AudioGetMasterGain, 1>, 1);
    Function_Register("audio_falloff_set_model", Counted<F_SetInt<Audio_SetFalloffModel>, 1>, 1);
    Function_Register("audio_channel_num", Counted<F_SetInt<Audio_SetNumVoices>, 1>, 1);
    Function_Register("audio_system", F_AudioSystem, 0);
    Function_Register("audio_system_is_available", F_AudioSystemIsAvailable, 0);
    Function_Register("audio_system_is_initialised", F_AudioSystemIsInitialised, 0);
    Function_Register("lin_to_db", Counted<F_Convert<Audio_LinToDb>, 1>, 1);
    Function_Register("db_to_lin", Counted<F_Convert<Audio_DbToLin>, 1>, 1);
    Function_Register("audio_debug", Counted<F_AudioDebug, 1>, 1);

    Function_Register("audio_bus_create", F_AudioBusCreate, 0);
    Function_Register("audio_bus_get_emitters", Counted<F_AudioBusGetEmitters, 1>, 1);
    Function_Register("audio_bus_clear_emitters", Counted<F_AudioBusClearEmitters, 1>, 1);
    Function_Register("audio_effect_create", F_AudioEffectCreate, -1);
}

}  // namespace audio_builtins
