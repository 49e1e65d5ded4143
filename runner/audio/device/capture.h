// Audio capture: a capture thread turns the endpoint's packets into 16-bit mono samples at 16000 Hz
// in a byte ring that the library reads on its own schedule.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/audio/base/callbacks.h"
#include "runner/audio/device/alc_device.h"

class CaptureRingBuffer {
  public:
    explicit CaptureRingBuffer(int64_t capacity);
    ~CaptureRingBuffer();
    CaptureRingBuffer(const CaptureRingBuffer&) = delete;
    CaptureRingBuffer& operator=(const CaptureRingBuffer&) = delete;
    int32_t Available();
    int32_t Read(void* destination, int32_t n);
    int32_t Write(const void* source, int32_t n);

  private:
    KKALMutex m_lock;
    uint8_t* m_data;
    int64_t m_capacity;
    int32_t m_read = 0;
    int32_t m_write = 0;
};

constexpr int32_t kCaptureScratchFloats = 2048;
constexpr int32_t kCaptureConvertedSamples = 2048;
constexpr int32_t kCaptureFrequency = 16000;

struct ALCdevice_capture_platform : ALCdevice_struct {
    KKALThread captureThread;
    CaptureRingBuffer* ring = nullptr;
    PlatformAudioStream* stream = nullptr;
    int32_t endpointIndex = -1;
    int32_t streamFrequency = kCaptureFrequency;
    int32_t streamChannels = 0;
    int32_t streamBits = 0;
    int32_t streamSampleType = 0;
    std::atomic<uint8_t> capturing{0};
    float scratch[kCaptureScratchFloats];
    int16_t converted[kCaptureConvertedSamples];

    ~ALCdevice_capture_platform() override;
    void OpenCapture(int32_t frequency, int32_t bytes) override;
    void CloseCapture() override;
    void StartCapture() override;
    void StopCapture() override;
    int32_t CaptureSamples(void* destination, int32_t count) override;
    int32_t AvailableSamples() override;

    static ALCdevice_capture_platform* OpenByName(const char* name);
    static void ThreadProc(void* device);
    // One pass of the capture thread: takes every waiting packet into the ring.
    void Poll();
    // Converts one packet of frames raw frames (stream format) into the ring; silent packets and
    // packets taken while not capturing become zeros. Packets larger than the scratch are split.
    void HandlePacket(const void* data, int32_t frames, bool silent);
    // Converts the scratch (frames frames) into converted; returns the sample count.
    int32_t ConvertScratch(int32_t frames);
};

// The capture endpoint names: zero-terminated names, ended by an empty name (1024 bytes).
const char* CaptureDevice_EnumerateNames();

ALCdevice_struct* alcCaptureOpenDevice(const char* name, int32_t frequency, int32_t format,
                                       int32_t bufferSize);
void alcCaptureStart(ALCdevice_struct* device);
bool alcCaptureStop(ALCdevice_struct* device);
int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t count);
