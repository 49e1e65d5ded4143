// The window layer: the program's top-level window, its events delivered as window messages with
// virtual-key codes, the cursor, the clipboard and message boxes. A driver is one table of operations;
// the SDL driver talks to a real (or off-screen) display and the headless driver keeps everything in
// memory. Input of either kind, and scripted input from tests, goes through one translator, so the
// messages a test sees are the ones a player's keyboard and mouse produce.
//
// Main thread only, like the window it stands for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/codes.h"

struct OsWindow;

struct OsMessage {
    OsWindow* window = nullptr;  // null for a message posted to the thread
    uint32_t message = WM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

enum OsWindowFlags : uint32_t {
    kOsWindowResizable = 1u << 0,
    kOsWindowBorderless = 1u << 1,
    kOsWindowFullscreen = 1u << 2,
    kOsWindowHidden = 1u << 3,
    kOsWindowOpenGL = 1u << 4,  // the graphics device draws into it through an OpenGL context
};

// The window procedure: DispatchMessage hands it the window's messages, and destroying the window
// sends it WM_DESTROY before the record goes. Without one, messages go to OsWindow_DefaultProc.
using OsWindowProc = std::function<int64_t(const OsMessage& msg)>;

struct OsWindowDesc {
    int x = -1, y = -1;             // -1: centred on the screen
    int width = 640, height = 480;  // client size
    uint32_t flags = 0;
    std::string caption;
    OsWindowProc proc;
};

// The system cursors, in the order of the runner's cursor table.
enum class OsCursorShape {
    Arrow,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
    Count
};

struct OsDisplayInfo {
    int width = 0, height = 0;  // primary screen in pixels
    int refreshRate = 0;        // Hz, 0 when unknown
    float dpiX = 0, dpiY = 0;   // pixels per inch, 0 when the system does not say
    // The video system draws off-screen: the screen's size is a stand-in that nothing is shown on, so
    // a window need not fit inside it.
    bool offscreen = false;
};

// A rectangle in screen coordinates.
struct OsRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Another program's top-level window, as far as the system tells.
struct OsOtherWindow {
    OsRect rect;
    bool visible = true;
    bool cloaked = false;       // the compositor keeps it off the screen
    bool layered = false;       // drawn with its own opacity
    int alpha = 255;            // that opacity, 0 to 255
    bool desktopIcons = false;  // the desktop's own icon view: nothing below it is another program's
};

// Raw input as a driver (or a test) reports it, before translation into messages. Keys are virtual-key
// codes; the sided codes (VK_LSHIFT, VK_RCONTROL, VK_RMENU, ...) name which modifier key moved.
struct OsInputEvent {
    enum Kind {
        KeyDown,
        KeyUp,
        Text,         // text: UTF-8 characters typed
        MouseMove,    // x, y: client coordinates
        MouseButton,  // button 1 left, 2 right, 3 middle, 4 and 5 the extra buttons; down; x, y
        Wheel,        // wheelX, wheelY in notches (positive: away from the user / to the right)
        TouchDown,    // pointer: the driver's id of the touch; x, y: client coordinates
        TouchMove,
        TouchUp,
        FocusGained,
        FocusLost,
        Resized,  // x, y: new client size
        Moved,    // x, y: new position
        Minimised,
        Maximised,
        Restored,
        Shown,
        Hidden,
        CloseRequested,
        Quit,  // the program was asked to end (signal)
        DeviceChanged,
    };
    Kind kind = KeyDown;
    int key = 0;            // virtual-key code (KeyDown, KeyUp)
    bool repeat = false;    // auto-repeat key-down
    bool extended = false;  // the key sits in the extended block (arrows, right-hand modifiers, ...)
    bool down = false;      // MouseButton
    int button = 0;
    int64_t pointer = 0;
    int x = 0, y = 0;
    float wheelX = 0, wheelY = 0;
    std::string text;
};

struct OsWindowDriver {
    const char* name;
    bool (*init)(std::string* error);
    void (*shutdown)();
    // Creates the native window for w (w->desc is filled in); false with an error text on failure.
    bool (*create)(OsWindow* w, std::string* error);
    void (*destroy)(OsWindow* w);
    void (*setCaption)(OsWindow* w, const char* utf8);
    void (*setVisible)(OsWindow* w, bool visible);
    bool (*setFullscreen)(OsWindow* w, bool on);
    void (*setPosition)(OsWindow* w, int x, int y);
    void (*setClientSize)(OsWindow* w, int width, int height);
    void (*setSizeLimits)(OsWindow* w, int minW, int minH, int maxW, int maxH);  // <= 0: no limit
    void (*minimise)(OsWindow* w);
    void (*restore)(OsWindow* w);
    void (*raise)(OsWindow* w);
    // Reads the native geometry back (client size, position) into the window record.
    void (*sync)(OsWindow* w);
    // Hands every event that happened since the last call to sink, oldest first.
    void (*poll)(void (*sink)(OsWindow* w, const OsInputEvent& e));
    void (*setCursorVisible)(bool visible);
    void (*setCursorShape)(OsCursorShape shape);
    void (*setMouseCapture)(OsWindow* w, bool on);
    void (*warpMouse)(OsWindow* w, int x, int y);
    void (*getCursorScreenPos)(int* x, int* y);
    bool (*getDisplayInfo)(OsDisplayInfo* info);
    // Size of the frame around the client area: caption and top border, left, bottom, right.
    void (*getFrameSize)(OsWindow* w, int* top, int* left, int* bottom, int* right);
    bool (*numLockOn)();
    bool (*clipboardHasText)();
    bool (*clipboardGetText)(std::string* out);
    bool (*clipboardSetText)(const std::string& text);
    void* (*nativeHandle)(OsWindow* w);
    // Sets the window's icon from 32-bit RGBA pixels, rows top down; false when it cannot.
    bool (*setIcon)(OsWindow* w, const uint8_t* rgba, int width, int height);
    // Shows or hides the caption and frame; the client area keeps its place and size.
    void (*setBordered)(OsWindow* w, bool bordered);
    // The displays of the desktop in the system's order, and which is the primary; false when unknown.
    bool (*listDisplays)(std::vector<OsRect>* out, int* primary);
    // The other top-level windows stacked above w, topmost first; false when the system cannot say.
    bool (*listWindowsAbove)(OsWindow* w, std::vector<OsOtherWindow>* out);
};

// A driver names its operations after the members (Init, Shutdown, Create, ...) and builds its
// table with this, so every driver fills the members in the same order.
#define OS_WINDOW_DRIVER_TABLE(driverName)                                                                \
    OsWindowDriver {                                                                                      \
        driverName, Init, Shutdown, Create, Destroy, SetCaption, SetVisible, SetFullscreen, SetPosition,  \
            SetClientSize, SetSizeLimits, Minimise, Restore, Raise, Sync, Poll, SetCursorVisible,         \
            SetCursorShape, SetMouseCapture, WarpMouse, GetCursorScreenPos, GetDisplayInfo, GetFrameSize, \
            NumLockOn, ClipboardHasText, ClipboardGetText, ClipboardSetText, NativeHandle, SetIcon,       \
            SetBordered, ListDisplays, ListWindowsAbove                                                   \
    }

// The window record shared by the layer and its drivers.
struct OsWindow {
    OsWindowDesc desc;
    std::string caption;
    int x = 0, y = 0;
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    bool fullscreen = false;
    bool bordered = true;
    bool minimised = false;
    bool focused = false;
    void* driverData = nullptr;
};

// Drivers.
const OsWindowDriver* OsWindow_SdlDriver();
const OsWindowDriver* OsWindow_HeadlessDriver();

// Starts the layer with a driver (null: the SDL driver). False, with the reason, when it cannot start.
bool OsWindow_Init(const OsWindowDriver* driver, std::string* error = nullptr);
// With no display to show windows on (and no video driver chosen), the windowing driver's windows
// are made off-screen: they draw and take input as usual, nobody sees them. Answers whether it chose
// that. Call before OsWindow_Init.
bool OsWindow_OffscreenWithoutDisplay();
void OsWindow_Shutdown();
const OsWindowDriver* OsWindow_Driver();

OsWindow* OsWindow_Create(const OsWindowDesc& desc, std::string* error = nullptr);
// Sends WM_DESTROY to the window's procedure, drops its queued messages and frees it.
void OsWindow_Destroy(OsWindow* w);
OsWindow* OsWindow_Main();  // the oldest live window, or null

void OsWindow_SetCaption(OsWindow* w, const std::string& utf8);
const std::string& OsWindow_GetCaption(OsWindow* w);
void OsWindow_SetVisible(OsWindow* w, bool visible);
bool OsWindow_IsVisible(OsWindow* w);
bool OsWindow_SetFullscreen(OsWindow* w, bool on);
bool OsWindow_IsFullscreen(OsWindow* w);
bool OsWindow_IsMinimised(OsWindow* w);
bool OsWindow_HasFocus(OsWindow* w);
void OsWindow_SetPosition(OsWindow* w, int x, int y);
void OsWindow_GetPosition(OsWindow* w, int* x, int* y);
void OsWindow_SetClientSize(OsWindow* w, int width, int height);
void OsWindow_GetClientSize(OsWindow* w, int* width, int* height);
void OsWindow_SetSizeLimits(OsWindow* w, int minW, int minH, int maxW, int maxH);
void OsWindow_Minimise(OsWindow* w);
void OsWindow_Restore(OsWindow* w);
void OsWindow_BringToFront(OsWindow* w);
void OsWindow_GetFrameSize(OsWindow* w, int* top, int* left, int* bottom, int* right);
bool OsWindow_GetDisplayInfo(OsDisplayInfo* info);
// The desktop's displays; when the driver cannot list them, the primary screen alone (primary 0).
std::vector<OsRect> OsWindow_ListDisplays(int* primary);
// Other programs' top-level windows above w, topmost first; false when the system cannot say.
bool OsWindow_ListWindowsAbove(OsWindow* w, std::vector<OsOtherWindow>* out);
// An off-screen screen is a stand-in of any size: this sets it (0, 0: the driver's own). A playback
// takes the recorded screen's size so that what the game lays out by the screen comes out the same.
// A real screen keeps its size.
void OsWindow_SetOffscreenDisplaySize(int width, int height);
// The driver's own handle: the SDL_Window under the SDL driver (the graphics device makes its context
// on it); an opaque record under the headless driver.
void* OsWindow_NativeHandle(OsWindow* w);
bool OsWindow_SetIcon(OsWindow* w, const uint8_t* rgba, int width, int height);
void OsWindow_SetBordered(OsWindow* w, bool bordered);
bool OsWindow_IsBordered(OsWindow* w);

// Messages. Touches arrive as pointer messages: the low word of wParam is a pointer id (1 and up, the
// smallest free one, held for the life of the touch), the high word the pointer flags, and lParam the
// client position. Mouse messages that a display makes up from touches are not delivered.
// PeekMessage first hands out what was posted, then pumps the driver and translates its
// events; false when the queue is empty.
bool OsWindow_PeekMessage(OsMessage* out);
// Calls the procedure of the message's window (DefaultProc when it has none); 0 for thread messages.
int64_t OsWindow_DispatchMessage(const OsMessage& msg);
void OsWindow_PostMessage(OsWindow* w, uint32_t message, uint64_t wParam, int64_t lParam);
void OsWindow_PostQuit(int exitCode);
// What the system does with a message the window procedure leaves to it: Alt+F4 becomes a close
// command, a close command becomes WM_CLOSE, minimise and restore commands act on the window.
int64_t OsWindow_DefaultProc(const OsMessage& msg);

// Injected input (scripted tests, and keys the game presses itself): queued after whatever the driver
// already holds, then translated exactly as a driver's events are.
void OsWindow_InjectInput(OsWindow* w, const OsInputEvent& e);
void OsWindow_InjectKey(OsWindow* w, int vk, bool down, bool repeat = false);
void OsWindow_InjectText(OsWindow* w, const std::string& utf8);
void OsWindow_InjectMouseMove(OsWindow* w, int x, int y);
void OsWindow_InjectMouseButton(OsWindow* w, int button, bool down, int x, int y);
void OsWindow_InjectWheel(OsWindow* w, float notchesY);
// Types text as a keyboard would: letters, digits and space press and release their keys around the
// character (capitals with Shift held), "\n", "\b" and "\t" press Enter, Backspace and Tab, and
// every other character arrives as a character alone.
void OsWindow_InjectTyping(OsWindow* w, const std::string& utf8);
// Touches: kind is TouchDown, TouchMove or TouchUp; finger is any id that names the touch.
void OsWindow_InjectTouch(OsWindow* w, OsInputEvent::Kind kind, int64_t finger, int x, int y);

// Key state as the system keeps it while messages are delivered: bit 15 set while the key is down,
// bit 0 the toggle (Caps Lock, Num Lock, Scroll Lock). Sided and generic modifier codes both answer.
int16_t OsWindow_GetKeyState(int vk);

// Cursor.
void OsCursor_SetVisible(bool visible);
bool OsCursor_IsVisible();
void OsCursor_SetShape(OsCursorShape shape);
OsCursorShape OsCursor_GetShape();
void OsCursor_SetCapture(OsWindow* w, bool on);
void OsCursor_Warp(OsWindow* w, int x, int y);
void OsCursor_GetScreenPos(int* x, int* y);

// Clipboard (UTF-8 text).
bool OsClipboard_HasText();
std::string OsClipboard_GetText();                  // empty when the clipboard holds no text
bool OsClipboard_SetText(const std::string& utf8);  // empty text empties the clipboard

// Message boxes. On this platform the text goes to the console; tests replace the hook to answer.
using OsMessageBoxHook = std::function<int(const std::string& caption, const std::string& text)>;
int OsWindow_MessageBox(const std::string& caption, const std::string& text);
void OsWindow_SetMessageBoxHook(OsMessageBoxHook hook);  // empty: back to the console

// Headless driver controls for tests: the screen it reports (1920 x 1080 at 60 Hz until set), and the
// Num Lock state the layer starts with at its next OsWindow_Init.
void OsHeadless_SetDisplay(const OsDisplayInfo& info);
void OsHeadless_SetNumLock(bool on);
// The largest client area the stand-in system grants a window, full screen included, as a window
// manager that will not grow a window past a size does (0, 0: any size).
void OsHeadless_SetLargestWindow(int width, int height);
// The displays the stand-in desktop has (empty: the one screen of OsHeadless_SetDisplay), and the
// other programs' windows stacked above every window of ours, topmost first.
void OsHeadless_SetDisplays(const std::vector<OsRect>& displays, int primary);
void OsHeadless_SetWindowsAbove(const std::vector<OsOtherWindow>& windows);
