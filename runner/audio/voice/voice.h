// Voices and sound instances: the fixed table of device sources, the AudioNoise record of the
// instance playing (or last played) on each, instance handles, voice choice with stealing by
// priority, and the steps that start, stop, pause, resume and retire an instance.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/audio/assets/gain_ramp.h"

struct AudioAsset;
struct AudioEmitter;
class AudioBusNode;

// First instance handle ever handed out; handles below kAudioInstanceHandleBase name assets.
constexpr uint32_t kAudioFirstInstanceHandle = 400001;
// Priority given to an instance in a fade-out stop, so that its voice is taken first.
constexpr float kAudioStoppingPriority = -1000000000.0f;
// The noise limit before the first creation of voices; KKAL_Init makes limit + 1 voices.
constexpr int32_t kAudioInitialNoiseLimit = 127;
// The most voices a voice-count change makes. Every voice is a device source that the mixer visits
// each block; far fewer are ever heard at once, and the cap keeps a wild count from exhausting
// memory or overflowing the rounding to a multiple of four.
constexpr int32_t kAudioMaxVoices = 1024;

inline bool Audio_IsQueueHandle(int32_t h) {
    return h >= 200000 && h <= 299999;
}
inline bool Audio_IsStreamHandle(int32_t h) {
    return h >= 300000 && h <= 399999;
}

struct AudioNoise {
    bool active = false;
    int32_t stopCountdown = 0;  // 0 not stopping; 1 to 3 while a fade-out stop runs
    bool streamed = false;      // plays through a stream channel
    bool stopPending = false;
    int32_t voice = -1;  // = the record's place in the noise list
    uint32_t handle = 0;
    int32_t asset = 0;
    float priority = 1.0f;
    bool loops = false;
    GainRamp gain{1.0f};
    float startOffset = 0.0f;  // seconds; -1 = the asset's start position
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0;  // 0 = end of the sound

    AudioNoise();

    // Effective values: instance x asset x emitter (x group for the gain).
    float GetGain() const;
    float GetPitch() const;
    float GetStartOffset() const;
    AudioBusNode* GetOutputBus() const;

    // Loop points of a live instance (active, not fading out, holding a voice); 0/false otherwise.
    bool IsLive() const { return active && stopCountdown <= 0 && voice >= 0; }
    double GetLoopStart() const;
    double GetLoopEnd() const;
    bool GetLoopState() const;
    double GetEffectiveLoopEnd() const;
};

struct VoiceTable {
    std::vector<int32_t> sources;  // device source names, one per voice
    int32_t voiceCount = 0;
    std::vector<AudioNoise*> noises;  // entry i always uses source i
    int32_t noiseLimit = kAudioInitialNoiseLimit;
};

extern VoiceTable g_Voices;

// A buffer a play queue has finished with.
struct QueueBufferEvent {
    int32_t queue;
    int32_t bufferId;
    uint8_t shutdown;
};
extern std::vector<QueueBufferEvent> g_QueueBufferEvents;

// The library's falloff model (0 to 8, set by KKAL_EngineSetFalloffModel; 0 until set). A new
// record takes the global listener mask kept with the emitters (AudioEmitter_GetDefaultListenerMask).
extern int32_t g_AudioFalloffModel;

// The next instance handle; grows by one per set-up, never reset in a run.
uint32_t Audio_NextInstanceHandle();
// Reads the counter without taking a handle.
uint32_t Audio_PeekInstanceHandle();

// The device source name of a voice, 0 when the voice does not exist.
int32_t Audio_GetVoiceSource(int32_t voice);

void Audio_CreateSources(int32_t count);
// Tear-down of the voices for a voice-count change or shutdown: stops every instance at once,
// shuts the stream threads down, detaches and deletes the sources, releases and destroys the
// records, empties the noise list. The noise limit keeps its value.
void Audio_DeleteSources();

AudioNoise* Audio_GetSoundSourceToPlay(int32_t assetHandle, float priority);
struct NoisePlayRequest;
int32_t Audio_PlayNoise(const NoisePlayRequest& request);
bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* noise);
void Audio_StopSoundNoise(AudioNoise* noise, bool immediate);
void Audio_PauseSoundNoise(AudioNoise* noise);
void Audio_ResumeSoundNoise(AudioNoise* noise);
void Audio_SetNoiseInactive(AudioNoise* noise);
bool Audio_NoiseIsPlaying(AudioNoise* noise);
bool Audio_NoiseIsPaused(AudioNoise* noise);
AudioNoise* Audio_FindNoise(int32_t handle);
AudioNoise* Audio_FindNoiseForAsset(int32_t assetHandle);
AudioEmitter* Audio_GetEmitter(int32_t index);

void Audio_SetNoiseGain(AudioNoise* noise, float gain, int32_t fadeMs);
void setGainForNoiseImmediate(AudioNoise* noise, float gain);
void setGainForSoundImmediate(int32_t assetHandle, float gain);

void Audio_Unqueue_Processed_Buffers(AudioNoise* noise, int32_t queue, uint8_t shutdown);
int32_t Audio_GetDistanceModel();

// Per-tick steps over the instances, in the order KKAL_Tick runs them:
// retire instances whose device buffer ended by itself ...
void Audio_RetireEndedNoises();
// ... and, after the stream upkeep and the ramps, advance stop countdowns and push gains.
void Audio_UpdateNoiseStops();
