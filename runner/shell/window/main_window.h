// The runner's one top-level window: its creation (size, styles, icon, cursors), its window
// procedure, the handler for thread messages and the messages the procedure forwards, the message
// drain of the main loop, and timer-driven frames for the live-wallpaper mode.
//
// Main thread only. Calls that belong to higher areas (full screen, the pause event, gamepads, the
// modeless dialog) go through MainWindowHooks, which start-up fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/shell/job/shared_block.h"

// Private thread messages: a size request, and one that is applied whatever the state.
constexpr uint32_t WM_ZV_SIZE_REQUEST = WM_USER + 4;
constexpr uint32_t WM_ZV_FORCED_SIZE_REQUEST = WM_USER + 5;

// Window styles, with the values the shared block stores.
constexpr uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Header flags of the game data that the window reads.
constexpr uint32_t kWindowHeaderFullscreen = 0x1;
constexpr uint32_t kWindowHeaderKeepAspect = 0x10;
constexpr uint32_t kWindowHeaderShowCursor = 0x20;
constexpr uint32_t kWindowHeaderResizable = 0x40;
constexpr uint32_t kWindowHeaderBorderless = 0x4000;

struct WindowMonitor {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// What start-up knows before the window is made.
struct MainWindowConfig {
    uint32_t headerFlags = 0;
    bool optionsShowCursor = true;      // the options chunk shows the cursor
    bool optionsAllowSwitching = true;  // the options chunk lets Alt+Enter switch full screen
    bool wallpaperMode = false;         // live wallpaper
    std::string monitor;                // -monitor: "span", "main" or a number
    std::string caption;                // the display name
    std::string programFolder;          // where the window icon is looked for
    bool noDirectInput = false;         // -nodirectinput
    int32_t captionHeight = -1;         // caption and frame height; -1: what the platform reports
};

// Calls into higher areas. Null entries do nothing (or answer false).
struct MainWindowHooks {
    void (*setFullscreen)(bool on) = nullptr;  // asks the display code to switch
    void (*registerPauseEvent)() = nullptr;    // the game lost activation
    void (*refreshJoysticks)() = nullptr;      // WM_DEVICECHANGE
    // Decodes an image file into 32-bit RGBA pixels (rows top down); false when it cannot.
    bool (*loadImage)(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) = nullptr;
};
void Window_SetHooks(const MainWindowHooks& hooks);
const MainWindowHooks& Window_Hooks();

// The frame timer of timer-driven frames. The default waits on the steady clock; tests install a
// timer they fire by hand.
struct WindowFrameTimer {
    bool (*create)() = nullptr;
    // Arms the timer to fire once, after the given number of 100-nanosecond units; false on failure.
    bool (*arm)(int64_t dueIn100ns) = nullptr;
    void (*close)() = nullptr;
    // The main loop's wait: true when the timer fired (the caller then runs Window_FrameTimerRoutine).
    bool (*wait)(int64_t timeoutMicroseconds) = nullptr;
};
void Window_SetFrameTimer(const WindowFrameTimer* timer);  // null: the default

// State of the window, beside the words kept in the shared runner block.
struct MainWindowState {
    OsWindow* window = nullptr;
    MainWindowConfig config;
    uint32_t windowedStyle = 0;
    uint32_t fullscreenStyle = WS_POPUP | WS_SYSMENU;
    uint32_t style = 0;  // the style the window was created with
    int32_t heldButtons = 0;
    bool captured = false;  // the mouse is captured while buttons are held
    bool sizing = false;
    bool skipNextSize = false;
    bool focused = false;
    bool lastNotedFullscreen = false;             // the full-screen state the last size request saw
    int32_t wantedWidth = -1, wantedHeight = -1;  // the size a display change applies
    bool timerDriven = false;
    bool mouseHooked = false;
    bool timerExists = false;
    bool running = true;  // cleared by WM_QUIT
    bool quitReceived = false;
    bool hasIcon = false;
    bool switching = false;            // the display code is switching full screen
    int32_t originX = 0, originY = 0;  // window origin in screen coordinates
};
extern MainWindowState g_MainWindow;

// Full-screen bytes of the shared runner block (a private block when start-up made none): byte 65
// (`fullscreen`) full screen requested, 66 (`wantFullscreen`) exclusive full screen active, 67
// (`switchingFullscreen`) borderless full screen enabled.
SharedRunnerBlock* Window_Block();
bool Window_FullscreenRequested();
// Full screen in effect: exclusive, or borderless while requested.
bool Window_InFullscreen();

// Creates the window for a game of that size; false (with "Failed to create mainwindow") on failure.
bool Window_Create(int32_t width, int32_t height, const MainWindowConfig& config = MainWindowConfig());
int64_t Window_Proc(const OsMessage& msg);
int64_t Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Window_Destroy(OsWindow* window);
void Win32_BringWindowToFront();
void Win32_PostQuit();
void Win32_ProcessMessages();
void Window_SetMouseHook(bool on);
void Window_ArmFrameTimer();
// The timer's routine: one frame, then the timer again.
void Window_FrameTimerRoutine();
// The main loop's alertable wait in timer-driven mode: runs the routine when the timer fired.
bool Window_WaitFrameTimer(int64_t timeoutMicroseconds);
int32_t Display_GetFrequency();
// Registers display_get_frequency (the "Graphic.." group).
void Window_RegisterBuiltins();

// The wallpaper window's rectangle for a -monitor value: "span" the box around every monitor, a number
// that monitor when it exists, otherwise the primary one. False when there is no monitor.
bool Window_ChooseWallpaperRect(const std::vector<WindowMonitor>& monitors, int32_t primaryIndex,
                                const std::string& monitorArg, WindowMonitor* out);
// The desktop's monitors as the window layer lists them, in display order; none when it cannot tell.
std::vector<WindowMonitor> Window_DesktopMonitors(int32_t* primaryIndex);
// The live wallpaper's cover test, which the frame driver makes: the window's parts on each monitor,
// less every opaque, visible window stacked above it; true when nothing of it is left to see.
bool Window_CoverTest();
// The wallpaper's mouse hook: a mouse message at a screen position goes to the window procedure
// relative to the window origin, unless the window is covered.
void Window_HookMouseEvent(uint32_t message, uint64_t wParam, int32_t screenX, int32_t screenY);
// Writes the window's placement into the shared block for a runner that takes it over.
void Window_SavePlacement();
// The icon file looked for in the program folder.
constexpr const char* kWindowIconFile = "icon.png";

// The placement rule of window creation, apart for tests: screen size, caption height, flags.
void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t screenHeight,
                        int32_t captionHeight, uint32_t headerFlags);
