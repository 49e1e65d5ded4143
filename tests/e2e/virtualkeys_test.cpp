// On-screen virtual keys in a running game on the real device: a shown key is drawn as a white
// rectangle over the frame where the GUI places it; a hidden or deleted one is not.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace {

class VirtualKeysDrawn : public ::testing::Test {
  protected:
    void SetUp() override {
        StepProbe_Reset();
        ProbeGameSetup setup;
        E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
        options.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override { harness_.reset(); }

    Val Run(const char* name, std::vector<Val> args) {
        Val out;
        EXPECT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) { out = Call(self, name, std::move(args)); }));
        harness_->RunFrames(1);
        return out;
    }
    bool White(int x, int y) {
        uint32_t rgba = 0;
        EXPECT_TRUE(harness_->Pixel(x, y, &rgba));
        return (rgba & 0xFFFFFFu) == 0xFFFFFFu;
    }

    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(VirtualKeysDrawn, ShownKeysAreWhiteRectanglesInGuiSpace) {
    // GUI space is the 640 x 480 window here: the key covers window pixels x 10-49, y 20-49.
    const Val key = Run("virtual_key_add", {Val(10), Val(20), Val(40), Val(30), Val(65)});
    ASSERT_GE(key.Real(), 1);
    EXPECT_FALSE(White(20, 30));  // added keys start hidden
    Run("virtual_key_show", {key});
    EXPECT_TRUE(White(10, 20));
    EXPECT_TRUE(White(49, 49));
    EXPECT_FALSE(White(50, 30));
    EXPECT_FALSE(White(20, 51));
    EXPECT_FALSE(White(5, 5));

    // A GUI size of half the window doubles the key on screen.
    Run("display_set_gui_size", {Val(320), Val(240)});
    EXPECT_TRUE(White(95, 95));
    EXPECT_FALSE(White(101, 101));

    Run("virtual_key_hide", {key});
    EXPECT_FALSE(White(30, 45));
    Run("virtual_key_show", {key});
    Run("virtual_key_delete", {key});
    EXPECT_FALSE(White(30, 45));
}

}  // namespace
