// Built-ins of audio groups, buffer sounds, play queues, streams, sync groups and recording.
#include <vector>

#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/audio_chunks.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/datafile/game_data.h"

namespace audio_builtins {
namespace {

template <typename T, T (*Get)(int32_t)>
void F_IntGetReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, static_cast<double>(Get(Arg_GetInt32(args, 0))));
}
template <bool (*Ask)(int32_t)>
void F_IntAskBool(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultBool(result, Ask(Arg_GetInt32(args, 0)));
}
template <int32_t (*Get)(int32_t)>
void F_IntGetInt32(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, Get(Arg_GetInt32(args, 0)));
}
template <void (*Act)(int32_t)>
void F_IntAct(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Act(Arg_GetInt32(args, 0));
}

// ---- groups ---------------------------------------------------------------------------------------

void F_AudioGroupName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultString(result, Audio_GroupGetName(Arg_GetInt32(args, 0)).c_str());
}
void F_AudioGroupSetGain(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_GroupSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2));
}
void F_AudioGroupGetAssets(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::vector<int32_t> assets = Audio_GroupGetAssets(Arg_GetInt32(args, 0));
    ResultArray(result, assets.data(), assets.size(), true);
}

// ---- buffer sounds, queues, streams ---------------------------------------------------------------

void F_AudioCreateBufferSound(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t handle =
        Audio_BufferSoundCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5));
    BuiltinVar_ResultRef(&result, REFTYPE_SOUND, handle);
}
void F_AudioCreatePlayQueue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result,
                Audio_QueueCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), true));
}
void F_AudioQueueSound(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, Audio_QueueSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                         Arg_GetInt32(args, 3)));
}
void F_AudioCreateStream(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    BuiltinVar_ResultRef(&result, REFTYPE_SOUND, Audio_StreamCreate(Arg_GetString(args, 0)));
}

// ---- sync groups ----------------------------------------------------------------------------------

void F_AudioCreateSyncGroup(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ResultInt32(result, Audio_SyncGroupCreate(Arg_GetInt32(args, 0) > 0));
}
void F_AudioPlayInSyncGroup(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t group = Arg_GetInt32(args, 0);
    ResultInt32(result, Audio_SyncGroupPlay(group, SoundArg(args, 1, false, false)));
}
void F_AudioSyncGroupDebug(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Audio_SyncGroupDebug(Arg_GetInt32(args, 0));
    AssignReal(&result, 0.0);
}

// ---- recording ------------------------------------------------------------------------------------

void F_AudioGetRecorderCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultInt32(result, g_GameDataSwitches.liveWallpaper ? 0 : Audio_RecorderGetCount());
}
void F_AudioGetRecorderInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RefuseInLiveWallpaper("audio_get_recorder_info");
    BuiltinVar_ResultRef(&result, REFTYPE_DS_MAP, Audio_RecorderGetInfo(Arg_GetInt32(args, 0)));
}
void F_AudioStartRecording(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RefuseInLiveWallpaper("audio_start_recording");
    ResultInt32(result, Audio_RecordingStart(Arg_GetInt32(args, 0)));
}
void F_AudioStopRecording(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RefuseInLiveWallpaper("audio_stop_recording");
    ResultInt32(result, Audio_RecordingStop(Arg_GetInt32(args, 0)));
}

}  // namespace

void RegisterGroupBuiltins() {
    Function_Register("audio_group_load", Counted<F_IntAskBool<AudioGroup_LoadFile>, 1>, 1);
    Function_Register("audio_group_unload", Counted<F_IntAskBool<Audio_GroupUnload>, 1>, 1);
    Function_Register("audio_group_is_loaded", Counted<F_IntAskBool<Audio_GroupIsLoaded>, 1>, 1);
    Function_Register("audio_group_load_progress",
                      Counted<F_IntGetReal<double, Audio_GroupGetLoadProgress>, 1>, 1);
    Function_Register("audio_group_name", Counted<F_AudioGroupName, 1>, 1);
    Function_Register("audio_group_stop_all", Counted<F_IntAct<Audio_GroupStopAll>, 1>, 1);
    Function_Register("audio_group_set_gain", Counted<F_AudioGroupSetGain, 3>, 3);
    Function_Register("audio_group_get_gain", Counted<F_IntGetReal<float, Audio_GroupGetGain>, 1>, 1);
    Function_Register("audio_group_get_assets", Counted<F_AudioGroupGetAssets, 1>, 1);
    Function_Register("audio_sound_get_audio_group", Counted<F_IntGetInt32<Audio_SoundGetGroup>, 1>, 1);

    Function_Register("audio_create_buffer_sound", Counted<F_AudioCreateBufferSound, 6>, 6);
    Function_Register("audio_free_buffer_sound", Counted<F_IntAskBool<Audio_BufferSoundFree>, 1>, 1);
    Function_Register("audio_create_play_queue", Counted<F_AudioCreatePlayQueue, 3>, 3);
    Function_Register("audio_queue_sound", Counted<F_AudioQueueSound, 4>, 4);
    Function_Register("audio_free_play_queue", Counted<F_IntAskBool<Audio_QueueFree>, 1>, 1);
    Function_Register("audio_create_stream", Counted<F_AudioCreateStream, 1>, 1);
    Function_Register("audio_destroy_stream", Counted<F_IntGetReal<int32_t, Audio_StreamDestroy>, 1>, 1);

    Function_Register("audio_create_sync_group", Counted<F_AudioCreateSyncGroup, 1>, 1);
    Function_Register("audio_destroy_sync_group", Counted<F_IntAct<Audio_SyncGroupDestroy>, 1>, 1);
    Function_Register("audio_play_in_sync_group", Counted<F_AudioPlayInSyncGroup, 2>, 4);
    Function_Register("audio_start_sync_group", Counted<F_IntAct<Audio_SyncGroupStart>, 1>, 1);
    Function_Register("audio_stop_sync_group", Counted<F_IntAct<Audio_SyncGroupStop>, 1>, 1);
    Function_Register("audio_pause_sync_group", Counted<F_IntAct<Audio_SyncGroupPause>, 1>, 1);
    Function_Register("audio_resume_sync_group", Counted<F_IntAct<Audio_SyncGroupResume>, 1>, 1);
    Function_Register("audio_sync_group_is_playing", Counted<F_IntAskBool<Audio_SyncGroupIsPlaying>, 1>, 1);
    Function_Register("audio_sync_group_is_paused", Counted<F_IntAskBool<Audio_SyncGroupIsPaused>, 1>, 1);
    Function_Register("audio_sync_group_get_track_pos",
                      Counted<F_IntGetReal<float, Audio_SyncGroupGetTrackPos>, 1>, 1);
    Function_Register("audio_sync_group_debug", Counted<F_AudioSyncGroupDebug, 1>, 1);

    Function_Register("audio_get_recorder_count", F_AudioGetRecorderCount, 0);
    Function_Register("audio_get_recorder_info", Counted<F_AudioGetRecorderInfo, 1>, 1);
    Function_Register("audio_start_recording", Counted<F_AudioStartRecording, 1>, 1);
    Function_Register("audio_stop_recording", Counted<F_AudioStopRecording, 1>, 1);
}

}  // namespace audio_builtins
