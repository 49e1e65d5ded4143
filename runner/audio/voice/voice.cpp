#include "runner/audio/voice/voice.h"

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "runner/audio/voice/emitter_table.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/ogg_audio.h"

VoiceTable g_Voices;
std::vector<QueueBufferEvent> g_QueueBufferEvents;
int32_t g_AudioFalloffModel = 0;

namespace {
// One counter for the whole run: shutdown and voice-count changes never reset it.
uint32_t s_nextInstanceHandle = kAudioFirstInstanceHandle;

void NotifyStopped(int32_t voice) {
    if (PlaybackEndTracker* tracker = PlaybackEndTracker_Get())
        tracker->MarkStopped(Audio_GetVoiceSource(voice));
}
}  // namespace

AudioNoise::AudioNoise() : listenerMask(static_cast<uint32_t>(AudioEmitter_GetDefaultListenerMask())) {}

uint32_t Audio_NextInstanceHandle() {
    return s_nextInstanceHandle++;
}
uint32_t Audio_PeekInstanceHandle() {
    return s_nextInstanceHandle;
}

int32_t Audio_GetVoiceSource(int32_t voice) {
    if (voice < 0 || voice >= static_cast<int32_t>(g_Voices.sources.size())) return 0;
    return g_Voices.sources[voice];
}

void Audio_CreateSources(int32_t count) {
    if (count < 0) count = 0;
    g_Voices.voiceCount = count;
    g_Voices.sources.assign(count, 0);
    alGenSources(count, g_Voices.sources.data());
    KKAL_CHECK_AL("Generating sources");
    g_OggAudio.Init(4, count);
    g_Voices.noiseLimit = count;
}

void Audio_DeleteSources() {
    for (AudioNoise* v : g_Voices.noises) {
        if (v->active) Audio_StopSoundNoise(v, true);
    }
    g_OggAudio.Shutdown();
    for (int32_t source : g_Voices.sources) {
        alSourcei(source, AL_BUFFER, 0);
        KKAL_CHECK_AL("Detaching source buffer");
    }
    if (!g_Voices.sources.empty()) {
        alDeleteSources(static_cast<int32_t>(g_Voices.sources.size()), g_Voices.sources.data());
        KKAL_CHECK_AL("Deleting sources");
    }
    for (AudioNoise* v : g_Voices.noises) {
        if (v->emitter) v->emitter->DetachNoise(v);
        GainRamp_ReleaseInstanceRamp(v);
        delete v;
    }
    // A queue's voice goes with the records; the queue reserves a new one when it is next fed.
    for (AudioAsset* queue : Audio_GetAssetTables().queues)
        if (queue) queue->queueInstance = nullptr;
    g_Voices.noises.clear();
    g_Voices.sources.clear();
    g_Voices.voiceCount = 0;
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t h, float p) {
    auto& list = g_Voices.noises;
    const int32_t n = static_cast<int32_t>(list.size());
    AudioAsset* asset = Audio_GetAsset(h);
    if (!asset) return nullptr;
    const bool newStreamed = asset->IsStreamed();

    if (asset->isQueue) {
        // A queue always plays on the voice it already holds.
        if (AudioNoise* v = Audio_FindNoiseForAsset(h)) {
            if (Audio_NoiseIsPlaying(v)) {
                KKAL_Log(KKAL_LOG_WARNING, "Warning: Can only play one instance of each audio queue.\n");
                return nullptr;
            }
            return v;
        }
    }

    for (int32_t i = 0; i < n; ++i) {
        AudioNoise* v = list[i];
        if (Audio_IsQueueHandle(v->asset)) {
            int32_t queued = -1;
            alGetSourcei(Audio_GetVoiceSource(v->voice), AL_BUFFERS_QUEUED, &queued);
            KKAL_CHECK_AL("Getting buffers queued");
            if (queued > 0) continue;  // a voice with queued buffers stays with its queue
        }
        if (!v->active && v->stopCountdown == 0) return v;
    }

    if (n < g_Voices.noiseLimit) {
        auto* v = new AudioNoise();
        v->voice = n;
        list.push_back(v);
        return v;
    }
    if (n == 0) return nullptr;

    // Steal the lowest priority below p (the earliest among equals); a streamed instance only
    // for a streamed sound.
    AudioNoise* best = nullptr;
    float bestPriority = p;
    for (int32_t i = 0; i < n; ++i) {
        AudioNoise* v = list[i];
        if (v->stopPending) continue;
        if (bestPriority > v->priority && (!v->streamed || newStreamed)) {
            best = v;
            bestPriority = v->priority;
        }
    }
    if (!best) return nullptr;
    Audio_StopSoundNoise(best, true);
    return best;
}

int32_t Audio_PlayNoise(const NoisePlayRequest& r) {
    if (r.Check()) return -1;
    AudioNoise* v = Audio_GetSoundSourceToPlay(r.assetHandle, r.priority);
    if (!v) return -1;
    Audio_SetupSoundNoise(v, r);
    if (!Audio_StartSoundNoise(r.asset, v)) return -1;
    if (!Audio_IsQueueHandle(v->asset)) {
        if (PlaybackEndTracker* tracker = PlaybackEndTracker_Get())
            tracker->Register(Audio_GetVoiceSource(v->voice), static_cast<int32_t>(v->handle), v->asset);
    }
    return static_cast<int32_t>(v->handle);
}

bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* v) {
    if (!asset || !v) return false;
    const int32_t source = Audio_GetVoiceSource(v->voice);
    bool started = false;
    if (asset->isQueue) {
        alSetPlayListenerMask(static_cast<int32_t>(v->listenerMask));
        alSourcePlay(source);
        KKAL_CHECK_AL("Playing source");
        started = true;
    } else if (asset->IsStreamed()) {
        started = g_OggAudio.PlaySound(asset, v, -1) != -1;
    } else if (asset->deviceBuffer > 0) {
        alBufferSetName(asset->deviceBuffer, asset->name.c_str());
        KKAL_CHECK_AL("Setting source buffer name");
        alSourcePlay(source);
        KKAL_CHECK_AL("Playing source");
        started = true;
    }
    if (started) {
        v->stopPending = false;
        v->streamed = asset->IsStreamed();
        v->active = true;
    } else if (v->emitter) {
        v->emitter->DetachNoise(v);
        v->emitter = nullptr;
    }
    return started;
}

void Audio_StopSoundNoise(AudioNoise* v, bool immediate) {
    if (!v) return;
    if (!v->active && !Audio_IsQueueHandle(v->asset)) return;
    const int32_t source = Audio_GetVoiceSource(v->voice);
    if (!immediate) {
        if (v->stopCountdown != 0) return;
        // Silence at once; the tick stops and retires the voice two ticks later.
        v->stopCountdown = 1;
        v->gain.Set(0.0f, 0);
        v->priority = kAudioStoppingPriority;
        alSourcef(source, AL_GAIN, v->GetGain());
        KKAL_CHECK_AL("Setting source gain");
        if (!Audio_IsQueueHandle(v->asset)) NotifyStopped(v->voice);
        return;
    }
    if (!Audio_IsQueueHandle(v->asset) && v->stopCountdown <= 0) NotifyStopped(v->voice);
    v->stopPending = true;
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset) return;
    if (asset->IsStreamed()) {
        g_OggAudio.StopChannel(v->voice);  // the stream upkeep retires it
        return;
    }
    alSourceStop(source);
    KKAL_CHECK_AL("Stopping source");
    Audio_SetNoiseInactive(v);
}

void Audio_SetNoiseInactive(AudioNoise* v) {
    if (!v) return;
    v->active = false;
    v->stopCountdown = 0;
    v->stopPending = false;
    if (v->emitter) {
        v->emitter->DetachNoise(v);
        v->emitter = nullptr;
    }
    Audio_Unqueue_Processed_Buffers(v, v->asset, 1);
    alSourcei(Audio_GetVoiceSource(v->voice), AL_BUFFER, 0);
    KKAL_CHECK_AL("Detaching source buffer");
}

namespace {
int32_t SourceState(const AudioNoise* v) {
    int32_t state = 0;
    alGetSourcei(Audio_GetVoiceSource(v->voice), AL_SOURCE_STATE, &state);
    KKAL_CHECK_AL("Getting source state");
    return state;
}
}  // namespace

void Audio_PauseSoundNoise(AudioNoise* v) {
    if (!v || !v->active) return;
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset) return;
    if (asset->IsStreamed()) {
        Pause_Sound(v->voice);
        return;
    }
    if (SourceState(v) == AL_PLAYING) {
        alSourcePause(Audio_GetVoiceSource(v->voice));
        KKAL_CHECK_AL("Pausing source");
    }
}

void Audio_ResumeSoundNoise(AudioNoise* v) {
    if (!v || !v->active) return;
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset) return;
    if (asset->IsStreamed()) {
        Resume_Sound(v->voice, v);
        return;
    }
    if (SourceState(v) == AL_PAUSED) {
        alSetPlayListenerMask(static_cast<int32_t>(v->listenerMask));
        alSourcePlay(Audio_GetVoiceSource(v->voice));
        KKAL_CHECK_AL("Playing source");
    }
}

bool Audio_NoiseIsPlaying(AudioNoise* v) {
    if (!v || !v->active) return false;
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset) return false;
    if (asset->IsStreamed()) return true;
    const int32_t state = SourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_NoiseIsPaused(AudioNoise* v) {
    if (!v || !v->active) return false;
    if (SourceState(v) == AL_PAUSED) return true;
    return v->streamed && g_OggAudio.GetChannelState(v->voice) == OggPlayStatus::Paused;
}

AudioNoise* Audio_FindNoise(int32_t handle) {
    for (AudioNoise* v : g_Voices.noises) {
        if (v->active && v->stopCountdown == 0 && v->handle == static_cast<uint32_t>(handle)) return v;
    }
    return nullptr;
}

AudioNoise* Audio_FindNoiseForAsset(int32_t assetHandle) {
    for (AudioNoise* v : g_Voices.noises) {
        if (v->asset == assetHandle && v->stopCountdown == 0) return v;
    }
    return nullptr;
}

AudioEmitter* Audio_GetEmitter(int32_t index) {
    if (index == -1) return nullptr;
    std::vector<AudioEmitter*>& table = Audio_GetEmitterTable();
    if (index < 0 || index >= static_cast<int32_t>(table.size())) {
        KKAL_Log(KKAL_LOG_WARNING, "Warning: Invalid audio emitter index (%d)\n", index);
        return nullptr;
    }
    AudioEmitter* e = table[index];
    return (e && e->active) ? e : nullptr;
}

void Audio_SetNoiseGain(AudioNoise* v, float gain, int32_t ms) {
    if (!v) return;
    const float g = gain > 0.0f ? gain : 0.0f;  // NaN gives 0
    if (ms != 0) {
        v->gain.Set(g, ms);
    } else {
        setGainForNoiseImmediate(v, g);
    }
}

void setGainForNoiseImmediate(AudioNoise* v, float g) {
    if (!v) return;
    v->gain.Set(g, 0);
    if (v->active && v->stopCountdown == 0 && v->voice >= 0) {
        alSourcef(Audio_GetVoiceSource(v->voice), AL_GAIN, v->GetGain());
        KKAL_CHECK_AL("Setting source gain");
    }
}

void setGainForSoundImmediate(int32_t h, float g) {
    AudioAsset* asset = Audio_GetAsset(h);
    if (!asset) return;
    asset->gain.Set(g, 0);
    for (AudioNoise* v : g_Voices.noises) {
        if (v->asset == h && v->active && v->stopCountdown == 0 && v->voice >= 0) {
            alSourcef(Audio_GetVoiceSource(v->voice), AL_GAIN, v->GetGain());
            KKAL_CHECK_AL("Setting source gain");
        }
    }
}

void Audio_Unqueue_Processed_Buffers(AudioNoise* v, int32_t q, uint8_t flag) {
    if (!v) return;
    AudioAsset* asset = Audio_GetAsset(v->asset);
    const bool report = asset && asset->reportPlayedBuffers;
    const int32_t source = Audio_GetVoiceSource(v->voice);
    int32_t processed = -1;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    KKAL_CHECK_AL("Getting buffers processed");
    int32_t queued = -1;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    KKAL_CHECK_AL("Getting buffers queued");
    for (int32_t k = 0; k < processed; ++k) {
        int32_t b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        KKAL_CHECK_AL("Unqueuing buffers");
        int32_t id = -1;
        std::vector<AudioAsset*>& sounds = Audio_GetAssetTables().bufferSounds;
        for (size_t slot = 0; slot < sounds.size(); ++slot) {
            if (sounds[slot] && sounds[slot]->deviceBuffer == b) {
                KKAL_BufferSoundFree(kAudioBufferSoundBase + static_cast<int32_t>(slot), &id);
                break;
            }
        }
        if (Audio_IsQueueHandle(v->asset) && report) g_QueueBufferEvents.push_back({q, id, flag});
    }
}

int32_t Audio_GetDistanceModel() {
    switch (g_AudioFalloffModel) {
        case 0:
            return AL_NONE;
        case 1:
            return AL_INVERSE_DISTANCE;
        case 2:
            return AL_INVERSE_DISTANCE_CLAMPED;
        case 3:
            return AL_LINEAR_DISTANCE;
        case 4:
            return AL_LINEAR_DISTANCE_CLAMPED;
        case 5:
            return AL_EXPONENT_DISTANCE;
        case 6:
            return AL_EXPONENT_DISTANCE_CLAMPED;
        case 7:
            return AL_INVERSE_DISTANCE_SCALED;
        case 8:
            return AL_EXPONENT_DISTANCE_SCALED;
        default:
            KKAL_Log(KKAL_LOG_ERROR, "Audio falloff is an unknown model\n");
            return -1;
    }
}

void Audio_RetireEndedNoises() {
    for (AudioNoise* v : g_Voices.noises) {
        if (v->streamed || !v->active || v->stopCountdown > 0) continue;
        if (SourceState(v) == AL_STOPPED) Audio_SetNoiseInactive(v);
    }
}

void Audio_UpdateNoiseStops() {
    for (AudioNoise* v : g_Voices.noises) {
        if (v->stopCountdown != 0) {
            ++v->stopCountdown;
            if (v->stopCountdown > 3) {
                v->stopCountdown = 0;
            } else if (v->stopCountdown == 3) {
                Audio_StopSoundNoise(v, true);
            }
        } else if (v->active && v->voice >= 0) {
            alSourcef(Audio_GetVoiceSource(v->voice), AL_GAIN, v->GetGain());
            KKAL_CHECK_AL_IN("Setting source gain", "KKAL_Tick");
        }
    }
}
