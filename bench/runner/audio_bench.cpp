// The runner's audio with 128 voices: each plays a looping synthesised tone on an emitter routed to
// one of two buses carrying effects. Measured: one 1600-frame block of the mixer (reported as seconds
// of audio mixed per second of work), and the per-frame audio update the frame driver runs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/runner/audio_structs.h"
#include "runner/audio/runner/runner_audio.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int32_t kVoices = 128;
constexpr int32_t kBlock = 1600;
constexpr int32_t kRate = 48000;
// The started runner with its 128 looping voices on two effect buses.
struct Scene {
    Scene() {
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        harness = std::make_unique<E2EHarness>(AudioTest_ToneGame(1.0, kRate));
        if (!harness->Start()) return;
        AudioBusStruct* buses[2] = {Audio_BusCreate(), Audio_BusCreate()};
        buses[0]->SetEffect(0, AudioEffectStruct_Create(AUDIO_EFFECT_REVERB1, nullptr));
        buses[0]->SetEffect(1, AudioEffectStruct_Create(AUDIO_EFFECT_LPF2, nullptr));
        buses[1]->SetEffect(0, AudioEffectStruct_Create(AUDIO_EFFECT_DELAY, nullptr));
        buses[1]->SetEffect(1, AudioEffectStruct_Create(AUDIO_EFFECT_COMPRESSOR, nullptr));
        Audio_SetNumVoices(kVoices);
        for (int32_t i = 0; i < kVoices; ++i) {
            const int32_t emitter = Audio_EmitterCreate();
            Audio_EmitterSetPosition(emitter, i % 16, i / 16, 0);
            Audio_EmitterSetBus(emitter, buses[i % 2]);
            AudioPlayParams p;
            p.kind = SoundPlacement::OnEmitter;
            p.sound = 0;
            p.loop = true;
            p.emitter = emitter;
            if (Audio_PlaySound(p) >= 0) ++playing;
        }
    }
    ~Scene() {
        harness.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    std::unique_ptr<E2EHarness> harness;
    int32_t playing = 0;
};

void BM_MixBlockOf128VoicesOnTwoEffectBuses(benchmark::State& state) {
    Scene scene;
    ALCdevice_struct* device = alcGetCurrentContext()->device;
    std::vector<int16_t> out(static_cast<size_t>(kBlock) * static_cast<size_t>(device->channelCount));
    for (auto _ : state) {
        Mixer_MixBlock(device, out.data(), kBlock, true);
        ALCdevice_struct::AdvanceSources(device, kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = scene.playing;
    // Seconds of audio per second of work: above 1 keeps up with real time.
    state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(kBlock) / device->frequency,
                                                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixBlockOf128VoicesOnTwoEffectBuses)->Unit(benchmark::kMicrosecond);

void BM_AudioUpdateWith128PlayingInstances(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) Audio_Update();
    state.counters["voices"] = scene.playing;
}
BENCHMARK(BM_AudioUpdateWith128PlayingInstances)->Unit(benchmark::kMicrosecond);

}  // namespace
