// Public operations on buffer sounds, play queues, streams, sync groups, audio groups and capture.
#include <algorithm>
#include <cstring>

#include "runner/audio/api/kkal.h"
#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/stream/ogg_sync_group.h"
#include "runner/audio/voice/groups.h"
#include "runner/audio/voice/inputs.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/prepare.h"

namespace {

constexpr const char* kNoQueue = "Index did not map to an existing audio queue\n";
constexpr const char* kNoGroup = "Index did not map to an existing audio group\n";

// Puts the asset in the lowest empty slot of the table, else at its end; returns the slot.
int32_t TakeSlot(std::vector<AudioAsset*>& table, AudioAsset* asset) {
    auto it = std::find(table.begin(), table.end(), nullptr);
    if (it != table.end()) {
        *it = asset;
        return static_cast<int32_t>(it - table.begin());
    }
    table.push_back(asset);
    return static_cast<int32_t>(table.size()) - 1;
}

void DropSlot(std::vector<AudioAsset*>& table, int32_t slot) {
    delete table[slot];
    table[slot] = nullptr;
}

AudioAsset* FindQueue(int32_t handle) {
    std::vector<AudioAsset*>& queues = Audio_GetAssetTables().queues;
    const int32_t slot = handle - kAudioQueueBase;
    if (!Audio_IsQueueHandle(handle) || slot >= static_cast<int32_t>(queues.size())) return nullptr;
    return queues[slot];
}

// The voice the queue reserved, while it still serves the queue: a retired queue voice can be
// given to another sound, and then the queue must reserve a voice of its own again.
AudioNoise* QueueVoice(const AudioAsset* queue, int32_t handle) {
    AudioNoise* v = queue->queueInstance;
    return v && v->asset == handle ? v : nullptr;
}

// Sample rates the device can step through; a rate of 0 would leave a sound that never advances.
KKALResult CheckSampleRate(int32_t rate) {
    if (rate > 0) return KKAL_RESULT_OK;
    return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE, "Audio sample rate must be greater than 0\n");
}

void StopInstancesOf(int32_t handle) {
    for (AudioNoise* v : g_Voices.noises)
        if (v && v->asset == handle) Audio_StopSoundNoise(v, true);
}

// Buffer id of the buffer sound that owns a device buffer, freeing the sound; -1 when none does.
int32_t FreeBufferSoundOf(int32_t deviceBuffer) {
    const std::vector<AudioAsset*>& sounds = Audio_GetAssetTables().bufferSounds;
    for (size_t slot = 0; slot < sounds.size(); ++slot) {
        if (sounds[slot] && sounds[slot]->deviceBuffer == deviceBuffer) {
            int32_t id = -1;
            KKAL_BufferSoundFree(kAudioBufferSoundBase + static_cast<int32_t>(slot), &id);
            return id;
        }
    }
    return -1;
}

KKALResult ResolveGroup(int32_t id, AudioGroup** group) {
    *group = g_AudioGroups.Find(id);
    return *group ? KKAL_RESULT_OK : KKAL_ReportInvalidIndex(kNoGroup);
}

// `caller` is the public call the device-check line names.
KKALResult QueueEntry(int32_t queue, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                      bool copy, int32_t* instance, const char* caller);

KKALResult ResolveCapturing(int32_t handle, AudioInput** input) {
    return Audio_InputGetCapturing(handle, input);
}

}  // namespace

KKALResult KKAL_BufferSoundCreate(const void* data, int32_t bufferId, int32_t widthCode, int32_t rate,
                                  int32_t offset, int32_t length, int32_t channelCode, int32_t* handle) {
    if (!handle) return KKAL_ReportNullParameter();
    if (KKALResult r = CheckSampleRate(rate)) return r;
    std::vector<AudioAsset*>& table = Audio_GetAssetTables().bufferSounds;
    auto* asset = new AudioAsset();
    const int32_t slot = TakeSlot(table, asset);
    const int32_t h = kAudioBufferSoundBase + slot;
    int32_t buffer = 0;
    alGenBuffers(1, &buffer);
    if (KKAL_CHECK_AL("Generating buffer") != 0) {
        DropSlot(table, slot);
        return KKAL_SetLastError(KKAL_RESULT_FAILED,
                                 "Failed to generate an audio buffer for a buffer sound\n");
    }
    const bool eightBit = widthCode == 1;
    const bool stereo = channelCode == 1;
    const int32_t format = eightBit ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                    : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    alBufferData(buffer, format, static_cast<const uint8_t*>(data) + offset, length, rate);
    asset->deviceBuffer = buffer;
    if (KKAL_CHECK_AL("Buffering data") != 0) {
        DropSlot(table, slot);
        return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to buffer the given data\n");
    }
    asset->channels = stereo ? 2 : 1;
    const int32_t frameBytes = (eightBit ? 1 : 2) * asset->channels;
    asset->duration = rate > 0 ? static_cast<float>(length / frameBytes) / static_cast<float>(rate) : 0.0f;
    asset->bufferId = bufferId;
    asset->name = "buffer sound: " + std::to_string(h);
    *handle = h;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BufferSoundFree(int32_t handle, int32_t* bufferId) {
    if (!bufferId) return KKAL_ReportNullParameter();
    std::vector<AudioAsset*>& table = Audio_GetAssetTables().bufferSounds;
    const int32_t slot = handle - kAudioBufferSoundBase;
    if (slot < 0 || slot >= kAudioHandleRange || slot >= static_cast<int32_t>(table.size()) || !table[slot])
        return KKAL_ReportInvalidIndex("Index did not map to an existing buffer sound\n");
    StopInstancesOf(handle);
    *bufferId = table[slot]->bufferId;
    DropSlot(table, slot);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_QueueCreate(int32_t widthCode, int32_t rate, int32_t channelCode, bool report,
                            int32_t* handle) {
    if (!handle) return KKAL_ReportNullParameter();
    if (KKALResult r = CheckSampleRate(rate)) return r;
    auto* asset = new AudioAsset();
    asset->deviceBuffer = -1;
    asset->channels = 1;
    asset->sampleRate = rate;
    asset->queueSampleWidth = widthCode;
    asset->queueChannelLayout = channelCode;
    asset->isQueue = true;
    asset->reportPlayedBuffers = report;
    const int32_t h = kAudioQueueBase + TakeSlot(Audio_GetAssetTables().queues, asset);
    KKAL_Log(KKAL_LOG_TRACE, "create queue %d\n", h);
    *handle = h;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_QueueBuffer(int32_t queue, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                            int32_t* instance) {
    return QueueEntry(queue, data, bufferId, offset, length, false, instance, "KKAL_QueueBuffer");
}

KKALResult KKAL_QueueCopy(int32_t queue, const void* data, int32_t length, int32_t* instance) {
    if (!data || length <= 0) return KKAL_ReportNullParameter();
    if (!FindQueue(queue)) return KKAL_ReportInvalidIndex(kNoQueue);
    return QueueEntry(queue, data, -1, 0, length, true, instance, "KKAL_QueueCopy");
}

namespace {

KKALResult QueueEntry(int32_t queue, const void* data, int32_t bufferId, int32_t offset, int32_t length,
                      bool copy, int32_t* instance, const char* caller) {
    if (!instance) return KKAL_ReportNullParameter();
    AudioAsset* q = FindQueue(queue);
    if (!q) return KKAL_ReportInvalidIndex(kNoQueue);
    void* owned = nullptr;
    if (copy) {
        owned = KKAL_Alloc(static_cast<size_t>(length));
        if (!owned) return KKAL_SetLastError(KKAL_RESULT_FAILED, "Out of memory for queued audio\n");
        std::memcpy(owned, data, static_cast<size_t>(length));
        data = owned;
    }
    int32_t sound = -1;
    KKAL_BufferSoundCreate(data, bufferId, q->queueSampleWidth, q->sampleRate, offset, length,
                           q->queueChannelLayout, &sound);
    AudioAsset* buffer = sound >= 0 ? Audio_GetAsset(sound) : nullptr;
    if (!buffer) {
        KKAL_Free(owned);
        return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to create a buffer sound from a given buffer\n");
    }
    // The device buffer frees the copy when the played entry is released.
    if (owned) alBufferTakeData(buffer->deviceBuffer);
    AudioNoise* v = QueueVoice(q, queue);
    if (!v || v->stopCountdown != 0) {
        NoisePlayRequest request;
        request.Init(queue, 10.0, false);
        v = Audio_GetSoundSourceToPlay(queue, request.priority);
        if (!v)
            return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to reserve a voice for an audio queue\n");
        Audio_SetupSoundNoise(v, request);
        q->queueInstance = v;
    }
    const int32_t source = Audio_GetVoiceSource(v->voice);
    alSourceQueueBuffers(source, 1, &buffer->deviceBuffer);
    KKAL_CHECK_AL_IN("Queueing source buffer", caller);
    alSourcei(source, AL_LOOPING, 0);
    KKAL_CHECK_AL_IN("Setting source loop state", caller);
    *instance = static_cast<int32_t>(v->handle);
    return KKAL_RESULT_OK;
}

}  // namespace

KKALResult KKAL_QueueFree(int32_t queue) {
    AudioAsset* q = FindQueue(queue);
    if (!q) return KKAL_ReportInvalidIndex(kNoQueue);
    if (AudioNoise* v = QueueVoice(q, queue)) {
        const int32_t source = Audio_GetVoiceSource(v->voice);
        // Playing then stopping the source counts every queued buffer as processed.
        alSourcePlay(source);
        KKAL_CHECK_AL("Playing source");
        alSourceStop(source);
        KKAL_CHECK_AL("Stopping source");
        int32_t processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        KKAL_CHECK_AL("Getting source buffers processed");
        for (int32_t i = 0; i < processed; ++i) {
            int32_t b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            KKAL_CHECK_AL("Unqueueing source buffer");
            const int32_t id = FreeBufferSoundOf(b);
            if (q->reportPlayedBuffers) g_QueueBufferEvents.push_back(QueueBufferEvent{queue, id, 1});
        }
        Audio_StopSoundNoise(v, true);
    }
    DropSlot(Audio_GetAssetTables().queues, queue - kAudioQueueBase);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_QueueGetPending(int32_t queue, int64_t* frames) {
    if (!frames) return KKAL_ReportNullParameter();
    AudioAsset* q = FindQueue(queue);
    if (!q) return KKAL_ReportInvalidIndex(kNoQueue);
    const AudioNoise* v = QueueVoice(q, queue);
    *frames = v && v->voice >= 0 ? alSourcePendingFrames(Audio_GetVoiceSource(v->voice)) : 0;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_QueueGetEventCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = static_cast<int32_t>(g_QueueBufferEvents.size());
    return KKAL_RESULT_OK;
}

KKALResult KKAL_QueuePopEvents(QueueBufferEvent* events) {
    if (events) std::copy(g_QueueBufferEvents.begin(), g_QueueBufferEvents.end(), events);
    g_QueueBufferEvents.clear();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_StreamCreate(const char* path, int32_t* handle) {
    if (!handle || !path) return KKAL_ReportNullParameter();
    auto* asset = new AudioAsset();
    asset->deviceBuffer = 0;
    asset->channels = 1;
    asset->streamedFromFile = true;
    asset->ogg = true;
    asset->name = path;
    asset->path = path;
    const int32_t h = kAudioStreamBase + TakeSlot(Audio_GetAssetTables().streams, asset);
    COggAudio::ReadStreamInfo(asset);
    *handle = h;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_StreamDestroy(int32_t handle) {
    if (!Audio_IsStreamHandle(handle) || !Audio_GetStream(handle - kAudioStreamBase))
        return KKAL_ReportInvalidIndex("Index did not map to an existing audio stream\n");
    StopInstancesOf(handle);
    Audio_GetStream(handle - kAudioStreamBase)->removalPending = true;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_StreamUpdate() {
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupCreate(bool loop, int32_t* index) {
    if (!index) return KKAL_ReportNullParameter();
    *index = g_OggAudio.CreateSyncGroup(loop);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupDestroy(int32_t index) {
    g_OggAudio.DestroySyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupPlay(int32_t index, int32_t assetHandle, int32_t* result) {
    if (!result) return KKAL_ReportNullParameter();
    AudioAsset* asset = Audio_GetAsset(assetHandle);
    if (!asset) return KKAL_ReportInvalidIndex("Index did not map to an existing audio asset\n");
    if (!asset->IsStreamed())
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION,
                                 "Cannot play uncompressed sounds in an audio sync group\n");
    if (!g_AudioGroups.IsLoaded(asset->group))
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION,
                                 "Audio group for asset has not been loaded\n");
    const int32_t groupRate = g_OggAudio.GetSyncGroupSampleRate(index);
    const int32_t groupChannels = g_OggAudio.GetSyncGroupChannels(index);
    const int32_t rate = GetSampleRate(asset);
    const int32_t channels = GetNumChannels(asset);
    if (groupRate > 0 && groupRate != rate) {
        KKAL_Log(
            KKAL_LOG_ERROR,
            "Note: Sync group %d uses assets with a sample rate of %dHz, but asset %s has a sample rate of "
            "%dHz\n",
            index, groupRate, asset->name.c_str(), rate);
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION,
                                 "Cannot mix assets of differing sample rates in a sync group.\n");
    }
    if (groupChannels > 0 && groupChannels != channels) {
        KKAL_Log(KKAL_LOG_ERROR,
                 "Note: Sync group %d uses assets with %d channel(s), but asset %s has %d channel(s)\n",
                 index, groupChannels, asset->name.c_str(), channels);
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION,
                                 "Cannot mix assets of differing channel formats in a sync group.\n");
    }
    *result = g_OggAudio.PlaySound(asset, nullptr, index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupStart(int32_t index) {
    g_OggAudio.StartSyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupStop(int32_t index) {
    g_OggAudio.StopSyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupPause(int32_t index) {
    g_OggAudio.PauseSyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupResume(int32_t index) {
    g_OggAudio.ResumeSyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupIsPlaying(int32_t index, bool* playing) {
    if (!playing) return KKAL_ReportNullParameter();
    *playing = g_OggAudio.SyncGroupIsPlaying(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupIsPaused(int32_t index, bool* paused) {
    if (!paused) return KKAL_ReportNullParameter();
    *paused = g_OggAudio.SyncGroupIsPaused(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupGetTrackPosition(int32_t index, float* seconds) {
    if (!seconds) return KKAL_ReportNullParameter();
    *seconds = GetSyncGroupTrackPos(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupSetDebug(int32_t index) {
    g_OggAudio.SetDebugSyncGroup(index);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupGetDebugChannelCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = g_OggAudio.GetDebugTrackCount();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SyncGroupGetDebugInfo(SyncGroupDebugInfo* info) {
    if (!info) return KKAL_ReportNullParameter();
    return g_OggAudio.SyncGroupDebugGetInfo(info);
}

KKALResult KKAL_GroupCreate(const char* name, int32_t* id) {
    if (!id) return KKAL_ReportNullParameter();
    AudioGroup* group = g_AudioGroups.Create(name ? name : "");
    if (!group) return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to create audio group\n");
    for (AudioAsset* asset : Audio_GetAssetTables().assets)
        if (asset && asset->group == group->id) group->AddAsset(asset);
    *id = group->id;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = g_AudioGroups.nextId;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetName(int32_t id, const char** name) {
    if (!name) return KKAL_ReportNullParameter();
    AudioGroup* group = g_AudioGroups.Find(id);
    *name = group ? group->name.c_str() : "";
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetAssets(int32_t id, int32_t* assets) {
    if (!assets) return KKAL_ReportNullParameter();
    const std::vector<AudioAsset*>& table = Audio_GetAssetTables().assets;
    for (size_t slot = 0; slot < table.size(); ++slot)
        if (table[slot] && table[slot]->group == id) *assets++ = static_cast<int32_t>(slot);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetAssetCount(int32_t id, int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    AudioGroup* group;
    if (KKALResult r = ResolveGroup(id, &group)) return r;
    *count = static_cast<int32_t>(group->assets.size());
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetState(int32_t id, int32_t* state) {
    if (!state) return KKAL_ReportNullParameter();
    AudioGroup* group;
    if (KKALResult r = ResolveGroup(id, &group)) return r;
    *state = group->state;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetLoadProgress(int32_t id, double* progress) {
    if (!progress) return KKAL_ReportNullParameter();
    *progress = g_AudioGroups.GetLoadProgress(id);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupGetGain(int32_t id, float* gain) {
    if (!gain) return KKAL_ReportNullParameter();
    AudioGroup* group;
    if (KKALResult r = ResolveGroup(id, &group)) return r;
    *gain = group->GetGain();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupSetGain(int32_t id, float gain, int32_t fadeMs) {
    AudioGroup* group;
    if (KKALResult r = ResolveGroup(id, &group)) return r;
    group->SetGain(gain, fadeMs);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupStopAll(int32_t id) {
    for (AudioNoise* v : g_Voices.noises) {
        if (!v || !v->active) continue;
        AudioAsset* asset = Audio_GetAsset(v->asset);
        if (asset && asset->group == id) Audio_StopSoundNoise(v, false);
    }
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupLoad(int32_t id, const void* data) {
    if (!g_AudioGroups.Load(id, data))
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Failed to load audio group\n");
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupUnload(int32_t id) {
    if (!g_AudioGroups.Unload(id))
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Failed to unload audio group\n");
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupPopLoaded(int32_t* id) {
    if (!id) return KKAL_ReportNullParameter();
    const int32_t loaded = g_AudioGroups.PopLoaded();
    if (loaded < 0) return KKAL_RESULT_NONE;
    *id = loaded;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_GroupPopReleasedData(const void** data) {
    if (!data) return KKAL_ReportNullParameter();
    const void* released = g_AudioGroups.PopReleasedData();
    if (!released) return KKAL_RESULT_NONE;
    *data = released;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_AssetSetData(int32_t group, int32_t groupSlot, const void* data) {
    for (AudioAsset* asset : Audio_GetAssetTables().assets) {
        if (asset && asset->group == group && asset->groupSlot == groupSlot) {
            if (asset->deviceBuffer > 0) FreeALBuffer(asset);
            asset->data = static_cast<const uint8_t*>(data);
            return KKAL_RESULT_OK;
        }
    }
    return KKAL_ReportInvalidIndex(
        "An audio asset from the given audio group with the given index could not be found\n");
}

KKALResult KKAL_InputGetDeviceCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = Audio_InputDeviceCount();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_InputGetDeviceName(int32_t index, const char** name) {
    if (!name) return KKAL_ReportNullParameter();
    return Audio_InputDeviceName(index, name);
}

KKALResult KKAL_InputStart(int32_t index, int32_t* handle) {
    if (!handle) return KKAL_ReportNullParameter();
    return Audio_InputStartDevice(index, handle);
}

KKALResult KKAL_InputStop(int32_t handle) {
    return Audio_InputStopHandle(handle);
}

KKALResult KKAL_InputGetCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = static_cast<int32_t>(g_AudioInputs.entries.size());
    return KKAL_RESULT_OK;
}

KKALResult KKAL_InputGetDataSize(int32_t handle, int32_t* bytes) {
    if (!bytes) return KKAL_ReportNullParameter();
    AudioInput* input;
    if (KKALResult r = ResolveCapturing(handle, &input)) return r;
    *bytes = input->captureDevice ? input->captureDevice->AvailableSamples() * 2 : 0;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_InputGetData(int32_t handle, void* destination, int32_t bytes) {
    if (!destination) return KKAL_ReportNullParameter();
    if (bytes < 0)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE,
                                 "Requested audio input data size cannot be less than 0\n");
    if (bytes % 2 != 0)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE,
                                 "Requested audio input data size must be a multiple of 2\n");
    AudioInput* input;
    if (KKALResult r = ResolveCapturing(handle, &input)) return r;
    if (input->captureDevice) input->captureDevice->CaptureSamples(destination, bytes / 2);
    return KKAL_RESULT_OK;
}
