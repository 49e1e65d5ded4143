#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "runner/audio/effects/filters.h"
#include "tests/audio/effects_util.h"

namespace test_audio_effects_filters {

namespace {

// Audio-EQ cookbook biquads, written out here from the published formulas.
struct Coefs {
    double b0, b1, b2, a0, a1, a2;
    Coefs Normalised() const { return {b0 / a0, b1 / a0, b2 / a0, 1.0, a1 / a0, a2 / a0}; }
};

enum class Kind { LP, HP, Peak, LowShelf, HighShelf };

Coefs Cookbook(Kind kind, double fs, double f0, double q, double linearGain) {
    const double w0 = static_cast<double>(static_cast<float>(2.0 * M_PI)) * f0 / fs;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * q);
    const double A = std::sqrt(linearGain);  // the gain row is an amplitude factor: A = 10^(dB/40)
    switch (kind) {
        case Kind::LP:
            return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
        case Kind::HP:
            return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
        case Kind::Peak:
            return {1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A};
        case Kind::LowShelf: {
            const double k = 2 * std::sqrt(A) * alpha;
            return {A * ((A + 1) - (A - 1) * cw + k), 2 * A * ((A - 1) - (A + 1) * cw),
                    A * ((A + 1) - (A - 1) * cw - k), (A + 1) + (A - 1) * cw + k,
                    -2 * ((A - 1) + (A + 1) * cw),    (A + 1) + (A - 1) * cw - k};
        }
        case Kind::HighShelf: {
            const double k = 2 * std::sqrt(A) * alpha;
            return {A * ((A + 1) + (A - 1) * cw + k), -2 * A * ((A - 1) + (A + 1) * cw),
                    A * ((A + 1) + (A - 1) * cw - k), (A + 1) - (A - 1) * cw + k,
                    2 * ((A - 1) - (A + 1) * cw),     (A + 1) - (A - 1) * cw - k};
        }
    }
    return {};
}

double Magnitude(const Coefs& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (c.a0 + c.a1 * z1 + c.a2 * z2));
}

// Steady-state amplitude of the filter's answer to a sine.
double MeasuredGain(AudioEffect& e, double f, double fs) {
    const int n = 48000;
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * f * i / fs));
    s = RunEffect(e, s);
    double peak = 0;
    for (int i = n / 2; i < n; ++i) peak = std::max(peak, std::fabs(static_cast<double>(s[i])));
    return peak / 0.5;
}

struct FilterCase {
    int32_t type;
    Kind kind;
    double freq, q, gain;
};

class EffectsBiquad : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EffectsBiquad, CoefficientsAndResponseFollowTheCookbook) {
    const FilterCase c = GetParam();
    const double fs = 48000;
    auto e = MakeAs<BiquadEffect>(c.type, {{1, c.freq}, {2, c.q}, {3, c.gain}});
    ASSERT_NE(e, nullptr);
    const Coefs want = Cookbook(c.kind, fs, c.freq, c.q, c.gain).Normalised();
    EXPECT_NEAR(e->B0(), want.b0, 1e-12);
    EXPECT_NEAR(e->B1(), want.b1, 1e-12);
    EXPECT_NEAR(e->B2(), want.b2, 1e-12);
    EXPECT_NEAR(e->A1(), want.a1, 1e-12);
    EXPECT_NEAR(e->A2(), want.a2, 1e-12);
    for (double f : {100.0, 1000.0, 5000.0}) {
        auto fresh = MakeEffect(c.type, {{1, c.freq}, {2, c.q}, {3, c.gain}});
        const double expected = Magnitude(want, f, fs);
        EXPECT_NEAR(MeasuredGain(*fresh, f, fs), expected, 0.01 * expected + 1e-3) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EffectsBiquad,
                         ::testing::Values(FilterCase{AudioEffectType_LPF2, Kind::LP, 500, 1.5, 1},
                                           FilterCase{AudioEffectType_HPF2, Kind::HP, 1500, 1.5, 1},
                                           FilterCase{AudioEffectType_PeakEQ, Kind::Peak, 1000, 2, 4},
                                           FilterCase{AudioEffectType_LoShelf, Kind::LowShelf, 500, 1, 0.25},
                                           FilterCase{AudioEffectType_HiShelf, Kind::HighShelf, 3000, 1, 8}));

TEST(EffectsFilters, LowPassHasUnitDcGain) {
    auto e = MakeAs<BiquadEffect>(AudioEffectType_LPF2, {{1, 500}, {2, 1.5}});
    EXPECT_NEAR((e->B0() + e->B1() + e->B2()) / (1 + e->A1() + e->A2()), 1.0, 1e-12);
    EXPECT_EQ(e->B0(), e->B2());
}

TEST(EffectsFilters, UnitPeakPassesTheSignal) {
    auto e = MakeAs<BiquadEffect>(AudioEffectType_PeakEQ, {{1, 1000}, {2, 1}, {3, 1}});
    EXPECT_NEAR(e->B0(), 1.0, 1e-15);
    EXPECT_EQ(e->B1(), e->A1());
    EXPECT_NEAR(e->B2(), e->A2(), 1e-15);
    std::vector<float> in(200);
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.3f * i);
    std::vector<float> out = RunEffect(*e, in);
    for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], in[i], 1e-6);
}

TEST(EffectsFilters, FrequencyAndQAreClampedNeverRefused) {
    auto e = MakeAs<BiquadEffect>(AudioEffectType_HiShelf, {{1, 30000}}, {44100, 2});
    EXPECT_DOUBLE_EQ(e->GetFrequency(), 19845.0);
    e->SetParam(1, 5);
    e->SetParam(2, std::nan(""));
    e->SetParam(3, -4);
    e->ApplyStagedParams();
    EXPECT_EQ(e->GetFrequency(), 10.0);
    EXPECT_EQ(e->GetQ(), 1.0);
    EXPECT_EQ(e->GetGain(), 0.000001);
    // A later rate change keeps the frequency but recomputes the coefficients.
    e->SetParam(1, 20000);
    e->ApplyStagedParams();
    const double b0 = e->B0();
    e->OnDeviceFormat({96000, 2});
    EXPECT_DOUBLE_EQ(e->GetFrequency(), 19845.0);
    EXPECT_NE(e->B0(), b0);
}

TEST(EffectsFilters, BypassKeepsInputButHistoryRuns) {
    auto e = MakeAs<BiquadEffect>(AudioEffectType_LPF2, {{0, 1}, {1, 500}});
    auto ref = MakeEffect(AudioEffectType_LPF2, {{1, 500}});
    std::vector<float> in{0.5f, -0.25f, 1.0f, 0.0f};
    EXPECT_EQ(RunEffect(*e, in), in);
    RunEffect(*ref, in);
    // Un-bypassed, the filter continues from the history it kept.
    e->SetParam(0, 0);
    std::vector<float> next{0.1f, 0.2f};
    EXPECT_EQ(RunEffect(*e, next), RunEffect(*ref, next));
}

TEST(EffectsFilters, OnlyTheBlockChannelsKeepHistory) {
    auto e = MakeAs<BiquadEffect>(AudioEffectType_HPF2, {});
    RunEffect(*e, {0.5f, 0.25f, 0.5f, 0.25f}, 2);
    EXPECT_EQ(e->HistoryX1(0), 0.5f);
    EXPECT_EQ(e->HistoryX1(1), 0.25f);
    for (int k = 2; k < 8; ++k) EXPECT_EQ(e->HistoryX1(k), 0.0f);
}

// ---- EQ ----

class EffectsEQ : public ::testing::Test {
  protected:
    void SetUp() override {
        eq = MakeAs<EQEffect>(AudioEffectType_EQ, {});
        for (int i = 0; i < 8; ++i) {
            bands[i] = MakeEffect(AudioEffectType_PeakEQ, {{1, 300.0 * (i + 1)}, {3, 2.0}});
            ASSERT_TRUE(eq->SetBand(i, bands[i]));
        }
        for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.05f * i) * 0.5f;
    }
    std::shared_ptr<EQEffect> eq;
    std::shared_ptr<AudioEffect> bands[8];
    std::vector<float> in = std::vector<float>(256);
};

TEST_F(EffectsEQ, RunsBandsInOrder) {
    std::vector<float> want = in;
    for (int i = 0; i < 8; ++i) {
        auto copy = MakeEffect(AudioEffectType_PeakEQ, {{1, 300.0 * (i + 1)}, {3, 2.0}});
        want = RunEffect(*copy, want);
    }
    EXPECT_EQ(RunEffect(*eq, in), want);
}

TEST_F(EffectsEQ, BypassedEqReturnsItsInputExactly) {
    eq->SetParam(0, 1);
    EXPECT_EQ(RunEffect(*eq, in), in);
    // The bands ran meanwhile: their histories moved.
    auto b0 = std::dynamic_pointer_cast<BiquadEffect>(bands[0]);
    EXPECT_EQ(b0->HistoryX1(0), in.back());
}

TEST_F(EffectsEQ, FreedBandIsSkipped) {
    bands[3].reset();
    EXPECT_EQ(eq->GetBand(3), nullptr);
    std::vector<float> want = in;
    for (int i = 0; i < 8; ++i) {
        if (i == 3) continue;
        auto copy = MakeEffect(AudioEffectType_PeakEQ, {{1, 300.0 * (i + 1)}, {3, 2.0}});
        want = RunEffect(*copy, want);
    }
    EXPECT_EQ(RunEffect(*eq, in), want);
}

TEST_F(EffectsEQ, BandSlotsAreChecked) {
    EXPECT_FALSE(eq->SetBand(8, bands[0]));
    EXPECT_FALSE(eq->SetBand(-1, bands[0]));
    EXPECT_FALSE(eq->SetSubEffect(100, bands[0]));
    EXPECT_TRUE(eq->SetSubEffect(7, nullptr));
    EXPECT_EQ(eq->GetBand(7), nullptr);
    // Only composites take sub-effects.
    EXPECT_FALSE(bands[0]->SetSubEffect(0, bands[1]));
}

}  // namespace

}  // namespace test_audio_effects_filters
