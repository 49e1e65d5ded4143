#include "runner/audio/runner/video_sound.h"

#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"

namespace {

int32_t g_queue = -1;
uint32_t g_generation = 0;  // the library start the queue belongs to
double g_gain = 1;
bool g_paused = false;

bool Live() {
    return g_queue >= 0 && Audio_IsEnabled() && Audio_IsStarted() &&
           g_generation == Audio_LibraryGeneration();
}

int32_t Rate() {
    if (!Audio_IsEnabled() || !Audio_IsStarted()) return 0;
    int32_t rate = 0;
    if (KKAL_EngineGetSampleRate(&rate) != KKAL_RESULT_OK) return 0;
    return rate > 0 ? rate : 0;
}

bool MakeQueue() {
    const int32_t rate = Rate();
    g_queue = -1;
    if (rate <= 0) return false;
    // 2-byte samples, two channels; played entries are not reported to the game.
    if (Audio_ReportError(KKAL_QueueCreate(2, rate, 1, false, &g_queue)) != KKAL_RESULT_OK) g_queue = -1;
    g_generation = Audio_LibraryGeneration();
    if (g_queue >= 0) KKAL_AudioSetGain(g_queue, static_cast<float>(g_gain), 0);
    return g_queue >= 0;
}

void FreeQueue() {
    if (Live()) Audio_ReportError(KKAL_QueueFree(g_queue));
    g_queue = -1;
}

bool Open() {
    FreeQueue();
    g_gain = 1;
    g_paused = false;
    return MakeQueue();
}

// A queue plays once it is started, and again after it ran dry; never while the video is paused.
void KeepPlaying() {
    bool playing = false;
    KKAL_AudioIsPlaying(g_queue, &playing);
    if (playing || g_paused) return;
    AudioPlayParams params;
    params.sound = g_queue;
    params.priority = 100;  // the video's sound is not given up for other sounds
    int32_t instance = -1;
    Audio_ReportError(KKAL_AudioPlay(&params, &instance));
}

void Write(const int16_t* samples, int32_t frames) {
    if (!Live() || frames <= 0) return;
    int32_t instance = -1;
    if (Audio_ReportError(KKAL_QueueCopy(g_queue, samples, frames * 4, &instance)) == KKAL_RESULT_OK)
        KeepPlaying();
}

int64_t Pending() {
    int64_t frames = 0;
    if (Live()) KKAL_QueueGetPending(g_queue, &frames);
    return frames;
}

void SetGain(double gain) {
    g_gain = gain > 0 ? gain : 0;
    // On the queue itself, so that every voice it plays on has it.
    if (Live()) KKAL_AudioSetGain(g_queue, static_cast<float>(g_gain), 0);
}

void Pause(bool paused) {
    g_paused = paused;
    if (!Live()) return;
    if (paused) {
        KKAL_AudioPause(g_queue);
    } else {
        KKAL_AudioResume(g_queue);
        // An empty queue is started by its first entry: started now, it would hold a voice the
        // entry cannot use.
        if (Pending() > 0) KeepPlaying();
    }
}

void Flush() {
    if (!Live()) return;
    FreeQueue();
    MakeQueue();
}

}  // namespace

VideoSoundHooks Audio_VideoSoundHooks() {
    VideoSoundHooks h;
    h.rate = Rate;
    h.open = Open;
    h.write = Write;
    h.pending = Pending;
    h.setGain = SetGain;
    h.pause = Pause;
    h.flush = Flush;
    h.close = FreeQueue;
    return h;
}
