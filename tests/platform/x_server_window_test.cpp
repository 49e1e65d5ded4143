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
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"

extern char** environ;

namespace test_platform_x_server_window {

namespace {

bool OnPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A child process with its standard output on a pipe the test reads.
struct Child {
    pid_t pid = -1;
    int out = -1;

    bool Start(const std::vector<std::string>& arguments, int childFd) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end first: it may have the number the write end is to take.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
        const int quiet = 2;
        posix_spawn_file_actions_addopen(&actions, quiet, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        return failed == 0;
    }
    // Blocks until the child writes a line (or ends); the line without its end.
    std::string ReadLine() {
        std::string line;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Stop() {
        if (out >= 0) close(out);
        out = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Child() { Stop(); }
};

struct Shape {
    int height;
    bool windowManager;
};

class XServerWindow : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "openbox"})
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
        // The server says which display it took once it takes connections.
        ASSERT_TRUE(server_.Start({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                   "1920x" + std::to_string(GetParam().height) + "x24"},
                                  3));
        const std::string number = server_.ReadLine();
        ASSERT_FALSE(number.empty()) << "the X server did not start";
        display_ = ":" + number;
        Remember("DISPLAY");
        Remember("SDL_VIDEODRIVER");
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (GetParam().windowManager) {
            // The manager runs its start-up command once it manages the screen.
            ASSERT_TRUE(manager_.Start({"openbox", "--startup", "echo managing"}, 1));
            std::string said;
            for (int line = 0; line < 50 && said != "managing"; ++line) said = manager_.ReadLine();
            ASSERT_EQ(said, "managing");
        }
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);
        std::string error;
        ASSERT_TRUE(OsWindow_Init(OsWindow_SdlDriver(), &error)) << error;
    }
    void TearDown() override {
        OsWindow_Shutdown();
        if (x_) XCloseDisplay(x_);
        manager_.Stop();
        server_.Stop();
        for (const auto& [name, value] : saved_)
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    void Remember(const char* name) {
        const char* v = std::getenv(name);
        saved_.push_back({name, {v != nullptr, v ? v : ""}});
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

    Child server_, manager_;
    std::string display_;
    Display* x_ = nullptr;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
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
