// Time-modulated filter parameters: a sawtooth over P / |v| seconds toward the value's sign.
#include <gtest/gtest.h>

#include "runner/graphics/effects/filter_host.h"

namespace test_graphics_time_modulation {

namespace {

TEST(EffectTimeModulation, ASawtoothOverThePeriodByTheValue) {
    const struct {
        float value, period, seconds, want;
    } cases[] = {
        // Value 4 over a period of 2: a tooth every 0.5 s, from 0 up to 1.
        {4, 2, 0.0f, 0.0f},
        {4, 2, 0.25f, 0.5f},
        {4, 2, 0.5f, 0.0f},
        {4, 2, 0.625f, 0.25f},
        // Value -4: the same teeth, downward.
        {-4, 2, 0.25f, -0.5f},
        {-4, 2, 0.375f, -0.75f},
        // Value 1 over 3: a tooth every 3 s.
        {1, 3, 4.5f, 0.5f},
        // Off: the value as it is.
        {4, 0, 0.25f, 4.0f},
        {0, 2, 0.25f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Effect_TimeModulate(c.value, c.period, c.seconds), c.want, 1e-5)
            << c.value << " over " << c.period << " at " << c.seconds;
}

}  // namespace

}  // namespace test_graphics_time_modulation
