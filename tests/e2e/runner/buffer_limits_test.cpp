// Buffer calls that once worked without bound, made by a running game: a strided copy, a fill, a copy
// and the digests that go round wrap buffers are capped by one rule with a runtime error, and growing
// a buffer past the total all buffers may hold is refused with a console line.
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

class BufferLimits : public StepProbeTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProbeGame()); }
    void TearDown() override {
        Buffer_SetTotalLimit(kBufferTotalMaxBytes);
        StepProbeTest::TearDown();
    }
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

TEST_F(BufferLimits, EveryRegionGoingRoundAWrapBufferKeepsToTheSameCap) {
    // A count may reach a wrap buffer's size or 64 MiB, whichever is more: past it each call raises
    // the runtime error naming itself, and changes nothing.
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"buffer_md5",
         "buffer_md5: a count of 100000000 bytes is more than the 67108864 bytes one call reads"},
        {"buffer_sha1",
         "buffer_sha1: a count of 100000000 bytes is more than the 67108864 bytes one call reads"},
        {"buffer_crc32",
         "buffer_crc32: a count of 100000000 bytes is more than the 67108864 bytes one call reads"},
        {"buffer_copy",
         "buffer_copy: a count of 100000000 bytes is more than the 67108864 bytes one call copies"},
    };
    std::string errors[4], intoWrap;
    double grownTo = -1, wrapByte = -1;
    std::string roundDigest, flatDigest;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        Val wrap = Call(self, "buffer_create", {Val(4), Val(kWrap), Val(1)});
        for (int i = 0; i < 4; ++i) Call(self, "buffer_poke", {wrap, Val(i), Val(kU8), Val(i + 1)});
        Val grow = Call(self, "buffer_create", {Val(1), Val(kGrow), Val(1)});
        for (int i = 0; i < 3; ++i)
            errors[i] = ErrorOf([&] { Call(self, cases[i].name, {wrap, Val(0), Val(1e8)}); });
        errors[3] = ErrorOf([&] { Call(self, "buffer_copy", {wrap, Val(0), Val(1e8), grow, Val(0)}); });
        grownTo = Call(self, "buffer_get_size", {grow}).Real();
        // Into a wrap buffer: the bytes of a source larger than the cap would go round it as often.
        Val big = Call(self, "buffer_create",
                       {Val(static_cast<double>(kBufferMaxCallBytes + 4096)), Val(kGrow), Val(1)});
        intoWrap = ErrorOf([&] { Call(self, "buffer_copy", {big, Val(0), Val(-1), wrap, Val(0)}); });
        wrapByte = Call(self, "buffer_peek", {wrap, Val(0), Val(kU8)}).Real();
        Call(self, "buffer_delete", {big});
        // Within the cap a digest still goes round: twice round 1 2 3 4 is 1 2 3 4 1 2 3 4.
        roundDigest = Call(self, "buffer_md5", {wrap, Val(0), Val(8)}).Text();
        Val flat = Call(self, "buffer_create", {Val(8), Val(kGrow), Val(1)});
        for (int i = 0; i < 8; ++i) Call(self, "buffer_poke", {flat, Val(i), Val(kU8), Val(i % 4 + 1)});
        flatDigest = Call(self, "buffer_md5", {flat, Val(0), Val(8)}).Text();
    }));
    for (int i = 0; i < 4; ++i) EXPECT_NE(errors[i].find(cases[i].error), std::string::npos) << errors[i];
    EXPECT_EQ(grownTo, 1);
    EXPECT_NE(intoWrap.find("buffer_copy: a count of 67112960 bytes is more than the 67108864 bytes one call "
                            "copies"),
              std::string::npos)
        << intoWrap;
    EXPECT_EQ(wrapByte, 1);
    EXPECT_EQ(roundDigest, flatDigest);
    EXPECT_EQ(roundDigest.size(), 32u);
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
