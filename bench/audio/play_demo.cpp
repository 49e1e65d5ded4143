// Plays a sound through the output device: a WAV file named on the command line, or a short
// tone. Uses SDL2 audio when a device can be opened and the null device otherwise, with the real
// mixing thread, and waits for the end of the sound to be reported.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "runner/audio/source/wav_image.h"

int main(int argc, char** argv) {
    std::vector<uint8_t> image;
    std::vector<int16_t> tone;
    if (argc > 1) {
        std::ifstream f(argv[1], std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (image.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
    } else {
        tone.resize(48000);  // one second, 440 Hz, fading out
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(12000.0 * (1.0 - double(i) / 48000.0) *
                              std::sin(6.2831853 * 440.0 * double(i) / 48000.0));
    }

    ALCdevice_struct* device = alcOpenDevice();
    std::printf(
        "output: %s, %d Hz, %d channels\n",
        dynamic_cast<ALCdevice_null*>(device) ? "null device (nothing will be heard)" : "platform audio",
        device->frequency, device->channelCount);
    DeviceContext* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    auto* graph = new AudioBusGraph();
    Audio_SetBusGraph(graph);
    auto* tracker = new PlaybackEndTracker();
    PlaybackEndTracker_Set(tracker);

    int32_t buffer = 0;
    if (!image.empty()) {
        buffer = alBufferFromWavImage(image.data(), int64_t(image.size()));
        if (buffer == 0) std::fprintf(stderr, "not a PCM WAV file this player can read\n");
    } else {
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), int32_t(tone.size() * 2), 48000);
    }
    int rc = 1;
    if (buffer != 0) {
        int32_t source = 0;
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, buffer);
        alSourcei(source, AL_NON_SPATIAL, 1);
        tracker->Register(source, 1, 0);
        alSourcePlay(source);
        AudioEndedEvent ended;
        for (int waited = 0; waited < 600; ++waited) {  // at most a minute
            tracker->Collect();
            if (tracker->PopEnded(&ended)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("sound ended\n");
        rc = 0;
    }

    alcCloseDevice(device);
    PlaybackEndTracker_Set(nullptr);
    delete tracker;
    Audio_SetBusGraph(nullptr);
    delete graph;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    return rc;
}
