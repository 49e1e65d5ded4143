#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/effects/delay_reverb.h"
#include "runner/audio/effects/filters.h"
#include "runner/audio/voice/voice.h"
#include "tests/audio/effects_util.h"

namespace test_audio_bus_graph {

namespace {

constexpr int kChannels = 2;
constexpr int kFrames = 4;

// Adds a constant to every sample and records the order in which effects ran.
class MarkEffect : public AudioEffect {
  public:
    MarkEffect(std::vector<int>* order, int mark, float add)
        : AudioEffect(AudioEffectType_Gain), order_(order), mark_(mark), add_(add) {}
    void OnDeviceFormat(const OutputFormat& f) override { lastFormat = f; }
    OutputFormat lastFormat;
    std::vector<float> seen;

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override {
        order_->push_back(mark_);
        seen.assign(samples, samples + channels * frames);
        for (int i = 0; i < channels * frames; ++i) samples[i] += add_;
    }
    void ApplyParam(int32_t, double) override {}

  private:
    std::vector<int>* order_;
    int mark_;
    float add_;
};

class BusGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        graph = std::make_unique<AudioBusGraph>();
        Audio_SetBusGraph(graph.get());
    }
    void TearDown() override {
        emitters.clear();
        Audio_SetBusGraph(nullptr);
        graph.reset();
    }

    AudioEmitter* NewEmitter() {
        emitters.push_back(std::make_unique<AudioEmitter>());
        return emitters.back().get();
    }

    // One mixer block: every bus's buffer gets `level` per emitter-less source, then Mix.
    std::vector<float> MixBlock(const std::vector<std::pair<AudioBusNode*, float>>& feeds) {
        graph->Lock();
        graph->Resize(kChannels, kChannels, kFrames);
        for (auto& f : feeds) {
            float* d = f.first->GetBuffer().GetData();
            for (int i = 0; i < kChannels * kFrames; ++i) d[i] += f.second;
        }
        std::vector<float> out(kChannels * kFrames, 0.0f);
        graph->Mix(out.data(), kChannels, kFrames);
        graph->Unlock();
        return out;
    }

    std::shared_ptr<MarkEffect> Mark(int mark, float add) {
        return std::make_shared<MarkEffect>(&order, mark, add);
    }

    std::unique_ptr<AudioBusGraph> graph;
    std::vector<std::unique_ptr<AudioEmitter>> emitters;
    std::vector<int> order;
};

TEST_F(BusGraph, MainBusIsZeroAndNewBusesCount) {
    EXPECT_EQ(graph->GetMainBus()->GetId(), 0);
    EXPECT_EQ(graph->CreateBus(), 1);
    EXPECT_EQ(graph->CreateBus(), 2);
    EXPECT_EQ(graph->FindBus(0), graph->GetMainBus());
    ASSERT_NE(graph->FindBus(2), nullptr);
    EXPECT_EQ(graph->FindBus(2)->GetId(), 2);
    EXPECT_EQ(graph->FindBus(3), nullptr);
    // A new graph (a restart of the library) names its main bus 0 again.
    AudioBusGraph second;
    EXPECT_EQ(second.GetMainBus()->GetId(), 0);
}

TEST_F(BusGraph, SlotsRunInOrderThenGainThenMainBus) {
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    graph->AttachEmitter(NewEmitter(), bus);
    bus->SetEffect(2, Mark(2, 1.0f));
    bus->SetEffect(0, Mark(0, 1.0f));
    auto last = Mark(7, 0.0f);
    bus->SetEffect(7, last);
    bus->SetGain(0.5);
    auto onMain = Mark(100, 0.0f);
    graph->GetMainBus()->SetEffect(0, onMain);
    std::vector<float> out = MixBlock({{bus, 1.0f}, {graph->GetMainBus(), 0.25f}});
    EXPECT_EQ(order, (std::vector<int>{0, 2, 7, 100}));
    // The gain stage comes after the slots: slot 7 saw 3, the main bus got 1.5 + 0.25.
    EXPECT_FLOAT_EQ(last->seen[0], 3.0f);
    EXPECT_FLOAT_EQ(onMain->seen[0], 1.75f);
    for (float s : out) EXPECT_FLOAT_EQ(s, 1.75f);
}

TEST_F(BusGraph, BusWithoutEmittersIsAddedButNotProcessed) {
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    bus->SetEffect(0, Mark(1, 5.0f));
    bus->SetGain(0.0);
    std::vector<float> out = MixBlock({{bus, 0.5f}});
    EXPECT_TRUE(order.empty());
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.5f);
}

TEST_F(BusGraph, BypassedBusSkipsEffectsAndGain) {
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    graph->AttachEmitter(NewEmitter(), bus);
    bus->SetEffect(0, Mark(1, 5.0f));
    bus->SetGain(0.0);
    bus->SetBypass(true);
    std::vector<float> out = MixBlock({{bus, 0.5f}});
    EXPECT_TRUE(order.empty());
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.5f);
    // The main bus's bypass skips its own chain too.
    graph->GetMainBus()->SetEffect(0, Mark(2, 5.0f));
    graph->GetMainBus()->SetBypass(true);
    out = MixBlock({{graph->GetMainBus(), 0.25f}});
    EXPECT_TRUE(order.empty());
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.25f);
}

TEST_F(BusGraph, BusGainIsClampedAndReadBack) {
    AudioBusNode* bus = graph->GetMainBus();
    bus->SetGain(-2.0);
    EXPECT_EQ(bus->GetGain(), 0.0);
    bus->SetGain(std::nan(""));
    EXPECT_EQ(bus->GetGain(), 0.0);
    bus->SetGain(2.0);
    EXPECT_EQ(bus->GetGain(), 2.0);
    std::vector<float> out = MixBlock({{bus, 0.25f}});
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(BusGraph, DelayTailStopsWhenTheLastEmitterLeaves) {
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    AudioEmitter* e = NewEmitter();
    graph->AttachEmitter(e, bus);
    bus->SetEffect(0, MakeEffect(AudioEffectType_Delay, {{1, 0}, {2, 0.9}, {3, 1}}, {48000, kChannels}));
    MixBlock({{bus, 1.0f}});
    std::vector<float> out = MixBlock({});
    EXPECT_NE(out[0], 0.0f);  // the tail rings on
    graph->AttachEmitterToMain(e);
    out = MixBlock({});
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST_F(BusGraph, SlotsOutsideTheRangeAreIgnored) {
    AudioBusNode* bus = graph->GetMainBus();
    auto e = Mark(1, 1.0f);
    bus->SetEffect(8, e);
    bus->SetEffect(-1, e);
    EXPECT_EQ(e.use_count(), 1);
    EXPECT_EQ(bus->GetEffect(8), nullptr);
    bus->SetEffect(3, e);
    EXPECT_EQ(bus->GetEffect(3), e);
    bus->SetEffect(3, nullptr);
    EXPECT_EQ(e.use_count(), 1);
}

TEST_F(BusGraph, FreeingABusMovesItsEmittersToMain) {
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    AudioEmitter* a = NewEmitter();
    AudioEmitter* b = NewEmitter();
    graph->AttachEmitter(a, bus);
    graph->AttachEmitter(b, bus);
    auto& mainList = graph->GetMainBus()->GetEmitters();
    EXPECT_EQ(std::count(mainList.begin(), mainList.end(), a), 0);
    graph->FreeBus(bus);
    EXPECT_EQ(graph->FindBus(1), nullptr);
    EXPECT_EQ(a->GetBus(), graph->GetMainBus());
    EXPECT_EQ(std::count(mainList.begin(), mainList.end(), a), 1);
    EXPECT_EQ(std::count(mainList.begin(), mainList.end(), b), 1);
    graph->FreeBus(graph->GetMainBus());  // left alone
    EXPECT_EQ(graph->FindBus(0), graph->GetMainBus());
}

TEST_F(BusGraph, EmittersMoveBetweenBusLists) {
    AudioEmitter* e = NewEmitter();
    AudioBusNode* main = graph->GetMainBus();
    EXPECT_EQ(e->GetBus(), main);
    EXPECT_EQ(main->GetEmitters().size(), 1u);
    graph->AttachEmitterToMain(e);
    EXPECT_EQ(main->GetEmitters().size(), 1u);
    AudioBusNode* bus = graph->FindBus(graph->CreateBus());
    graph->AttachEmitter(e, bus);
    EXPECT_TRUE(main->GetEmitters().empty());
    EXPECT_EQ(bus->GetEmitters(), std::vector<AudioEmitter*>{e});
    graph->AttachEmitter(nullptr, bus);
    // A reset record goes back to the main bus with default settings.
    e->gain = 0.2f;
    e->Reset();
    EXPECT_EQ(e->GetBus(), main);
    EXPECT_EQ(e->gain, 1.0f);
    EXPECT_TRUE(bus->GetEmitters().empty());
}

TEST_F(BusGraph, AttachNoiseReusesInactiveSlots) {
    AudioEmitter* e = NewEmitter();
    AudioNoise a, b, c;
    a.active = b.active = c.active = true;
    EXPECT_EQ(e->AttachNoise(&a), 0);
    EXPECT_EQ(e->AttachNoise(&b), 1);
    a.active = false;
    EXPECT_EQ(e->AttachNoise(&c), 0);
    b.emitter = e;
    e->DetachNoise(&b);
    EXPECT_EQ(b.emitter, nullptr);
    EXPECT_EQ(e->instances[1], nullptr);
    EXPECT_EQ(e->AttachNoise(&a), 1);
}

TEST_F(BusGraph, EffectsByHandleOutliveTheMapWhileInASlot) {
    const OutputFormat f{48000, 2};
    const int32_t h = graph->CreateEffect(AudioEffectType_Reverb1, nullptr, f);
    ASSERT_GE(h, 0);
    std::shared_ptr<AudioEffect> e = graph->FindEffect(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetId(), h);
    graph->GetMainBus()->SetEffect(0, e);
    std::weak_ptr<AudioEffect> weak = e;
    e.reset();
    graph->FreeEffect(h);
    EXPECT_EQ(graph->FindEffect(h), nullptr);
    EXPECT_FALSE(weak.expired());
    graph->GetMainBus()->SetEffect(0, nullptr);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(graph->CreateEffect(12, nullptr, f), -1);
    graph->FreeEffect(12345);  // unknown handles are ignored
}

TEST_F(BusGraph, SubEffectSlotsAreChecked) {
    const OutputFormat f{48000, 2};
    const int32_t eq = graph->CreateEffect(AudioEffectType_EQ, nullptr, f);
    const int32_t band = graph->CreateEffect(AudioEffectType_PeakEQ, nullptr, f);
    EXPECT_EQ(graph->SetSubEffect(eq, 0, band), AudioSubEffectResult::Ok);
    EXPECT_EQ(std::dynamic_pointer_cast<EQEffect>(graph->FindEffect(eq))->GetBand(0),
              graph->FindEffect(band));
    EXPECT_EQ(graph->SetSubEffect(eq, 8, band), AudioSubEffectResult::BadSlot);
    EXPECT_EQ(graph->SetSubEffect(eq, -1, band), AudioSubEffectResult::BadSlot);
    EXPECT_EQ(graph->SetSubEffect(band, 0, eq), AudioSubEffectResult::BadSlot);
    EXPECT_EQ(graph->SetSubEffect(99999, 0, band), AudioSubEffectResult::NoComposite);
    // An unknown sub handle empties the slot.
    EXPECT_EQ(graph->SetSubEffect(eq, 0, 99999), AudioSubEffectResult::Ok);
    EXPECT_EQ(std::dynamic_pointer_cast<EQEffect>(graph->FindEffect(eq))->GetBand(0), nullptr);
}

TEST_F(BusGraph, FormatUpdateReachesEveryMappedEffect) {
    const int32_t h = graph->CreateEffect(AudioEffectType_Delay, nullptr, {48000, 2});
    graph->UpdateEffectsFormat({44100, 6});
    auto d = std::dynamic_pointer_cast<DelayEffect>(graph->FindEffect(h));
    EXPECT_EQ(d->GetSampleRate(), 44100);
    EXPECT_EQ(d->GetLine().GetCount(), 6);
}

// A mixing thread runs blocks while the main thread changes parameters, slots and routing.
TEST_F(BusGraph, MixingWhileTheMainThreadChangesTheGraph) {
    const OutputFormat f{48000, kChannels};
    const int32_t rev = graph->CreateEffect(AudioEffectType_Reverb1, nullptr, f);
    const int32_t lpf = graph->CreateEffect(AudioEffectType_LPF2, nullptr, f);
    graph->GetMainBus()->SetEffect(0, graph->FindEffect(rev));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread mixer([&] {
        std::vector<float> out(kChannels * 256);
        while (!stop.load()) {
            graph->Lock();
            graph->Resize(kChannels, kChannels, 256);
            graph->GetMainBus()->GetBuffer().GetData()[0] = 1.0f;
            graph->Mix(out.data(), kChannels, 256);
            graph->Unlock();
            blocks.fetch_add(1);
        }
    });
    AudioEmitter* e = NewEmitter();
    for (int i = 0; i < 2000 || blocks.load() < 20; ++i) {
        auto r = graph->FindEffect(rev);
        r->SetParam(1, (i % 10) / 10.0);
        r->SetParam(3, (i % 7) / 7.0);
        graph->GetMainBus()->SetEffect(1, (i & 1) ? graph->FindEffect(lpf) : nullptr);
        graph->FindEffect(lpf)->SetParam(1, 200.0 + i);
        graph->GetMainBus()->SetGain(0.5 + (i % 3));
        const int32_t b = graph->CreateBus();
        graph->AttachEmitter(e, graph->FindBus(b));
        graph->FreeBus(graph->FindBus(b));
    }
    stop = true;
    mixer.join();
    EXPECT_EQ(e->GetBus(), graph->GetMainBus());
}

}  // namespace

}  // namespace test_audio_bus_graph
