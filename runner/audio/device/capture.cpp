// Audio capture through the platform layer: endpoint names, the capture device, its thread and
// the byte ring the library reads.
#include "runner/audio/device/capture.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace {

constexpr int32_t kNameListSize = 1024;
constexpr int32_t kScratchBytes = kCaptureScratchFloats * int32_t(sizeof(float));

char g_names[kNameListSize];
std::vector<std::string> g_endpoints;  // main thread only

int16_t ToShort(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return int16_t(v);
}

uint32_t CaptureStep(int32_t frequency) {
    double step = double(frequency) / double(kCaptureFrequency) * 16384.0;
    return step >= 1.0 && step < 4294967295.0 ? uint32_t(step) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ring

CaptureRingBuffer::CaptureRingBuffer(int64_t capacity)
    : m_data(static_cast<uint8_t*>(KKAL_Alloc(size_t(capacity > 1 ? capacity : 1)))),
      m_capacity(capacity > 1 ? capacity : 1) {}

CaptureRingBuffer::~CaptureRingBuffer() {
    KKAL_Free(m_data);
}

int32_t CaptureRingBuffer::Available() {
    KKALMutexLock lock(m_lock);
    return int32_t((m_capacity + m_write - m_read) % m_capacity);
}

int32_t CaptureRingBuffer::Write(const void* source, int32_t n) {
    if (!source || n <= 0) return 0;
    KKALMutexLock lock(m_lock);
    const int64_t room = (m_capacity + m_read - m_write - 1) % m_capacity;
    const int32_t k = int32_t(n < room ? n : room);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    for (int32_t done = 0; done < k;) {
        int32_t run = int32_t(std::min<int64_t>(k - done, m_capacity - m_write));
        std::memcpy(m_data + m_write, src + done, size_t(run));
        done += run;
        m_write = int32_t((m_write + run) % m_capacity);
    }
    return k;
}

int32_t CaptureRingBuffer::Read(void* destination, int32_t n) {
    if (!destination || n <= 0) return 0;
    KKALMutexLock lock(m_lock);
    const int64_t avail = (m_capacity + m_write - m_read) % m_capacity;
    const int32_t k = int32_t(n < avail ? n : avail);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    for (int32_t done = 0; done < k;) {
        int32_t run = int32_t(std::min<int64_t>(k - done, m_capacity - m_read));
        std::memcpy(dst + done, m_data + m_read, size_t(run));
        done += run;
        m_read = int32_t((m_read + run) % m_capacity);
    }
    return k;
}

// ---------------------------------------------------------------------------------------------
// Endpoint names

const char* CaptureDevice_EnumerateNames() {
    std::memset(g_names, 0, sizeof(g_names));
    g_endpoints.clear();
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    std::vector<std::string> found;
    int32_t count = drv ? drv->enumerateCapture(
                              [](const char* name, void* user) {
                                  static_cast<std::vector<std::string>*>(user)->push_back(name ? name : "");
                              },
                              &found)
                        : -1;
    if (count < 0) {
        KKAL_Log(KKAL_LOG_ERROR, "pEnumerator failed with return 0x%08x\n", uint32_t(count));
        return g_names;
    }
    int32_t used = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        const std::string& name = found[i];
        // Room for the name, its terminator and the list's final empty name.
        if (used + int32_t(name.size()) + 2 > kNameListSize) {
            KKAL_Log(KKAL_LOG_ERROR, "out of space for device string %d\n", int32_t(i));
            break;
        }
        std::memcpy(g_names + used, name.data(), name.size());
        used += int32_t(name.size()) + 1;
        g_endpoints.push_back(name);
    }
    return g_names;
}

// ---------------------------------------------------------------------------------------------
// Device

ALCdevice_capture_platform::~ALCdevice_capture_platform() {
    if (stream) CloseCapture();
    captureThread.Join();
    delete ring;
}

ALCdevice_capture_platform* ALCdevice_capture_platform::OpenByName(const char* name) {
    int32_t index = -1;
    for (size_t i = 0; name && i < g_endpoints.size(); ++i) {
        if (g_endpoints[i] == name) {
            index = int32_t(i);
            break;
        }
    }
    if (index < 0) {
        KKAL_Log(KKAL_LOG_ERROR, "could not find device %s\n", name ? name : "");
        return nullptr;
    }
    auto* d = new ALCdevice_capture_platform();
    d->endpointIndex = index;
    d->OpenCapture(kCaptureFrequency, 32000);
    if (d->stream && d->ring) return d;
    delete d;
    return nullptr;
}

void ALCdevice_capture_platform::OpenCapture(int32_t frequency, int32_t bytes) {
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    if (!drv || endpointIndex < 0 || endpointIndex >= int32_t(g_endpoints.size())) return;
    PlatformAudioFormat wanted;
    wanted.frequency = frequency;
    wanted.channels = 1;
    wanted.sampleType = PLATFORM_AUDIO_F32;
    wanted.bitsPerSample = 32;
    wanted.periodFrames = 512;
    PlatformAudioFormat got;
    PlatformAudioStream* s = drv->openCapture(g_endpoints[size_t(endpointIndex)].c_str(), &wanted, &got);
    if (!s) {
        KKAL_Log(KKAL_LOG_ERROR, "m_pDevice->Activate failed with return 0x%08x\n", 0xFFFFFFFFu);
        return;
    }
    KKAL_Log(KKAL_LOG_INFO, "Using audio input with stream format: %d Hz - %d channel(s) - %d bits/sample\n",
             got.frequency, got.channels, got.bitsPerSample);
    streamFrequency = got.frequency;
    streamChannels = got.channels;
    streamBits = got.bitsPerSample;
    streamSampleType = got.sampleType;
    if (!drv->startCapture(s)) {
        KKAL_Log(KKAL_LOG_ERROR, "m_pAudioClient->Start failed with return 0x%08x\n", 0xFFFFFFFFu);
        drv->closeCapture(s);
        return;
    }
    stream = s;
    ring = new CaptureRingBuffer(int64_t(bytes) * 2);
    captureThread.Start(ThreadProc, this);
}

void ALCdevice_capture_platform::CloseCapture() {
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    if (stream) drv->stopCapture(stream);
    captureThread.Join();
    if (stream) drv->closeCapture(stream);
    stream = nullptr;
}

void ALCdevice_capture_platform::StartCapture() {
    capturing.store(1);
}
void ALCdevice_capture_platform::StopCapture() {
    capturing.store(0);
}

int32_t ALCdevice_capture_platform::CaptureSamples(void* destination, int32_t count) {
    if (!ring || count <= 0) return 0;
    return ring->Read(destination, count > INT32_MAX / 2 ? INT32_MAX - 1 : count * 2);
}

int32_t ALCdevice_capture_platform::AvailableSamples() {
    return ring ? ring->Available() / 2 : 0;
}

void ALCdevice_capture_platform::ThreadProc(void* arg) {
    auto* d = static_cast<ALCdevice_capture_platform*>(arg);
    while (!d->captureThread.ShouldStop()) {
        d->Poll();
        KKALThread::Sleep(10);
    }
}

void ALCdevice_capture_platform::Poll() {
    const PlatformAudioDriver* drv = PlatformAudio_Driver();
    if (!stream) return;
    alignas(float) uint8_t raw[kScratchBytes];
    const int32_t frameBytes = (streamBits / 8) * streamChannels;
    const int32_t fit = frameBytes > 0 ? kScratchBytes / frameBytes : 0;
    int32_t pending = drv->capturedFrames(stream);
    if (pending < 0)
        KKAL_Log(KKAL_LOG_ERROR, "m_captureClient->GetNextPacketSize failed : 0x%08x\n", uint32_t(pending));
    // An endpoint that never runs dry must not keep the thread from its stop request.
    while (pending > 0 && fit > 0 && !captureThread.ShouldStop()) {
        int32_t want = pending < fit ? pending : fit;
        int32_t got = drv->readCaptured(stream, raw, want);
        if (got <= 0) {
            KKAL_Log(KKAL_LOG_ERROR, "m_captureClient->GetBuffer failed to read data : 0x%08x\n",
                     uint32_t(got));
            break;
        }
        if (got != want)
            KKAL_Log(KKAL_LOG_ERROR,
                     "m_captureClient->GetBuffer returning pNumFramesToRead not as expected (%d != %d)\n",
                     got, want);
        HandlePacket(raw, got, false);
        pending = drv->capturedFrames(stream);
        if (pending < 0)
            KKAL_Log(KKAL_LOG_ERROR, "m_captureClient->GetNextPacketSize failed : 0x%08x\n",
                     uint32_t(pending));
    }
}

void ALCdevice_capture_platform::HandlePacket(const void* data, int32_t frames, bool silent) {
    const int32_t frameBytes = (streamBits / 8) * streamChannels;
    if (frameBytes <= 0 || frames <= 0 || !ring) return;
    // Chunks never exceed the scratch, and never convert to more samples than converted holds.
    int32_t fit = kScratchBytes / frameBytes;
    if (fit > kCaptureConvertedSamples) fit = kCaptureConvertedSamples;
    if (streamBits == 32) {
        uint32_t step = CaptureStep(streamFrequency);
        int64_t byRate = (int64_t(kCaptureConvertedSamples - 1) * step) >> 14;
        if (step > 0 && byRate < fit) fit = int32_t(byRate > 0 ? byRate : 1);
    }
    const uint8_t* src = static_cast<const uint8_t*>(data);
    while (frames > 0) {
        const int32_t k = frames < fit ? frames : fit;
        const size_t bytes = size_t(k) * size_t(frameBytes);
        if (silent || !src || capturing.load() == 0)
            std::memset(scratch, 0, bytes);
        else
            std::memcpy(scratch, src, bytes);
        const int32_t n = ConvertScratch(k);
        if (n > 0) ring->Write(converted, n * 2);
        if (src) src += bytes;
        frames -= k;
    }
}

int32_t ALCdevice_capture_platform::ConvertScratch(int32_t frames) {
    if (streamChannels == 1 && streamBits == 16) {
        if (frames > kCaptureConvertedSamples) return 0;
        std::memcpy(converted, scratch, size_t(frames) * 2);
        return frames;
    }
    if ((streamChannels == 1 || streamChannels == 2) && streamBits == 32) {
        const uint32_t step = CaptureStep(streamFrequency);
        if (step == 0) return 0;
        int32_t n = 0;
        uint32_t frac = 0;
        for (int64_t p = 0; p < frames;) {
            if (n >= kCaptureConvertedSamples) return 0;
            float v = streamChannels == 1
                          ? scratch[p] * 32767.0f
                          : (scratch[2 * p] * 32767.0f + scratch[2 * p + 1] * 32767.0f) * 0.5f;
            converted[n++] = ToShort(v);
            frac += step;
            p += frac >> 14;
            frac &= 0x3FFF;
        }
        return n;
    }
    KKAL_Log(KKAL_LOG_ERROR, "Unhandled input format : %d channels, %d bits per sample\n", streamChannels,
             streamBits);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Entry points

ALCdevice_struct* alcCaptureOpenDevice(const char* name, int32_t, int32_t, int32_t) {
    return ALCdevice_capture_platform::OpenByName(name);
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device) device->StartCapture();
}

bool alcCaptureStop(ALCdevice_struct* device) {
    if (!device) return true;
    device->StopCapture();
    device->CloseCapture();
    return true;
}

int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t count) {
    return device ? device->CaptureSamples(destination, count) : 0;
}
