// Built-ins that play sounds and control sounds and sound instances.
#include <string>

#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/property/property.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"

namespace audio_builtins {
namespace {

bool Given(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

// An optional real of the play built-ins: as a float, negative values taken as 0.
void OptionalReal(RValue* args, int32_t i, double* out) {
    if (!Given(args, i)) return;
    const float v = Arg_GetFloat(args, i);
    *out = v < 0.0f ? 0.0 : static_cast<double>(v);
}

// The optional gain, offset, pitch and mask from argument `first`, by the exact argument count:
// each further count reads one more, and a count past the last reads none.
void OptionalTail(RValue* args, int32_t argc, int32_t first, AudioPlayParams* p) {
    const int32_t extra = argc - first;
    if (extra <= 0 || extra > 4) return;
    if (extra >= 4 && Given(args, first + 3)) p->listenerMask = Arg_GetUInt32(args, first + 3);
    if (extra >= 3) OptionalReal(args, first + 2, &p->pitch);
    if (extra >= 2) OptionalReal(args, first + 1, &p->offset);
    OptionalReal(args, first, &p->gain);
}

void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 3) {
        Error_Raise("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams p;
    p.sound = SoundArg(args, 0, false, false);
    p.priority = Arg_GetReal(args, 1);
    p.loop = Arg_GetBool(args, 2);
    OptionalTail(args, argc, 3, &p);
    AssignReal(&result, Audio_PlaySound(p));
}

void F_AudioPlaySoundAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 9) {
        Error_Raise("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    AudioPlayParams p;
    p.kind = SoundPlacement::AtPosition;
    p.sound = SoundArg(args, 0, false, false);
    p.loop = Arg_GetBool(args, 7);
    p.priority = Arg_GetReal(args, 8);
    p.x = static_cast<float>(Arg_GetReal(args, 1));
    p.y = static_cast<float>(Arg_GetReal(args, 2));
    p.z = static_cast<float>(Arg_GetReal(args, 3));
    p.falloffReference = static_cast<float>(Arg_GetReal(args, 4));
    p.falloffMaximum = static_cast<float>(Arg_GetReal(args, 5));
    p.falloffFactor = static_cast<float>(Arg_GetReal(args, 6));
    OptionalTail(args, argc, 9, &p);
    AssignReal(&result, Audio_PlaySound(p));
}

void F_AudioPlaySoundOn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 4) {
        Error_Raise("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams p;
    p.kind = SoundPlacement::OnEmitter;
    p.emitter = Arg_GetInt32(args, 0);
    p.sound = SoundArg(args, 1, true, false);
    p.loop = Arg_GetBool(args, 2);
    p.priority = Arg_GetReal(args, 3);
    if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
    OptionalTail(args, argc, 4, &p);
    AssignReal(&result, Audio_PlaySound(p));
}

// A member of a struct, or false when absent; the value is a bit copy (nothing to release).
bool Member(KKObjectBase* obj, const char* name, RValue* out) {
    *out = MakeUnset();
    Object_GetProperty(obj, out, name);
    const uint32_t kind = RValue_Kind(out);
    return kind != VALUE_UNSET;
}

double RealOf(const RValue* v) {
    return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v);
}

void FloatMember(KKObjectBase* obj, const char* name, float* out) {
    RValue v;
    if (Member(obj, name, &v)) *out = static_cast<float>(RealOf(&v));
}

void Audio_PlayParamsFromStruct(KKObjectBase* s, AudioPlayParams* p) {
    RValue v;
    if (Member(s, "sound", &v)) p->sound = RValue_ToInt32(&v);
    if (Member(s, "priority", &v)) p->priority = RealOf(&v);
    if (Member(s, "loop", &v)) p->loop = RValue_ToBool(&v);
    if (Member(s, "gain", &v)) p->gain = RealOf(&v);
    if (Member(s, "offset", &v)) p->offset = RealOf(&v);
    if (Member(s, "pitch", &v)) p->pitch = RealOf(&v);
    if (Member(s, "emitter", &v)) {
        p->kind = SoundPlacement::OnEmitter;
        p->emitter = RValue_ToInt32(&v);
        if (Audio_EmitterExists(p->emitter)) p->listenerMask = Audio_EmitterGetListenerMask(p->emitter);
    } else if (Member(s, "position", &v) && RValue_Kind(&v) == VALUE_OBJECT && v.obj) {
        // A position that is not a struct is ignored: the sound plays unpositioned.
        KKObjectBase* pos = v.obj;
        p->kind = SoundPlacement::AtPosition;
        FloatMember(pos, "x", &p->x);
        FloatMember(pos, "y", &p->y);
        FloatMember(pos, "z", &p->z);
        FloatMember(pos, "falloff_ref", &p->falloffReference);
        FloatMember(pos, "falloff_max", &p->falloffMaximum);
        FloatMember(pos, "falloff_fac", &p->falloffFactor);
    }
    if (Member(s, "listener_mask", &v)) p->listenerMask = static_cast<uint32_t>(RValue_ToInt32(&v));
}

void F_AudioPlaySoundExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj) {
        Error_Raise("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    AudioPlayParams p;
    Audio_PlayParamsFromStruct(args[0].obj, &p);
    AssignReal(&result, Audio_PlaySound(p));
}

// ---- control --------------------------------------------------------------------------------------

template <void (*Act)(int32_t)>
void F_SoundAct(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Act(Arg_GetInt32(args, 0));
}

template <void (*Act)()>
void F_Act(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Act();
}

void StopAllFading() {
    Audio_StopAll(0);
}

template <bool (*Ask)(int32_t)>
void F_SoundAskReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Ask(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

template <typename T, T (*Get)(int32_t)>
void F_SoundGetReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, static_cast<double>(Get(Arg_GetInt32(args, 0))));
}

void F_AudioExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Audio_SoundExists(SoundArg(args, 0, true, true)) ? 1.0 : 0.0);
}

void F_AudioGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultString(result, Audio_SoundGetName(Arg_GetInt32(args, 0)).c_str());
}

void F_AudioSoundGain(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SoundSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2));
}
void F_AudioSoundPitch(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SoundSetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
void F_AudioSoundSetTrackPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SoundSetTrackPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
void F_AudioSoundLoop(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SoundSetLoop(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}
void F_AudioSoundGetLoop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultBool(result, Audio_SoundGetLoop(Arg_GetInt32(args, 0)));
}
template <void (*Set)(int32_t, double)>
void F_SoundSetSeconds(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Set(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
void F_AudioSoundSetListenerMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SoundSetListenerMask(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}
void F_AudioSoundGetListenerMask(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, static_cast<int32_t>(Audio_SoundGetListenerMask(Arg_GetInt32(args, 0))));
}
void F_AudioSoundGetAsset(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t asset = Audio_SoundGetAsset(Arg_GetInt32(args, 0));
    if (asset != -1) BuiltinVar_ResultRef(&result, REFTYPE_SOUND, asset);
}

// ---- deprecated music built-ins -------------------------------------------------------------------

void Deprecated(const char* name) {
    if (DebugConsole) DebugConsole->Output("%s :: deprecated function\n", name);
}
void F_AudioPlayMusic(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_play_music");
}
void F_AudioStopMusic(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_stop_music");
}
void F_AudioPauseMusic(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_pause_music");
}
void F_AudioResumeMusic(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_resume_music");
}
void F_AudioMusicIsPlaying(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_music_is_playing");
    ResultBool(result, false);
}
void F_AudioMusicGain(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Deprecated("audio_music_gain");
}

}  // namespace

void RegisterPlayBuiltins() {
    Function_Register("audio_play_sound", F_AudioPlaySound, -1);
    Function_Register("audio_play_sound_at", F_AudioPlaySoundAt, -1);
    Function_Register("audio_play_sound_on", F_AudioPlaySoundOn, -1);
    Function_Register("audio_play_sound_ext", F_AudioPlaySoundExt, 1);
    Function_Register("audio_stop_sound", Counted<F_SoundAct<Audio_StopSound>, 1>, 1);
    Function_Register("audio_pause_sound", Counted<F_SoundAct<Audio_PauseSound>, 1>, 1);
    Function_Register("audio_resume_sound", Counted<F_SoundAct<Audio_ResumeSound>, 1>, 1);
    Function_Register("audio_stop_all", F_Act<StopAllFading>, 0);
    Function_Register("audio_pause_all", F_Act<Audio_PauseAll>, 0);
    Function_Register("audio_resume_all", F_Act<Audio_ResumeAll>, 0);
    Function_Register("audio_is_playing", Counted<F_SoundAskReal<Audio_IsPlaying>, 1>, 1);
    Function_Register("audio_is_paused", Counted<F_SoundAskReal<Audio_IsPaused>, 1>, 1);
    Function_Register("audio_exists", Counted<F_AudioExists, 1>, 1);
    Function_Register("audio_sound_is_playable", Counted<F_SoundAskReal<Audio_SoundExists>, 1>, 1);
    Function_Register("audio_get_type", Counted<F_SoundGetReal<int32_t, Audio_SoundGetType>, 1>, 1);
    Function_Register("audio_get_name", Counted<F_AudioGetName, 1>, 1);
    Function_Register("audio_sound_length", Counted<F_SoundGetReal<float, Audio_SoundGetLength>, 1>, 1);
    Function_Register("audio_sound_gain", Counted<F_AudioSoundGain, 3>, 3);
    Function_Register("audio_sound_get_gain", Counted<F_SoundGetReal<float, Audio_SoundGetGain>, 1>, 1);
    Function_Register("audio_sound_pitch", Counted<F_AudioSoundPitch, 2>, 2);
    Function_Register("audio_sound_get_pitch", Counted<F_SoundGetReal<float, Audio_SoundGetPitch>, 1>, 1);
    Function_Register("audio_sound_set_track_position", Counted<F_AudioSoundSetTrackPosition, 2>, 2);
    Function_Register("audio_sound_get_track_position",
                      Counted<F_SoundGetReal<float, Audio_SoundGetTrackPosition>, 1>, 1);
    Function_Register("audio_sound_loop", Counted<F_AudioSoundLoop, 2>, 2);
    Function_Register("audio_sound_get_loop", Counted<F_AudioSoundGetLoop, 1>, 1);
    Function_Register("audio_sound_loop_start", Counted<F_SoundSetSeconds<Audio_SoundSetLoopStart>, 2>, 2);
    Function_Register("audio_sound_get_loop_start",
                      Counted<F_SoundGetReal<double, Audio_SoundGetLoopStart>, 1>, 1);
    Function_Register("audio_sound_loop_end", Counted<F_SoundSetSeconds<Audio_SoundSetLoopEnd>, 2>, 2);
    Function_Register("audio_sound_get_loop_end", Counted<F_SoundGetReal<double, Audio_SoundGetLoopEnd>, 1>,
                      1);
    Function_Register("audio_sound_set_listener_mask", Counted<F_AudioSoundSetListenerMask, 2>, 2);
    Function_Register("audio_sound_get_listener_mask", Counted<F_AudioSoundGetListenerMask, 1>, 1);
    Function_Register("audio_sound_get_asset", Counted<F_AudioSoundGetAsset, 1>, 1);
    Function_Register("audio_play_music", F_AudioPlayMusic, 2);
    Function_Register("audio_stop_music", F_AudioStopMusic, 0);
    Function_Register("audio_pause_music", F_AudioPauseMusic, 0);
    Function_Register("audio_resume_music", F_AudioResumeMusic, 0);
    Function_Register("audio_music_is_playing", F_AudioMusicIsPlaying, 0);
    Function_Register("audio_music_gain", F_AudioMusicGain, 2);
}

}  // namespace audio_builtins
