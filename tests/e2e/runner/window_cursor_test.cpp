// The game window in a running game: the locked mouse's movement is measured from the window's
// centre (on the stand-in window and on a real X server, where the pointer itself is brought back
// there), the cursor stays hidden where the game's options hide it, the size drawn into is capped by
// the window's client area, and frames are paced at the game's speed.
#include <gtest/gtest.h>
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/window/window.h"
#include "runner/graphics/device/graphics.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/platform/x_server.h"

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

// The game's window on a bare X server: the player's pointer is moved through the server as a mouse
// would move it.
class WindowCursorOnX : public StepProbeTest {
  protected:
    void SetUp() override { server_.StartForTest(1080, false); }
    void TearDown() override {
        harness_.reset();
        OsWindow_Shutdown();
        server_.Stop();
    }
    // Runs frames, letting the server's events arrive between them, until pred holds.
    template <typename Pred>
    bool Until(Pred pred) {
        for (int i = 0; i < 150; ++i) {
            harness_->RunFrames(1);
            if (pred()) return true;
            SDL_WaitEventTimeout(nullptr, 20);
        }
        return false;
    }
    // Where the server has the pointer, in screen pixels (asked of the server itself).
    static void Pointer(int* x, int* y) { SDL_GetGlobalMouseState(x, y); }
    bool PointerAt(int x, int y) {
        return Until([&] {
            int px = -1, py = -1;
            Pointer(&px, &py);
            return px == x && py == y;
        });
    }
    TestXServer server_;
};

TEST_F(WindowCursorOnX, ALockedMouseIsHiddenMeasuredFromTheCentreAndBroughtBackThere) {
    ProbeGameSetup setup;
    setup.displayName = "e2e window cursor on X";
    E2EOptions o = ProbeGameOptions(StepProbe_Table(), setup);
    o.systemWindow = true;
    harness_ = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(harness_->Start());
    // A video subsystem an off-screen drawing test of this process started keeps its own driver.
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "the process's video is not on X";
    harness_->RunFrames(2);
    int wx = 0, wy = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(OsWindow_NativeHandle(OsWindow_Main())), &wx, &wy);
    OsWindow_GetClientSize(OsWindow_Main(), &cw, &ch);
    ASSERT_EQ(cw, 640);
    ASSERT_EQ(ch, 480);
    const int cx = wx + cw / 2, cy = wy + ch / 2;
    server_.MovePointer(wx + 20, wy + 20);
    ASSERT_TRUE(PointerAt(wx + 20, wy + 20));

    InStep([](CInstance* self) { Call(self, "window_mouse_set_locked", {Val(1)}); });
    EXPECT_FALSE(OsCursor_IsVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Locked, the pointer is brought to the window's centre on the server.
    ASSERT_TRUE(PointerAt(cx, cy));
    harness_->RunFrames(10);  // the lock settles
    // The player's move is measured from the centre, and the pointer goes back there. The move is
    // taken in from the server before the next frame reads the input, as a move made during a frame
    // is by the messages pumped after it.
    server_.MovePointer(cx + 7, cy - 4);
    int mx = -1, my = -1;
    for (int i = 0; i < 150 && !(mx == cw / 2 + 7 && my == ch / 2 - 4); ++i) {
        SDL_WaitEventTimeout(nullptr, 20);
        Win32_ProcessMessages();
        SDL_GetMouseState(&mx, &my);
    }
    ASSERT_EQ(mx, cw / 2 + 7);
    ASSERT_EQ(my, ch / 2 - 4);
    InStep([](CInstance* self) {
        EXPECT_EQ(Call(self, "window_mouse_get_delta_x").Real(), 7);
        EXPECT_EQ(Call(self, "window_mouse_get_delta_y").Real(), -4);
    });
    EXPECT_TRUE(PointerAt(cx, cy));

    // Unlocked, the pointer stays where the player leaves it and the cursor comes back.
    InStep([](CInstance* self) { Call(self, "window_mouse_set_locked", {Val(0)}); });
    EXPECT_TRUE(OsCursor_IsVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    server_.MovePointer(cx + 30, cy + 10);
    harness_->RunFrames(3);
    int px = -1, py = -1;
    Pointer(&px, &py);
    EXPECT_EQ(px, cx + 30);
    EXPECT_EQ(py, cy + 10);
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
