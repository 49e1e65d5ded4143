#include "runner/audio/voice/ogg_audio.h"

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/base.h"
#include "runner/audio/device/al.h"
#include "runner/audio/source/memory_ogg.h"
#include "runner/audio/stream/ogg_channel.h"
#include "runner/audio/stream/ogg_sync_group.h"
#include "runner/audio/stream/ogg_thread.h"
#include "runner/audio/voice/voice.h"

COggAudio g_OggAudio;

int32_t DecompressOgg(AudioAsset* asset) {
    if (!asset || !asset->oggData || asset->oggDataSize <= 0) return 0;
    const char* name = asset->name.c_str();
    KKAL_Log(KKAL_LOG_INFO, "Decoding ogg %s ...\n", name);

    // A temporary channel (no owner, no source) is the decoder's data source; its destruction
    // releases the decoder on every path.
    SOggChannel channel;
    channel.asset = asset;
    channel.readPosition = 0;
    const int opened = channel.OpenDecoder(&channel, MemoryOggCallbacks);
    if (opened != 0) {
        KKAL_Log(KKAL_LOG_ERROR, "Error %d opening ogg stream for %s\n", opened, name);
        return 0;
    }
    const vorbis_info* info = channel.Info();
    const ogg_int64_t total = channel.PcmTotal();
    const int32_t channels = info ? info->channels : 0;
    const int32_t rate = info ? static_cast<int32_t>(info->rate) : 0;
    const int32_t format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const int64_t size = static_cast<int64_t>(total) * (channels == 1 ? 2 : 4);

    // A stream without information or length, or longer than one buffer can hold, is refused
    // rather than narrowed into a wrong allocation.
    void* block = nullptr;
    if (info && size > 0 && size <= INT32_MAX) block = KKAL_Alloc(static_cast<size_t>(size));
    if (!block) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: failed to allocate buffer of %lld bytes for sound %s\n",
                 static_cast<long long>(size), name);
        return 0;
    }

    int64_t got = 0;
    while (got < size) {
        int section = 0;
        const long n = channel.Read(static_cast<char*>(block) + got, static_cast<int>(size - got), &section);
        if (n > 0) {
            got += n;
        } else if (n == 0) {
            break;
        } else {
            KKAL_Log(KKAL_LOG_ERROR, "ov_read error: %d\n", static_cast<int>(n));
            break;
        }
    }
    if (got != size)
        KKAL_Log(KKAL_LOG_WARNING, "Ogg unexpected decompressed size: %d (expected: %lld)\n",
                 static_cast<int>(got), static_cast<long long>(size));

    int32_t buffer = 0;
    alGenBuffers(1, &buffer);
    KKAL_CHECK_AL("Generating buffer");
    alBufferData(buffer, format, block, static_cast<int32_t>(got), rate);
    // A refused block is not referenced by the buffer, so it would never be freed with it.
    if (KKAL_CHECK_AL("Buffering data") != 0) KKAL_Free(block);
    return buffer;
}

COggAudio::COggAudio() = default;

COggAudio::~COggAudio() {
    delete[] threads;
    for (COggSyncGroup* g : syncGroups) delete g;
}

void COggAudio::Init(int32_t count, int32_t voices) {
    delete[] threads;
    threadCount = count > 0 ? count : 1;
    streamVoices = voices > 0 ? voices - voices % threadCount : 0;
    threads = new COggThread[threadCount];
}

void COggAudio::Shutdown() {
    for (int32_t t = 0; t < threadCount; ++t) threads[t].Stop();
    delete[] threads;
    threads = nullptr;
    threadCount = 0;
    for (int32_t h = 0; h < static_cast<int32_t>(syncGroups.size()); ++h) DestroySyncGroup(h);
}

void COggAudio::ReadStreamInfo(AudioAsset* asset) {
    if (!asset) return;
    if (asset->streamedFromFile && asset->path.empty()) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: No path found for asset '%s'\n", asset->name.c_str());
        return;
    }
    ogg_read_asset_info(asset);
}

bool COggAudio::StartThread(int32_t t) {
    if (threads[t].startedFlag) return true;
    return threads[t].Start(t, threadCount, streamVoices / threadCount);
}

COggThread* COggAudio::GetThreadForVoice(int32_t voice, int32_t* row) {
    if (!threads || threadCount <= 0 || voice < 0) return nullptr;
    const int32_t t = voice % threadCount;
    if (row) *row = voice / threadCount;
    if (!StartThread(t)) return nullptr;
    return &threads[t];
}

int32_t COggAudio::PlaySound(AudioAsset* asset, AudioNoise* noise, int32_t syncGroup) {
    if (!asset) return -1;
    if (asset->streamedFromFile && asset->path.empty()) {
        KKAL_Log(KKAL_LOG_ERROR, "COggAudio::PlaySound- could not find audio file for sound %s\n",
                 asset->name.c_str());
        return -1;
    }
    if (syncGroup == -1) {
        if (!noise) return -1;
        int32_t row = 0;
        COggThread* thread = GetThreadForVoice(noise->voice, &row);
        // A voice without a channel would hold its instance forever: the start fails instead,
        // so the voice stays free.
        if (!thread || !thread->ValidRow(row)) return -1;
        thread->Play_Sound(row, asset, noise);
        return row;
    }
    COggSyncGroup* g = GetSyncGroup(syncGroup);
    if (!g) return 0;
    int32_t track = 0;
    g->AddTrack(asset, &track);
    return track;
}

OggPlayStatus COggAudio::GetChannelState(int32_t voice) {
    int32_t row = 0;
    COggThread* thread = GetThreadForVoice(voice, &row);
    return thread ? thread->GetChannelStatus(row) : OggPlayStatus::Stopped;
}

SOggChannel* COggAudio::FindChannel(int32_t voice, int32_t syncGroup) {
    if (syncGroup == -1) {
        if (!threads || threadCount <= 0 || voice < 0) return nullptr;
        COggThread& thread = threads[voice % threadCount];
        const int32_t row = voice / threadCount;
        if (!thread.startedFlag || !thread.ValidRow(row)) return nullptr;
        return &thread.channels[row];
    }
    COggSyncGroup* g = GetSyncGroup(syncGroup);
    if (!g) return nullptr;
    for (int32_t i = 0; i < g->trackCount; ++i) {
        if (g->tracks[i].voice == voice) return &g->tracks[i];
    }
    return nullptr;
}

void COggAudio::SetChannelPosition(int32_t voice, float seconds) {
    int32_t row = 0;
    if (COggThread* thread = GetThreadForVoice(voice, &row)) thread->SeekChannel(row, seconds);
}

void COggAudio::SetChannelLoopStart(int32_t voice, double seconds) {
    int32_t row = 0;
    if (COggThread* thread = GetThreadForVoice(voice, &row)) thread->SetChannelLoopStart(row, seconds);
}

void COggAudio::SetChannelLoopEnd(int32_t voice, double seconds) {
    int32_t row = 0;
    if (COggThread* thread = GetThreadForVoice(voice, &row)) thread->SetChannelLoopEnd(row, seconds);
}

void COggAudio::SetChannelLoopState(int32_t voice, bool loop) {
    int32_t row = 0;
    if (COggThread* thread = GetThreadForVoice(voice, &row)) thread->SetChannelLoop(row, loop);
}

void COggAudio::StopChannel(int32_t voice) {
    int32_t row = 0;
    if (COggThread* thread = GetThreadForVoice(voice, &row)) thread->StopChannel(row);
}

COggSyncGroup* COggAudio::GetSyncGroup(int32_t handle) const {
    if (handle < 0 || handle >= static_cast<int32_t>(syncGroups.size())) return nullptr;
    return syncGroups[handle];
}

int32_t COggAudio::CreateSyncGroup(bool loop) {
    auto* g = new COggSyncGroup();
    g->loop = loop;
    int32_t handle = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(syncGroups.size()); ++i) {
        if (!syncGroups[i]) {
            handle = i;
            break;
        }
    }
    if (handle < 0) {
        handle = static_cast<int32_t>(syncGroups.size());
        syncGroups.push_back(nullptr);
    }
    syncGroups[handle] = g;
    g->Create(handle, threadCount > 0 ? streamVoices / threadCount : 0);
    return handle;
}

void COggAudio::DestroySyncGroup(int32_t handle) {
    COggSyncGroup* g = GetSyncGroup(handle);
    if (!g) return;
    g->CleanUp();
    delete g;
    syncGroups[handle] = nullptr;
}

void COggAudio::StartSyncGroup(int32_t handle) {
    if (COggSyncGroup* g = GetSyncGroup(handle)) g->Play();
}

void COggAudio::StopSyncGroup(int32_t handle) {
    if (COggSyncGroup* g = GetSyncGroup(handle)) g->Stop();
}

void COggAudio::PauseSyncGroup(int32_t handle) {
    if (COggSyncGroup* g = GetSyncGroup(handle)) g->Pause();
}

void COggAudio::ResumeSyncGroup(int32_t handle) {
    if (COggSyncGroup* g = GetSyncGroup(handle)) g->Resume();
}

bool COggAudio::SyncGroupIsPlaying(int32_t handle) {
    COggSyncGroup* g = GetSyncGroup(handle);
    if (!g) return false;
    const OggPlayStatus state = g->GetState();
    return state == OggPlayStatus::Playing || state == OggPlayStatus::Paused;
}

bool COggAudio::SyncGroupIsPaused(int32_t handle) {
    COggSyncGroup* g = GetSyncGroup(handle);
    return g && g->GetState() == OggPlayStatus::Paused;
}

int32_t COggAudio::GetSyncGroupSampleRate(int32_t handle) {
    COggSyncGroup* g = GetSyncGroup(handle);
    if (!g) return -1;
    KKALMutexLock hold(g->lock);
    return g->sampleRate;
}

int32_t COggAudio::GetSyncGroupChannels(int32_t handle) {
    COggSyncGroup* g = GetSyncGroup(handle);
    if (!g) return -1;
    KKALMutexLock hold(g->lock);
    if (g->format == AL_FORMAT_MONO16) return 1;
    if (g->format == AL_FORMAT_STEREO16) return 2;
    return 0;
}

float GetSyncGroupTrackPos(int32_t handle) {
    COggSyncGroup* g = g_OggAudio.GetSyncGroup(handle);
    if (!g) return -1.0f;
    int32_t rate, format;
    int64_t played;
    {
        KKALMutexLock hold(g->lock);
        rate = g->sampleRate;
        format = g->format;
        played = g->playedFrames;
    }
    const int32_t c = ALFormat_Channels(format);
    if (rate <= 0 || c == 0) return -1.0f;
    const int32_t source = static_cast<int32_t>(g->deviceSource);
    const StreamSourceQueue q = OggStream_ReadQueue(source, __func__);
    const int32_t offset = q.offset, queued = q.queued, processed = q.processed;
    // Each queued buffer holds 8192 16-bit samples.
    const int64_t pending = queued > processed ? static_cast<int64_t>(queued - processed) * (8192 / c) : 0;
    int64_t pos = played - pending + offset;
    if (g->loop && pos < 0) pos += g->GetLongestTrackLength();
    return static_cast<float>(static_cast<double>(pos) / rate);
}

int32_t COggAudio::GetDebugTrackCount() {
    COggSyncGroup* g = GetSyncGroup(debugSyncGroup);
    return g ? g->trackCount : 0;
}

int32_t COggAudio::SyncGroupDebugGetInfo(SyncGroupDebugInfo* record) {
    if (!record) return KKAL_ReportNullParameter();
    record->slotCount = static_cast<int32_t>(syncGroups.size());
    COggSyncGroup* g = GetSyncGroup(debugSyncGroup);
    if (!g) return KKAL_ReportInvalidIndex("Index does not map to an existing audio sync group\n");

    const int32_t source = static_cast<int32_t>(g->deviceSource);
    int32_t queued = 0, state = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    KKAL_CHECK_AL("Getting source buffers queued");
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    KKAL_CHECK_AL("Getting source state");
    record->group = debugSyncGroup;
    record->trackCount = g->trackCount;
    record->restarts = g->restartCounter;
    record->buffersQueued = queued;
    {
        KKALMutexLock hold(g->lock);
        record->position = g->playedFrames;
    }
    switch (state) {
        case AL_INITIAL:
            record->state = SourceDebugState::Initial;
            break;
        case AL_PLAYING:
            record->state = SourceDebugState::Playing;
            break;
        case AL_PAUSED:
            record->state = SourceDebugState::Paused;
            break;
        case AL_STOPPED:
            record->state = SourceDebugState::Stopped;
            break;
        default:
            break;
    }
    record->bufferProgress = 0.0f;
    if (queued > 0) {
        int32_t offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        KKAL_CHECK_AL("Getting source frame offset");
        const AudioAsset* first = g->trackCount > 0 ? g->tracks[0].pendingAsset : nullptr;
        const int32_t channels = first ? first->channels.load() : 1;
        record->bufferProgress = static_cast<float>(channels) * static_cast<float>(offset) * 2.0f / 16384.0f;
    }
    const bool sourceRan = state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED;
    for (int32_t i = 0; record->tracks && i < g->trackCount; ++i) {
        SOggChannel& track = g->tracks[i];
        AudioAsset* asset = track.pendingAsset;
        SyncGroupDebugTrack& out = record->tracks[i];
        out.trackIndex = i;
        out.assetName = asset ? asset->name.c_str() : "NULL";
        out.channels = asset ? asset->channels.load() : 1;
        out.sampleRate = 44100;
        if (asset) {
            if (asset->sampleRate <= 0) COggAudio::ReadStreamInfo(asset);
            out.sampleRate = asset->sampleRate;
        }
        {
            KKALMutexLock hold(g->lock);
            out.streamLength = sourceRan && track.IsOpen() ? track.PcmTotal() : 0;
            out.trackLength = track.trackLength;
        }
        out.muted = asset && asset->gain.Get() == 0.0f;
    }
    return KKAL_RESULT_OK;
}

int32_t SyncGroupDebugGetInfo(SyncGroupDebugInfo* record) {
    return g_OggAudio.SyncGroupDebugGetInfo(record);
}

void COggAudio::Update(std::vector<AudioNoise*>& noises) {
    const int32_t noiseCount = static_cast<int32_t>(noises.size());
    for (int32_t t = 0; threads && t < threadCount; ++t) {
        COggThread& thread = threads[t];
        if (!thread.startedFlag) continue;
        thread.ReportErrors();
        for (int32_t row = 0; row < thread.channelCount; ++row) {
            SOggChannel& channel = thread.channels[row];
            if (channel.voice < 0 || channel.voice >= noiseCount) break;
            AudioNoise* v = noises[channel.voice];
            if (!v->active || !v->streamed) continue;
            bool channelActive;
            {
                KKALMutexLock hold(thread.lock);
                channelActive = channel.active;
            }
            if (!channelActive) Audio_SetNoiseInactive(v);
        }
    }

    std::vector<AudioAsset*>& streams = Audio_GetAssetTables().streams;
    for (int32_t slot = static_cast<int32_t>(streams.size()) - 1; slot >= 0; --slot) {
        AudioAsset* stream = streams[slot];
        if (!stream || !stream->removalPending) continue;
        int32_t playing = 0;
        for (int32_t t = 0; threads && t < threadCount; ++t) {
            COggThread& thread = threads[t];
            if (!thread.startedFlag) continue;
            KKALMutexLock hold(thread.lock);
            for (int32_t row = 0; row < thread.channelCount; ++row) {
                const SOggChannel& c = thread.channels[row];
                // A play queued this frame names the stream only in its pending asset so far.
                if (c.active && (c.asset == stream || c.pendingAsset == stream)) ++playing;
            }
        }
        // A sync group's worker reads its tracks' assets until the group itself goes.
        for (COggSyncGroup* g : syncGroups) {
            if (!g || !g->tracks) continue;
            KKALMutexLock hold(g->lock);
            for (int32_t i = 0; i < g->trackCount; ++i)
                if (g->tracks[i].asset == stream || g->tracks[i].pendingAsset == stream) ++playing;
        }
        if (playing == 0) {
            delete stream;
            streams[slot] = nullptr;
        }
    }

    for (int32_t h = 0; h < static_cast<int32_t>(syncGroups.size()); ++h) {
        if (syncGroups[h] && syncGroups[h]->ReportErrors()) DestroySyncGroup(h);
    }
}

namespace {
// A failing read is reported under the operation that asked.
int32_t VoiceSourceState(int32_t voice, const char* function) {
    int32_t state = 0;
    alGetSourcei(Audio_GetVoiceSource(voice), AL_SOURCE_STATE, &state);
    KKAL_CHECK_AL_IN("Getting source state", function);
    return state;
}
}  // namespace

void Pause_Sound(int32_t voice) {
    const int32_t state = VoiceSourceState(voice, __func__);
    if (state == AL_PLAYING) {
        alSourcePause(Audio_GetVoiceSource(voice));
        KKAL_CHECK_AL("Pausing source");
    } else if (state != AL_PAUSED) {
        int32_t row = 0;
        if (COggThread* thread = g_OggAudio.GetThreadForVoice(voice, &row))
            thread->SetChannelPaused(row, true);
    }
}

void Resume_Sound(int32_t voice, AudioNoise* noise) {
    const int32_t state = VoiceSourceState(voice, __func__);
    if (state == AL_PAUSED) {
        alSetPlayListenerMask(noise ? static_cast<int32_t>(noise->listenerMask) : 1);
        alSourcePlay(Audio_GetVoiceSource(voice));
        KKAL_CHECK_AL("Playing source");
    } else if (state != AL_PLAYING) {
        int32_t row = 0;
        if (COggThread* thread = g_OggAudio.GetThreadForVoice(voice, &row))
            thread->SetChannelPaused(row, false);
    }
}
