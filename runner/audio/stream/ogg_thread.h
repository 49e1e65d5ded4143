// A stream thread: serves the stream channels of every fourth voice, waking every 16 ms to carry
// out queued commands, open and prime new streams and refill buffers. The calling thread only
// queues commands, sets loop points and reads statuses, each under the thread's lock.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "runner/audio/base/base.h"
#include "runner/audio/stream/ogg_channel.h"

struct AudioAsset;
struct AudioNoise;

// Length of one pass of a stream or sync-group thread.
constexpr int64_t kOggPassNs = 16000000;

class COggThread {
  public:
    char errorText[2048] = {};
    bool errorFlag = false;
    bool quitFlag = false;
    bool startedFlag = false;
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t threadIndex = -1;
    KKALMutex lock;
    KKALThread thread;

    COggThread() = default;
    ~COggThread();
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;

    // Channels for voices t, t + s, ... (n of them) and the thread; false when a voice is missing.
    bool Start(int32_t firstVoice, int32_t stride, int32_t count);
    void Stop();
    void FreeChannels();

    void Play_Sound(int32_t row, AudioAsset* asset, AudioNoise* instance);
    OggPlayStatus GetChannelStatus(int32_t row);
    void SetChannelPaused(int32_t row, bool pause);
    void SeekChannel(int32_t row, float seconds);
    void StopChannel(int32_t row);
    void SetChannelLoopStart(int32_t row, double seconds);
    void SetChannelLoopEnd(int32_t row, double seconds);
    void SetChannelLoop(int32_t row, bool flag);
    void ReportErrors();
    void PushCommand(int32_t row, uint8_t command);
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool ValidRow(int32_t row) const { return channels && row >= 0 && row < channelCount; }
};

// The thread's body and one pass of it (true when the thread must end).
void ogg_thread_func(void* thread);
bool ogg_thread_inner_loop(COggThread* thread);

void ogg_primed_channel(SOggChannel* channel);
int32_t ogg_decode_buffer(SOggChannel* channel, COggThread* thread, int32_t buffer, bool loop);
void ogg_update_stream(SOggChannel* channel, COggThread* thread);
void ogg_seek_stream(SOggChannel* channel, COggThread* thread, int32_t ms);
void ogg_close_stream(SOggChannel* channel, COggThread* thread);

// What one pass of a stream or sync-group worker asks for next.
enum class OggPass { Rest, Again, End };
using OggPassFn = OggPass (*)(void* worker);

// The body of every worker thread: passes, each followed by a rest for what is left of 16 ms
// (none after a pass that asks to go again), until a pass ends the worker.
void OggWorker_Run(OggPassFn pass, void* worker);
// Starts a worker on its thread, or registers it for hand pacing.
void OggWorker_Start(KKALThread& thread, void (*entry)(void*), OggPassFn pass, void* worker);
// Ends a worker whose quit flag is set: a hand-paced one runs its last pass here, a thread is
// joined.
void OggWorker_Stop(KKALThread& thread, OggPassFn pass, void* worker);
// Appends a formatted message (at most 254 characters) to a worker's error text under its lock.
void OggWorker_AddError(char* text, size_t size, bool& flag, KKALMutex& lock, const char* format,
                        va_list args);

// Pacing of the stream and sync-group threads. By default each pass rests for what is left of
// 16 ms on the library clock. With manual pacing on, newly started threads are not run as
// threads at all: OggStream_ServicePasses runs their passes on the caller's thread, so tests
// step the streams deterministically.
void OggStream_SetManualPacing(bool manual);
bool OggStream_ManualPacing();
// Runs one pass of every started stream thread and sync group that is paced by hand, in the
// order they started.
void OggStream_ServicePasses();

// Where a streaming source stands: the frame offset into its current buffer and its queued and
// processed buffer counts, each read checked for a device error reported under the given function.
struct StreamSourceQueue {
    int32_t offset = 0;
    int32_t queued = 0;
    int32_t processed = 0;
};
StreamSourceQueue OggStream_ReadQueue(int32_t source, const char* function);
