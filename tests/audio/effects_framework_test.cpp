#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "runner/audio/effects/audio_effect.h"
#include "runner/audio/effects/delay_reverb.h"
#include "runner/audio/effects/dynamics.h"
#include "runner/audio/effects/filters.h"
#include "runner/audio/effects/tremolo.h"
#include "tests/audio/effects_util.h"

namespace test_audio_effects_framework {

namespace {

TEST(EffectsFramework, FactoryMakesEachTypeAndRefusesOthers) {
    for (int32_t type = 0; type < AudioEffectType_Count; ++type) {
        auto e = MakeEffect(type, {});
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(e->GetType(), type);
        EXPECT_FALSE(e->GetBypass());
    }
    double params[8] = {};
    OutputFormat f{48000, 2};
    EXPECT_EQ(AudioEffect_Create(12, params, &f), nullptr);
    EXPECT_EQ(AudioEffect_Create(-1, params, &f), nullptr);
    EXPECT_NE(dynamic_cast<DelayEffect*>(MakeEffect(AudioEffectType_Delay, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<EQEffect*>(MakeEffect(AudioEffectType_EQ, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoShelfEffect*>(MakeEffect(AudioEffectType_LoShelf, {}).get()), nullptr);
}

TEST(EffectsFramework, ParameterTablesHaveTheirRowCounts) {
    const int32_t expected[] = {5, 4, 2, 3, 3, 4, 5, 4, 4, 4, 1, 7};
    for (int32_t type = 0; type < AudioEffectType_Count; ++type) {
        int32_t rows = -1;
        const EffectParamInfo* t = Effect_GetParamTable(type, &rows);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(rows, expected[type]) << type;
        EXPECT_STREQ(t[0].name, "bypass");
    }
    int32_t rows = -1;
    EXPECT_EQ(Effect_GetParamTable(12, &rows), nullptr);
    EXPECT_EQ(rows, 0);
}

TEST(EffectsFramework, IdsAreConsecutive) {
    const int32_t first = AudioEffect_PeekNextId();
    auto a = MakeEffect(AudioEffectType_Gain, {});
    auto b = MakeEffect(AudioEffectType_Reverb1, {});
    EXPECT_EQ(a->GetId(), first);
    EXPECT_EQ(b->GetId(), first + 1);
}

TEST(EffectsFramework, ClampTurnsNaNIntoTheMinimum) {
    EXPECT_EQ(Effect_Clamp(std::nan(""), 0.25, 1.0), 0.25);
    EXPECT_EQ(Effect_Clamp(7.0, 0.0, 5.0), 5.0);
    EXPECT_EQ(Effect_Clamp(-1.0, 0.0, 5.0), 0.0);
    EXPECT_EQ(Effect_Clamp(std::numeric_limits<double>::infinity(), 0.0, DBL_MAX), DBL_MAX);
    EXPECT_EQ(Effect_TruncToInt(2.9), 2);
    EXPECT_EQ(Effect_TruncToInt(-2.9), -2);
    EXPECT_EQ(Effect_TruncToInt(std::nan("")), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Effect_TruncToInt(1e20), std::numeric_limits<int32_t>::min());
}

TEST(EffectsFramework, BypassParameterTakesAnyPositiveValue) {
    struct Case {
        double value;
        bool bypass;
    } cases[] = {{0.3, true}, {1.0, true}, {5.0, true}, {0.0, false}, {-1.0, false}, {std::nan(""), false}};
    for (const Case& c : cases) {
        auto e = MakeEffect(AudioEffectType_Gain, {});
        e->SetParam(0, c.value);
        e->ApplyStagedParams();
        EXPECT_EQ(e->GetBypass(), c.bypass) << c.value;
    }
}

TEST(EffectsFramework, ParametersWaitForTheNextBlock) {
    auto e = MakeAs<GainEffect>(AudioEffectType_Gain, {{1, 0.5}});
    e->SetParam(1, 2.0);
    e->SetParam(1, 3.0);  // the latest staged value wins
    EXPECT_EQ(e->GetGain(), 0.5);
    std::vector<float> out = RunEffect(*e, {1.0f, 1.0f});
    EXPECT_EQ(e->GetGain(), 3.0);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
}

TEST(EffectsFramework, UnusedIndicesChangeNothing) {
    auto e = MakeAs<GainEffect>(AudioEffectType_Gain, {{1, 0.5}});
    e->SetParam(2, 9.0);
    e->SetParam(7, 9.0);
    e->SetParam(-1, 9.0);
    e->SetParam(99, 9.0);
    std::vector<float> out = RunEffect(*e, {1.0f});
    EXPECT_EQ(e->GetGain(), 0.5);
    EXPECT_FALSE(e->GetBypass());
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(EffectsFramework, GainScalesEveryChannelAndChangesAtOnce) {
    auto e = MakeEffect(AudioEffectType_Gain, {{1, 0.5}});
    std::vector<float> in(10 * 10);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.1f * static_cast<float>(i % 7) - 0.3f;
    std::vector<float> out = RunEffect(*e, in, 10);  // more than 8 channels: all are scaled
    for (size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(out[i], in[i] * 0.5f) << i;
    e->SetParam(1, 2.0);
    out = RunEffect(*e, {0.25f, 0.25f});
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // Negative and NaN gains clamp to 0.
    e->SetParam(1, std::nan(""));
    out = RunEffect(*e, {0.25f});
    EXPECT_EQ(out[0], 0.0f);
}

TEST(EffectsFramework, BypassedGainPassesInput) {
    auto e = MakeEffect(AudioEffectType_Gain, {{0, 1}, {1, 0.5}});
    std::vector<float> out = RunEffect(*e, {0.75f, -0.5f});
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[1], -0.5f);
}

TEST(EffectsFramework, ParamRampMovesInEqualStepsOver720Frames) {
    EffectParamRamp r;
    r.Reset(0.8f);
    r.Start(0.0);
    const float step = r.step;
    EXPECT_FLOAT_EQ(step, static_cast<float>(-0.8 / 720));
    for (int i = 0; i < 720; ++i) r.Advance();
    EXPECT_NEAR(r.current, 0.0f, 1e-5f);
    r.Advance();
    EXPECT_EQ(r.current, 0.0f);
    EXPECT_EQ(r.remaining, 0);
}

}  // namespace

}  // namespace test_audio_effects_framework
