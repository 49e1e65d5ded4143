// Interaction built-ins that only say they are not supported here: their console lines and
// answers, and show_info's clearing of the input state.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_interaction {

namespace {

TEST(NotSupportedHere, StubsPrintTheirLineAndAnswerZero) {
    StepProbe_Reset();
    E2EHarness harness(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
    ASSERT_TRUE(harness.Start());
    constexpr int kKeyA = 65;
    harness.KeyDown(kKeyA);
    harness.RunFrames(1);
    ASSERT_TRUE(StepProbe_Run(harness, [](CInstance* self) {
        EXPECT_TRUE(Call(self, "keyboard_check", {Val(kKeyA)}).Real());
        EXPECT_EQ(Call(self, "load_info", {Val("game.info")}).Real(), 0);
        EXPECT_EQ(Call(self, "win8_share_text", {Val("a"), Val("b"), Val("c")}).Real(), 0);
        EXPECT_EQ(Call(self, "uwp_appbar_enable", {Val(1)}).Real(), 0);
        Call(self, "show_info");
        EXPECT_FALSE(Call(self, "keyboard_check", {Val(kKeyA)}).Real());
    }));
    for (const char* line : {"show_info(str) not supported", "load_info(str) not supported",
                             "Windows8 functionality not supported", "Windows UWP functionality not supported"})
        EXPECT_TRUE(harness.ConsoleHas(line)) << line;
}

}  // namespace

}  // namespace e2e_interaction
