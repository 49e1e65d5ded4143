#include <gtest/gtest.h>

#include <cmath>

#include "runner/audio/effects/dynamics.h"
#include "tests/audio/effects_util.h"

namespace test_audio_effects_dynamics {

namespace {

// ---- compressor ----

TEST(EffectsCompressor, SettlesAtTheRatioAboveThreshold) {
    auto c = MakeAs<CompressorEffect>(AudioEffectType_Compressor, {{2, 0.125}, {3, 4}}, {48000, 1});
    std::vector<float> block(48000 * 2, 1.0f);
    std::vector<float> out = RunEffect(*c, block);
    const double over = -20.0 * std::log10(0.125);  // about 18.06 dB
    const double gain = std::pow(10.0, -(over * 0.75) / 20.0);
    EXPECT_NEAR(c->GetEnvelope(), over, 1e-6);
    EXPECT_NEAR(out.back(), gain, 1e-6);
    EXPECT_NEAR(gain, 0.21, 0.005);
    // It rises towards the level with the attack coefficient, not at once.
    EXPECT_GT(out[10], out.back());
}

TEST(EffectsCompressor, EnvelopeFollowsAttackUpAndReleaseDown) {
    auto c = MakeAs<CompressorEffect>(AudioEffectType_Compressor, {{4, 0.01}, {5, 0.5}}, {48000, 2});
    // The follower starts with 50 ms / 250 ms and takes the stored times at the first block.
    EXPECT_EQ(c->GetFollower().attackTime, 0.05);
    RunEffect(*c, std::vector<float>(2 * 4800, 1.0f), 2);
    EXPECT_EQ(c->GetFollower().attackTime, 0.01);
    EXPECT_EQ(c->GetFollower().releaseTime, 0.5);
    const double attackCoef = std::exp(-1.0 / (48000 * 0.01));
    EXPECT_DOUBLE_EQ(c->GetFollower().attackCoef, attackCoef);
    const double before = c->GetEnvelope();
    RunEffect(*c, {0.01f, -0.01f}, 2);  // below the threshold: over = 0
    EXPECT_NEAR(c->GetEnvelope(), before * std::exp(-1.0 / (48000 * 0.5)), 1e-9);
}

TEST(EffectsCompressor, LouderChannelDrivesBoth) {
    auto c = MakeAs<CompressorEffect>(AudioEffectType_Compressor, {{2, 0.125}}, {48000, 2});
    std::vector<float> block(2 * 48000);
    for (size_t i = 0; i < block.size(); i += 2) {
        block[i] = 0.05f;
        block[i + 1] = -1.0f;
    }
    std::vector<float> out = RunEffect(*c, block, 2);
    const float g = -out.back();
    EXPECT_NEAR(out[out.size() - 2], 0.05f * g, 1e-6);
}

TEST(EffectsCompressor, BypassLeavesSamplesButDetectionRuns) {
    auto c = MakeAs<CompressorEffect>(AudioEffectType_Compressor, {{0, 1}}, {48000, 1});
    std::vector<float> block(4800, 0.9f);
    EXPECT_EQ(RunEffect(*c, block), block);
    EXPECT_GT(c->GetEnvelope(), 0.0);
}

TEST(EffectsCompressor, ParametersClampNeverRefused) {
    auto c = MakeAs<CompressorEffect>(AudioEffectType_Compressor, {});
    c->SetParam(2, 0.0);
    c->SetParam(3, std::nan(""));
    c->SetParam(4, 5.0);
    c->SetParam(5, -1.0);
    c->ApplyStagedParams();
    EXPECT_EQ(c->GetThreshold(), 0.001);
    EXPECT_EQ(c->GetRatio(), 1.0);
    EXPECT_EQ(c->GetAttack(), 0.1);
    EXPECT_EQ(c->GetRelease(), 0.01);
}

// ---- bitcrusher ----

std::shared_ptr<BitcrusherEffect> Crusher(double factor, double resolution, double mix = 1.0) {
    return MakeAs<BitcrusherEffect>(AudioEffectType_Bitcrusher, {{2, factor}, {3, resolution}, {4, mix}});
}

TEST(EffectsBitcrusher, TwoBitsQuantiseAsymmetrically) {
    auto b = Crusher(1, 2);
    std::vector<float> in{0.3f, 0.6f, -0.2f, -0.3f, -0.8f, 1.5f, -2.0f, 0.0f};
    std::vector<float> want{0.0f, 1.0f, 0.0f, -0.5f, -1.0f, 1.0f, -1.0f, 0.0f};
    std::vector<float> out = RunEffect(*b, in);
    for (size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
}

TEST(EffectsBitcrusher, FullScaleSurvivesAtSixteenBits) {
    auto b = Crusher(1, 16);
    std::vector<float> out = RunEffect(*b, {1.5f, -1.0f});
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
}

TEST(EffectsBitcrusher, FactorHoldsEachCaptureAcrossFrames) {
    auto one = Crusher(1, 16);
    auto four = Crusher(4, 16);
    std::vector<float> in{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    std::vector<float> a = RunEffect(*one, in);
    std::vector<float> b = RunEffect(*four, in);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(a[i], in[i], 1e-4);
        EXPECT_EQ(b[i], a[i / 4 * 4]) << i;
    }
}

TEST(EffectsBitcrusher, MixRampsToZeroOver720Frames) {
    auto b = Crusher(1, 2, 0.8);
    b->SetParam(4, 0.0);
    RunEffect(*b, std::vector<float>(1, 0.4f));
    const float step = b->GetMix().step;
    EXPECT_FLOAT_EQ(step, static_cast<float>(-0.8f / 720.0));
    RunEffect(*b, std::vector<float>(718, 0.4f));
    EXPECT_NEAR(b->GetMix().current, 0.8f / 720, 1e-5f);
    EXPECT_EQ(b->GetMix().remaining, 1);
    std::vector<float> out = RunEffect(*b, std::vector<float>(2, 0.4f));
    EXPECT_EQ(b->GetMix().current, 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);  // fully dry
}

TEST(EffectsBitcrusher, DryShareIsFormedInDoubleBeforeRounding) {
    // 0.1 quantises to 0 at two bits, so the output is the dry share alone.
    auto b = Crusher(1, 2, 0.1);
    std::vector<float> out = RunEffect(*b, {0.1f});
    EXPECT_EQ(out[0], static_cast<float>((1.0 - static_cast<double>(0.1f)) * static_cast<double>(0.1f)));
    EXPECT_NE(out[0], (1.0f - 0.1f) * 0.1f);
}

TEST(EffectsBitcrusher, BypassCapturesWithoutQuantising) {
    auto b = MakeAs<BitcrusherEffect>(AudioEffectType_Bitcrusher, {{0, 1}, {2, 1}, {3, 2}, {4, 1}});
    std::vector<float> in{0.3f, -0.3f};
    EXPECT_EQ(RunEffect(*b, in), in);
    b->SetParam(3, 3.7);
    b->SetParam(2, 250);
    b->ApplyStagedParams();
    EXPECT_EQ(b->GetResolution(), 3);
    EXPECT_EQ(b->GetFactor(), 100);
}

}  // namespace

}  // namespace test_audio_effects_dynamics
