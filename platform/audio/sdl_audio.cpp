// The SDL2 audio driver: output and capture through SDL's queue interface, so the device layer's
// own threads decide when to mix and when to read.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/audio.h"

struct PlatformAudioStream {
    SDL_AudioDeviceID id = 0;
    int32_t frameBytes = 0;
};

namespace {

std::atomic<const PlatformAudioDriver*> g_driver{nullptr};

// The longest buffer SDL's device thread is asked to play at a time.
constexpr int32_t kDeviceBufferFrames = 512;

// Closing an SDL device waits until SDL's device thread has seen it, up to a few of its buffers.
// That wait runs on a thread of its own, so whatever the caller does next (at exit, the rest of the
// runner's clean-up) goes on meanwhile. Every other use of SDL's audio waits until the closes are
// over; the process ending does not wait for them. SDL's subsystem counts are not for two threads
// at once: the audio subsystem each close leaves is let go of by the next user, on its own thread.
struct Closing {
    std::mutex lock;
    std::condition_variable done;
    int32_t running = 0;   // closes still on their threads
    int32_t finished = 0;  // closes over and failed opens, whose subsystem count is still held
};
Closing& ClosingState() {
    static Closing* state = new Closing;  // never destroyed: a close may still run at exit
    return *state;
}
void QuitAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
void WaitForCloses() {
    Closing& c = ClosingState();
    int32_t finished = 0;
    {
        std::unique_lock<std::mutex> hold(c.lock);
        c.done.wait(hold, [&] { return c.running == 0; });
        std::swap(finished, c.finished);
    }
    for (; finished > 0; --finished) QuitAudio();
}

bool InitAudio() {
    WaitForCloses();
    PlatformAudio_ChooseSdlBackends();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
// A failed open keeps its hold on the audio subsystem for the next user to let go of, as a close
// does: letting go waits for SDL's device-watching thread, a tenth of a second and more where there
// is no sound card, and start-up (which goes on with the null device) would wait with it.
void LeaveAudioToNextUser() {
    Closing& c = ClosingState();
    std::lock_guard<std::mutex> hold(c.lock);
    ++c.finished;
}
void CloseDevice(SDL_AudioDeviceID id) {
    SDL_CloseAudioDevice(id);
    Closing& c = ClosingState();
    std::lock_guard<std::mutex> hold(c.lock);
    --c.running;
    ++c.finished;
    c.done.notify_all();
}

int32_t SampleTypeOf(SDL_AudioFormat f) {
    if (f == AUDIO_F32SYS) return PLATFORM_AUDIO_F32;
    if (f == AUDIO_S16SYS) return PLATFORM_AUDIO_S16;
    if (f == AUDIO_U8) return PLATFORM_AUDIO_U8;
    return PLATFORM_AUDIO_OTHER;
}

SDL_AudioFormat SdlFormatOf(int32_t type) {
    switch (type) {
        case PLATFORM_AUDIO_S16:
            return AUDIO_S16SYS;
        case PLATFORM_AUDIO_U8:
            return AUDIO_U8;
        default:
            return AUDIO_F32SYS;
    }
}

PlatformAudioStream* Open(const char* name, bool capture, const PlatformAudioFormat* wanted,
                          PlatformAudioFormat* obtained, int allowed) {
    if (!wanted || !obtained || !InitAudio()) return nullptr;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = wanted->frequency;
    want.format = SdlFormatOf(wanted->sampleType);
    want.channels = Uint8(wanted->channels);
    // In queue mode SDL's own device buffer is this layer's business. SDL's device thread sleeps
    // for two of its buffers while it is being closed, so a long buffer makes every close (and the
    // runner's exit) wait for it; a short one keeps that wait short. The queue still takes whole
    // periods of the size asked for.
    const int32_t period = wanted->periodFrames > 0 ? wanted->periodFrames : 1024;
    want.samples = Uint16(std::min(period, kDeviceBufferFrames));
    want.callback = nullptr;  // queue mode
    SDL_AudioSpec have;
    SDL_zero(have);
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have, allowed);
    if (id == 0) {
        LeaveAudioToNextUser();
        return nullptr;
    }
    obtained->frequency = have.freq;
    obtained->channels = have.channels;
    obtained->sampleType = SampleTypeOf(have.format);
    obtained->bitsPerSample = SDL_AUDIO_BITSIZE(have.format);
    obtained->periodFrames = period;
    auto* s = new PlatformAudioStream();
    s->id = id;
    s->frameBytes = int32_t(SDL_AUDIO_BITSIZE(have.format) / 8) * have.channels;
    if (s->frameBytes <= 0) s->frameBytes = 1;
    return s;
}

void Close(PlatformAudioStream* s) {
    if (!s) return;
    const SDL_AudioDeviceID id = s->id;
    delete s;
    Closing& c = ClosingState();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        ++c.running;
    }
    try {
        std::thread(CloseDevice, id).detach();
    } catch (const std::system_error&) {
        CloseDevice(id);  // no thread to be had: the caller waits instead
    }
}

PlatformAudioStream* OpenOutput(const PlatformAudioFormat* wanted, PlatformAudioFormat* obtained) {
    return Open(nullptr, false, wanted, obtained,
                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

bool Start(PlatformAudioStream* s) {
    if (!s) return false;
    SDL_PauseAudioDevice(s->id, 0);
    return true;
}

void Stop(PlatformAudioStream* s) {
    if (s) SDL_PauseAudioDevice(s->id, 1);
}

int32_t QueuedFrames(PlatformAudioStream* s) {
    if (!s || SDL_GetAudioDeviceStatus(s->id) == SDL_AUDIO_STOPPED) return -1;
    return int32_t(SDL_GetQueuedAudioSize(s->id) / Uint32(s->frameBytes));
}

bool QueueFrames(PlatformAudioStream* s, const void* data, int32_t frames) {
    if (!s || frames < 0) return false;
    return SDL_QueueAudio(s->id, data, Uint32(frames) * Uint32(s->frameBytes)) == 0;
}

int32_t EnumerateCapture(void (*each)(const char*, void*), void* user) {
    if (!InitAudio()) return -1;
    int n = SDL_GetNumAudioDevices(1);
    int32_t count = 0;
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (!name) continue;
        if (each) each(name, user);
        ++count;
    }
    QuitAudio();
    return count;
}

PlatformAudioStream* OpenCapture(const char* name, const PlatformAudioFormat* wanted,
                                 PlatformAudioFormat* obtained) {
    return Open(
        name, true, wanted, obtained,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

int32_t CapturedFrames(PlatformAudioStream* s) {
    if (!s || SDL_GetAudioDeviceStatus(s->id) == SDL_AUDIO_STOPPED) return -1;
    return int32_t(SDL_GetQueuedAudioSize(s->id) / Uint32(s->frameBytes));
}

int32_t ReadCaptured(PlatformAudioStream* s, void* dst, int32_t maxFrames) {
    if (!s || !dst || maxFrames <= 0) return 0;
    return int32_t(SDL_DequeueAudio(s->id, dst, Uint32(maxFrames) * Uint32(s->frameBytes)) /
                   Uint32(s->frameBytes));
}

const PlatformAudioDriver kSdlDriver = {
    "sdl2",           OpenOutput,  Close, Start, Stop, QueuedFrames,   QueueFrames,
    EnumerateCapture, OpenCapture, Close, Start, Stop, CapturedFrames, ReadCaptured,
};

}  // namespace

const PlatformAudioDriver* PlatformAudio_SdlDriver() {
    return &kSdlDriver;
}

const PlatformAudioDriver* PlatformAudio_Driver() {
    const PlatformAudioDriver* d = g_driver.load(std::memory_order_acquire);
    return d ? d : &kSdlDriver;
}

void PlatformAudio_SetDriver(const PlatformAudioDriver* driver) {
    g_driver.store(driver, std::memory_order_release);
}

// Without a sound card SDL's ALSA backend loads its library, reads its whole configuration and
// watches for devices on a thread of the lowest priority, only for every open to fail; on a busy
// machine the process's end then waits for that thread to be scheduled. There only the sound
// servers' backends are tried (one may play over a network); SDL_AUDIODRIVER still decides.
void PlatformAudio_ChooseSdlBackends() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!PlatformAudio_SoundCardsListed("/proc/asound/cards"))
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire", SDL_HINT_DEFAULT);
    });
}

bool PlatformAudio_SoundCardsListed(const char* cardsFile) {
    std::ifstream cards(cardsFile);
    std::string first;
    if (!cards || !std::getline(cards, first)) return false;
    return first.find("no soundcards") == std::string::npos;
}
