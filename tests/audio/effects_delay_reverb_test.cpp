#include <gtest/gtest.h>

#include <cmath>

#include "runner/audio/effects/delay_reverb.h"
#include "tests/audio/effects_util.h"

namespace test_audio_effects_delay_reverb {

namespace {

// ---- delay ----

std::shared_ptr<DelayEffect> Delay(double time, double feedback, double mix, OutputFormat f = {48000, 1}) {
    return MakeAs<DelayEffect>(AudioEffectType_Delay, {{1, time}, {2, feedback}, {3, mix}}, f);
}

TEST(EffectsDelay, ZeroTimeDelaysByOneFrame) {
    auto d = Delay(0, 0, 1);
    std::vector<float> out = RunEffect(*d, {0.5f, 0.25f, -1.0f, 0.0f});
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.5f, 0.25f, -1.0f}));
}

TEST(EffectsDelay, ImpulseResponseRepeatsWithFeedback) {
    auto d = Delay(0.5, 0.5, 1);
    EXPECT_EQ(d->GetLine().GetRows(), 240001);
    std::vector<float> out = RunEffect(*d, Impulse(3 * 24001 + 10));
    for (size_t i = 0; i < out.size(); ++i) {
        if (i == 24001)
            EXPECT_FLOAT_EQ(out[i], 1.0f);
        else if (i == 2 * 24001)
            EXPECT_FLOAT_EQ(out[i], 0.5f);
        else if (i == 3 * 24001)
            EXPECT_FLOAT_EQ(out[i], 0.25f);
        else
            ASSERT_EQ(out[i], 0.0f) << i;
    }
}

TEST(EffectsDelay, MixBlendsDryAndWet) {
    auto d = Delay(0, 0, 0.25);
    std::vector<float> out = RunEffect(*d, {1.0f, 0.0f});
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
}

TEST(EffectsDelay, DryShareIsFormedInDoubleBeforeRounding) {
    // The line is silent on the first frame, so the output is the dry share alone.
    auto d = Delay(0, 0, 0.1);
    std::vector<float> out = RunEffect(*d, {0.1f});
    EXPECT_EQ(out[0], static_cast<float>((1.0 - static_cast<double>(0.1f)) * static_cast<double>(0.1f)));
    EXPECT_NE(out[0], (1.0f - 0.1f) * 0.1f);
}

TEST(EffectsDelay, BypassedDelayPassesInputAndKeepsItsLine) {
    auto d = MakeAs<DelayEffect>(AudioEffectType_Delay, {{0, 1}, {1, 0}, {2, 0}, {3, 1}}, {48000, 1});
    std::vector<float> in{0.5f, 0.25f};
    EXPECT_EQ(RunEffect(*d, in), in);
    d->SetParam(0, 0);
    // The line kept being written: the last input comes out next.
    EXPECT_FLOAT_EQ(RunEffect(*d, {0.0f})[0], 0.25f);
}

TEST(EffectsDelay, TimeChangeGlidesOver720Frames) {
    auto d = Delay(0.2, 0, 1);
    d->SetParam(1, 0.4);
    RunEffect(*d, std::vector<float>(1, 0.0f));
    EXPECT_GT(d->GetTime().current, 0.2f);
    EXPECT_LT(d->GetTime().current, 0.201f);
    RunEffect(*d, std::vector<float>(719, 0.0f));
    EXPECT_NEAR(d->GetTime().current, 0.4f, 1e-5f);
    d->SetParam(1, 7.0);  // clamped to 5 s
    RunEffect(*d, std::vector<float>(722, 0.0f));
    EXPECT_EQ(d->GetTime().current, 5.0f);
}

TEST(EffectsDelay, DeviceSwitchResizesAndClearsTheLine) {
    auto d = Delay(0.001, 0, 1);
    RunEffect(*d, Impulse(10));
    d->OnDeviceFormat({44100, 2});
    EXPECT_EQ(d->GetLine().GetRows(), 220501);
    EXPECT_EQ(d->GetLine().GetCount(), 2);
    EXPECT_EQ(d->GetSampleRate(), 44100);
    std::vector<float> out = RunEffect(*d, std::vector<float>(2 * 200, 0.0f), 2);
    for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST(EffectsDelay, BlockWiderThanTheLineLeavesExtraChannels) {
    auto d = Delay(0, 0, 1, {48000, 2});
    std::vector<float> out = RunEffect(*d, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 6);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
}

// ---- reverb ----

std::shared_ptr<Reverb1Effect> Reverb(double size, double damp, double mix, OutputFormat f = {48000, 2}) {
    return MakeAs<Reverb1Effect>(AudioEffectType_Reverb1, {{1, size}, {2, damp}, {3, mix}}, f);
}

TEST(EffectsReverb, ZeroMixIsExactlyDry) {
    auto r = Reverb(0.7, 0.1, 0);
    std::vector<float> in(2 * 3000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * i);
    EXPECT_EQ(RunEffect(*r, in, 2), in);
}

TEST(EffectsReverb, FullMixIsOnlyTheTail) {
    auto r = Reverb(0.7, 0.1, 1, {48000, 1});
    std::vector<float> out = RunEffect(*r, Impulse(4000));
    // Nothing comes through before the shortest comb has delayed the input.
    for (int i = 0; i < 1116; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    double energy = 0;
    for (size_t i = 1116; i < out.size(); ++i) energy += out[i] * out[i];
    EXPECT_GT(energy, 0.0);
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(EffectsReverb, ChannelsUseEvenAndOddTunings) {
    auto r = Reverb(0.7, 0.1, 0.35);
    ASSERT_EQ(r->GetChannels(), 2);
    EXPECT_EQ(r->GetComb(0, 0).size, 1116);
    EXPECT_EQ(r->GetComb(0, 7).size, 1617);
    EXPECT_EQ(r->GetComb(1, 0).size, 1139);
    EXPECT_EQ(r->GetAllpass(0, 0).size, 556);
    EXPECT_EQ(r->GetAllpass(1, 3).size, 248);
    EXPECT_EQ(r->GetAllpass(1, 0).feedback, 0.5f);
}

TEST(EffectsReverb, RoomSizeAndDampScale) {
    struct Case {
        double size, damp;
        float feedback, damp1;
    } cases[] = {{1.0, 1.0, 0.9800000190734863f, 0.4000000059604645f},
                 {0.0, 0.0, 0.699999988079071f, 0.0f},
                 {std::nan(""), 5.0, 0.699999988079071f, 0.4000000059604645f}};
    for (const Case& c : cases) {
        auto r = Reverb(0.5, 0.5, 0.5);
        r->SetParam(1, c.size);
        r->SetParam(2, c.damp);
        r->ApplyStagedParams();
        for (int ch = 0; ch < 2; ++ch) {
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(r->GetComb(ch, k).feedback, c.feedback);
                EXPECT_EQ(r->GetComb(ch, k).damp1, c.damp1);
                EXPECT_EQ(r->GetComb(ch, k).damp2, 1.0f - c.damp1);
            }
        }
    }
}

TEST(EffectsReverb, WiderOutputKeepsOldTailsAndStartsNewChannelsSilent) {
    auto r = Reverb(0.7, 0.1, 1);
    RunEffect(*r, std::vector<float>(2 * 2000, 0.5f), 2);
    const int32_t index0 = r->GetComb(0, 0).index;
    const float store1 = r->GetComb(1, 3).filterStore;
    EXPECT_NE(index0, 0);
    EXPECT_NE(store1, 0.0f);
    r->OnDeviceFormat({48000, 6});
    EXPECT_EQ(r->GetChannels(), 6);
    EXPECT_EQ(r->GetComb(0, 0).index, index0);
    EXPECT_EQ(r->GetComb(1, 3).filterStore, store1);
    EXPECT_EQ(r->GetComb(5, 0).size, 1139);
    EXPECT_EQ(r->GetComb(4, 0).size, 1116);
    std::vector<float> block(6 * 100, 0.0f);
    std::vector<float> out = RunEffect(*r, block, 6);
    for (size_t i = 0; i < out.size(); i += 6) {
        for (int c = 2; c < 6; ++c) ASSERT_EQ(out[i + c], 0.0f);
    }
    EXPECT_NE(out[0], 0.0f);  // channel 0 still rings
    r->OnDeviceFormat({48000, 1});
    EXPECT_EQ(r->GetChannels(), 1);
    EXPECT_EQ(r->GetComb(1, 0).buffer, nullptr);
}

TEST(EffectsReverb, BlockWiderThanTheReverbPassesExtraChannels) {
    auto r = Reverb(0.7, 0.1, 1);
    std::vector<float> in(4 * 10, 0.25f);
    std::vector<float> out = RunEffect(*r, in, 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i + 2], 0.25f);
        EXPECT_EQ(out[i + 3], 0.25f);
    }
}

}  // namespace

}  // namespace test_audio_effects_delay_reverb
