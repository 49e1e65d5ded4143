// On-screen virtual keys in a running game: a shown key is drawn as a white rectangle over the frame
// where the GUI places it (real device); a hidden or deleted one is not. Every key of the table
// presses its key while the mouse holds it down, the last of the 128 as well as the first.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_virtualkeys {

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
        EXPECT_TRUE(
            StepProbe_Run(*harness_, [&](CInstance* self) { out = Call(self, name, std::move(args)); }));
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

// Holding the left button on a key presses its key; lifting it releases the key.
TEST(VirtualKeysPressed, EveryKeyOfTheTableRespondsToThePointer) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    E2EHarness harness(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(harness.Start());
    constexpr int kKeyA = 'A', kKeyB = 'B';
    auto run = [&](const char* name, std::vector<Val> args) {
        Val out;
        EXPECT_TRUE(StepProbe_Run(harness, [&](CInstance* self) {
            const std::string error = ErrorOf([&] { out = Call(self, name, std::move(args)); });
            EXPECT_EQ(error, "<no error>") << name;
        }));
        return out;
    };
    // Slots 1 to 127 hold keys elsewhere; each case moves the 'A' key to another slot.
    for (int32_t slot : {1, 32, 33, 100, 128}) {
        SCOPED_TRACE(slot);
        for (int32_t i = 1; i <= 128; ++i) {
            const bool target = i == slot;
            // The target spans the pointer whether the GUI is the window or the room.
            ASSERT_EQ(
                run("virtual_key_add", {Val(target ? 0 : 300), Val(target ? 0 : 300), Val(target ? 150 : 50),
                                        Val(target ? 150 : 50), Val(target ? kKeyA : kKeyB)})
                    .Real(),
                i);
        }
        harness.MouseMove(120, 120);
        harness.MouseButton(1, true);
        harness.RunFrames(1);
        EXPECT_EQ(run("keyboard_check", {Val(kKeyA)}).Real(), 1);
        EXPECT_EQ(run("keyboard_check", {Val(kKeyB)}).Real(), 0);
        harness.MouseButton(1, false);
        harness.RunFrames(1);
        EXPECT_EQ(run("keyboard_check", {Val(kKeyA)}).Real(), 0);
        for (int32_t i = 1; i <= 128; ++i) run("virtual_key_delete", {Val(i)});
    }
}

}  // namespace

}  // namespace e2e_virtualkeys
