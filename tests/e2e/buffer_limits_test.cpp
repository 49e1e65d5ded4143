// Buffer calls that once worked without bound, made by a running game: a strided copy and a fill
// that go round wrap buffers are capped with a runtime error, and growing a buffer past the total
// all buffers may hold is refused with a console line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/library/buffer/buffer.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_buffer_limits {

namespace {

constexpr double kGrow = 1, kWrap = 2, kU8 = 1;

class BufferLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        StepProbe_Reset();
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        Buffer_SetTotalLimit(kBufferTotalMaxBytes);
        harness_.reset();
        StepProbe_Reset();
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(BufferLimits, CallsGoingRoundWrapBuffersAreCappedWithARuntimeError) {
    std::string stride, fill;
    double small = -1;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Val a = Call(self, "buffer_create", {Val(64), Val(kWrap), Val(1)});
        Val b = Call(self, "buffer_create", {Val(64), Val(kWrap), Val(1)});
        stride = ErrorOf([&] {
            Call(self, "buffer_copy_stride", {a, Val(0), Val(20000), Val(1), Val(20000), b, Val(0), Val(1)});
        });
        fill = ErrorOf([&] { Call(self, "buffer_fill", {a, Val(0), Val(kU8), Val(7), Val(3e8)}); });
        // Within the cap both still go round.
        Call(self, "buffer_fill", {a, Val(0), Val(kU8), Val(9), Val(200)});
        Call(self, "buffer_copy_stride", {a, Val(0), Val(100), Val(1), Val(3), b, Val(10), Val(1)});
        small = Call(self, "buffer_peek", {b, Val(20), Val(kU8)}).Real();
    }));
    EXPECT_NE(stride.find("20000 blocks of 20000 bytes are more than the 67108864 bytes one call copies"),
              std::string::npos)
        << stride;
    EXPECT_NE(fill.find("a count of 300000000 bytes is more than the 67108864 bytes one call fills"),
              std::string::npos)
        << fill;
    EXPECT_EQ(small, 9);
}

TEST_F(BufferLimits, GrowingABufferPastTheTotalOfAllBuffersIsRefused) {
    Buffer_SetTotalLimit(Buffer_TotalBytes() + (1 << 20));
    double before = -1, after = -1, within = -1;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Val source = Call(self, "buffer_create", {Val(4096), Val(kGrow), Val(1)});
        Call(self, "buffer_fill", {source, Val(0), Val(kU8), Val(5), Val(4096)});
        Val grow = Call(self, "buffer_create", {Val(16), Val(kGrow), Val(1)});
        before = Call(self, "buffer_get_size", {grow}).Real();
        Call(self, "buffer_copy", {source, Val(0), Val(4096), grow, Val(2 << 20)});
        after = Call(self, "buffer_get_size", {grow}).Real();
        Call(self, "buffer_copy", {source, Val(0), Val(4096), grow, Val(4096)});
        within = Call(self, "buffer_get_size", {grow}).Real();
    }));
    EXPECT_EQ(before, 16);
    EXPECT_EQ(after, 16);
    EXPECT_EQ(within, 8192);
    EXPECT_TRUE(harness_->ConsoleHas("would take all buffers past"));
}

}  // namespace

}  // namespace e2e_buffer_limits
