// Full screen on a real X server (a virtual one, of the screen shapes players have), with no window
// manager and with one: the window must cover the screen whatever answers its request, and come
// back to its size and place when full screen ends. The stand-in window of the other tests takes
// any size it is asked for and cannot show this.
#include <gtest/gtest.h>
// After the test framework: the X headers define short macros (None, Bool, Status).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>

#include "platform/window/window.h"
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

INSTANTIATE_TEST_SUITE_P(Shapes, XServerWindow,
                         ::testing::Values(Shape{1080, false}, Shape{1200, false}, Shape{1440, false},
                                           Shape{1080, true}, Shape{1200, true}, Shape{1440, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "1920x" + std::to_string(info.param.height) +
                                    (info.param.windowManager ? "_managed" : "_bare");
                         });

}  // namespace

}  // namespace test_platform_x_server_window
