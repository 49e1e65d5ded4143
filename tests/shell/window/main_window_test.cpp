#include "runner/shell/window/main_window.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/thread/thread.h"
#include "tests/core/console_lines.h"

namespace test_shell_main_window {

namespace {

std::vector<std::string> g_lines;
std::vector<bool> g_fullscreenCalls;
int g_pauses = 0;
int g_frames = 0;

// A frame timer the test fires by hand.
struct ManualTimer {
    int creates = 0, closes = 0;
    std::vector<int64_t> arms;
    bool fire = false;
} g_timer;

const WindowFrameTimer kManualTimer = {
    [] { return ++g_timer.creates > 0; },
    [](int64_t due) {
        g_timer.arms.push_back(due);
        return true;
    },
    [] { ++g_timer.closes; },
    [](int64_t) {
        bool f = g_timer.fire;
        g_timer.fire = false;
        return f;
    },
};

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_lines.clear();
        g_fullscreenCalls.clear();
        g_pauses = g_frames = 0;
        g_timer = ManualTimer{};
        g_ConsoleHooks.logLine = [](const char* line) { g_lines.emplace_back(line); };
        Thread_MarkMainThread();
        Input_SetHooks(InputHooks{});
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
        MainWindowHooks h;
        h.setFullscreen = [](bool on) {
            g_fullscreenCalls.push_back(on);
            SharedRunnerBlock* b = Window_Block();
            b->fullscreen = on ? 1 : 0;
        };
        h.registerPauseEvent = [] { ++g_pauses; };
        Window_SetHooks(h);
        // The frame timer runs the frame driver's frame: its body counts the frames.
        FrameDriverHooks frame;
        frame.frameBody = [] { ++g_frames; };
        FrameDriver_SetHooks(frame);
        Window_SetFrameTimer(&kManualTimer);
        SharedRunnerBlock* b = Window_Block();
        b->fullscreen = b->wantFullscreen = b->switchingFullscreen = 0;
        g_FrameDriver = FrameDriverState{};
        IO_Init();
        IO_Update();  // the first update only takes over the state before it
    }
    void TearDown() override {
        if (g_MainWindow.window) Window_Destroy(g_MainWindow.window);
        IO_End();
        OsWindow_Shutdown();
        Window_SetHooks(MainWindowHooks{});
        FrameDriver_SetHooks(FrameDriverHooks{});
        Window_SetFrameTimer(nullptr);
        Input_SetHooks(InputHooks{});
        g_ConsoleHooks.logLine = nullptr;
        g_FrameDriver = FrameDriverState{};
    }

    OsWindow* Create(MainWindowConfig c = MainWindowConfig(), int32_t w = 640, int32_t h = 480) {
        EXPECT_TRUE(Window_Create(w, h, c));
        OsWindow* win = g_MainWindow.window;
        OsInputEvent focus;
        focus.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(win, focus);
        Win32_ProcessMessages();
        return win;
    }
    static bool Printed(const std::string& text) {
        for (const std::string& l : g_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    static int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
        return Window_Proc(OsMessage{g_MainWindow.window, message, wParam, lParam});
    }
};

TEST(WindowFit, ShrinksToTheScreenBelowTheCaption) {
    struct Case {
        int32_t w, h, sw, sh, caption;
        uint32_t flags;
        int32_t ew, eh;
    } cases[] = {
        // Width first (keeping the aspect), then the height below the caption, keeping it again.
        {1920, 1080, 1366, 768, 31, kWindowHeaderKeepAspect, 1310, 737},
        {1920, 1080, 1366, 768, 31, 0, 1366, 737},
        {1920, 1080, 1366, 768, 0, kWindowHeaderKeepAspect, 1366, 768},
        {640, 480, 1366, 768, 31, kWindowHeaderKeepAspect, 640, 480},
        {800, 2000, 1920, 1080, 40, kWindowHeaderKeepAspect, 416, 1040},
    };
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        Window_FitToScreen(&w, &h, c.sw, c.sh, c.caption, c.flags);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " flags " << c.flags;
    }
}

TEST(WindowFit, WallpaperRectangleFollowsTheMonitorArgument) {
    const std::vector<WindowMonitor> m = {
        {0, 0, 1920, 1080}, {1920, -200, 1280, 1024}, {-1280, 0, 1280, 720}};
    struct Case {
        const char* arg;
        WindowMonitor want;
    } cases[] = {
        {"", {1920, -200, 1280, 1024}},      {"main", {1920, -200, 1280, 1024}},
        {"0", {0, 0, 1920, 1080}},           {"2", {-1280, 0, 1280, 720}},
        {"7", {1920, -200, 1280, 1024}},     {"1x", {1920, -200, 1280, 1024}},
        {"span", {-1280, -200, 4480, 1280}},
    };
    for (const Case& c : cases) {
        WindowMonitor r;
        ASSERT_TRUE(Window_ChooseWallpaperRect(m, 1, c.arg, &r));
        EXPECT_EQ(r.x, c.want.x) << c.arg;
        EXPECT_EQ(r.y, c.want.y) << c.arg;
        EXPECT_EQ(r.width, c.want.width) << c.arg;
        EXPECT_EQ(r.height, c.want.height) << c.arg;
    }
    WindowMonitor r;
    EXPECT_FALSE(Window_ChooseWallpaperRect({}, 0, "span", &r));
}

TEST_F(MainWindowTest, LargeGameOnSmallScreenIsFittedCentredAndStored) {
    OsHeadless_SetDisplay(OsDisplayInfo{1366, 768, 60});
    MainWindowConfig c;
    c.headerFlags = kWindowHeaderKeepAspect;
    c.captionHeight = 31;
    OsWindow* w = Create(c, 1920, 1080);
    int cw = 0, ch = 0, x = 0, y = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    OsWindow_GetPosition(w, &x, &y);
    EXPECT_EQ(cw, 1310);
    EXPECT_EQ(ch, 737);
    EXPECT_EQ(x, (1366 - 1310) / 2);
    EXPECT_EQ(y, (768 - 737) / 2);
    EXPECT_EQ(Window_Block()->clientWidth, 1310);
    EXPECT_EQ(Window_Block()->clientHeight, 737);
    EXPECT_EQ(g_MainWindow.style, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // No icon file beside the program: both sizes say so.
    EXPECT_FALSE(g_MainWindow.hasIcon);
}

// A screen nothing is shown on (the off-screen video driver's stand-in) does not shrink the window:
// it keeps the game's size.
TEST_F(MainWindowTest, AnOffScreenDisplayLeavesTheGamesSize) {
    OsDisplayInfo offscreen{1024, 768, 60};
    offscreen.offscreen = true;
    OsHeadless_SetDisplay(offscreen);
    MainWindowConfig c;
    c.headerFlags = kWindowHeaderKeepAspect;
    c.captionHeight = 31;
    OsWindow* w = Create(c, 1920, 1080);
    int cw = 0, ch = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 1920);
    EXPECT_EQ(ch, 1080);
    EXPECT_EQ(Window_Block()->clientWidth, 1920);
}

TEST_F(MainWindowTest, StylesFollowTheHeaderFlags) {
    struct Case {
        uint32_t flags;
        uint32_t style;
    } cases[] = {
        {0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX},
        {kWindowHeaderResizable, WS_OVERLAPPEDWINDOW},
        {kWindowHeaderBorderless, WS_POPUP | WS_SYSMENU},
        {kWindowHeaderFullscreen, WS_POPUP},
    };
    for (const Case& k : cases) {
        MainWindowConfig c;
        c.headerFlags = k.flags;
        Window_Block()->windowedWidth = -1;
        ASSERT_TRUE(Window_Create(800, 600, c));
        EXPECT_EQ(g_MainWindow.style, k.style) << k.flags;
        EXPECT_EQ(Window_Block()->windowStyle, k.style) << k.flags;
        if (k.flags == kWindowHeaderFullscreen) {
            // A full-screen start remembers the windowed size to return to.
            EXPECT_EQ(Window_Block()->windowedWidth, 800);
            EXPECT_EQ(Window_Block()->windowedHeight, 600);
        }
        Window_Destroy(g_MainWindow.window);
    }
}

TEST_F(MainWindowTest, TakenOverBlockGivesSizeStyleAndPlacement) {
    // A block as the runner before this one leaves it, handed over by its descriptor.
    const int fd = memfd_create("window-test-block", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, sizeof(SharedRunnerBlock)), 0);
    SharedRunnerBlock b;
    SharedRunnerBlock_FillDefault(&b);
    b.clientWidth = 500;
    b.clientHeight = 400;
    b.clientX = 30;
    b.clientY = 40;
    b.windowStyle = WS_OVERLAPPEDWINDOW;
    const int32_t placement[11] = {44, 0, 1, -1, -1, -1, -1, 70, 80, 70 + 520, 80 + 410};
    std::memcpy(b.placement, placement, sizeof placement);
    ASSERT_EQ(pwrite(fd, &b, sizeof b, 0), static_cast<ssize_t>(sizeof b));
    char handle[16];
    std::snprintf(handle, sizeof handle, "%X", fd);
    setenv(kRunnerBlockHandleVariable, handle, 1);
    SharedRunnerBlock_Shutdown();
    SharedRunnerBlock_Init();
    ASSERT_TRUE(SharedRunnerBlock_WasInherited());

    MainWindowConfig c;
    c.headerFlags = kWindowHeaderFullscreen;  // the block decides, not the game data
    OsWindow* w = Create(c, 1920, 1080);
    int cw = 0, ch = 0, x = 0, y = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    OsWindow_GetPosition(w, &x, &y);
    EXPECT_EQ(cw, 520);
    EXPECT_EQ(ch, 410);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(g_MainWindow.style, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(OsWindow_IsFullscreen(w));

    // What this runner hands on in turn.
    OsWindow_SetPosition(w, 90, 100);
    Window_SavePlacement();
    int32_t saved[11];
    std::memcpy(saved, Window_Block()->placement, sizeof saved);
    EXPECT_EQ(saved[0], 44);
    EXPECT_EQ(saved[7], 90);
    EXPECT_EQ(saved[9], 90 + 520);
    Window_Destroy(w);
    SharedRunnerBlock_Shutdown();
}

TEST_F(MainWindowTest, IconComesFromTheProgramFolder) {
    MainWindowHooks h;
    static std::string seen;
    h.loadImage = [](const std::string& path, std::vector<uint8_t>* rgba, int* w, int* hh) {
        seen = path;
        rgba->assign(16 * 16 * 4, 0xFF);
        *w = *hh = 16;
        return true;
    };
    Window_SetHooks(h);
    MainWindowConfig c;
    c.programFolder = "/games/demo";
    Create(c);
    EXPECT_EQ(seen, "/games/demo/icon.png");
    EXPECT_TRUE(g_MainWindow.hasIcon);
}

TEST_F(MainWindowTest, AltEnterTogglesFullscreenOnlyWhenAllowed) {
    for (bool allowed : {true, false}) {
        g_fullscreenCalls.clear();
        Window_Block()->fullscreen = 0;
        MainWindowConfig c;
        c.optionsAllowSwitching = allowed;
        OsWindow* w = Create(c);
        OsWindow_InjectKey(w, VK_MENU, true);
        OsWindow_InjectKey(w, VK_RETURN, true);
        OsWindow_InjectKey(w, VK_RETURN, false);
        OsWindow_InjectKey(w, VK_MENU, false);
        Win32_ProcessMessages();
        if (allowed) {
            ASSERT_EQ(g_fullscreenCalls.size(), 1u);
            EXPECT_TRUE(g_fullscreenCalls[0]);
            // Again: back to windowed.
            OsWindow_InjectKey(w, VK_MENU, true);
            OsWindow_InjectKey(w, VK_RETURN, true);
            Win32_ProcessMessages();
            ASSERT_EQ(g_fullscreenCalls.size(), 2u);
            EXPECT_FALSE(g_fullscreenCalls[1]);
        } else {
            EXPECT_TRUE(g_fullscreenCalls.empty());
        }
        EXPECT_TRUE(g_MainWindow.running);
        Window_Destroy(w);
    }
}

TEST_F(MainWindowTest, AltF4ClosesAndEndsTheGame) {
    OsWindow* w = Create();
    OsWindow_InjectKey(w, VK_MENU, true);
    OsWindow_InjectKey(w, VK_F4, true);
    Win32_ProcessMessages();
    EXPECT_TRUE(Printed("###game_end###254"));
    EXPECT_FALSE(g_MainWindow.running);
    EXPECT_TRUE(g_MainWindow.quitReceived);
    // F4 went to the system, not to the game's keys.
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(VK_F4));
}

TEST_F(MainWindowTest, ControlAndAltSendTheGenericAndSidedCodes) {
    struct Case {
        int vk;
        int generic, sided, other;
    } cases[] = {
        {VK_RCONTROL, 17, 0xA3, 0xA2},
        {VK_LCONTROL, 17, 0xA2, 0xA3},
        {VK_RMENU, 18, 0xA5, 0xA4},
    };
    OsWindow* w = Create();
    for (const Case& c : cases) {
        OsWindow_InjectKey(w, c.vk, true);
        Win32_ProcessMessages();
        IO_Update();
        EXPECT_TRUE(IO_KeyPressed(c.generic)) << c.vk;
        EXPECT_TRUE(IO_KeyPressed(c.sided)) << c.vk;
        EXPECT_FALSE(IO_KeyDown(c.other)) << c.vk;
        OsWindow_InjectKey(w, c.vk, false);
        Win32_ProcessMessages();
        IO_Update();
        EXPECT_TRUE(IO_KeyReleased(c.generic)) << c.vk;
        EXPECT_TRUE(IO_KeyReleased(c.sided)) << c.vk;
    }
}

TEST_F(MainWindowTest, CaptureEndsWithTheLastReleaseInAnyOrder) {
    OsWindow* w = Create();
    for (bool leftFirst : {true, false}) {
        OsWindow_InjectMouseButton(w, 1, true, 5, 5);
        OsWindow_InjectMouseButton(w, 2, true, 5, 5);
        Win32_ProcessMessages();
        EXPECT_TRUE(g_MainWindow.captured);
        OsWindow_InjectMouseButton(w, leftFirst ? 1 : 2, false, 5, 5);
        Win32_ProcessMessages();
        EXPECT_TRUE(g_MainWindow.captured) << leftFirst;
        EXPECT_EQ(g_MainWindow.heldButtons, 1);
        OsWindow_InjectMouseButton(w, leftFirst ? 2 : 1, false, 5, 5);
        Win32_ProcessMessages();
        EXPECT_FALSE(g_MainWindow.captured) << leftFirst;
        EXPECT_EQ(g_MainWindow.heldButtons, 0);
    }
    // Another window taking the capture forgets the held buttons.
    OsWindow_InjectMouseButton(w, 1, true, 5, 5);
    Win32_ProcessMessages();
    Send(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(g_MainWindow.heldButtons, 0);
}

TEST_F(MainWindowTest, PointerWithEveryslotInUseFallsThrough) {
    Create();
    const uint64_t id = 7;
    EXPECT_EQ(Send(WM_POINTERDOWN, id, OsMakeLParam(30, 40)), 0);
    EXPECT_EQ(g_TouchSlots[0].pointerId, 7);
    EXPECT_EQ(g_TouchSlots[0].state, kTouchStateDown);
    for (TouchSlot& s : g_TouchSlots) s.state = kTouchStateMoved;
    const TouchSlot before = g_TouchSlots[5];
    Send(WM_POINTERDOWN, 9, OsMakeLParam(1, 2));
    for (const TouchSlot& s : g_TouchSlots) EXPECT_NE(s.pointerId, 9);
    EXPECT_EQ(g_TouchSlots[5].x, before.x);
    // Losing the focus ends every touch in contact.
    Send(WM_KILLFOCUS);
    for (const TouchSlot& s : g_TouchSlots) {
        EXPECT_EQ(s.state, 0);
        EXPECT_EQ(s.pointerId, -1);
    }
    EXPECT_FALSE(Window_Block()->focused);
}

TEST_F(MainWindowTest, SizeRequestRules) {
    struct Case {
        const char* name;
        uint64_t kind;
        int32_t pending;
        bool fullscreen;
        bool stateChanged;
        int32_t countdown, wantedW;
    } cases[] = {
        {"restored", SIZE_RESTORED, 0, false, false, 10, 640},
        {"maximised", SIZE_MAXIMIZED, 0, false, false, 10, 640},
        {"minimised", SIZE_MINIMIZED, 0, false, false, 0, -1},
        {"change pending", SIZE_RESTORED, 3, false, false, 3, -1},
        {"full screen", SIZE_RESTORED, 0, true, false, 0, -1},
        {"just left full screen", SIZE_RESTORED, 0, false, true, 0, -1},
    };
    Create();
    for (const Case& c : cases) {
        g_MainWindow.wantedWidth = -1;
        g_FrameDriver.displayChangeCountdown = c.pending;
        Window_Block()->wantFullscreen = c.fullscreen ? 1 : 0;
        g_MainWindow.lastNotedFullscreen = c.stateChanged ? true : c.fullscreen;
        Window_HandleThreadMessage(WM_ZV_SIZE_REQUEST, c.kind, 0);
        EXPECT_EQ(g_FrameDriver.displayChangeCountdown, c.countdown) << c.name;
        EXPECT_EQ(g_MainWindow.wantedWidth, c.wantedW) << c.name;
    }
    // The forced request is applied while a change is pending.
    Window_Block()->wantFullscreen = 0;
    g_FrameDriver.displayChangeCountdown = 4;
    Window_HandleThreadMessage(WM_ZV_FORCED_SIZE_REQUEST, 0, 0);
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 10);
    EXPECT_EQ(g_MainWindow.wantedWidth, 640);
    EXPECT_EQ(g_MainWindow.wantedHeight, 480);
}

TEST_F(MainWindowTest, SizeMessagesDuringSizingWaitForTheEnd) {
    OsWindow* w = Create();
    g_MainWindow.skipNextSize = true;
    OsWindow_SetClientSize(w, 700, 500);
    Win32_ProcessMessages();
    EXPECT_FALSE(g_MainWindow.skipNextSize);
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 0);

    Send(WM_SIZING);
    OsWindow_SetClientSize(w, 720, 520);
    Win32_ProcessMessages();
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 0);
    Send(WM_EXITSIZEMOVE);
    Win32_ProcessMessages();
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 10);
    EXPECT_EQ(g_MainWindow.wantedWidth, 720);
    EXPECT_EQ(g_MainWindow.wantedHeight, 520);
}

TEST_F(MainWindowTest, ActivationFocusAndDisplayReset) {
    OsWindow* w = Create();
    EXPECT_TRUE(Window_Block()->focused);
    OsInputEvent lost;
    lost.kind = OsInputEvent::FocusLost;
    OsWindow_InjectInput(w, lost);
    Win32_ProcessMessages();
    EXPECT_FALSE(Window_Block()->focused);
    EXPECT_EQ(g_pauses, 1);

    // Full screen requested but not in effect: the display is set again on activation.
    Window_Block()->fullscreen = 1;
    {
        ConsoleCapture debug(kCatchDebug);
        Send(WM_NCACTIVATE, 1);
        EXPECT_TRUE(debug.Has("Trying to reset display as we're not in fullscreen\n"));
    }
    EXPECT_TRUE(g_MainWindow.focused);
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 10);

    // In full screen, deactivation minimises and activation restores; not while switching.
    Window_Block()->wantFullscreen = 1;
    Send(WM_ACTIVATE, WA_INACTIVE);
    Win32_ProcessMessages();
    EXPECT_TRUE(OsWindow_IsMinimised(w));
    Send(WM_ACTIVATE, WA_ACTIVE);
    Win32_ProcessMessages();
    EXPECT_FALSE(OsWindow_IsMinimised(w));
    g_MainWindow.switching = true;
    Send(WM_ACTIVATE, WA_INACTIVE);
    Win32_ProcessMessages();
    EXPECT_FALSE(OsWindow_IsMinimised(w));
    g_MainWindow.switching = false;
    // The input method's candidate window makes the game leave full screen.
    Send(WM_IME_NOTIFY, 5);
    ASSERT_EQ(g_fullscreenCalls.size(), 1u);
    EXPECT_FALSE(g_fullscreenCalls[0]);
    Window_Block()->wantFullscreen = 0;

    EXPECT_EQ(Send(WM_MENUCHAR), 0x10000);
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
}

TEST_F(MainWindowTest, MinMaxTrackSizesComeFromTheBlock) {
    Create();
    SharedRunnerBlock* b = Window_Block();
    b->minClientWidth = 200;
    b->minClientHeight = -1;
    b->maxClientWidth = 0;
    b->maxClientHeight = 900;
    int32_t info[10] = {0, 0, 0, 0, 0, 0, 11, 12, 13, 14};
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(info));
    EXPECT_EQ(info[6], 200);  // the headless frame is empty
    EXPECT_EQ(info[7], 12);
    EXPECT_EQ(info[8], 13);
    EXPECT_EQ(info[9], 900);
    b->minClientWidth = b->minClientHeight = b->maxClientWidth = b->maxClientHeight = -1;
}

TEST_F(MainWindowTest, MouseHookDrivesFramesFromTheTimer) {
    GameSpeed_SetFPS(50);
    Create();
    Window_SetMouseHook(true);
    EXPECT_TRUE(Printed("#######!!!!!####### Hooking Mouse Input"));
    EXPECT_TRUE(g_MainWindow.timerDriven);
    EXPECT_FALSE(g_FrameDriver.frameTimingEnabled);
    ASSERT_EQ(g_timer.creates, 1);
    ASSERT_EQ(g_timer.arms.size(), 1u);
    EXPECT_EQ(g_timer.arms[0], -200000);  // one frame at 50 frames a second, in 100 ns, relative

    EXPECT_FALSE(Window_WaitFrameTimer(1000));
    EXPECT_EQ(g_frames, 0);
    g_timer.fire = true;
    EXPECT_TRUE(Window_WaitFrameTimer(1000));
    EXPECT_EQ(g_frames, 1);
    EXPECT_EQ(g_timer.arms.size(), 2u);  // the routine arms it again

    Window_SetMouseHook(false);
    EXPECT_EQ(g_timer.closes, 1);
    EXPECT_FALSE(g_MainWindow.timerDriven);
    EXPECT_TRUE(g_FrameDriver.frameTimingEnabled);
    g_timer.fire = true;
    EXPECT_FALSE(Window_WaitFrameTimer(1000));
    GameSpeed_SetFPS(60);
}

TEST_F(MainWindowTest, HookedMouseEventsAreRelativeToTheOrigin) {
    MainWindowConfig c;
    c.wallpaperMode = true;
    Create(c);
    g_MainWindow.originX = 100;
    g_MainWindow.originY = 50;
    Window_HookMouseEvent(WM_MOUSEMOVE, 0, 130, 90);
    Win32_ProcessMessages();
    IO_Update();
    EXPECT_EQ(Input_DeviceMouseRawX(0), 30);
    EXPECT_EQ(Input_DeviceMouseRawY(0), 40);
    // Wallpaper windows do not capture the mouse.
    Window_HookMouseEvent(WM_LBUTTONDOWN, MK_LBUTTON, 130, 90);
    EXPECT_FALSE(g_MainWindow.captured);
    g_FrameDriver.covered = true;
    Window_HookMouseEvent(WM_MOUSEMOVE, 0, 400, 400);
    IO_Update();
    EXPECT_EQ(Input_DeviceMouseRawX(0), 30);
}

TEST_F(MainWindowTest, DisplayFrequency) {
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 75});
    EXPECT_EQ(Display_GetFrequency(), 75);
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 0});
    EXPECT_EQ(Display_GetFrequency(), 0);
}

TEST_F(MainWindowTest, PostQuitEndsTheDrainOnlyOnTheMainThread) {
    Create();
    Win32_PostQuit();
    Win32_ProcessMessages();
    EXPECT_FALSE(g_MainWindow.running);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, DisplayFrequencyBuiltInAnswersTheDisplaysRate) {
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 75});
    Window_RegisterBuiltins();
    int32_t id = -1;
    ASSERT_TRUE(Function_FindIdByName("display_get_frequency", &id));
    const char* name = nullptr;
    BuiltinFunction call = nullptr;
    int32_t argc = -1;
    Function_GetByIndex(id, &name, &call, &argc);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(argc, 0);
    RValue result = MakeUnset();
    call(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 75.0);
    Function_FreeTable();
}

}  // namespace

}  // namespace test_shell_main_window
