// The game window in a running game: the locked mouse's movement is measured from the window's
// centre, the cursor stays hidden where the game's options hide it, the size drawn into is capped by
// the window's client area, and frames are paced at the game's speed.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/window.h"
#include "runner/graphics/device/graphics.h"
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

// A screen that holds no window larger than 400 x 300 gives the game's 640 x 480 window that client
// area, and the device draws into no more.
TEST(WindowStartE2E, TheDrawableSizeIsCappedByTheClientArea) {
    StepProbe_Reset();
    OsHeadless_SetLargestWindow(400, 300);
    {
        ProbeGameSetup setup;
        setup.displayName = "e2e window start";
        E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
        ASSERT_TRUE(h.Start());
        int32_t w = 0, hgt = 0;
        GR_GetRenderSize(&w, &hgt);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(hgt, 300);
    }
    OsHeadless_SetLargestWindow(0, 0);
}

// At a game speed of 30 the pacer's frame lasts 33 333 microseconds: 20 000 into it, it sleeps until
// 1 500 before the frame is due.
TEST(WindowStartE2E, ThePacerTakesTheGameSpeed) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e pacer";
    setup.gameSpeed = 30;
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start());
    static int64_t clock = 0, slept = -1;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance*) {
        const GR_FramePacer saved = g_GRPacer;
        g_GRPacer.timingMethod = 1;
        g_GRPacer.lastTime = -1;
        g_GRPacer.drift = 0;
        g_GRPacer.now = [] { return clock; };
        g_GRPacer.sleep = [](int64_t us) { slept = us; };
        g_GRPacer.idleWork = nullptr;
        clock = 1000000;
        GR_D3D_WaitForVsync();
        clock += 20000;
        slept = -1;
        GR_D3D_WaitForVsync();
        g_GRPacer = saved;
    }));
    EXPECT_EQ(slept, 33333 - 1500 - 20000);
}

}  // namespace e2e_window_cursor
