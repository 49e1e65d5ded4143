#include "runner/shell/window/main_window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/io_messages.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/thread/thread.h"

MainWindowState g_MainWindow;

namespace {

MainWindowHooks g_hooks;

// The window placement as the shared block carries it: the length word first, then the show state,
// the minimised and maximised positions and the normal rectangle of the client area.
struct WindowPlacementRecord {
    int32_t length;
    int32_t flags;
    int32_t showCmd;
    int32_t minX, minY, maxX, maxY;
    int32_t left, top, right, bottom;
};
static_assert(sizeof(WindowPlacementRecord) == kWindowPlacementLength, "the placement is 44 bytes");

constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMinimised = 2;
constexpr int32_t kShowMaximised = 3;
constexpr int64_t kHitClient = 1;

// The shared block is shared memory: its words are read and written atomically.
template <typename T>
T Load(const T& v) {
    return __atomic_load_n(&v, __ATOMIC_SEQ_CST);
}
template <typename T>
void Store(T& v, T value) {
    __atomic_store_n(&v, value, __ATOMIC_SEQ_CST);
}

// ---- the default frame timer: a deadline on the steady clock ----------------------------------

std::chrono::steady_clock::time_point g_deadline;
bool g_armed = false;

bool DefaultCreate() {
    g_armed = false;
    return true;
}
bool DefaultArm(int64_t dueIn100ns) {
    // Relative times are negative, as the system's waitable timers take them.
    const int64_t ticks = dueIn100ns < 0 ? -dueIn100ns : dueIn100ns;
    g_deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(ticks / 10);
    g_armed = true;
    return true;
}
void DefaultClose() {
    g_armed = false;
}
bool DefaultWait(int64_t timeoutMicroseconds) {
    if (!g_armed) return false;
    auto now = std::chrono::steady_clock::now();
    auto limit = now + std::chrono::microseconds(std::max<int64_t>(timeoutMicroseconds, 0));
    if (g_deadline > now) std::this_thread::sleep_until(std::min(g_deadline, limit));
    if (std::chrono::steady_clock::now() < g_deadline) return false;
    g_armed = false;
    return true;
}

const WindowFrameTimer kDefaultTimer = {DefaultCreate, DefaultArm, DefaultClose, DefaultWait};
const WindowFrameTimer* g_timer = &kDefaultTimer;

// ---- helpers --------------------------------------------------------------------------------

OsWindow* Main() {
    return g_MainWindow.window;
}

int64_t Default(const OsMessage& msg) {
    return OsWindow_DefaultProc(msg);
}

int32_t CaptionHeight(OsWindow* w) {
    int top = 0, left = 0, bottom = 0, right = 0;
    OsWindow_GetFrameSize(w, &top, &left, &bottom, &right);
    return top + bottom;
}

// browser_width and browser_height follow the client area as the window is made and resized.
void RecordBrowserSize(OsWindow* w) {
    int cw = 0, ch = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    Platform_SetBrowserSize(cw, ch);
}

void StoreClientState(OsWindow* w) {
    SharedRunnerBlock* b = Window_Block();
    int cw = 0, ch = 0, x = 0, y = 0;
    OsWindow_GetClientSize(w, &cw, &ch);
    OsWindow_GetPosition(w, &x, &y);
    Platform_SetBrowserSize(cw, ch);
    Store(b->clientWidth, cw);
    Store(b->clientHeight, ch);
    Store(b->clientX, x);
    Store(b->clientY, y);
}

void SetFocus(bool on) {
    g_MainWindow.focused = on;
    Store(Window_Block()->focused, static_cast<uint8_t>(on ? 1 : 0));
}

void ToggleFullscreen() {
    if (g_hooks.setFullscreen) g_hooks.setFullscreen(!Window_FullscreenRequested());
}

// The icon of the program folder at both sizes the system asks for; the platform scales one image.
void LoadIcons(OsWindow* w) {
    g_MainWindow.hasIcon = false;
    const std::string& folder = g_MainWindow.config.programFolder;
    std::string path = folder.empty() ? kWindowIconFile : folder + "/" + kWindowIconFile;
    std::vector<uint8_t> rgba;
    int iw = 0, ih = 0;
    if (g_hooks.loadImage && g_hooks.loadImage(path, &rgba, &iw, &ih) && iw > 0 && ih > 0 &&
        rgba.size() >= static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4) {
        g_MainWindow.hasIcon = OsWindow_SetIcon(w, rgba.data(), iw, ih);
    }
    if (!g_MainWindow.hasIcon) {
        TraceConsole->Output("Unable to load icon\n");
        TraceConsole->Output("Unable to load small icon\n");
    }
}

void RestorePlacement(OsWindow* w) {
    WindowPlacementRecord p;
    std::memcpy(&p, Window_Block()->placement, sizeof p);
    if (p.length != kWindowPlacementLength) return;
    const int32_t width = p.right - p.left, height = p.bottom - p.top;
    if (width > 0 && height > 0) {
        OsWindow_SetClientSize(w, width, height);
        OsWindow_SetPosition(w, p.left, p.top);
    }
    if (p.showCmd == kShowMinimised) OsWindow_Minimise(w);
}

void SizeRequest(uint64_t kind) {
    SharedRunnerBlock* b = Window_Block();
    const bool full = Window_InFullscreen() || Window_FullscreenRequested();
    const bool changed = full != g_MainWindow.lastNotedFullscreen;
    g_MainWindow.lastNotedFullscreen = full;
    if (full) {
        // A full-screen window the system sized otherwise than the picture: drawn again at its size
        // (an off-screen display's stand-in screen keeps the picture at the stand-in's size).
        int cw = 0, ch = 0;
        if (Main()) OsWindow_GetClientSize(Main(), &cw, &ch);
        OsDisplayInfo display;
        const bool standIn = OsWindow_GetDisplayInfo(&display) && display.offscreen;
        if (!changed && !standIn && cw > 0 && ch > 0 &&
            (cw != Load(b->clientWidth) || ch != Load(b->clientHeight)))
            g_FrameDriver.displayChangeCountdown = 10;
        return;
    }
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    if (g_FrameDriver.displayChangeCountdown > 0 || changed) return;
    int cw = 0, ch = 0;
    if (Main()) OsWindow_GetClientSize(Main(), &cw, &ch);
    if (cw == 0 || ch == 0) cw = ch = -1;
    g_MainWindow.wantedWidth = cw;
    g_MainWindow.wantedHeight = ch;
    if (cw > 0) {
        Store(b->clientWidth, cw);
        Store(b->clientHeight, ch);
    }
    g_FrameDriver.displayChangeCountdown = 10;
}

void ForcedSizeRequest() {
    int cw = 1, ch = 1;
    if (Main()) OsWindow_GetClientSize(Main(), &cw, &ch);
    g_MainWindow.wantedWidth = std::max(cw, 1);
    g_MainWindow.wantedHeight = std::max(ch, 1);
    g_FrameDriver.displayChangeCountdown = 10;
}

void ButtonDown() {
    if (g_MainWindow.config.wallpaperMode) return;
    if (g_MainWindow.heldButtons++ == 0) {
        OsCursor_SetCapture(Main(), true);
        g_MainWindow.captured = true;
    }
}

void ButtonUp() {
    if (g_MainWindow.config.wallpaperMode) return;
    if (g_MainWindow.heldButtons <= 0) return;
    if (--g_MainWindow.heldButtons == 0) {
        OsCursor_SetCapture(Main(), false);
        g_MainWindow.captured = false;
    }
}

// Losing the focus ends the touches that were in contact; the system sends them no release.
void FreeContactSlots() {
    for (TouchSlot& s : g_TouchSlots) {
        if (s.state & 0x2) {
            s.pointerId = -1;
            s.state = 0;
        }
    }
}

// The minimum and maximum track sizes of WM_GETMINMAXINFO: x, y pairs as the system lays them out.
struct MinMaxInfo {
    int32_t reserved[2];
    int32_t maxSize[2];
    int32_t maxPosition[2];
    int32_t minTrackSize[2];
    int32_t maxTrackSize[2];
};

void ApplyMinMax(MinMaxInfo* info) {
    SharedRunnerBlock* b = Window_Block();
    int top = 0, left = 0, bottom = 0, right = 0;
    OsWindow_GetFrameSize(Main(), &top, &left, &bottom, &right);
    const int32_t fw = left + right, fh = top + bottom;
    const int32_t minW = Load(b->minClientWidth), minH = Load(b->minClientHeight);
    const int32_t maxW = Load(b->maxClientWidth), maxH = Load(b->maxClientHeight);
    if (minW > 0) info->minTrackSize[0] = minW + fw;
    if (minH > 0) info->minTrackSize[1] = minH + fh;
    if (maxW > 0) info->maxTrackSize[0] = maxW + fw;
    if (maxH > 0) info->maxTrackSize[1] = maxH + fh;
}

}  // namespace

// ---- state ----------------------------------------------------------------------------------

void Window_SetHooks(const MainWindowHooks& hooks) {
    g_hooks = hooks;
}

const MainWindowHooks& Window_Hooks() {
    return g_hooks;
}

void Window_SetFrameTimer(const WindowFrameTimer* timer) {
    g_timer = timer ? timer : &kDefaultTimer;
}

SharedRunnerBlock* Window_Block() {
    if (SharedRunnerBlock* b = SharedRunnerBlock_Get()) return b;
    static SharedRunnerBlock local = [] {
        SharedRunnerBlock b;
        SharedRunnerBlock_FillDefault(&b);
        return b;
    }();
    return &local;
}

bool Window_FullscreenRequested() {
    return Load(Window_Block()->fullscreen) != 0;
}

bool Window_InFullscreen() {
    SharedRunnerBlock* b = Window_Block();
    if (Load(b->wantFullscreen)) return true;
    return Load(b->fullscreen) && Load(b->switchingFullscreen);
}

// ---- creation -------------------------------------------------------------------------------

void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t screenHeight,
                        int32_t captionHeight, uint32_t headerFlags) {
    const bool keepAspect = (headerFlags & kWindowHeaderKeepAspect) != 0;
    int64_t w = *width, h = *height;
    if (screenWidth > 0 && screenWidth < w) {
        if (keepAspect && w > 0) h = h * screenWidth / w;
        w = screenWidth;
    }
    const int64_t room = static_cast<int64_t>(screenHeight) - captionHeight;
    if (screenHeight > 0 && room > 0 && room < h) {
        if (keepAspect && h > 0) w = w * room / h;
        h = room;
    }
    *width = static_cast<int32_t>(std::max<int64_t>(w, 1));
    *height = static_cast<int32_t>(std::max<int64_t>(h, 1));
}

bool Window_ChooseWallpaperRect(const std::vector<WindowMonitor>& monitors, int32_t primaryIndex,
                                const std::string& monitorArg, WindowMonitor* out) {
    if (monitors.empty()) return false;
    const size_t primary =
        primaryIndex >= 0 && static_cast<size_t>(primaryIndex) < monitors.size() ? primaryIndex : 0;
    if (monitorArg == "span") {
        int64_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        for (const WindowMonitor& m : monitors) {
            l = std::min<int64_t>(l, m.x);
            t = std::min<int64_t>(t, m.y);
            r = std::max<int64_t>(r, static_cast<int64_t>(m.x) + m.width);
            b = std::max<int64_t>(b, static_cast<int64_t>(m.y) + m.height);
        }
        *out = WindowMonitor{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l),
                             static_cast<int32_t>(b - t)};
        return true;
    }
    *out = monitors[primary];
    if (monitorArg.empty() || monitorArg == "main") return true;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(monitorArg.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0' && n >= 0 && static_cast<size_t>(n) < monitors.size())
        *out = monitors[static_cast<size_t>(n)];
    return true;
}

std::vector<WindowMonitor> Window_DesktopMonitors(int32_t* primaryIndex) {
    int primary = 0;
    std::vector<WindowMonitor> out;
    for (const OsRect& r : OsWindow_ListDisplays(&primary))
        out.push_back(WindowMonitor{r.x, r.y, r.width, r.height});
    *primaryIndex = primary;
    return out;
}

namespace {

bool Intersect(const OsRect& a, const OsRect& b, OsRect* out) {
    const int64_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const int64_t r = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    const int64_t bt = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    if (r <= l || bt <= t) return false;
    *out =
        OsRect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(bt - t)};
    return true;
}

// A region as disjoint rectangles: what is left of each after cutting the hole out, in at most four bands.
void Subtract(std::vector<OsRect>* region, const OsRect& hole) {
    std::vector<OsRect> left;
    for (const OsRect& r : *region) {
        OsRect cut;
        if (!Intersect(r, hole, &cut)) {
            left.push_back(r);
            continue;
        }
        const int right = r.x + r.width, bottom = r.y + r.height;
        if (cut.y > r.y) left.push_back(OsRect{r.x, r.y, r.width, cut.y - r.y});
        if (cut.y + cut.height < bottom)
            left.push_back(OsRect{r.x, cut.y + cut.height, r.width, bottom - cut.y - cut.height});
        if (cut.x > r.x) left.push_back(OsRect{r.x, cut.y, cut.x - r.x, cut.height});
        if (cut.x + cut.width < right)
            left.push_back(OsRect{cut.x + cut.width, cut.y, right - cut.x - cut.width, cut.height});
    }
    *region = std::move(left);
}

}  // namespace

bool Window_CoverTest() {
    OsWindow* w = g_MainWindow.window;
    if (!w) return false;
    OsRect own;
    OsWindow_GetPosition(w, &own.x, &own.y);
    OsWindow_GetClientSize(w, &own.width, &own.height);
    int primary = 0;
    std::vector<std::vector<OsRect>> regions;
    for (const OsRect& m : OsWindow_ListDisplays(&primary)) {
        OsRect part;
        if (Intersect(own, m, &part)) regions.push_back({part});
    }
    std::vector<OsOtherWindow> above;
    OsWindow_ListWindowsAbove(w, &above);
    auto anyVisible = [&] {
        return std::any_of(regions.begin(), regions.end(),
                           [](const std::vector<OsRect>& r) { return !r.empty(); });
    };
    for (const OsOtherWindow& other : above) {
        if (other.desktopIcons || !anyVisible()) break;
        if (!other.visible || other.cloaked || (other.layered && other.alpha < 255)) continue;
        for (std::vector<OsRect>& region : regions) Subtract(&region, other.rect);
    }
    return !anyVisible();
}

bool Window_Create(int32_t width, int32_t height, const MainWindowConfig& config) {
    MainWindowState& s = g_MainWindow;
    s = MainWindowState{};
    s.config = config;
    SharedRunnerBlock* block = Window_Block();
    const uint32_t flags = config.headerFlags;
    const bool wallpaper = config.wallpaperMode;
    const bool borderless = (flags & kWindowHeaderBorderless) != 0;

    OsDisplayInfo screen;
    OsWindow_GetDisplayInfo(&screen);

    s.windowedStyle =
        (flags & kWindowHeaderResizable) ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    s.fullscreenStyle = WS_POPUP | WS_SYSMENU;
    s.style = (borderless || wallpaper) ? (WS_POPUP | WS_SYSMENU) : s.windowedStyle;

    const bool inherited = SharedRunnerBlock_WasInherited() && SharedRunnerBlock_Get() != nullptr;
    int32_t x = -1, y = -1;
    bool fullscreenStart = false;
    if (inherited) {
        width = std::max(Load(block->clientWidth), 1);
        height = std::max(Load(block->clientHeight), 1);
        x = Load(block->clientX);
        y = Load(block->clientY);
        const uint32_t style = Load(block->windowStyle) & ~WS_VISIBLE;
        if (style) s.style = style;
    } else if (wallpaper) {
        std::vector<WindowMonitor> monitors;
        int32_t primary = 0;
        monitors = Window_DesktopMonitors(&primary);
        if (monitors.empty()) monitors.push_back(WindowMonitor{0, 0, screen.width, screen.height});
        WindowMonitor r;
        Window_ChooseWallpaperRect(monitors, primary, config.monitor, &r);
        s.originX = x = r.x;
        s.originY = y = r.y;
        width = std::max(r.width, 1);
        height = std::max(r.height, 1);
        Store(block->gameWidth, width);
        Store(block->gameHeight, height);
    } else {
        const int32_t caption = (borderless || config.captionHeight < 0) ? 0 : config.captionHeight;
        // Off-screen nothing is shown: the window keeps the game's size, and so its frames are not scaled.
        if (!screen.offscreen)
            Window_FitToScreen(&width, &height, screen.width, screen.height, caption, flags);
    }
    if (!inherited && (wallpaper || (flags & kWindowHeaderFullscreen))) {
        fullscreenStart = !wallpaper;
        s.style = WS_POPUP;
        Store(block->windowedWidth, width);
        Store(block->windowedHeight, height);
    }

    TraceConsole->Output("AdjustWindowRectEx\n");
    if (x < 0 && y < 0 && screen.width > 0 && !wallpaper) {
        x = (screen.width - width) / 2;
        y = (screen.height - height) / 2;
    }
    TraceConsole->Output("RegisterClassEx\n");
    TraceConsole->Output("CreateWindowEx\n");
    OsWindowDesc d;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    // Hidden until the first frame is presented, so no empty window shows while the game loads.
    d.flags = kOsWindowOpenGL | kOsWindowHidden;
    if (s.style & WS_THICKFRAME) d.flags |= kOsWindowResizable;
    if ((s.style & WS_POPUP) && !fullscreenStart) d.flags |= kOsWindowBorderless;
    if (fullscreenStart) d.flags |= kOsWindowFullscreen;
    d.proc = Window_Proc;
    std::string error;
    OsWindow* w = OsWindow_Create(d, &error);
    if (!w) {
        MainConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    s.window = w;

    // The caption and frame are known only once the window exists: fit the height again below them.
    if (!inherited && !wallpaper && !borderless && !fullscreenStart && config.captionHeight < 0 &&
        !screen.offscreen) {
        int32_t fw = width, fh = height;
        Window_FitToScreen(&fw, &fh, screen.width, screen.height, CaptionHeight(w), flags);
        if (fw != width || fh != height) {
            OsWindow_SetClientSize(w, fw, fh);
            OsWindow_SetPosition(w, (screen.width - fw) / 2, (screen.height - fh) / 2);
        }
    }
    if (inherited) RestorePlacement(w);

    Store(block->windowStyle, s.style & ~WS_VISIBLE);
    StoreClientState(w);
    s.lastNotedFullscreen = Window_InFullscreen() || Window_FullscreenRequested();

    OsWindow_SetCaption(w, config.caption);
    LoadIcons(w);
    const bool showCursor = (flags & kWindowHeaderShowCursor) && config.optionsShowCursor;
    OsCursor_SetShape(OsCursorShape::Arrow);
    OsCursor_SetVisible(showCursor);
    return true;
}

void Window_Destroy(OsWindow* window) {
    if (g_MainWindow.mouseHooked || g_MainWindow.timerExists) Window_SetMouseHook(false);
    if (window) OsWindow_Destroy(window);
    if (window == g_MainWindow.window) g_MainWindow.window = nullptr;
}

void Window_SavePlacement() {
    OsWindow* w = Main();
    if (!w) return;
    WindowPlacementRecord p{};
    p.length = kWindowPlacementLength;
    p.showCmd = OsWindow_IsMinimised(w) ? kShowMinimised : kShowNormal;
    int x = 0, y = 0, cw = 0, ch = 0;
    OsWindow_GetPosition(w, &x, &y);
    OsWindow_GetClientSize(w, &cw, &ch);
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = x;
    p.top = y;
    p.right = x + cw;
    p.bottom = y + ch;
    std::memcpy(Window_Block()->placement, &p, sizeof p);
    StoreClientState(w);
}

// ---- messages -------------------------------------------------------------------------------

// Closing the window ends the game; the line tells a launcher watching the output why.
static void EndGameOnClose() {
    MainConsole->Output("###game_end###254\n");
    OsWindow_PostQuit(0);
}

int64_t Window_Proc(const OsMessage& msg) {
    MainWindowState& s = g_MainWindow;
    switch (msg.message) {
        case WM_DESTROY:
            OsWindow_PostMessage(msg.window, WM_QUIT, 0, 0);
            return Default(msg);
        case WM_SIZE:
            RecordBrowserSize(msg.window);
            if (s.skipNextSize) {
                s.skipNextSize = false;
            } else if (!s.sizing) {
                OsWindow_PostMessage(nullptr, WM_ZV_SIZE_REQUEST, msg.wParam, msg.lParam);
            }
            return Default(msg);
        case WM_ACTIVATE:
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
            if (Window_InFullscreen() && !s.switching) {
                if ((msg.wParam & 0xFFFF) != WA_INACTIVE)
                    OsWindow_Restore(msg.window);
                else
                    OsWindow_Minimise(msg.window);
            }
            return 0;
        case WM_SETFOCUS:
            SetFocus(true);
            return 0;
        case WM_KILLFOCUS:
            SetFocus(false);
            FreeContactSlots();
            return 0;
        case WM_CLOSE:
            EndGameOnClose();
            return 0;
        case WM_ACTIVATEAPP:
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
            SetFocus(msg.wParam != 0);
            return 0;
        case WM_SETCURSOR:
            if ((msg.lParam & 0xFFFF) != kHitClient) return Default(msg);
            // The game's cursor is in place already; only a hidden one needs saying again.
            if (!s.config.optionsShowCursor) OsCursor_SetVisible(false);
            return 1;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETMINMAXINFO: {
            int cw = 0, ch = 0;
            OsWindow_GetClientSize(msg.window, &cw, &ch);
            if (cw > 0 && msg.lParam != 0) ApplyMinMax(reinterpret_cast<MinMaxInfo*>(msg.lParam));
            return 0;
        }
        case WM_NCACTIVATE:
            if (!s.focused && msg.wParam == 1) SetFocus(true);
            if (Window_FullscreenRequested() && !Window_InFullscreen() && !s.switching) {
                if (DebugConsole)
                    DebugConsole->Output("Trying to reset display as we're not in fullscreen\n");
                g_FrameDriver.displayChangeCountdown = 10;
            }
            return Default(msg);
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            ButtonDown();
            IO_HandleWindowMessage(msg);
            return Default(msg);
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            ButtonUp();
            IO_HandleWindowMessage(msg);
            return Default(msg);
        case WM_MOUSEWHEEL:
            if (static_cast<int16_t>(OsHiWord(msg.wParam)) == 0) return 1;
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
            return 0;
        case WM_MOUSEMOVE:
        case WM_DEVICECHANGE:
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
            return Default(msg);
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt+F4 is the system's: it closes the window.
            if (!IO_HandleWindowMessage(msg)) return Default(msg);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            IO_HandleWindowMessage(msg);
            return 0;
        case WM_CHAR:
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
            return 0;
        case WM_SYSCOMMAND:
            if ((msg.wParam & 0xFFF0) == SC_KEYMENU && msg.lParam == 13) {
                if (s.config.optionsAllowSwitching) ToggleFullscreen();
                return 0;
            }
            return Default(msg);
        case WM_MENUCHAR:
            return 0x10000;
        case WM_SIZING:
            s.sizing = true;
            return 0;
        case WM_EXITSIZEMOVE:
            if (s.sizing) {
                s.sizing = false;
                OsWindow_PostMessage(nullptr, WM_ZV_FORCED_SIZE_REQUEST, 0, 0);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<OsWindow*>(static_cast<intptr_t>(msg.lParam)) != msg.window) {
                s.heldButtons = 0;
                s.captured = false;
            }
            return 0;
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
            if (IO_HandleWindowMessage(msg)) return 0;
            return Default(msg);
        case WM_IME_NOTIFY:
            // The candidate window cannot show above a full-screen window.
            if (msg.wParam == 5 && Window_FullscreenRequested() && g_hooks.setFullscreen)
                g_hooks.setFullscreen(false);
            return Default(msg);
        default:
            return Default(msg);
    }
}

int64_t Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    const OsMessage msg{nullptr, message, wParam, lParam};
    switch (message) {
        case WM_ACTIVATE:
            if (wParam == 0 && lParam == 0 && g_hooks.registerPauseEvent) g_hooks.registerPauseEvent();
            return 0;
        case WM_CLOSE:
            EndGameOnClose();
            return 0;
        case WM_ACTIVATEAPP:
        case WM_CHAR:
        case WM_MOUSEMOVE:
        case WM_MOUSEWHEEL:
            IO_HandleWindowMessage(msg);
            return 0;
        case WM_DEVICECHANGE:
            if (g_hooks.refreshJoysticks) g_hooks.refreshJoysticks();
            Gamepad_ScanXInput();
            if (!g_MainWindow.config.noDirectInput) DirectInput_Rescan();
            return 0;
        case WM_ZV_SIZE_REQUEST:
            SizeRequest(wParam);
            return 0;
        case WM_ZV_FORCED_SIZE_REQUEST:
            ForcedSizeRequest();
            return 0;
        default:
            return 0;
    }
}

void Win32_BringWindowToFront() {
    if (OsWindow* w = Main()) OsWindow_BringToFront(w);
}

void Win32_PostQuit() {
    if (OsWindow* w = Main())
        OsWindow_PostMessage(w, WM_QUIT, 0, 0);
    else
        OsWindow_PostQuit(0);
}

void Win32_ProcessMessages() {
    if (!Thread_IsMainThread()) return;
    OsMessage msg;
    while (OsWindow_PeekMessage(&msg)) {
        if (msg.message == WM_QUIT) {
            g_MainWindow.running = false;
            g_MainWindow.quitReceived = true;
            return;
        }
        if (msg.window == nullptr)
            Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
        else
            OsWindow_DispatchMessage(msg);
    }
}

// ---- timer-driven frames ----------------------------------------------------------------------

void Window_SetMouseHook(bool on) {
    MainWindowState& s = g_MainWindow;
    if (on) {
        MainConsole->Output("#######!!!!!####### Hooking Mouse Input\n");
        // The platform delivers the wallpaper window's mouse input itself (see Window_HookMouseEvent).
        s.mouseHooked = true;
        s.timerDriven = true;
        g_FrameDriver.frameTimingEnabled = false;
        if (!s.timerExists) s.timerExists = g_timer->create && g_timer->create();
        Window_ArmFrameTimer();
        return;
    }
    s.mouseHooked = false;
    if (s.timerExists && g_timer->close) g_timer->close();
    s.timerExists = false;
    if (s.timerDriven) g_FrameDriver.frameTimingEnabled = true;
    s.timerDriven = false;
}

void Window_HookMouseEvent(uint32_t message, uint64_t wParam, int32_t screenX, int32_t screenY) {
    OsWindow* w = Main();
    if (!w || g_FrameDriver.covered) return;
    const int64_t where = OsMakeLParam(screenX - g_MainWindow.originX, screenY - g_MainWindow.originY);
    Window_Proc(OsMessage{w, message, wParam, where});
}

void Window_ArmFrameTimer() {
    if (!g_MainWindow.timerExists || !g_timer->arm) return;
    double fps = GameSpeed_GetFPS();
    if (!(fps > 0)) fps = 60;
    const int64_t due = -static_cast<int64_t>(10000000.0 / fps);
    if (!g_timer->arm(due)) MainConsole->Output("Unable to setup timer %08x\n", static_cast<unsigned>(errno));
}

void Window_FrameTimerRoutine() {
    Run_FrameDriver();
    Window_ArmFrameTimer();
}

bool Window_WaitFrameTimer(int64_t timeoutMicroseconds) {
    if (!g_MainWindow.timerExists || !g_timer->wait) return false;
    if (!g_timer->wait(timeoutMicroseconds)) return false;
    Window_FrameTimerRoutine();
    return true;
}

int32_t Display_GetFrequency() {
    OsDisplayInfo info;
    if (!OsWindow_GetDisplayInfo(&info)) return 0;
    return info.refreshRate > 0 ? info.refreshRate : 0;
}

static void F_DisplayGetFrequency(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ConstructValueReal(&result, Display_GetFrequency());
}

void Window_RegisterBuiltins() {
    Function_Register("display_get_frequency", F_DisplayGetFrequency, 0);
}
