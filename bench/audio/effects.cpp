// Per-block cost of each effect type and of a bus graph mix with a reverb on the main bus.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/effects/audio_effect.h"

namespace {

constexpr int kChannels = 2;
constexpr int kFrames = 512;

std::vector<double> Defaults(int32_t type) {
    int32_t rows = 0;
    const EffectParamInfo* table = Effect_GetParamTable(type, &rows);
    std::vector<double> p(kEffectMaxParams, 0.0);
    for (int32_t i = 0; i < rows; ++i) p[i] = table[i].defaultValue;
    return p;
}

void BM_EffectBlock(benchmark::State& state) {
    const int32_t type = static_cast<int32_t>(state.range(0));
    const OutputFormat format{48000, kChannels};
    std::vector<double> params = Defaults(type);
    auto effect = AudioEffect_Create(type, params.data(), &format);
    std::vector<float> block(kChannels * kFrames);
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.5f * std::sin(0.01f * i);
    for (auto _ : state) {
        effect->Process(block.data(), kChannels, kFrames);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EffectBlock)->DenseRange(0, AudioEffectType_Count - 1);

void BM_GraphMixWithReverb(benchmark::State& state) {
    AudioBusGraph graph;
    const OutputFormat format{48000, kChannels};
    const int32_t reverb = graph.CreateEffect(AudioEffectType_Reverb1, nullptr, format);
    graph.GetMainBus()->SetEffect(0, graph.FindEffect(reverb));
    for (int i = 0; i < state.range(0); ++i) graph.CreateBus();
    std::vector<float> out(kChannels * kFrames);
    for (auto _ : state) {
        graph.Lock();
        graph.Resize(kChannels, kChannels, kFrames);
        graph.GetMainBus()->GetBuffer().GetData()[0] = 1.0f;
        graph.Mix(out.data(), kChannels, kFrames);
        graph.Unlock();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GraphMixWithReverb)->Arg(0)->Arg(8);

}  // namespace
