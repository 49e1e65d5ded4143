#include <gtest/gtest.h>

#include <cmath>

#include "runner/audio/effects/tremolo.h"
#include "tests/audio/effects_util.h"

namespace test_audio_effects_tremolo {

namespace {

std::shared_ptr<TremoloEffect> Tremolo(double rate, double intensity, double offset, double shape,
                                       OutputFormat f = {48000, 1}) {
    return MakeAs<TremoloEffect>(AudioEffectType_Tremolo,
                                 {{1, rate}, {2, intensity}, {3, offset}, {4, shape}}, f);
}

TEST(EffectsTremolo, SineGainIsZeroAtPhaseZeroAndFullAtHalf) {
    auto t = Tremolo(5, 1, 0, LfoShape_Sine);
    EXPECT_DOUBLE_EQ(t->GetLfo(0).GetIncrement(), 5.0 / 48000);
    std::vector<float> out = RunEffect(*t, std::vector<float>(48000, 1.0f));
    for (int cycle = 0; cycle < 5; ++cycle) {
        EXPECT_NEAR(out[cycle * 9600], 0.0f, 1e-6) << cycle;
        EXPECT_NEAR(out[cycle * 9600 + 4800], 1.0f, 1e-6) << cycle;
    }
}

TEST(EffectsTremolo, SquareSilencesTheFirstHalf) {
    auto t = Tremolo(1, 1, 0, LfoShape_Square);
    std::vector<float> in(48000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f + 0.25f * std::sin(0.001f * i);
    std::vector<float> out = RunEffect(*t, in);
    const int edge = 48000 / 2 - 48000 / 512;  // the linear transition starts here
    for (int i = 0; i < edge; ++i) ASSERT_NEAR(out[i], 0.0f, 1e-6) << i;
    for (int i = 24000; i < 48000 - 48000 / 512; ++i) ASSERT_NEAR(out[i], in[i], 1e-6) << i;
}

TEST(EffectsTremolo, OffsetShiftsTheOddChannels) {
    auto t = Tremolo(1, 1, 0.5, LfoShape_RampUp, {48000, 2});
    EXPECT_DOUBLE_EQ(t->GetLfo(0).GetPhase(), 0.0);
    EXPECT_DOUBLE_EQ(t->GetLfo(1).GetPhase(), 0.5);
    std::vector<float> out = RunEffect(*t, std::vector<float>(2 * 12000, 1.0f), 2);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[1], 0.5f, 1e-6);
    EXPECT_NEAR(out[2 * 12000 - 2], 0.25f, 1e-3);
    EXPECT_NEAR(out[2 * 12000 - 1], 0.75f, 1e-3);
}

TEST(EffectsTremolo, ZeroRateHoldsTheCurrentValue) {
    auto t = Tremolo(0, 1, 0.25, LfoShape_Triangle, {48000, 2});
    std::vector<float> out = RunEffect(*t, std::vector<float>(2 * 500, 1.0f), 2);
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_NEAR(out[i], 0.0f, 1e-6);
        ASSERT_NEAR(out[i + 1], 0.5f, 1e-6);
    }
}

TEST(EffectsTremolo, HalfIntensityRampUpSpansHalfToFull) {
    auto t = Tremolo(1, 0.5, 0, LfoShape_RampUp);
    std::vector<float> out = RunEffect(*t, std::vector<float>(48000, 1.0f));
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
    EXPECT_NEAR(out[24000], 0.75f, 1e-6);
    EXPECT_NEAR(out[47000], 0.5f + 0.5f * 47000 / 48000, 1e-3);
}

TEST(EffectsTremolo, ShapeIsTruncatedAndLimited) {
    struct Case {
        double value;
        int32_t shape;
    } cases[] = {{7, 4}, {-1, 0}, {2.5, 2}, {std::nan(""), 0}, {1e12, 0}};
    for (const Case& c : cases) {
        auto t = Tremolo(1, 1, 0, 0);
        t->SetParam(4, c.value);
        t->ApplyStagedParams();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(t->GetLfo(k).GetShape(), c.shape) << c.value;
    }
}

TEST(EffectsTremolo, RateClampsToTwentyHertz) {
    auto t = Tremolo(50, 1, 0, 0);
    EXPECT_EQ(t->GetLfo(3).GetRate(), 20.0);
    t->SetParam(1, std::nan(""));
    t->ApplyStagedParams();
    EXPECT_EQ(t->GetLfo(3).GetRate(), 0.0);
}

TEST(EffectsTremolo, LastSegmentInterpolatesTowardsTheStart) {
    Lfo lfo;
    lfo.SetShape(LfoShape_RampUp);
    lfo.SetPhase(511.5 / 512, false);
    EXPECT_NEAR(lfo.Next(), (511.0 / 512) * 0.5, 1e-12);
}

TEST(EffectsTremolo, DeviceChangeRealignsToTheFirstOscillator) {
    auto t = Tremolo(3, 1, 0.5, LfoShape_Sine, {48000, 2});
    RunEffect(*t, std::vector<float>(2 * 1000, 1.0f), 2);
    t->OnDeviceFormat({44100, 2});
    const double p = t->GetLfo(0).GetPhase();
    EXPECT_DOUBLE_EQ(t->GetLfo(1).GetPhase(), std::fmod(p + 0.5, 1.0));
    EXPECT_DOUBLE_EQ(t->GetLfo(2).GetPhase(), p);
    EXPECT_DOUBLE_EQ(t->GetLfo(2).GetIncrement(), 3.0 / 44100);
}

TEST(EffectsTremolo, BypassKeepsTheOscillatorsRunning) {
    auto t = Tremolo(5, 1, 0, LfoShape_Sine);
    t->SetParam(0, 1);
    std::vector<float> in(4800, 0.5f);
    EXPECT_EQ(RunEffect(*t, in), in);
    EXPECT_NEAR(t->GetLfo(0).GetPhase(), 0.5, 1e-9);
}

}  // namespace

}  // namespace test_audio_effects_tremolo
