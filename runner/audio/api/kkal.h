// The audio library's public interface: flat KKAL_* operations that return a KKALResult and hand
// their results back through pointer arguments. Called from the host's main thread only.
#pragma once

#include <cstdint>

#include "runner/audio/base/base.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/ogg_audio.h"
#include "runner/audio/voice/voice.h"

struct ALCdevice_struct;

// The play request the runner fills for KKAL_AudioPlay.
struct AudioPlayParams {
    SoundPlacement kind = SoundPlacement::Plain;
    int32_t sound = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;  // seconds; -1 = the asset's start position
    double pitch = 1.0;
    uint32_t listenerMask = 1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloffReference = 0.0f;
    float falloffMaximum = 0.0f;
    float falloffFactor = 1.0f;
    int32_t emitter = -1;

    AudioPlayParams() = default;
};

// The description of one sound asset handed to KKAL_AssetAdd; the library copies the texts.
struct SoundAssetDesc {
    const char* name = nullptr;
    const char* path = nullptr;  // file-streamed sounds only
    int32_t kind = 102;          // storage kind 100 to 103
    float gain = 1.0f;
    int32_t group = -1;
    int32_t groupSlot = -1;
    float duration = -1.0f;
};

// One record per device source, for the debug display.
struct KKALVoiceInfo {
    int32_t source;
    int32_t buffer;  // -1 when none
    const char* label;
    int32_t buffersProcessed;
    int32_t buffersQueued;
    int32_t gain;  // last applied gain x 65535
    int32_t position;
    float progress;
    SourceDebugState state;
};

struct KKALListenerData {
    float posX, posY, posZ;
    float velX, velY, velZ;
    float atX, atY, atZ;
    float upX, upY, upZ;
};

struct KKALListenerInfo {
    const char* name;
    int32_t mask;
    int32_t index;
};

// Lifecycle.
KKALResult KKAL_Init();
KKALResult KKAL_Tick();
KKALResult KKAL_Shutdown();

// Assets and sound instances.
KKALResult KKAL_AssetAdd(const SoundAssetDesc* desc, int32_t* index);
KKALResult KKAL_AssetGetCount(int32_t* count);
KKALResult KKAL_AssetGetAll(int32_t* handles);
KKALResult KKAL_AssetGetIndex(const char* name, int32_t* index);
KKALResult KKAL_AssetGetPath(int32_t handle, const char** path);
KKALResult KKAL_AssetGetType(int32_t handle, int32_t* type);
KKALResult KKAL_AudioExists(int32_t handle, bool* exists);
KKALResult KKAL_AudioGetLength(int32_t handle, float* seconds);
KKALResult KKAL_AudioGetName(int32_t handle, const char** name);
KKALResult KKAL_AudioGetGroup(int32_t handle, int32_t* group);
KKALResult KKAL_AudioGetAsset(int32_t instance, int32_t* asset);
KKALResult KKAL_AudioPlay(const AudioPlayParams* params, int32_t* instance);
KKALResult KKAL_AudioPause(int32_t handle);
KKALResult KKAL_AudioResume(int32_t handle);
KKALResult KKAL_AudioPauseAll();
KKALResult KKAL_AudioResumeAll();
KKALResult KKAL_AudioStop(int32_t handle);
KKALResult KKAL_AudioStopAll(bool immediate);
KKALResult KKAL_AudioIsPlaying(int32_t handle, bool* playing);
KKALResult KKAL_AudioIsPaused(int32_t handle, bool* paused);
KKALResult KKAL_AudioPopEndedEvent(AudioEndedEvent* event);
KKALResult KKAL_AudioSetGain(int32_t handle, float gain, int32_t fadeMs);
KKALResult KKAL_AudioGetGain(int32_t handle, float* gain);
KKALResult KKAL_AudioSetPitch(int32_t handle, float pitch);
KKALResult KKAL_AudioGetPitch(int32_t handle, float* pitch);
KKALResult KKAL_AudioSetListenerMask(int32_t handle, int32_t mask);
KKALResult KKAL_AudioGetListenerMask(int32_t handle, int32_t* mask);
KKALResult KKAL_AudioSetPlaybackPosition(int32_t handle, float seconds);
KKALResult KKAL_AudioGetPlaybackPosition(int32_t handle, float* seconds);
KKALResult KKAL_AudioSetLoopStart(int32_t handle, double seconds);
KKALResult KKAL_AudioSetLoopEnd(int32_t handle, double seconds);
KKALResult KKAL_AudioGetLoopStart(int32_t handle, double* seconds);
KKALResult KKAL_AudioGetLoopEnd(int32_t handle, double* seconds);
KKALResult KKAL_AudioSetLoop(int32_t instance, int32_t loop);
KKALResult KKAL_AudioGetLoop(int32_t instance, bool* loop);

// Buses and effects.
KKALResult KKAL_BusCreate(int32_t* bus);
KKALResult KKAL_BusFree(int32_t bus);
KKALResult KKAL_BusClearEmitters(int32_t bus);
KKALResult KKAL_BusGetEmitters(int32_t bus, int32_t* emitters);
KKALResult KKAL_BusGetEmitterCount(int32_t bus, int32_t* count);
KKALResult KKAL_BusGetParam(int32_t bus, int32_t param, double* value);
KKALResult KKAL_BusSetParam(int32_t bus, int32_t param, double value);
KKALResult KKAL_BusSetEffect(int32_t bus, int32_t slot, int32_t effect);
KKALResult KKAL_BusClearEffect(int32_t bus, int32_t slot, int32_t* effect);
KKALResult KKAL_EffectCreate(int32_t type, const double* params, int32_t* effect);
KKALResult KKAL_EffectFree(int32_t effect);
KKALResult KKAL_EffectSetParam(int32_t effect, int32_t param, double value);
KKALResult KKAL_EffectSetSubEffect(int32_t composite, int32_t slot, int32_t effect);

// Emitters.
KKALResult KKAL_EmitterCreate(int32_t* index);
KKALResult KKAL_EmitterExists(int32_t index, bool* exists);
KKALResult KKAL_EmitterFree(int32_t index);
KKALResult KKAL_EmitterSetBus(int32_t index, int32_t bus);
KKALResult KKAL_EmitterGetBus(int32_t index, int32_t* bus);
KKALResult KKAL_EmitterSetPosition(int32_t index, double x, double y, double z);
KKALResult KKAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z);
KKALResult KKAL_EmitterSetVelocity(int32_t index, double x, double y, double z);
KKALResult KKAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z);
KKALResult KKAL_EmitterSetFalloff(int32_t index, double referenceDistance, double maxDistance, double factor);
KKALResult KKAL_EmitterSetGain(int32_t index, double gain);
KKALResult KKAL_EmitterGetGain(int32_t index, float* gain);
KKALResult KKAL_EmitterSetPitch(int32_t index, double pitch);
KKALResult KKAL_EmitterGetPitch(int32_t index, float* pitch);
KKALResult KKAL_EmitterSetListenerMask(int32_t index, int32_t mask);
KKALResult KKAL_EmitterGetListenerMask(int32_t index, int32_t* mask);
KKALResult KKAL_EmitterGetCounts(int32_t* highestIndex, int32_t* tableSize, int32_t* activeCount);

// The listener.
KKALResult KKAL_ListenerGetCount(int32_t* count);
KKALResult KKAL_ListenerGetData(int32_t index, KKALListenerData* data);
KKALResult KKAL_ListenerGetInfo(int32_t index, KKALListenerInfo* info);
KKALResult KKAL_ListenerSetPosition(int32_t index, double x, double y, double z);
KKALResult KKAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
KKALResult KKAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX,
                                       double upY, double upZ);
KKALResult KKAL_ListenerSetGain(int32_t index, float gain);
KKALResult KKAL_ListenerGetGain(int32_t index, float* gain);

// Engine settings and queries.
KKALResult KKAL_EngineSetFalloffModel(int32_t model);
KKALResult KKAL_EngineSetNumVoices(int32_t count);
KKALResult KKAL_EngineGetSampleRate(int32_t* rate);
KKALResult KKAL_EngineGetVoiceCount(int32_t* count);
KKALResult KKAL_EngineGetVoiceInfo(KKALVoiceInfo* records);
KKALResult KKAL_EngineIsAvailable(bool* available);
KKALResult KKAL_EngineSetListenerMask(int32_t mask);
KKALResult KKAL_EngineGetListenerMask(int32_t* mask);
KKALResult KKAL_DbToLinear(double decibels, double* linear);
KKALResult KKAL_LinearToDb(double linear, double* decibels);

// Buffer sounds and play queues.
KKALResult KKAL_BufferSoundCreate(const void* data, int32_t bufferId, int32_t widthCode, int32_t rate,
                                  int32_t offset, int32_t length, int32_t channelCode, int32_t* handle);
KKALResult KKAL_BufferSoundFree(int32_t handle, int32_t* bufferId);
KKALResult KKAL_QueueCreate(int32_t widthCode, int32_t rate, int32_t channelCode, bool report,
                            int32_t* handle);
KKALResult KKAL_QueueBuffer(int32_t queue, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                            int32_t* instance);
// Queues a copy of the bytes, which the queue owns and frees once they have played.
KKALResult KKAL_QueueCopy(int32_t queue, const void* data, int32_t length, int32_t* instance);
// Frames queued that have not played yet.
KKALResult KKAL_QueueGetPending(int32_t queue, int64_t* frames);
KKALResult KKAL_QueueFree(int32_t queue);
KKALResult KKAL_QueueGetEventCount(int32_t* count);
KKALResult KKAL_QueuePopEvents(QueueBufferEvent* events);

// Streams.
KKALResult KKAL_StreamCreate(const char* path, int32_t* handle);
KKALResult KKAL_StreamDestroy(int32_t handle);
KKALResult KKAL_StreamUpdate();

// Sync groups.
KKALResult KKAL_SyncGroupCreate(bool loop, int32_t* index);
KKALResult KKAL_SyncGroupDestroy(int32_t index);
KKALResult KKAL_SyncGroupPlay(int32_t index, int32_t asset, int32_t* result);
KKALResult KKAL_SyncGroupStart(int32_t index);
KKALResult KKAL_SyncGroupStop(int32_t index);
KKALResult KKAL_SyncGroupPause(int32_t index);
KKALResult KKAL_SyncGroupResume(int32_t index);
KKALResult KKAL_SyncGroupIsPlaying(int32_t index, bool* playing);
KKALResult KKAL_SyncGroupIsPaused(int32_t index, bool* paused);
KKALResult KKAL_SyncGroupGetTrackPosition(int32_t index, float* seconds);
KKALResult KKAL_SyncGroupSetDebug(int32_t index);
KKALResult KKAL_SyncGroupGetDebugChannelCount(int32_t* count);
KKALResult KKAL_SyncGroupGetDebugInfo(SyncGroupDebugInfo* info);

// Audio groups.
KKALResult KKAL_GroupCreate(const char* name, int32_t* id);
KKALResult KKAL_GroupGetCount(int32_t* count);
KKALResult KKAL_GroupGetName(int32_t id, const char** name);
KKALResult KKAL_GroupGetAssets(int32_t id, int32_t* assets);
KKALResult KKAL_GroupGetAssetCount(int32_t id, int32_t* count);
KKALResult KKAL_GroupGetState(int32_t id, int32_t* state);
KKALResult KKAL_GroupGetLoadProgress(int32_t id, double* progress);
KKALResult KKAL_GroupGetGain(int32_t id, float* gain);
KKALResult KKAL_GroupSetGain(int32_t id, float gain, int32_t fadeMs);
KKALResult KKAL_GroupStopAll(int32_t id);
KKALResult KKAL_GroupLoad(int32_t id, const void* data);
KKALResult KKAL_GroupUnload(int32_t id);
KKALResult KKAL_GroupPopLoaded(int32_t* id);
KKALResult KKAL_GroupPopReleasedData(const void** data);
KKALResult KKAL_AssetSetData(int32_t group, int32_t groupSlot, const void* data);

// Capture inputs.
KKALResult KKAL_InputGetDeviceCount(int32_t* count);
KKALResult KKAL_InputGetDeviceName(int32_t index, const char** name);
KKALResult KKAL_InputStart(int32_t index, int32_t* handle);
KKALResult KKAL_InputStop(int32_t handle);
KKALResult KKAL_InputGetCount(int32_t* count);
KKALResult KKAL_InputGetDataSize(int32_t handle, int32_t* bytes);
KKALResult KKAL_InputGetData(int32_t handle, void* destination, int32_t bytes);

// The output device KKAL_Init and the default-device change open; null restores the library's
// own opening (platform output, else the null device). Hosts and tests that mix offline install
// an opener of a device without a mixing thread.
void KKAL_SetOutputDeviceOpener(ALCdevice_struct* (*open)());
