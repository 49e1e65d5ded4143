// The game window's mouse lock and cursor in a running game: the locked mouse's movement is measured
// from the window's centre, and the cursor stays hidden where the game's options hide it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/window.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_window_cursor {

namespace {

// The probe game in a 640 x 480 window; its options show the cursor or hide it.
class WindowCursor : public StepProbeTest {
  protected:
    void Begin(bool showCursor) {
        ProbeGameSetup setup;
        setup.displayName = "e2e window cursor";
        if (!showCursor) setup.options.flags &= ~0x10u;
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
        ASSERT_TRUE(harness_->Start());
    }
    // The mouse movement the last frame measured.
    void ExpectDelta(double x, double y, const char* when) {
        InStep([&](CInstance* self) {
            EXPECT_EQ(Call(self, "window_mouse_get_delta_x").Real(), x) << when;
            EXPECT_EQ(Call(self, "window_mouse_get_delta_y").Real(), y) << when;
        });
    }
};

}  // namespace

TEST_F(WindowCursor, ALockedMouseIsMeasuredFromTheCentreAfterTenFrames) {
    Begin(true);
    InStep([](CInstance* self) {
        Call(self, "window_mouse_set_locked", {Val(1)});
        EXPECT_EQ(Call(self, "window_mouse_get_locked").Kind(), VALUE_BOOL);
        EXPECT_TRUE(Call(self, "window_mouse_get_locked").Real());
    });
    // Locked, the cursor is hidden whatever its shape.
    EXPECT_FALSE(OsCursor_IsVisible());
    InStep([](CInstance* self) { Call(self, "window_set_cursor", {Val(0)}); });
    EXPECT_FALSE(OsCursor_IsVisible());
    // The first ten frames after locking report no movement.
    harness_->MouseMove(400, 300);
    ExpectDelta(0, 0, "while the lock settles");
    harness_->RunFrames(8);
    // Then the movement is the mouse's distance from the centre (320, 240). A move reaches the game
    // in the frame after it is made.
    harness_->MouseMove(327, 236);
    harness_->RunFrames(1);
    ExpectDelta(7, -4, "locked");
    // Unlocked, movement is measured from the last position again and the cursor comes back.
    InStep([](CInstance* self) { Call(self, "window_mouse_set_locked", {Val(0)}); });
    EXPECT_TRUE(OsCursor_IsVisible());
    harness_->MouseMove(337, 236);
    harness_->RunFrames(1);
    ExpectDelta(10, 0, "unlocked");
}

TEST_F(WindowCursor, OptionsThatHideTheCursorKeepItHidden) {
    Begin(false);
    EXPECT_FALSE(OsCursor_IsVisible());
    InStep([](CInstance* self) {
        Call(self, "window_set_cursor", {Val(0)});
        EXPECT_EQ(Call(self, "window_get_cursor").Real(), 0);
    });
    EXPECT_FALSE(OsCursor_IsVisible());
}

}  // namespace e2e_window_cursor
