#include "runner/audio/stream/ogg_thread.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/device/al.h"
#include "runner/audio/source/memory_ogg.h"
#include "runner/audio/voice/voice.h"

namespace {

// Hand-paced workers (tests): touched only by the library's calling thread.
struct ManualWorker {
    void* worker;
    OggPassFn pass;
};
bool g_manualPacing = false;
std::vector<ManualWorker> g_manualWorkers;

bool Unregister(void* worker) {
    auto it = std::find_if(g_manualWorkers.begin(), g_manualWorkers.end(),
                           [worker](const ManualWorker& m) { return m.worker == worker; });
    if (it == g_manualWorkers.end()) return false;
    g_manualWorkers.erase(it);
    return true;
}

OggPass ThreadPass(void* thread) {
    return ogg_thread_inner_loop(static_cast<COggThread*>(thread)) ? OggPass::End : OggPass::Rest;
}

// The state of a channel's source; a failing read is reported under the stream step that asked.
int32_t SourceState(int32_t source, const char* function) {
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    KKAL_CHECK_AL_IN("Getting source state", function);
    return state;
}

int32_t StreamChannels(const SOggChannel* channel) {
    return channel->streamInfo ? channel->streamInfo->channels : 1;
}

int32_t StreamRate(const SOggChannel* channel) {
    return channel->streamInfo ? static_cast<int32_t>(channel->streamInfo->rate) : 0;
}

// Fills up to two blocks from the decoder's position into the device buffers; returns how many.
int32_t FillFirstBlocks(SOggChannel* channel, COggThread* thread, bool loop) {
    channel->nextHalf = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < 2; ++i) {
        if (ogg_decode_buffer(channel, thread, channel->deviceBuffers[channel->nextHalf], loop) <= 0) break;
        ++k;
    }
    return k;
}

void SetClosedAndIdle(SOggChannel* channel, COggThread* thread) {
    KKALMutexLock hold(thread->lock);
    channel->streamState = OGG_STREAM_CLOSED;
    channel->status = OggPlayStatus::Stopped;
    channel->active = false;
}

bool ChannelLoops(SOggChannel* channel, COggThread* thread) {
    KKALMutexLock hold(thread->lock);
    return channel->loop;
}

// Commands are carried out by the thread's pass, which names them in device-error lines.
constexpr const char* kCommandPass = "ogg_thread_inner_loop";

void RunCommand(SOggChannel* channel, COggThread* thread, uint8_t c) {
    if (c == 0) return;
    if ((c & OGG_CMD_PLAY) || c == OGG_CMD_STOP) {
        if (channel->streamState != OGG_STREAM_CLOSED) ogg_close_stream(channel, thread);
        if (c == OGG_CMD_STOP) {
            KKALMutexLock hold(thread->lock);
            // A play queued behind the stop (its voice taken by a new streamed sound) keeps the
            // channel for the new instance: clearing the flag would retire it while its stream plays.
            const bool playFollows =
                std::any_of(std::next(channel->commands.begin()), channel->commands.end(),
                            [](uint8_t next) { return (next & OGG_CMD_PLAY) != 0; });
            if (!playFollows) channel->active = false;
            channel->status = OggPlayStatus::Stopped;
        }
    }
    if (c & OGG_CMD_PLAY) {
        channel->startOffset = (c & OGG_CMD_SEEK) ? channel->pendingStartOffset : 0;
        {
            KKALMutexLock hold(thread->lock);
            channel->streamState = OGG_STREAM_OPENING;
            channel->loop = (c & OGG_CMD_LOOP) != 0;
        }
        AudioAsset* asset = channel->asset;
        if (!asset) {
            SetClosedAndIdle(channel, thread);
            return;
        }
        if (asset->streamedFromFile) {
            KKAL_Filesystem().open(asset->path.c_str(), channel, ogg_thread_file_opened,
                                   ogg_open_file_failed);
        } else {
            channel->readPosition = 0;
            int r = channel->OpenDecoder(channel, MemoryOggCallbacks);
            if (r != 0) {
                thread->AddError("ov_open_callbacks returned %d -> %s\n", r, ogg_error_text(r));
                // A stream that never opened must give its voice back, or its instance stays bound.
                SetClosedAndIdle(channel, thread);
            } else {
                channel->streamState = OGG_STREAM_OPENED;
                ogg_primed_channel(channel);
            }
        }
        KKALMutexLock hold(thread->lock);
        if (channel->streamState == OGG_STREAM_PLAYING || channel->streamState == OGG_STREAM_PLAYING_LOOPED)
            channel->status = OggPlayStatus::Playing;
    } else if (c & OGG_CMD_SEEK) {
        ogg_seek_stream(channel, thread, channel->pendingStartOffset);
    } else if (c & OGG_CMD_PAUSE) {
        if (SourceState(channel->deviceSource, kCommandPass) == AL_PLAYING) {
            alSourcePause(channel->deviceSource);
            KKAL_CHECK_AL_IN("Pausing source", kCommandPass);
            KKALMutexLock hold(thread->lock);
            channel->status = OggPlayStatus::Paused;
        }
    } else if (c & OGG_CMD_RESUME) {
        if (SourceState(channel->deviceSource, kCommandPass) == AL_PAUSED) {
            int32_t mask;
            {
                KKALMutexLock hold(thread->lock);
                mask = channel->listenerMask;
            }
            alSetPlayListenerMask(mask);
            alSourcePlay(channel->deviceSource);
            KKAL_CHECK_AL_IN("Playing source", kCommandPass);
            KKALMutexLock hold(thread->lock);
            channel->status = OggPlayStatus::Playing;
        }
    }
}

// Milliseconds of a start position from a script: NaN and negative times start at the beginning,
// times past the 32-bit range stop at its top (beyond any stream's end).
int32_t StartMilliseconds(float seconds) {
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms > 0.0)) return 0;
    return ms < 2147483647.0 ? static_cast<int32_t>(ms) : INT32_MAX;
}

}  // namespace

COggThread::~COggThread() {
    Stop();
}

bool COggThread::Start(int32_t firstVoice, int32_t stride, int32_t count) {
    if (firstVoice + stride * (count - 1) >= g_Voices.voiceCount) return false;
    if (startedFlag) Stop();
    channels = count > 0 ? new SOggChannel[count] : nullptr;
    channelCount = count;
    {
        KKALMutexLock hold(lock);
        errorFlag = false;
        errorText[0] = '\0';
        quitFlag = false;
    }
    threadIndex = firstVoice;
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel& ch = channels[i];
        ch.owner = this;
        ch.voice = firstVoice + i * stride;
        ch.Init(Audio_GetVoiceSource(ch.voice));
    }
    OggWorker_Start(thread, ogg_thread_func, ThreadPass, this);
    startedFlag = true;
    return true;
}

void COggThread::Stop() {
    if (!startedFlag) return;
    {
        KKALMutexLock hold(lock);
        quitFlag = true;
    }
    OggWorker_Stop(thread, ThreadPass, this);
    FreeChannels();
}

void COggThread::FreeChannels() {
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    startedFlag = false;
}

void COggThread::Play_Sound(int32_t row, AudioAsset* asset, AudioNoise* instance) {
    if (!ValidRow(row)) return;
    SOggChannel& ch = channels[row];
    {
        KKALMutexLock hold(lock);
        ch.listenerMask = instance ? static_cast<int32_t>(instance->listenerMask) : 1;
        ch.pendingStartSeconds = instance ? instance->GetStartOffset() : 0.0f;
        ch.pendingLoopStart = instance ? instance->loopStart : 0.0;
        ch.pendingLoopEnd = instance ? instance->loopEnd : 0.0;
        ch.pendingAsset = asset;
        ch.pendingInstance = instance;
        ch.active = true;
        uint8_t c = ch.pendingStartSeconds > 0.0f ? (OGG_CMD_PLAY | OGG_CMD_SEEK) : OGG_CMD_PLAY;
        if (instance && instance->loops) c |= OGG_CMD_LOOP;
        PushCommand(row, c);
    }
    const char* name = asset ? asset->name.c_str() : "";
    for (int32_t b : ch.deviceBuffers) {
        alBufferSetName(b, name);
        KKAL_CHECK_AL("Setting buffer name");
    }
}

OggPlayStatus COggThread::GetChannelStatus(int32_t row) {
    if (!ValidRow(row)) return OggPlayStatus::Stopped;
    KKALMutexLock hold(lock);
    const SOggChannel& ch = channels[row];
    if (ch.commands.empty()) return ch.status;
    uint8_t c = ch.commands.back();
    if ((c & OGG_CMD_PLAY) || c == OGG_CMD_RESUME) return OggPlayStatus::Playing;
    if (c == OGG_CMD_PAUSE) return OggPlayStatus::Paused;
    return OggPlayStatus::Stopped;
}

void COggThread::SetChannelPaused(int32_t row, bool pause) {
    OggPlayStatus status = GetChannelStatus(row);
    if (status == OggPlayStatus::Playing && pause)
        PushCommand(row, OGG_CMD_PAUSE);
    else if (status == OggPlayStatus::Paused && !pause)
        PushCommand(row, OGG_CMD_RESUME);
}

void COggThread::SeekChannel(int32_t row, float seconds) {
    if (!ValidRow(row) || GetChannelStatus(row) == OggPlayStatus::Stopped) return;
    KKALMutexLock hold(lock);
    channels[row].pendingStartSeconds = seconds;
    PushCommand(row, OGG_CMD_SEEK);
}

void COggThread::StopChannel(int32_t row) {
    if (GetChannelStatus(row) != OggPlayStatus::Stopped) PushCommand(row, OGG_CMD_STOP);
}

void COggThread::SetChannelLoopStart(int32_t row, double seconds) {
    if (!ValidRow(row)) return;
    KKALMutexLock hold(lock);
    channels[row].pendingLoopStart = seconds;
    channels[row].SetLoopStart(seconds);
}

void COggThread::SetChannelLoopEnd(int32_t row, double seconds) {
    if (!ValidRow(row)) return;
    KKALMutexLock hold(lock);
    channels[row].pendingLoopEnd = seconds;
    channels[row].SetLoopEnd(seconds);
}

void COggThread::SetChannelLoop(int32_t row, bool flag) {
    if (!ValidRow(row)) return;
    KKALMutexLock hold(lock);
    channels[row].SetLoop(flag);
}

void COggThread::ReportErrors() {
    KKALMutexLock hold(lock);
    if (!errorFlag) return;
    KKAL_Log(KKAL_LOG_ERROR, "Error (thread index %d): ", threadIndex);
    KKAL_Log(KKAL_LOG_ERROR, "%s", static_cast<const char*>(errorText));
    errorText[0] = '\0';
    errorFlag = false;
}

void COggThread::PushCommand(int32_t row, uint8_t command) {
    if (!ValidRow(row)) return;
    KKALMutexLock hold(lock);
    channels[row].commands.push_back(command);
}

void COggThread::AddError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OggWorker_AddError(errorText, sizeof errorText, errorFlag, lock, format, args);
    va_end(args);
}

void ogg_thread_func(void* arg) {
    OggWorker_Run(ThreadPass, arg);
}

bool ogg_thread_inner_loop(COggThread* thread) {
    bool quit;
    {
        KKALMutexLock hold(thread->lock);
        quit = thread->quitFlag;
        for (int32_t i = 0; i < thread->channelCount; ++i) {
            SOggChannel& ch = thread->channels[i];
            ch.commandsThisPass = ch.commands.size();
            ch.asset = ch.pendingAsset;
            ch.instance = ch.pendingInstance;
            ch.pendingStartOffset = StartMilliseconds(ch.pendingStartSeconds);
        }
    }
    if (quit) {
        KKALMutexLock hold(thread->lock);
        for (int32_t i = 0; i < thread->channelCount; ++i) {
            SOggChannel& ch = thread->channels[i];
            if (ch.streamState != OGG_STREAM_CLOSED) ogg_close_stream(&ch, thread);
            ch.active = false;
        }
        return true;
    }
    for (int32_t i = 0; i < thread->channelCount; ++i) {
        SOggChannel* ch = &thread->channels[i];
        if (ch->streamState == OGG_STREAM_OPENING) continue;
        if (ch->streamState == OGG_STREAM_OPENED) {
            ogg_primed_channel(ch);
            continue;
        }
        for (uint64_t n = 0; n < ch->commandsThisPass; ++n) {
            uint8_t c;
            {
                KKALMutexLock hold(thread->lock);
                c = ch->commands.empty() ? 0 : ch->commands.front();
            }
            RunCommand(ch, thread, c);
            KKALMutexLock hold(thread->lock);
            if (!ch->commands.empty()) ch->commands.pop_front();
        }
        if (ch->streamState != OGG_STREAM_CLOSED) ogg_update_stream(ch, thread);
    }
    return false;
}

void ogg_primed_channel(SOggChannel* ch) {
    COggThread* owner = ch->owner;
    bool loop;
    {
        KKALMutexLock hold(owner->lock);
        ch->streamState = ch->loop ? OGG_STREAM_PLAYING_LOOPED : OGG_STREAM_PLAYING;
        loop = ch->loop;
    }
    ch->ReadStreamInfo();
    if (!ch->streamInfo) {
        ch->ClearDecoder();
        KKALMutexLock hold(owner->lock);
        ch->streamState = OGG_STREAM_CLOSED;
        ch->status = OggPlayStatus::Stopped;
        KKAL_Log(KKAL_LOG_ERROR, "Error: Failed to read vorbis info for %s\n",
                 ch->asset ? ch->asset->path.c_str() : "");
        return;
    }
    if (ch->startOffset > 0) {
        ogg_int64_t total = ch->TimeTotal();
        int64_t start = std::min<int64_t>(ch->startOffset, total);
        ch->startOffset = static_cast<int32_t>(start);
        if (start < total) {
            ch->TimeSeek(start);
        } else {
            // Stand at the very end so that nothing is read. The decoder's raw seek to the end
            // decodes the last page again, so the position is set in frames.
            ch->PcmSeek(ch->PcmTotal());
        }
    }
    ch->decodePosition = ch->PcmTell();
    ch->totalLength = ch->PcmTotal();
    {
        KKALMutexLock hold(owner->lock);
        ch->positionMarkers.clear();
        ch->loopStart = 0;
        ch->loopEnd = ch->totalLength;
        ch->SetLoopStart(ch->pendingLoopStart);
        ch->SetLoopEnd(ch->pendingLoopEnd);
    }
    int32_t k = FillFirstBlocks(ch, owner, loop);
    if (k >= 1) {
        alSourceQueueBuffers(ch->deviceSource, k, ch->deviceBuffers);
        KKAL_CHECK_AL("Queueing source buffers");
        alSetPlayListenerMask(ch->listenerMask);
        alSourcePlay(ch->deviceSource);
        KKAL_CHECK_AL("Playing source");
    } else {
        ch->ClearDecoder();
        SetClosedAndIdle(ch, owner);
    }
}

int32_t ogg_decode_buffer(SOggChannel* ch, COggThread* thread, int32_t buffer, bool loop) {
    uint8_t* dst = ch->halves[ch->nextHalf];
    int64_t position = ch->decodePosition;
    const int32_t frameBytes = StreamChannels(ch) * 2;
    const int32_t framesPerBlock = kOggBlockBytes / frameBytes;
    int64_t loopStart, loopEnd, storedLoopEnd;
    {
        KKALMutexLock hold(thread->lock);
        loopStart = ch->loopStart;
        loopEnd = ch->GetLoopEnd();
        storedLoopEnd = ch->loopEnd;
    }
    OggMarkerList markers{{0, position}};
    int32_t filled = 0;
    // A jump back that brings no new data would repeat forever; the block ends there instead.
    bool jumpedWithoutData = false;
    auto jumpBack = [&]() -> bool {
        if (jumpedWithoutData) return false;
        int r = ch->PcmSeek(loopStart);
        position = ch->PcmTell();
        markers.push_back({filled / frameBytes, position});
        jumpedWithoutData = true;
        if (r != 0) {
            thread->AddError("ov_pcm_seek returned %d -> %s\n", r, ogg_error_text(r));
            return false;
        }
        return true;
    };
    for (;;) {
        int32_t want = kOggBlockBytes - filled;
        const bool beforeEnd = position < loopEnd;
        const bool inRange = loopStart <= position && position < storedLoopEnd;
        if (inRange && loop)
            want = static_cast<int32_t>(
                std::min<int64_t>(framesPerBlock - filled / frameBytes, loopEnd - position) * frameBytes);
        if (want <= 0) break;
        int section = 0;
        long n = ch->Read(reinterpret_cast<char*>(dst + filled), want, &section);
        if (n > 0) {
            filled += static_cast<int32_t>(n);
            jumpedWithoutData = false;
            position = ch->PcmTell();
            if (position >= loopEnd && beforeEnd && loop && !jumpBack()) break;
        } else if (n == 0) {
            if (!(loop && inRange) || !jumpBack()) break;
        } else {
            thread->AddError("ov_read returned %d -> %s\n", static_cast<int>(n),
                             ogg_error_text(static_cast<int>(n)));
            filled = 0;
            break;
        }
        if (filled >= kOggBlockBytes) break;
    }
    if (filled > 0) {
        KKALMutexLock hold(thread->lock);
        alBufferData(buffer, Ogg_FormatForChannels(StreamChannels(ch)), dst, filled, StreamRate(ch));
        KKAL_CHECK_AL("Buffering data");
        ch->decodePosition = ch->PcmTell();
        ch->positionMarkers.push_back(std::move(markers));
    }
    ch->nextHalf = 1 - ch->nextHalf;
    return filled;
}

void ogg_update_stream(SOggChannel* ch, COggThread* thread) {
    int32_t processed = 0;
    alGetSourcei(ch->deviceSource, AL_BUFFERS_PROCESSED, &processed);
    KKAL_CHECK_AL("Getting source buffers processed");
    {
        KKALMutexLock hold(thread->lock);
        for (int32_t i = 0; i < processed; ++i) {
            int32_t b = 0;
            alSourceUnqueueBuffers(ch->deviceSource, 1, &b);
            KKAL_CHECK_AL("Unqueueing source buffer");
            if (!ch->positionMarkers.empty()) ch->positionMarkers.pop_front();
        }
    }
    int32_t filledBlocks = 0;
    if (processed > 0) {
        int32_t a = ch->nextHalf;
        bool loop = ChannelLoops(ch, thread);
        while (filledBlocks < processed) {
            if (ogg_decode_buffer(ch, thread, ch->deviceBuffers[ch->nextHalf], loop) <= 0) break;
            ++filledBlocks;
        }
        for (int32_t i = 0; i < filledBlocks; ++i) {
            alSourceQueueBuffers(ch->deviceSource, 1, &ch->deviceBuffers[a]);
            KKAL_CHECK_AL("Queueing source buffer");
            a = (a + 1) % 2;
        }
    }
    if (filledBlocks < processed) {
        // The data ended (or a read failed): the stream is over.
        ogg_close_stream(ch, thread);
        KKALMutexLock hold(thread->lock);
        ch->status = OggPlayStatus::Stopped;
        ch->active = false;
        return;
    }
    if (SourceState(ch->deviceSource, __func__) == AL_STOPPED && filledBlocks > 0) {
        // The source ran dry before this pass came: start it again on the new blocks.
        alSetPlayListenerMask(ch->listenerMask);
        alSourcePlay(ch->deviceSource);
        KKAL_CHECK_AL("Playing source");
    }
}

void ogg_seek_stream(SOggChannel* ch, COggThread* thread, int32_t ms) {
    if (ch->streamState != OGG_STREAM_PLAYING && ch->streamState != OGG_STREAM_PLAYING_LOOPED) {
        KKAL_Log(KKAL_LOG_ERROR,
                 "Error: Seek operation was attempted on an audio stream which wasn't open\n");
        return;
    }
    int32_t prior = SourceState(ch->deviceSource, __func__);
    alSourceStop(ch->deviceSource);
    KKAL_CHECK_AL("Stopping source");
    int32_t queued = 0;
    alGetSourcei(ch->deviceSource, AL_BUFFERS_QUEUED, &queued);
    KKAL_CHECK_AL("Getting source buffers queued");
    {
        KKALMutexLock hold(thread->lock);
        for (int32_t i = 0; i < queued; ++i) {
            int32_t b = 0;
            alSourceUnqueueBuffers(ch->deviceSource, 1, &b);
            KKAL_CHECK_AL("Unqueueing source buffer");
            if (!ch->positionMarkers.empty()) ch->positionMarkers.pop_front();
        }
    }
    ch->TimeSeek(ms);
    ch->decodePosition = ch->PcmTell();
    int32_t k = FillFirstBlocks(ch, thread, ChannelLoops(ch, thread));
    if (k >= 1) {
        alSourceQueueBuffers(ch->deviceSource, k, ch->deviceBuffers);
        KKAL_CHECK_AL("Queueing source buffers");
        alSetPlayListenerMask(ch->listenerMask);
        alSourcef(ch->deviceSource, AL_SAMPLE_OFFSET, 0.0f);
        KKAL_CHECK_AL("Setting source frame offset");
        alSourcePlay(ch->deviceSource);
        KKAL_CHECK_AL("Playing source");
        if (prior == AL_PAUSED) {
            alSourcePause(ch->deviceSource);
            KKAL_CHECK_AL("Pausing source");
        }
    } else {
        alSourceStop(ch->deviceSource);
        KKAL_CHECK_AL("Stopping source");
        ch->ClearDecoder();
        SetClosedAndIdle(ch, thread);
    }
}

void ogg_close_stream(SOggChannel* ch, COggThread* thread) {
    if (ch->streamState == OGG_STREAM_CLOSED) return;
    if (ch->deviceSource > 0) {
        alSourceStop(ch->deviceSource);
        KKAL_CHECK_AL("Stopping source");
        int32_t queued = 0;
        alGetSourcei(ch->deviceSource, AL_BUFFERS_QUEUED, &queued);
        KKAL_CHECK_AL("Getting source buffers queued");
        if (thread) thread->lock.Lock();
        for (int32_t i = 0; i < queued; ++i) {
            int32_t b = 0;
            alSourceUnqueueBuffers(ch->deviceSource, 1, &b);
            KKAL_CHECK_AL("Unqueueing source buffer");
        }
        ch->positionMarkers.clear();
        if (thread) thread->lock.Unlock();
    }
    ch->ClearDecoder();
    if (thread) {
        KKALMutexLock hold(thread->lock);
        ch->streamState = OGG_STREAM_CLOSED;
    } else {
        ch->streamState = OGG_STREAM_CLOSED;
    }
}

void OggWorker_Run(OggPassFn pass, void* worker) {
    for (;;) {
        const int64_t start = Clock_NowNs();
        const OggPass next = pass(worker);
        if (next == OggPass::End) return;
        if (next == OggPass::Again) continue;
        const int64_t rest = start + kOggPassNs - Clock_NowNs();
        if (rest > 0) KKALThread::Sleep(static_cast<uint32_t>(rest / 1000000));
    }
}

void OggWorker_Start(KKALThread& thread, void (*entry)(void*), OggPassFn pass, void* worker) {
    if (g_manualPacing)
        g_manualWorkers.push_back(ManualWorker{worker, pass});
    else
        thread.Start(entry, worker);
}

void OggWorker_Stop(KKALThread& thread, OggPassFn pass, void* worker) {
    if (Unregister(worker))
        pass(worker);
    else
        thread.Join();
}

void OggWorker_AddError(char* text, size_t size, bool& flag, KKALMutex& lock, const char* format,
                        va_list args) {
    char message[255];
    vsnprintf(message, sizeof message, format, args);
    KKALMutexLock hold(lock);
    flag = true;
    const size_t used = strlen(text);
    strncat(text, message, size - 1 - used);
}

void OggStream_SetManualPacing(bool manual) {
    g_manualPacing = manual;
}
bool OggStream_ManualPacing() {
    return g_manualPacing;
}

void OggStream_ServicePasses() {
    const std::vector<ManualWorker> workers = g_manualWorkers;
    for (const ManualWorker& m : workers) {
        if (m.pass(m.worker) == OggPass::End) Unregister(m.worker);
    }
}

StreamSourceQueue OggStream_ReadQueue(int32_t source, const char* function) {
    StreamSourceQueue q;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &q.offset);
    KKAL_CHECK_AL_IN("Getting source frame offset", function);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &q.queued);
    KKAL_CHECK_AL_IN("Getting source buffers queued", function);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &q.processed);
    KKAL_CHECK_AL_IN("Getting source buffers processed", function);
    return q;
}
