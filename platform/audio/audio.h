// Platform audio: output and capture streams behind one table of operations. The SDL2 table is the
// real one; tests install scripted tables of their own.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
    PLATFORM_AUDIO_OTHER = 0,  // a sample type nobody here can write
    PLATFORM_AUDIO_U8 = 1,
    PLATFORM_AUDIO_S16 = 2,
    PLATFORM_AUDIO_F32 = 3,
};

struct PlatformAudioFormat {
    int32_t frequency = 0;
    int32_t channels = 0;
    int32_t sampleType = PLATFORM_AUDIO_OTHER;
    int32_t bitsPerSample = 0;
    int32_t periodFrames = 0;  // frames the stream takes or gives at a time
};

struct PlatformAudioStream;  // one open output or capture stream of a driver

struct PlatformAudioDriver {
    const char* name;

    // Output. openOutput fills obtained with what the endpoint really plays; null on failure.
    PlatformAudioStream* (*openOutput)(const PlatformAudioFormat* wanted, PlatformAudioFormat* obtained);
    void (*closeOutput)(PlatformAudioStream* stream);
    bool (*startOutput)(PlatformAudioStream* stream);
    void (*stopOutput)(PlatformAudioStream* stream);
    // Frames handed over but not played yet; negative when the endpoint is gone.
    int32_t (*queuedFrames)(PlatformAudioStream* stream);
    // Hands frames of the obtained format to the endpoint; false when the endpoint is gone.
    bool (*queueFrames)(PlatformAudioStream* stream, const void* data, int32_t frames);

    // Capture. enumerateCapture calls each(name) per endpoint and returns the count, or -1.
    int32_t (*enumerateCapture)(void (*each)(const char* name, void* user), void* user);
    PlatformAudioStream* (*openCapture)(const char* name, const PlatformAudioFormat* wanted,
                                        PlatformAudioFormat* obtained);
    void (*closeCapture)(PlatformAudioStream* stream);
    bool (*startCapture)(PlatformAudioStream* stream);
    void (*stopCapture)(PlatformAudioStream* stream);
    // Frames waiting to be read; negative on failure.
    int32_t (*capturedFrames)(PlatformAudioStream* stream);
    // Reads up to maxFrames frames of the obtained format; returns frames read.
    int32_t (*readCaptured)(PlatformAudioStream* stream, void* dst, int32_t maxFrames);
};

// The SDL2 audio driver.
const PlatformAudioDriver* PlatformAudio_SdlDriver();
// Whether the kernel's list of sound cards (/proc/asound/cards) names one: false for a missing or
// unreadable file and for the list that says there are none.
bool PlatformAudio_SoundCardsListed(const char* cardsFile);
// Leaves SDL's ALSA backend out where no sound card is listed, once; the first SDL audio start does
// it too. SDL's hints are not for two threads at once: a start-up that opens the sound on a thread
// of its own calls this first, on its own thread.
void PlatformAudio_ChooseSdlBackends();

// The driver in use (SDL2 unless replaced); null installs SDL2 again.
const PlatformAudioDriver* PlatformAudio_Driver();
void PlatformAudio_SetDriver(const PlatformAudioDriver* driver);
