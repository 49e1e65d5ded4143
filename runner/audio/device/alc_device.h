// Output devices: the device base with its operations in slot order, the null device (clock-paced,
// blocks thrown away) and the platform output device, the opening with its fallback, and the
// default-device change flags.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/audio/base/callbacks.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/spatial.h"

struct PlatformAudioStream;

struct ALCdevice_struct {
    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;  // null device block, frames
    int32_t listenerMask = 1;
    int32_t channelCount = 2;
    int32_t speakerMap[kMaxOutputChannels] = {};
    float PanningTable[kPanningDirections][kMaxOutputChannels] = {};
    bool catchUpPending;

    ALCdevice_struct();
    // Slot 0.
    virtual ~ALCdevice_struct();
    // Slot 1: writes the output channel order of the format into the speaker map.
    virtual void SetChannelMap();
    // Slots 2 to 6.
    virtual void OpenPlayback(const char* name) { (void)name; }
    virtual void StopClient() {}
    virtual void StartClient() {}
    virtual void StartMixerThread() {}
    virtual void StopMixerThread() {}
    // Slots 7 and 8 are never called.
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    // Slots 9 to 14: capture.
    virtual void OpenCapture(int32_t frequency, int32_t bytes) {
        (void)frequency;
        (void)bytes;
    }
    virtual void CloseCapture() {}
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual int32_t CaptureSamples(void* destination, int32_t count) {
        (void)destination;
        (void)count;
        return 0;
    }
    virtual int32_t AvailableSamples() { return 0; }

    // Moves every playing source on by frames (after a block, or for a catch-up).
    static void AdvanceSources(ALCdevice_struct* device, int32_t frames);
    // First-block catch-up after a reopen.
    static void CatchUp(ALCdevice_struct* device, int32_t frames);
};

// Clock-paced device whose blocks are never played.
struct ALCdevice_null : ALCdevice_struct {
    KKALThread thread;
    void* mixBuffer = nullptr;

    ~ALCdevice_null() override;
    void StartMixerThread() override;
    void StopMixerThread() override;
    static void ThreadProc(void* device);
};

// Output through the platform audio layer.
struct ALCdevice_platform : ALCdevice_struct {
    KKALThread thread;
    void* mixBuffer = nullptr;
    PlatformAudioStream* stream = nullptr;
    int32_t bufferFrames = 0;  // frames the endpoint may hold queued
    int32_t periodFrames = 0;
    int32_t framesUntilRoom = 0;  // to be played before a period fits, as the last pump found
    bool started = false;
    std::atomic<bool> failed{false};  // the mixing thread ended on an endpoint failure

    ~ALCdevice_platform() override;
    void OpenPlayback(const char* name) override;
    void StopClient() override;
    void StartClient() override;
    void StartMixerThread() override;
    void StopMixerThread() override;
    static void ThreadProc(void* device);
    // One pass of the mixing thread: mixes and hands over what the endpoint has room for.
    // Returns the frames mixed, 0 when there was no room yet, -1 when the endpoint is gone.
    int32_t Pump();
};

// Opens the platform output, else the null device (never null).
ALCdevice_struct* alcOpenDevice();
void alcCloseDevice(ALCdevice_struct* device);

// The default-device change flags.
bool Device_NoChangeSeen();
void Device_SignalDefaultChanged();
bool Device_TakeDefaultChanged();
// Test support: the flags as at program start.
void Device_ResetChangeFlags();
