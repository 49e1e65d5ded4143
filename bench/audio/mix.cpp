// Cost of mixing one 1600-frame block (the null device's block) with 32 and 128 playing voices,
// reported as a real-time factor: seconds of audio mixed per second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "runner/audio/device/spatial.h"

namespace {

constexpr int32_t kBlock = 1600;

void Quiet(int32_t, const char*, ...) {}

struct MixWorld {
    ALCdevice_struct device;
    DeviceContext* context;
    AudioBusGraph* graph;
    PlaybackEndTracker tracker;
    std::vector<int16_t> tone;
    std::vector<int16_t> out;

    explicit MixWorld(int voices) {
        KKALLoggingFunctions quiet{Quiet};
        KKAL_SetLoggingFunction(&quiet);
        Device_SetupPanning(&device);
        context = alcCreateContext(&device);
        alcMakeContextCurrent(context);
        graph = new AudioBusGraph();
        Audio_SetBusGraph(graph);
        PlaybackEndTracker_Set(&tracker);
        // One second of a 440 Hz tone at 44100 Hz, so every voice resamples.
        tone.resize(44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(8000 * std::sin(6.2831853 * 440.0 * double(i) / 44100.0));
        int32_t buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), int32_t(tone.size() * 2), 44100);
        for (int v = 0; v < voices; ++v) {
            int32_t s = 0;
            alGenSources(1, &s);
            alSourcei(s, AL_BUFFER, buffer);
            alSourcei(s, AL_LOOPING, 1);
            alSource3f(s, AL_POSITION, float(v % 16) - 8.0f, 0.0f, float(v / 16) - 4.0f);
            alSourcef(s, AL_PITCH, 0.75f + 0.5f * float(v) / float(voices));
            alSourcePlay(s);
        }
        out.resize(size_t(kBlock) * 2);
    }
    ~MixWorld() {
        PlaybackEndTracker_Set(nullptr);
        Audio_SetBusGraph(nullptr);
        delete graph;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        KKAL_SetLoggingFunction(nullptr);
    }
};

void BM_MixBlock(benchmark::State& state) {
    MixWorld world(int(state.range(0)));
    for (auto _ : state) {
        Mixer_MixBlock(&world.device, world.out.data(), kBlock, true);
        ALCdevice_struct::AdvanceSources(&world.device, kBlock);
        benchmark::DoNotOptimize(world.out.data());
    }
    const double blockSeconds = double(kBlock) / double(world.device.frequency);
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixBlock)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
