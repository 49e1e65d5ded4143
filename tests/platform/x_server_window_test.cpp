// Full screen on a real X server (a virtual one, of the screen shapes players have), with no window
// manager and with one: the window must cover the screen whatever answers its request, and come
// back to its size and place when full screen ends. The stand-in window of the other tests takes
// any size it is asked for and cannot show this. The live wallpaper's cover test reads the windows
// stacked above it and the displays from the same server.
#include <gtest/gtest.h>
// After the test framework: the X headers define short macros (None, Bool, Status).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"
#include "tests/platform/x_server.h"

namespace test_platform_x_server_window {

namespace {

struct Shape {
    int height;
    bool windowManager;
};

class XServerWindow : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        server_.StartForTest(GetParam().height, GetParam().windowManager);
        if (IsSkipped() || HasFatalFailure()) return;
        x_ = server_.Connection();
        std::string error;
        ASSERT_TRUE(OsWindow_Init(OsWindow_SdlDriver(), &error)) << error;
    }
    void TearDown() override {
        OsWindow_Shutdown();
        server_.Stop();
    }

    // The window's place and size as the X server holds them, after what the window manager did.
    SDL_Rect OnServer(OsWindow* w) {
        SDL_Window* sw = static_cast<SDL_Window*>(OsWindow_NativeHandle(w));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(sw, &info);
        XSync(x_, False);
        XWindowAttributes a;
        XGetWindowAttributes(x_, info.info.x11.window, &a);
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(x_, info.info.x11.window, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
        return SDL_Rect{x, y, a.width, a.height};
    }
    // Waits for the window to reach the rectangle: a window manager answers through events, so they
    // are pumped until it does or a few seconds pass.
    bool Reaches(OsWindow* w, const SDL_Rect& want) {
        for (int i = 0; i < 50; ++i) {
            const SDL_Rect r = OnServer(w);
            if (r.x == want.x && r.y == want.y && r.w == want.w && r.h == want.h) return true;
            SDL_WaitEventTimeout(nullptr, 100);
            OsMessage m;
            while (OsWindow_PeekMessage(&m)) {
            }
        }
        return false;
    }
    // The frame the window manager announced round the window.
    void Frame(OsWindow* w, int* top, int* left, int* bottom, int* right) {
        SDL_Window* sw = static_cast<SDL_Window*>(OsWindow_NativeHandle(w));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(sw, &info);
        *top = *left = *bottom = *right = 0;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x_, info.info.x11.window, XInternAtom(x_, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data);
        if (count == 4) {
            const long* v = reinterpret_cast<const long*>(data);
            *left = static_cast<int>(v[0]), *right = static_cast<int>(v[1]);
            *top = static_cast<int>(v[2]), *bottom = static_cast<int>(v[3]);
        }
        if (data) XFree(data);
    }
    static std::string Text(const SDL_Rect& r) {
        return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
               std::to_string(r.y);
    }

    TestXServer server_;
    Display* x_ = nullptr;
};

TEST_P(XServerWindow, FullScreenCoversTheScreenAndWindowedComesBack) {
    const int height = GetParam().height;
    OsWindowDesc d;
    d.width = 1920;
    d.height = 1080;
    d.x = 0;
    d.y = 0;
    d.caption = "Full screen";
    std::string error;
    OsWindow* w = OsWindow_Create(d, &error);
    ASSERT_NE(w, nullptr) << error;
    OsWindow_SetVisible(w, true);
    const SDL_Rect windowed = OnServer(w);
    ASSERT_TRUE(OsWindow_SetFullscreen(w, true));
    EXPECT_TRUE(Reaches(w, SDL_Rect{0, 0, 1920, height})) << Text(OnServer(w));
    EXPECT_TRUE(OsWindow_IsFullscreen(w));
    int cw = 0, ch = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 1920);
    EXPECT_EQ(ch, height);
    ASSERT_TRUE(OsWindow_SetFullscreen(w, false));
    EXPECT_TRUE(Reaches(w, windowed)) << Text(OnServer(w)) << " for " << Text(windowed);
    EXPECT_FALSE(OsWindow_IsFullscreen(w));

    // A window made full screen from the start covers the screen too.
    d.flags = kOsWindowFullscreen;
    OsWindow* second = OsWindow_Create(d, &error);
    ASSERT_NE(second, nullptr) << error;
    OsWindow_SetVisible(second, true);
    EXPECT_TRUE(Reaches(second, SDL_Rect{0, 0, 1920, height})) << Text(OnServer(second));
}

// A window as large as the screen, in a window manager's frame, shrinks to fit the screen with its frame,
// keeping its shape, and no further. Full screen still covers the
// screen, and leaving it fits the window again.
TEST_P(XServerWindow, AFramedWindowFitsTheScreenKeepingItsShape) {
    if (!GetParam().windowManager) GTEST_SKIP() << "no frame without a window manager";
    const int height = GetParam().height;
    OsWindowDesc d;
    d.width = 1920;
    d.height = 1080;
    d.x = 0;
    d.y = 0;
    d.caption = "Framed";
    std::string error;
    OsWindow* w = OsWindow_Create(d, &error);
    ASSERT_NE(w, nullptr) << error;
    OsWindow_SetVisible(w, true);
    const auto fits = [&] {
        for (int i = 0; i < 50; ++i) {
            const SDL_Rect r = OnServer(w);
            int top = 0, left = 0, bottom = 0, right = 0;
            Frame(w, &top, &left, &bottom, &right);
            if (top > 0 && r.x - left >= 0 && r.y - top >= 0 && r.x + r.w + right <= 1920 &&
                r.y + r.h + bottom <= height)
                return true;
            SDL_WaitEventTimeout(nullptr, 100);
            OsMessage m;
            while (OsWindow_PeekMessage(&m)) {
            }
        }
        return false;
    };
    EXPECT_TRUE(fits()) << Text(OnServer(w));
    const SDL_Rect r = OnServer(w);
    EXPECT_NEAR(r.w * 9.0 / 16, r.h, 1) << Text(r);
    // As large as fits: its frame reaches the screen's side or its foot.
    int top = 0, left = 0, bottom = 0, right = 0;
    Frame(w, &top, &left, &bottom, &right);
    EXPECT_TRUE(r.w + left + right >= 1919 || r.h + top + bottom >= height - 1) << Text(r);
    ASSERT_TRUE(OsWindow_SetFullscreen(w, true));
    EXPECT_TRUE(Reaches(w, SDL_Rect{0, 0, 1920, height})) << Text(OnServer(w));
    ASSERT_TRUE(OsWindow_SetFullscreen(w, false));
    EXPECT_TRUE(fits()) << Text(OnServer(w));
}

// A window stacked above the wallpaper that hides all of it covers it; moved aside, translucent or
// below the wallpaper it does not. The displays are the server's screen.
TEST_P(XServerWindow, AWindowAboveTheWallpaperCoversItUntilItMovesAway) {
    const int height = GetParam().height;
    int32_t primary = -1;
    const std::vector<WindowMonitor> monitors = Window_DesktopMonitors(&primary);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(primary, 0);
    EXPECT_EQ(monitors[0].x, 0);
    EXPECT_EQ(monitors[0].y, 0);
    EXPECT_EQ(monitors[0].width, 1920);
    EXPECT_EQ(monitors[0].height, height);

    OsWindowDesc d;
    d.width = 1920;
    d.height = height;
    d.x = 0;
    d.y = 0;
    d.flags = kOsWindowBorderless;
    d.caption = "Wallpaper";
    std::string error;
    OsWindow* wallpaper = OsWindow_Create(d, &error);
    ASSERT_NE(wallpaper, nullptr) << error;
    OsWindow_SetVisible(wallpaper, true);
    const MainWindowState kept = g_MainWindow;
    g_MainWindow.window = wallpaper;
    struct Restore {
        MainWindowState kept;
        ~Restore() { g_MainWindow = kept; }
    } restore{kept};
    EXPECT_FALSE(Window_CoverTest()) << "nothing above it";

    // A window the window manager leaves alone, made straight on the server, above everything.
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    const ::Window cover =
        XCreateWindow(x_, DefaultRootWindow(x_), 0, 0, 1920, static_cast<unsigned>(height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(x_, cover);
    XSync(x_, False);
    EXPECT_TRUE(Window_CoverTest()) << "a window over the whole screen";

    XMoveWindow(x_, cover, 0, 1);
    XSync(x_, False);
    EXPECT_FALSE(Window_CoverTest()) << "one row left to see";
    XMoveWindow(x_, cover, 0, 0);
    XSync(x_, False);
    EXPECT_TRUE(Window_CoverTest());

    const Atom opacity = XInternAtom(x_, "_NET_WM_WINDOW_OPACITY", False);
    unsigned long half = 0x80000000ul;
    XChangeProperty(x_, cover, opacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&half), 1);
    XSync(x_, False);
    EXPECT_FALSE(Window_CoverTest()) << "a translucent window";
    XDeleteProperty(x_, cover, opacity);
    XSync(x_, False);
    EXPECT_TRUE(Window_CoverTest());

    XUnmapWindow(x_, cover);
    XSync(x_, False);
    EXPECT_FALSE(Window_CoverTest()) << "an unmapped window";
    XMapRaised(x_, cover);
    XSync(x_, False);
    EXPECT_TRUE(Window_CoverTest());

    // Lowered below the wallpaper, the other window leaves all of it to see.
    XLowerWindow(x_, cover);
    XSync(x_, False);
    EXPECT_FALSE(Window_CoverTest()) << "the other window below the wallpaper";
    XDestroyWindow(x_, cover);
    XSync(x_, False);
}

INSTANTIATE_TEST_SUITE_P(Shapes, XServerWindow,
                         ::testing::Values(Shape{1080, false}, Shape{1200, false}, Shape{1440, false},
                                           Shape{1080, true}, Shape{1200, true}, Shape{1440, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "1920x" + std::to_string(info.param.height) +
                                    (info.param.windowManager ? "_managed" : "_bare");
                         });

}  // namespace

}  // namespace test_platform_x_server_window
