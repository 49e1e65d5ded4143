// Public operations on sound assets and sound instances.
#include <algorithm>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/device/al.h"
#include "runner/audio/effects/audio_effect.h"
#include "runner/audio/stream/ogg_thread.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/prepare.h"

namespace {

constexpr const char* kNoAsset = "Index did not map to an existing audio asset\n";
constexpr const char* kQueueNoLoop = "Audio queues do not support looping operations\n";

bool IsInstanceHandle(int32_t handle) {
    return handle >= kAudioInstanceHandleBase;
}

// An asset handle's asset, or code 5 with the asset message.
KKALResult ResolveAsset(int32_t handle, AudioAsset** out) {
    *out = Audio_GetAsset(handle);
    return *out ? KKAL_RESULT_OK : KKAL_ReportInvalidIndex(kNoAsset);
}

// A live instance and its asset: 6 without the instance, 1 without its asset.
KKALResult ResolveInstance(int32_t handle, AudioNoise** noise, AudioAsset** asset) {
    *noise = Audio_FindNoise(handle);
    if (!*noise) return KKAL_ReportInvalidInstance();
    if (asset) {
        *asset = Audio_GetAsset((*noise)->asset);
        if (!*asset)
            return KKAL_SetLastError(KKAL_RESULT_FAILED,
                                     "Sound instance did not map to a valid audio asset\n");
    }
    return KKAL_RESULT_OK;
}

// The asset of an asset handle or of an instance handle's instance.
KKALResult ResolveAny(int32_t handle, AudioAsset** asset) {
    if (!IsInstanceHandle(handle)) return ResolveAsset(handle, asset);
    AudioNoise* noise;
    return ResolveInstance(handle, &noise, asset);
}

// Reads a value of an instance handle's instance or of an asset handle's asset.
template <class T, class FromNoise, class FromAsset>
KKALResult ReadValue(int32_t handle, T* out, FromNoise fromNoise, FromAsset fromAsset) {
    if (!out) return KKAL_ReportNullParameter();
    if (IsInstanceHandle(handle)) {
        AudioNoise* v;
        if (KKALResult r = ResolveInstance(handle, &v, nullptr)) return r;
        *out = fromNoise(v);
        return KKAL_RESULT_OK;
    }
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    *out = fromAsset(asset);
    return KKAL_RESULT_OK;
}

template <class F>
void ForEachNoiseOf(int32_t assetHandle, F f) {
    for (AudioNoise* v : g_Voices.noises)
        if (v && v->asset == assetHandle) f(v);
}

void SetSourcePitch(AudioNoise* v) {
    alSourcef(Audio_GetVoiceSource(v->voice), AL_PITCH, v->GetPitch());
    KKAL_CHECK_AL_IN("Setting source pitch", "KKAL_AudioSetPitch");
}

// Sets a loop point on an asset or an instance: the shared path of the two setters.
KKALResult SetLoopPoint(int32_t handle, double seconds, bool end) {
    if (IsInstanceHandle(handle)) {
        AudioNoise* v;
        AudioAsset* asset;
        if (KKALResult r = ResolveInstance(handle, &v, &asset)) return r;
        if (asset->isQueue) return KKAL_ReportInvalidIndex(kQueueNoLoop);
        end ? SetLoopEnd(v, seconds) : SetLoopStart(v, seconds);
        return KKAL_RESULT_OK;
    }
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    if (asset->isQueue) return KKAL_ReportInvalidIndex(kQueueNoLoop);
    if (!(asset->duration > 0.0f))
        return KKAL_SetLastError(KKAL_RESULT_FAILED, "Audio asset did not have a valid duration\n");
    end ? AudioAsset_SetLoopEnd(asset, seconds) : AudioAsset_SetLoopStart(asset, seconds);
    const double stored = end ? asset->GetLoopEnd() : asset->GetLoopStart();
    ForEachNoiseOf(handle, [&](AudioNoise* v) { end ? SetLoopEnd(v, stored) : SetLoopStart(v, stored); });
    return KKAL_RESULT_OK;
}

// Playback position of a streamed instance from its channel's record of the queued buffers.
KKALResult StreamedPosition(AudioNoise* v, AudioAsset* asset, float* seconds) {
    if (asset->sampleRate <= 0) COggAudio::ReadStreamInfo(asset);
    SOggChannel* channel = g_OggAudio.FindChannel(v->voice, -1);
    if (!channel || !channel->owner || asset->sampleRate <= 0) return KKAL_RESULT_OK;
    COggThread* thread = channel->owner;
    const int32_t source = Audio_GetVoiceSource(v->voice);
    std::deque<OggMarkerList> markers;
    thread->lock.Lock();
    markers = channel->positionMarkers;
    const StreamSourceQueue q = OggStream_ReadQueue(source, "KKAL_AudioGetPlaybackPosition");
    thread->lock.Unlock();
    const int32_t offset = q.offset, processed = q.processed;
    size_t d = static_cast<size_t>(std::max(processed, 0));
    if (d >= markers.size()) {
        if (markers.empty()) {
            *seconds = 0.0f;
            return KKAL_RESULT_OK;
        }
        d = markers.size() - 1;
    }
    OggPositionMarker pair{0, 0};
    for (const OggPositionMarker& m : markers[d])
        if (m.frameOffset <= offset) pair = m;
    *seconds = static_cast<float>(static_cast<double>(pair.streamPosition + offset - pair.frameOffset) /
                                  asset->sampleRate);
    return KKAL_RESULT_OK;
}

}  // namespace

KKALResult KKAL_AssetAdd(const SoundAssetDesc* desc, int32_t* index) {
    if (!desc || !index) return KKAL_ReportNullParameter();
    auto* asset = new AudioAsset();
    asset->InitFromDesc(*desc);
    AudioAssetTables& t = Audio_GetAssetTables();
    const std::string name = desc->name ? desc->name : "";
    int32_t slot = -1;
    for (size_t i = 0; i < t.assets.size(); ++i) {
        if (!t.assets[i]) {
            slot = static_cast<int32_t>(i);
            break;
        }
    }
    if (slot >= 0) {
        if (slot < static_cast<int32_t>(t.names.size()) && !t.names[slot].empty()) {
            delete asset;
            return KKAL_SetLastError(KKAL_RESULT_FAILED, "Audio index already contains asset data\n");
        }
        t.assets[slot] = asset;
        if (slot >= static_cast<int32_t>(t.names.size())) t.names.resize(slot + 1);
        t.names[slot] = name;
    } else {
        t.assets.push_back(asset);
        t.names.resize(t.assets.size());
        slot = static_cast<int32_t>(t.assets.size()) - 1;
        t.names[slot] = name;
    }
    t.slotByName.emplace(name, slot);  // the first slot registered under a name stays
    if (AudioGroup* group = g_AudioGroups.Find(asset->group)) group->AddAsset(asset);
    *index = slot;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetGetCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    const AudioAssetTables& t = Audio_GetAssetTables();
    int32_t n = 0;
    for (const auto* table : {&t.assets, &t.bufferSounds, &t.queues, &t.streams})
        n += static_cast<int32_t>(
            std::count_if(table->begin(), table->end(), [](AudioAsset* a) { return a; }));
    *count = n;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetGetAll(int32_t* handles) {
    if (!handles) return KKAL_ReportNullParameter();
    const AudioAssetTables& t = Audio_GetAssetTables();
    const std::pair<const std::vector<AudioAsset*>*, int32_t> tables[] = {
        {&t.assets, 0},
        {&t.bufferSounds, kAudioBufferSoundBase},
        {&t.queues, kAudioQueueBase},
        {&t.streams, kAudioStreamBase}};
    for (const auto& [table, base] : tables)
        for (size_t slot = 0; slot < table->size(); ++slot)
            if ((*table)[slot]) *handles++ = base + static_cast<int32_t>(slot);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetGetIndex(const char* name, int32_t* index) {
    if (!index || !name) return KKAL_ReportNullParameter();
    const AudioAssetTables& t = Audio_GetAssetTables();
    auto it = t.slotByName.find(name);
    if (it == t.slotByName.end())
        return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE, "Name did not map to an existing audio asset\n");
    *index = it->second;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetGetPath(int32_t handle, const char** path) {
    if (!path) return KKAL_ReportNullParameter();
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    *path = asset->path.empty() ? nullptr : asset->path.c_str();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetGetType(int32_t handle, int32_t* type) {
    if (!type) return KKAL_ReportNullParameter();
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    *type = asset->streamedFromFile ? 1 : 0;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioExists(int32_t handle, bool* exists) {
    if (!exists) return KKAL_ReportNullParameter();
    if (IsInstanceHandle(handle)) {
        AudioNoise* v = Audio_FindNoise(handle);
        *exists = v && Audio_NoiseIsPlaying(v);
    } else {
        *exists = Audio_GetAsset(handle) != nullptr;
    }
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetLength(int32_t handle, float* seconds) {
    if (!seconds) return KKAL_ReportNullParameter();
    AudioAsset* asset;
    if (KKALResult r = ResolveAny(handle, &asset)) return r;
    *seconds = asset->duration;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetName(int32_t handle, const char** name) {
    if (!name) return KKAL_ReportNullParameter();
    int32_t assetHandle = handle;
    if (IsInstanceHandle(handle)) {
        AudioNoise* v = Audio_FindNoise(handle);
        if (!v) return KKAL_ReportInvalidInstance();
        assetHandle = v->asset;
    }
    *name = Audio_GetAssetName(assetHandle);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetGroup(int32_t handle, int32_t* group) {
    if (!group) return KKAL_ReportNullParameter();
    AudioAsset* asset;
    if (KKALResult r = ResolveAny(handle, &asset)) return r;
    *group = asset->group;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetAsset(int32_t instance, int32_t* asset) {
    if (!asset) return KKAL_ReportNullParameter();
    AudioNoise* v = Audio_FindNoise(instance);
    if (!v) return KKAL_ReportInvalidInstance();
    *asset = v->asset;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioPlay(const AudioPlayParams* params, int32_t* instance) {
    if (!params || !instance) return KKAL_ReportNullParameter();
    NoisePlayRequest request;
    request.FromParams(*params);
    *instance = Audio_PlayNoise(request);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioPause(int32_t handle) {
    if (IsInstanceHandle(handle))
        Audio_PauseSoundNoise(Audio_FindNoise(handle));
    else
        ForEachNoiseOf(handle, Audio_PauseSoundNoise);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioResume(int32_t handle) {
    if (IsInstanceHandle(handle))
        Audio_ResumeSoundNoise(Audio_FindNoise(handle));
    else
        ForEachNoiseOf(handle, Audio_ResumeSoundNoise);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioPauseAll() {
    for (AudioNoise* v : g_Voices.noises)
        if (v && v->active) Audio_PauseSoundNoise(v);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioResumeAll() {
    for (AudioNoise* v : g_Voices.noises)
        if (v && v->active) Audio_ResumeSoundNoise(v);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioStop(int32_t handle) {
    if (IsInstanceHandle(handle)) {
        Audio_StopSoundNoise(Audio_FindNoise(handle), false);
    } else {
        ForEachNoiseOf(handle, [](AudioNoise* v) {
            if (!v->stopPending) Audio_StopSoundNoise(v, false);
        });
    }
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioStopAll(bool immediate) {
    for (AudioNoise* v : g_Voices.noises)
        if (v) Audio_StopSoundNoise(v, immediate);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioIsPlaying(int32_t handle, bool* playing) {
    if (!playing) return KKAL_ReportNullParameter();
    if (IsInstanceHandle(handle)) {
        AudioNoise* v = Audio_FindNoise(handle);
        *playing = v && Audio_NoiseIsPlaying(v);
        return KKAL_RESULT_OK;
    }
    bool any = false;
    ForEachNoiseOf(handle,
                   [&](AudioNoise* v) { any = any || (v->stopCountdown == 0 && Audio_NoiseIsPlaying(v)); });
    *playing = any;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioIsPaused(int32_t handle, bool* paused) {
    if (!paused) return KKAL_ReportNullParameter();
    if (IsInstanceHandle(handle)) {
        AudioNoise* v = Audio_FindNoise(handle);
        if (!v) return KKAL_ReportInvalidInstance();
        *paused = Audio_NoiseIsPaused(v);
        return KKAL_RESULT_OK;
    }
    bool any = false;
    ForEachNoiseOf(handle,
                   [&](AudioNoise* v) { any = any || (v->stopCountdown == 0 && Audio_NoiseIsPaused(v)); });
    *paused = any;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioPopEndedEvent(AudioEndedEvent* event) {
    if (!event) return KKAL_ReportNullParameter();
    PlaybackEndTracker* tracker = PlaybackEndTracker_Get();
    if (!tracker || !tracker->PopEnded(event)) return KKAL_RESULT_NONE;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioSetGain(int32_t handle, float gain, int32_t fadeMs) {
    const float g = gain > 0.0f ? gain : 0.0f;
    if (IsInstanceHandle(handle)) {
        AudioNoise* v;
        if (KKALResult r = ResolveInstance(handle, &v, nullptr)) return r;
        Audio_SetNoiseGain(v, g, fadeMs);
        return KKAL_RESULT_OK;
    }
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    if (fadeMs != 0)
        asset->gain.Set(g, fadeMs);
    else
        setGainForSoundImmediate(handle, g);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetGain(int32_t handle, float* gain) {
    return ReadValue(
        handle, gain, [](AudioNoise* v) { return v->gain.Get(); },
        [](AudioAsset* a) { return a->gain.Get(); });
}

KKALResult KKAL_AudioSetPitch(int32_t handle, float pitch) {
    const float p = static_cast<float>(Effect_Clamp(pitch, 0.0039f, 256.0));
    if (IsInstanceHandle(handle)) {
        AudioNoise* v;
        if (KKALResult r = ResolveInstance(handle, &v, nullptr)) return r;
        v->pitch = p;
        SetSourcePitch(v);
        return KKAL_RESULT_OK;
    }
    AudioAsset* asset;
    if (KKALResult r = ResolveAsset(handle, &asset)) return r;
    asset->pitch = p;
    ForEachNoiseOf(handle, [](AudioNoise* v) {
        if (v->active && v->stopCountdown == 0) SetSourcePitch(v);
    });
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetPitch(int32_t handle, float* pitch) {
    return ReadValue(
        handle, pitch, [](AudioNoise* v) { return v->pitch; }, [](AudioAsset* a) { return a->pitch; });
}

KKALResult KKAL_AudioSetListenerMask(int32_t handle, int32_t mask) {
    AudioNoise* v = IsInstanceHandle(handle) ? Audio_FindNoise(handle) : nullptr;
    if (!v) return KKAL_ReportInvalidInstance();
    v->listenerMask = static_cast<uint32_t>(mask);
    alSourceSetListenerMask(Audio_GetVoiceSource(v->voice), mask);
    KKAL_CHECK_AL("Setting source listener mask");
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetListenerMask(int32_t handle, int32_t* mask) {
    if (!mask) return KKAL_ReportNullParameter();
    if (!IsInstanceHandle(handle)) return KKAL_RESULT_OK;
    AudioNoise* v = Audio_FindNoise(handle);
    if (!v) return KKAL_ReportInvalidInstance();
    *mask = static_cast<int32_t>(v->listenerMask);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioSetPlaybackPosition(int32_t handle, float seconds) {
    const float position = seconds > 0.0f ? seconds : 0.0f;
    if (!IsInstanceHandle(handle)) {
        if (Audio_IsQueueHandle(handle))
            return KKAL_ReportInvalidIndex("Audio queues do not support seek operations\n");
        AudioAsset* asset;
        if (KKALResult r = ResolveAsset(handle, &asset)) return r;
        float duration = 0.0f;
        KKAL_AudioGetLength(handle, &duration);
        if (!(duration > position))
            return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE,
                                     "Audio playback position cannot be greater than its duration\n");
        asset->startPosition = position;
        return KKAL_RESULT_OK;
    }
    AudioNoise* v = Audio_FindNoise(handle);
    if (!v) return KKAL_ReportInvalidInstance();
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset) return KKAL_RESULT_OK;
    if (asset->IsStreamed()) {
        g_OggAudio.SetChannelPosition(v->voice, position);
    } else if (Audio_NoiseIsPlaying(v)) {
        alSourcef(Audio_GetVoiceSource(v->voice), AL_SEC_OFFSET, position);
        KKAL_CHECK_AL("Setting source offset");
    }
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetPlaybackPosition(int32_t handle, float* seconds) {
    if (!seconds) return KKAL_ReportNullParameter();
    AudioNoise* v = nullptr;
    if (IsInstanceHandle(handle)) {
        v = Audio_FindNoise(handle);
    } else if (Audio_IsQueueHandle(handle)) {
        v = Audio_FindNoiseForAsset(handle);
    } else if (handle >= 0) {
        AudioAsset* asset;
        if (KKALResult r = ResolveAsset(handle, &asset)) return r;
        *seconds = asset->startPosition;
        return KKAL_RESULT_OK;
    }
    if (!v || v->stopPending) return KKAL_ReportInvalidInstance();
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset)
        return KKAL_SetLastError(KKAL_RESULT_FAILED, "Sound instance did not map to a valid audio asset\n");
    if (asset->IsStreamed()) return StreamedPosition(v, asset, seconds);
    float offset = 0.0f;
    alGetSourcef(Audio_GetVoiceSource(v->voice), AL_SEC_OFFSET, &offset);
    KKAL_CHECK_AL("Getting source offset");
    *seconds = offset;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioSetLoopStart(int32_t handle, double seconds) {
    return SetLoopPoint(handle, seconds, false);
}
KKALResult KKAL_AudioSetLoopEnd(int32_t handle, double seconds) {
    return SetLoopPoint(handle, seconds, true);
}

KKALResult KKAL_AudioGetLoopStart(int32_t handle, double* seconds) {
    return ReadValue(
        handle, seconds, [](AudioNoise* v) { return v->GetLoopStart(); },
        [](AudioAsset* a) { return a->GetLoopStart(); });
}

KKALResult KKAL_AudioGetLoopEnd(int32_t handle, double* seconds) {
    return ReadValue(
        handle, seconds, [](AudioNoise* v) { return v->GetLoopEnd(); },
        [](AudioAsset* a) { return a->GetLoopEnd(); });
}

KKALResult KKAL_AudioSetLoop(int32_t instance, int32_t loop) {
    AudioNoise* v = IsInstanceHandle(instance) ? Audio_FindNoise(instance) : nullptr;
    if (!v) return KKAL_ReportInvalidInstance();
    AudioAsset* asset = Audio_GetAsset(v->asset);
    if (!asset)
        return KKAL_SetLastError(KKAL_RESULT_FAILED, "Sound instance did not map to a valid audio asset\n");
    if (asset->isQueue) return KKAL_ReportInvalidIndex(kQueueNoLoop);
    SetLoopState(v, loop != 0);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AudioGetLoop(int32_t instance, bool* loop) {
    if (!loop) return KKAL_ReportNullParameter();
    AudioNoise* v = IsInstanceHandle(instance) ? Audio_FindNoise(instance) : nullptr;
    if (!v) return KKAL_ReportInvalidInstance();
    *loop = v->GetLoopState();
    return KKAL_RESULT_OK;
}
