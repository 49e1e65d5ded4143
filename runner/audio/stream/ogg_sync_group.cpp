#include "runner/audio/stream/ogg_sync_group.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/device/al.h"
#include "runner/audio/source/memory_ogg.h"
#include "runner/audio/stream/ogg_thread.h"

namespace {

constexpr int32_t kMixMemoryBytes = 32895;

// The group thread's device-error lines name its thread function, whichever helper made the call.
constexpr const char* kPass = "ogg_sync_thread_func";

OggPass GroupPass(void* group) {
    return ogg_sync_thread_pass(static_cast<COggSyncGroup*>(group));
}

int32_t SourceInt(int32_t source, int32_t param, const char* step) {
    int32_t value = 0;
    alGetSourcei(source, param, &value);
    KKAL_CHECK_AL_IN(step, kPass);
    return value;
}

void UnqueueAll(int32_t source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        KKAL_CHECK_AL_IN("Unqueueing source buffer", kPass);
    }
}

}  // namespace

COggSyncGroup::~COggSyncGroup() {
    CleanUp();
}

bool COggSyncGroup::Create(int32_t index, int32_t capacity) {
    trackCapacity = capacity;
    tracks = capacity > 0 ? new SOggChannel[capacity] : nullptr;
    {
        KKALMutexLock hold(lock);
        errorFlag = false;
        errorText[0] = '\0';
        failedFlag = false;
        quitFlag = false;
    }
    groupIndex = index;
    mixMemory = static_cast<uint8_t*>(KKAL_Alloc(kMixMemoryBytes));
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(mixMemory) + 127) & ~static_cast<uintptr_t>(127);
    mixHalves[0] = reinterpret_cast<int16_t*>(aligned);
    mixHalves[1] = reinterpret_cast<int16_t*>(aligned + kOggBlockBytes);
    alGenSources(1, &deviceSource);
    KKAL_CHECK_AL("Generating source");
    alSourcef(deviceSource, AL_GAIN, 0.0f);
    KKAL_CHECK_AL("Setting source gain");
    alSourcei(deviceSource, AL_DISTANCE_MODEL, AL_NONE);
    KKAL_CHECK_AL("Setting source distance model");
    alSourcei(deviceSource, AL_NON_SPATIAL, 1);
    KKAL_CHECK_AL("Setting source dry mix");
    alGenBuffers(2, deviceBuffers);
    KKAL_CHECK_AL("Generating buffers");
    nextHalf = 0;
    for (int32_t i = 0; i < capacity; ++i) {
        tracks[i].Init(-1);
        tracks[i].voice = -1;
    }
    restartMark = false;
    OggWorker_Start(thread, ogg_sync_thread_func, GroupPass, this);
    startedFlag = true;
    return true;
}

void COggSyncGroup::CleanUp() {
    if (!startedFlag) return;
    {
        KKALMutexLock hold(lock);
        quitFlag = true;
    }
    OggWorker_Stop(thread, GroupPass, this);
    {
        KKALMutexLock hold(lock);
        if (errorFlag) {
            KKAL_Log(KKAL_LOG_ERROR, "%s", static_cast<const char*>(errorText));
            errorText[0] = '\0';
            errorFlag = false;
        }
    }
    if (mixMemory) {
        alDeleteBuffers(2, deviceBuffers);
        KKAL_CHECK_AL("Deleting buffers");
        alDeleteSources(1, &deviceSource);
        KKAL_CHECK_AL("Deleting source");
    }
    delete[] tracks;
    tracks = nullptr;
    KKAL_Free(mixMemory);
    mixMemory = nullptr;
    mixHalves[0] = mixHalves[1] = nullptr;
    startedFlag = false;
}

void COggSyncGroup::AddTrack(AudioAsset* asset, int32_t* outTrack) {
    KKALMutexLock hold(lock);
    *outTrack = trackCount;
    if (trackCount >= trackCapacity) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: Audio sync groups cannot contain more than %d tracks.\n",
                 trackCapacity);
        *outTrack = trackCapacity;
        return;
    }
    SOggChannel& track = tracks[trackCount++];
    if (sampleRate == 0) sampleRate = asset ? asset->sampleRate.load() : 0;
    if (format == 0) format = Ogg_FormatForChannels(asset ? asset->channels.load() : 1);
    track.listenerMask = 1;
    track.pendingStartSeconds = 0.0f;
    track.pendingAsset = asset;
    track.active = true;
}

OggPlayStatus COggSyncGroup::GetState() {
    KKALMutexLock hold(lock);
    if (commands.empty()) return state;
    int32_t c = commands.back();
    if (c == SYNC_CMD_START || c == SYNC_CMD_RESUME) return OggPlayStatus::Playing;
    if (c == SYNC_CMD_PAUSE) return OggPlayStatus::Paused;
    return OggPlayStatus::Stopped;
}

void COggSyncGroup::Play() {
    int32_t count;
    {
        KKALMutexLock hold(lock);
        count = trackCount;
    }
    if (count > 0 && GetState() == OggPlayStatus::Stopped) PushCommand(SYNC_CMD_START);
}

void COggSyncGroup::Stop() {
    if (GetState() != OggPlayStatus::Stopped) PushCommand(SYNC_CMD_STOP);
}

void COggSyncGroup::Pause() {
    if (GetState() == OggPlayStatus::Playing) PushCommand(SYNC_CMD_PAUSE);
}

void COggSyncGroup::Resume() {
    if (GetState() == OggPlayStatus::Paused) PushCommand(SYNC_CMD_RESUME);
}

void COggSyncGroup::PushCommand(int32_t command) {
    KKALMutexLock hold(lock);
    commands.push_back(command);
}

int64_t COggSyncGroup::GetLongestTrackLength() {
    KKALMutexLock hold(lock);
    int64_t longest = 0;
    for (int32_t i = 0; i < trackCount; ++i) longest = std::max(longest, tracks[i].trackLength);
    return longest;
}

bool COggSyncGroup::ReportErrors() {
    KKALMutexLock hold(lock);
    if (errorFlag) {
        KKAL_Log(KKAL_LOG_ERROR, "Error (thread index %d): ", groupIndex);
        KKAL_Log(KKAL_LOG_ERROR, "%s", static_cast<const char*>(errorText));
        errorText[0] = '\0';
        errorFlag = false;
    }
    return failedFlag;
}

void COggSyncGroup::AddError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OggWorker_AddError(errorText, sizeof errorText, errorFlag, lock, format, args);
    va_end(args);
}

bool COggSyncGroup::OpenTracks(int32_t count, bool loopTracks, int32_t startMs) {
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel* track = &tracks[i];
        AudioAsset* asset = track->asset;
        track->previousGain = asset ? asset->gain.Get() : 1.0f;
        if (!asset) {
            AddError("failed to open stream file!");
            return false;
        }
        if (asset->streamedFromFile) {
            KKAL_Filesystem().open(asset->path.c_str(), track, ogg_open_file_stream, ogg_open_file_failed);
            if (track->streamState != OGG_STREAM_OPENED) {
                AddError("failed to open stream file!");
                return false;
            }
        } else {
            track->readPosition = 0;
            if (track->OpenDecoder(track, MemoryOggCallbacks) != 0) {
                AddError("failed to open stream file!");
                return false;
            }
            track->streamState = OGG_STREAM_OPENED;
        }
        {
            KKALMutexLock hold(lock);
            track->active = true;
            track->streamState = OGG_STREAM_PLAYING + (loopTracks ? 1 : 0);
            track->streamInfo = track->Info();
            track->trackLength = track->PcmTotal();
        }
        if (startMs > 0) track->TimeSeek(startMs);
        track->nextHalf = 0;
        if (DecodeTrack(track, loopTracks) == 0) {
            if (track->streamState != OGG_STREAM_CLOSED) {
                track->ClearDecoder();
                track->streamState = OGG_STREAM_CLOSED;
            }
            KKALMutexLock hold(lock);
            track->active = false;
        }
    }
    {
        KKALMutexLock hold(lock);
        // A first track that yielded nothing was closed already: the group keeps the format it had.
        if (count > 0 && tracks[0].streamInfo) {
            format = Ogg_FormatForChannels(tracks[0].streamInfo->channels);
            sampleRate = static_cast<int32_t>(tracks[0].streamInfo->rate);
        }
    }
    UpdatePosition();
    return true;
}

int32_t COggSyncGroup::DecodeTrack(SOggChannel* track, bool loopTrack) {
    uint8_t* dst = track->halves[track->nextHalf];
    int32_t filled = 0;
    // A track without frames has no start to jump back to; it simply ends.
    const bool canLoop = loopTrack && track->trackLength > 0;
    bool jumpedWithoutData = false;
    while (filled < kOggBlockBytes) {
        int section = 0;
        long n = track->Read(reinterpret_cast<char*>(dst + filled), kOggBlockBytes - filled, &section);
        if (n > 0) {
            filled += static_cast<int32_t>(n);
            jumpedWithoutData = false;
        } else if (n < 0) {
            AddError("ov_read returned %d -> %s\n", static_cast<int>(n), ogg_error_text(static_cast<int>(n)));
            track->nextHalf = 1 - track->nextHalf;
            return 0;
        } else {
            if (!canLoop || jumpedWithoutData) break;
            int r = track->PcmSeek(track->PcmTell() % track->trackLength);
            jumpedWithoutData = true;
            if (r != 0) {
                AddError("ov_pcm_seek returned %d -> %s\n", r, ogg_error_text(r));
                break;
            }
        }
    }
    if (filled > 0) {
        float g1 = track->asset ? track->asset->gain.Get() : 1.0f;
        MixBlock(reinterpret_cast<const int16_t*>(dst), filled, track->previousGain, g1);
        track->previousGain = g1;
        const int32_t channels = track->streamInfo ? track->streamInfo->channels : 1;
        KKALMutexLock hold(lock);
        track->trackPosition += filled / (channels * 2);
        if (canLoop) track->trackPosition %= track->trackLength;
    }
    track->nextHalf = 1 - track->nextHalf;
    return filled;
}

void COggSyncGroup::MixBlock(const int16_t* samples, int32_t bytes, float g0, float g1) {
    int16_t* mix = mixHalves[nextHalf];
    const int32_t n = bytes / 2;
    for (int32_t i = 0; i < n; ++i) {
        // A steady gain is taken as it is: an infinite one would make the ramp's difference NaN.
        const float g = g0 == g1 ? g0 : g0 + (g1 - g0) * (static_cast<float>(i) / static_cast<float>(n));
        // Asset gains have no upper bound: the sum is clipped while still a float, since a value past
        // the integer range has no integer form; an infinite gain over silence (NaN) adds nothing.
        const float sum = g * static_cast<float>(samples[i]) + static_cast<float>(mix[i]);
        const float clipped = sum == sum ? std::clamp(sum, -32767.0f, 32767.0f) : static_cast<float>(mix[i]);
        mix[i] = static_cast<int16_t>(static_cast<int32_t>(clipped));
    }
}

void COggSyncGroup::DecodeTracks() {
    int32_t count;
    {
        KKALMutexLock hold(lock);
        count = trackCount;
    }
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel* track = &tracks[i];
        bool active;
        {
            KKALMutexLock hold(lock);
            active = track->active;
        }
        if (!active) continue;
        if (track->PcmTell() != track->trackPosition && track->trackPosition <= track->trackLength)
            track->PcmSeek(track->trackPosition);
        if (DecodeTrack(track, loop) == 0) track->streamState = OGG_STREAM_FINISHED;
        if (track->streamState == OGG_STREAM_FINISHED) {
            track->ClearDecoder();
            KKALMutexLock hold(lock);
            track->streamState = OGG_STREAM_CLOSED;
            track->active = false;
        }
    }
    UpdatePosition();
}

void COggSyncGroup::UpdatePosition() {
    KKALMutexLock hold(lock);
    int64_t longest = 0, furthest = 0;
    for (int32_t i = 0; i < trackCount; ++i) {
        longest = std::max(longest, tracks[i].trackLength);
        furthest = std::max(furthest, tracks[i].trackPosition);
    }
    playedFrames = std::min(longest, furthest);
}

void COggSyncGroup::ResetPositions() {
    KKALMutexLock hold(lock);
    for (int32_t i = 0; i < trackCount; ++i) tracks[i].trackPosition = 0;
    playedFrames = 0;
}

void COggSyncGroup::CloseTracks() {
    KKALMutexLock hold(lock);
    for (int32_t i = 0; i < trackCapacity; ++i) {
        SOggChannel& track = tracks[i];
        if (track.streamState == OGG_STREAM_CLOSED) continue;
        track.ClearDecoder();
        track.streamState = OGG_STREAM_CLOSED;
        track.active = false;
    }
}

OggPass ogg_sync_thread_pass(COggSyncGroup* g) {
    bool quit, failed;
    int32_t c;
    {
        KKALMutexLock hold(g->lock);
        quit = g->quitFlag;
        failed = g->failedFlag;
        c = g->commands.empty() ? 0 : g->commands.front();
    }
    const int32_t s = SourceInt(g->deviceSource, AL_SOURCE_STATE, "Getting source state");
    if (quit || failed) {
        if (s == AL_PLAYING || s == AL_PAUSED) {
            alSourceStop(g->deviceSource);
            KKAL_CHECK_AL_IN("Stopping source", kPass);
        }
        UnqueueAll(g->deviceSource,
                   SourceInt(g->deviceSource, AL_BUFFERS_QUEUED, "Getting source buffers queued"));
        g->CloseTracks();
        return OggPass::End;
    }
    if (c == SYNC_CMD_START && (s == AL_INITIAL || s == AL_STOPPED)) {
        memset(g->mixHalves[0], 0, kOggBlockBytes);
        memset(g->mixHalves[1], 0, kOggBlockBytes);
        int32_t count;
        {
            KKALMutexLock hold(g->lock);
            count = g->trackCount;
            for (int32_t i = 0; i < count; ++i)
                if (g->tracks[i].pendingAsset) g->tracks[i].asset = g->tracks[i].pendingAsset;
        }
        g->ResetPositions();
        g->nextHalf = 0;
        if (!g->OpenTracks(count, g->loop, 0)) {
            KKALMutexLock hold(g->lock);
            g->failedFlag = true;
            return OggPass::Again;
        }
        int32_t format, rate;
        {
            KKALMutexLock hold(g->lock);
            format = g->format;
            rate = g->sampleRate;
        }
        alBufferData(g->deviceBuffers[0], format, g->mixHalves[0], kOggBlockBytes, rate);
        KKAL_CHECK_AL_IN("Buffering data", kPass);
        g->nextHalf = 1;
        g->DecodeTracks();
        alBufferData(g->deviceBuffers[1], format, g->mixHalves[1], kOggBlockBytes, rate);
        KKAL_CHECK_AL_IN("Buffering data", kPass);
        alSourceQueueBuffers(g->deviceSource, 2, g->deviceBuffers);
        KKAL_CHECK_AL_IN("Queueing source buffers", kPass);
        alSourcef(g->deviceSource, AL_GAIN, 1.0f);
        KKAL_CHECK_AL_IN("Setting source gain", kPass);
        alSourcePlay(g->deviceSource);
        KKAL_CHECK_AL_IN("Playing source", kPass);
        g->nextHalf = 0;
        KKALMutexLock hold(g->lock);
        g->state = OggPlayStatus::Playing;
    } else if (c == SYNC_CMD_STOP) {
        alSourceStop(g->deviceSource);
        KKAL_CHECK_AL_IN("Stopping source", kPass);
        UnqueueAll(g->deviceSource,
                   SourceInt(g->deviceSource, AL_BUFFERS_QUEUED, "Getting source buffers queued"));
        g->CloseTracks();
        g->ResetPositions();
        KKALMutexLock hold(g->lock);
        g->state = OggPlayStatus::Stopped;
    } else if (c == SYNC_CMD_PAUSE) {
        if (s == AL_PLAYING) {
            alSourcePause(g->deviceSource);
            KKAL_CHECK_AL_IN("Pausing source", kPass);
            KKALMutexLock hold(g->lock);
            g->state = OggPlayStatus::Paused;
        }
    } else if (c == SYNC_CMD_RESUME) {
        if (s == AL_PAUSED) {
            alSourcePlay(g->deviceSource);
            KKAL_CHECK_AL_IN("Playing source", kPass);
            KKALMutexLock hold(g->lock);
            g->state = OggPlayStatus::Playing;
        }
    }
    {
        KKALMutexLock hold(g->lock);
        if (!g->commands.empty()) g->commands.pop_front();
        // Queued commands are carried out back to back.
        if (!g->commands.empty()) return OggPass::Again;
    }
    OggPlayStatus state = OggPlayStatus::Stopped;
    int32_t format, rate;
    bool open = false;
    {
        KKALMutexLock hold(g->lock);
        state = g->state;
        format = g->format;
        rate = g->sampleRate;
        if (state == OggPlayStatus::Playing)
            for (int32_t i = 0; i < g->trackCount; ++i) open = open || g->tracks[i].IsOpen();
    }
    if (state == OggPlayStatus::Playing) {
        const int32_t p =
            SourceInt(g->deviceSource, AL_BUFFERS_PROCESSED, "Getting source buffers processed");
        if (open) {
            for (int32_t i = 0; i < p; ++i) {
                int32_t b = 0;
                alSourceUnqueueBuffers(g->deviceSource, 1, &b);
                KKAL_CHECK_AL_IN("Unqueueing source buffer", kPass);
                memset(g->mixHalves[g->nextHalf], 0, kOggBlockBytes);
                g->DecodeTracks();
                alBufferData(b, format, g->mixHalves[g->nextHalf], kOggBlockBytes, rate);
                KKAL_CHECK_AL_IN("Buffering data", kPass);
                alSourceQueueBuffers(g->deviceSource, 1, &b);
                KKAL_CHECK_AL_IN("Queueing source buffer", kPass);
                g->nextHalf = 1 - g->nextHalf;
            }
            // A source not playing when the pass began is started (the first time after a start or a
            // resume only sets the mark; every later time counts). The state is read again after the
            // refill too: the source can run dry while the blocks were decoded, and one left stopped
            // on new blocks whose tracks then ended would never be started again.
            if (s != AL_PLAYING ||
                SourceInt(g->deviceSource, AL_SOURCE_STATE, "Getting source state") != AL_PLAYING) {
                if (g->restartMark)
                    g->restartCounter += 1;
                else
                    g->restartMark = true;
                alSourcePlay(g->deviceSource);
                KKAL_CHECK_AL_IN("Playing source", kPass);
            }
        } else {
            UnqueueAll(g->deviceSource, p);
            if (SourceInt(g->deviceSource, AL_BUFFERS_QUEUED, "Getting source buffers queued") == 0) {
                KKALMutexLock hold(g->lock);
                g->state = OggPlayStatus::Stopped;
            }
        }
    }
    {
        KKALMutexLock hold(g->lock);
        if (g->state != OggPlayStatus::Playing) g->restartMark = false;
    }
    return OggPass::Rest;
}

void ogg_sync_thread_func(void* group) {
    OggWorker_Run(GroupPass, group);
}
