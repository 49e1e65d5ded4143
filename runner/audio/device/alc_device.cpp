// Output devices: the base, the null device, the platform output, opening with fallback, closing,
// and the default-device change flags.
#include "runner/audio/device/alc_device.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/audio.h"
#include "runner/audio/base/clock.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/device/spatial.h"

namespace {

std::atomic<int32_t> g_defaultCurrent{1};
std::atomic<bool> g_noChangeSeen{true};

// Device format for a platform stream; 0 when the mixer cannot write it (it writes 16-bit and
// float samples only, in the channel layouts it has speaker maps for).
int32_t FormatFor(const PlatformAudioFormat& f) {
    static const int32_t kFloat[] = {AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32,
                                     AL_FORMAT_51CHN32,      AL_FORMAT_61CHN32,        AL_FORMAT_71CHN32};
    static const int32_t kShort[] = {AL_FORMAT_MONO16,  AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,
                                     AL_FORMAT_51CHN16, AL_FORMAT_61CHN16,  AL_FORMAT_71CHN16};
    const int row = Device_LayoutRow(f.channels);
    if (row < 0) return 0;
    if (f.sampleType == PLATFORM_AUDIO_F32) return kFloat[row];
    if (f.sampleType == PLATFORM_AUDIO_S16) return kShort[row];
    return 0;
}

size_t BlockBytes(const ALCdevice_struct* d, int32_t frames) {
    return size_t(ALFormat_Channels(d->format)) * size_t(ALFormat_BytesPerSample(d->format)) * size_t(frames);
}

// Whole milliseconds until frames have played, at least one: the mixing threads sleep until their
// next block is due instead of asking every millisecond.
uint32_t MillisecondsFor(int64_t frames, int32_t frequency) {
    if (frames <= 0 || frequency <= 0) return 1;
    return static_cast<uint32_t>(std::max<int64_t>(1, (frames * 1000 + frequency - 1) / frequency));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base

ALCdevice_struct::ALCdevice_struct() : catchUpPending(!Device_NoChangeSeen()) {}
ALCdevice_struct::~ALCdevice_struct() = default;

void ALCdevice_struct::CatchUp(ALCdevice_struct* device, int32_t frames) {
    if (!device || !device->catchUpPending) return;
    int32_t surplus = Device_WaitFrames(frames, device->frequency);
    if (surplus > 0) AdvanceSources(device, surplus);
    device->catchUpPending = false;
}

// ---------------------------------------------------------------------------------------------
// Null device

ALCdevice_null::~ALCdevice_null() {
    thread.Join();
    KKAL_Free(mixBuffer);
}

void ALCdevice_null::StartMixerThread() {
    thread.Start(ThreadProc, this);
}
void ALCdevice_null::StopMixerThread() {
    thread.Join();
}

void ALCdevice_null::ThreadProc(void* arg) {
    auto* d = static_cast<ALCdevice_null*>(arg);
    KKAL_Free(d->mixBuffer);
    d->mixBuffer = KKAL_Alloc(BlockBytes(d, d->updateSize));
    int64_t t0 = Clock_NowNs();
    const int64_t blockTime = int64_t(double(d->updateSize) / double(d->frequency) * 1000000.0) * 1000;
    if (d->thread.ShouldStop()) return;
    while (!d->thread.ShouldStop()) {
        int64_t u = int64_t(double(Clock_NowNs() - t0) / 1e9 * double(d->frequency));
        if (u < d->updateSize) {
            KKALThread::Sleep(MillisecondsFor(d->updateSize - u, d->frequency));
            continue;
        }
        while (u >= d->updateSize) {
            Mixer_MixBlock(d, d->mixBuffer, d->updateSize, true);
            ALCdevice_struct::AdvanceSources(d, d->updateSize);
            u -= d->updateSize;
            t0 += blockTime;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Platform output

ALCdevice_platform::~ALCdevice_platform() {
    thread.Join();
    if (stream) {
        const PlatformAudioDriver* drv = PlatformAudio_Driver();
        drv->stopOutput(stream);
        drv->closeOutput(stream);
        stream = nullptr;
    }
    KKAL_Free(mixBuffer);
}

void ALCdevice_platform::OpenPlayback(const char*) {
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    PlatformAudioFormat wanted;
    wanted.frequency = 48000;
    wanted.channels = 2;
    wanted.sampleType = PLATFORM_AUDIO_F32;
    wanted.bitsPerSample = 32;
    wanted.periodFrames = 1024;
    PlatformAudioFormat got;
    PlatformAudioStream* s = drv ? drv->openOutput(&wanted, &got) : nullptr;
    if (!s) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    const int32_t fmt = FormatFor(got);
    if (fmt == 0 || got.frequency <= 0 || got.periodFrames <= 0) {
        // An endpoint the mixer cannot fill correctly is refused; the caller falls back to the null device.
        drv->closeOutput(s);
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    stream = s;
    format = fmt;
    frequency = got.frequency;
    channelCount = got.channels;
    periodFrames = got.periodFrames;
    bufferFrames = got.periodFrames * 2;
}

void ALCdevice_platform::StartClient() {
    if (!stream) return;
    if (PlatformAudio_Driver()->startOutput(stream))
        started = true;
    else
        AL_SetError(AL_INVALID_VALUE);
}

void ALCdevice_platform::StopClient() {
    if (stream && started) PlatformAudio_Driver()->stopOutput(stream);
    started = false;
}

void ALCdevice_platform::StartMixerThread() {
    if (!stream) return;
    KKAL_Free(mixBuffer);
    mixBuffer = KKAL_Alloc(BlockBytes(this, bufferFrames));
    failed.store(false);
    thread.Start(ThreadProc, this);
}

void ALCdevice_platform::StopMixerThread() {
    thread.Join();
}

int32_t ALCdevice_platform::Pump() {
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    if (!stream || !mixBuffer) return -1;
    const int32_t queued = drv->queuedFrames(stream);
    if (queued < 0) return -1;
    const int32_t n = bufferFrames - queued;
    framesUntilRoom = std::max(0, periodFrames - n);
    if (n < periodFrames) return 0;
    ALCdevice_struct::CatchUp(this, n);
    Mixer_MixBlock(this, mixBuffer, n, true);
    ALCdevice_struct::AdvanceSources(this, n);
    return drv->queueFrames(stream, mixBuffer, n) ? n : -1;
}

void ALCdevice_platform::ThreadProc(void* arg) {
    auto* d = static_cast<ALCdevice_platform*>(arg);
    while (!d->thread.ShouldStop()) {
        int32_t r = d->Pump();
        if (r < 0) {
            // The endpoint is gone. Rather than leaving every source frozen, ask the next tick to
            // reopen output, which falls back to the null device when nothing can be opened.
            d->failed.store(true);
            Device_SignalDefaultChanged();
            return;
        }
        // Until the endpoint has played enough for a whole period: about one wake-up a period,
        // whether anything plays or not.
        if (r == 0) KKALThread::Sleep(MillisecondsFor(d->framesUntilRoom, d->frequency));
    }
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

ALCdevice_struct* alcOpenDevice() {
    auto* d = new ALCdevice_platform();
    alGetError();
    bool ok = true;
    d->OpenPlayback("null");
    if (alGetError() != AL_NO_ERROR) ok = false;
    if (ok) {
        Device_SetupPanning(d);
        if (alGetError() != AL_NO_ERROR) ok = false;
    }
    if (ok) {
        d->StartClient();
        if (alGetError() != AL_NO_ERROR) ok = false;
    }
    if (ok) {
        d->StartMixerThread();
        if (alGetError() != AL_NO_ERROR) ok = false;
    }
    if (ok) return d;
    delete d;
    KKAL_Log(KKAL_LOG_WARNING,
             "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    KKAL_Log(KKAL_LOG_WARNING, "Note: No audio will be heard.\n");
    auto* n = new ALCdevice_null();
    n->OpenPlayback("null");
    Device_SetupPanning(n);
    n->StartClient();
    n->StartMixerThread();
    return n;
}

void alcCloseDevice(ALCdevice_struct* device) {
    if (!device) return;
    device->StopMixerThread();
    device->StopClient();
    delete device;
}

// ---------------------------------------------------------------------------------------------
// Default-device change flags

bool Device_NoChangeSeen() {
    return g_noChangeSeen.load();
}

void Device_SignalDefaultChanged() {
    g_defaultCurrent.exchange(0);
    g_noChangeSeen.store(false);
}

bool Device_TakeDefaultChanged() {
    return g_defaultCurrent.exchange(1) == 0;
}

void Device_ResetChangeFlags() {
    g_defaultCurrent.store(1);
    g_noChangeSeen.store(true);
}
