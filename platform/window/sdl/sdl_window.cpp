// The window driver over SDL2: a real window on a display, or an invisible one under SDL's
// off-screen video driver. SDL's keys become virtual-key codes here; everything after that is shared.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/window/window.h"

namespace {

SDL_Cursor* g_cursors[static_cast<int>(OsCursorShape::Count)] = {};

SDL_Window* Win(OsWindow* w) {
    return static_cast<SDL_Window*>(w->driverData);
}

// Full screen on an X server with no window manager: nobody answers the request to cover the
// screen, so the window would keep its size while the picture was made for the screen's. There the
// window covers its display itself, borderless, and goes back to its place when full screen ends.
struct BareFullscreen {
    bool on = false;
    bool bordered = true;
    SDL_Rect windowed{};
};
std::unordered_map<SDL_Window*, BareFullscreen> g_bare;

// Windows the X server moved or resized since the last poll. X reports no motion to a window that
// moves or changes size under a pointer at rest (leaving full screen for a window placed lower down,
// a window manager framing it), so the pointer's place in it would stay where the window's old place
// put it, and a click there would land on what the pointer had been over before. The server's own
// word that the window changed is awaited: a window manager applies a request when it gets to it.
std::unordered_map<unsigned long, SDL_Window*> g_xWindows;
std::unordered_set<SDL_Window*> g_placed;

// Whether the window lives on an X display that no window manager looks after (none has announced
// itself on the root window).
bool WithoutWindowManager(SDL_Window* sw) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sw, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool announced = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return !announced;
}

bool BareFullscreenOn(SDL_Window* sw) {
    const auto found = g_bare.find(sw);
    return found != g_bare.end() && found->second.on;
}

// Covers the window's display; false when its bounds are unknown.
bool EnterBareFullscreen(SDL_Window* sw) {
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(sw);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
    BareFullscreen& bare = g_bare[sw];
    SDL_GetWindowPosition(sw, &bare.windowed.x, &bare.windowed.y);
    SDL_GetWindowSize(sw, &bare.windowed.w, &bare.windowed.h);
    bare.bordered = (SDL_GetWindowFlags(sw) & SDL_WINDOW_BORDERLESS) == 0;
    SDL_SetWindowBordered(sw, SDL_FALSE);
    SDL_SetWindowPosition(sw, bounds.x, bounds.y);
    SDL_SetWindowSize(sw, bounds.w, bounds.h);
    SDL_RaiseWindow(sw);
    bare.on = true;
    return true;
}

void LeaveBareFullscreen(SDL_Window* sw) {
    BareFullscreen& bare = g_bare[sw];
    bare.on = false;
    SDL_SetWindowSize(sw, bare.windowed.w, bare.windowed.h);
    SDL_SetWindowPosition(sw, bare.windowed.x, bare.windowed.y);
    SDL_SetWindowBordered(sw, bare.bordered ? SDL_TRUE : SDL_FALSE);
}

// The frame a window manager put round the window (none before it did, or with none).
void FrameExtents(SDL_Window* sw, int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sw, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == None) return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, info.info.x11.window, extents, 0, 4, False, XA_CARDINAL,
                                          &type, &format, &count, &after, &data);
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        *left = static_cast<int>(v[0]);
        *right = static_cast<int>(v[1]);
        *top = static_cast<int>(v[2]);
        *bottom = static_cast<int>(v[3]);
    }
    if (data) XFree(data);
}

// A window in a frame on a screen no larger than the window: the window manager places it with its
// frame on the screen and the window's foot off it. There the window shrinks, keeping its shape, until
// it fits the display's usable area with its frame (the picture is letterboxed inside), and moves
// onto it. Full screen windows are left as they are.
void FitWindowed(SDL_Window* sw) {
    if (BareFullscreenOn(sw) || (SDL_GetWindowFlags(sw) & SDL_WINDOW_FULLSCREEN)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    FrameExtents(sw, &top, &left, &bottom, &right);
    if (top + left + bottom + right == 0) return;  // no frame (yet): the window manager places it
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(sw);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(sw, &w, &h);
    SDL_GetWindowPosition(sw, &x, &y);
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    if (w <= 0 || h <= 0 || roomW <= 0 || roomH <= 0) return;
    if (w > roomW || h > roomH) {
        const double scale = std::min(static_cast<double>(roomW) / w, static_cast<double>(roomH) / h);
        w = std::max(1, static_cast<int>(w * scale));
        h = std::max(1, static_cast<int>(h * scale));
        SDL_SetWindowSize(sw, w, h);
    }
    const int fitX = std::clamp(x, usable.x + left, usable.x + usable.w - right - w);
    const int fitY = std::clamp(y, usable.y + top, usable.y + usable.h - bottom - h);
    if (fitX != x || fitY != y) SDL_SetWindowPosition(sw, fitX, fitY);
}

// The pointer's place in the window as the X server has them now; false off the window, or off X.
bool PointerInWindow(SDL_Window* sw, int* x, int* y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sw, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y, &mask))
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(sw, &w, &h);
    return *x >= 0 && *y >= 0 && *x < w && *y < h;
}

// Letters and digits follow the keyboard layout, as their codes name the character on the key;
// every other key is known by its position.
int KeyToVk(const SDL_Keysym& k, bool* extended) {
    *extended = false;
    if (k.sym >= 'a' && k.sym <= 'z') return static_cast<int>(k.sym - 'a' + 'A');
    if (k.sym >= '0' && k.sym <= '9') return static_cast<int>(k.sym);
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    const SDL_Scancode sc = k.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        if (numLock) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
        static const int kNav[9] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR,
                                    VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
        return kNav[sc - SDL_SCANCODE_KP_1];
    }
    *extended = true;
    switch (sc) {
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_KP_DIVIDE:
            return VK_DIVIDE;
        case SDL_SCANCODE_INSERT:
            return VK_INSERT;
        case SDL_SCANCODE_DELETE:
            return VK_DELETE;
        case SDL_SCANCODE_HOME:
            return VK_HOME;
        case SDL_SCANCODE_END:
            return VK_END;
        case SDL_SCANCODE_PAGEUP:
            return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN:
            return VK_NEXT;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDL_SCANCODE_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDL_SCANCODE_LGUI:
            return VK_LWIN;
        case SDL_SCANCODE_RGUI:
            return VK_RWIN;
        case SDL_SCANCODE_APPLICATION:
            return VK_APPS;
        case SDL_SCANCODE_RCTRL:
            return VK_RCONTROL;
        case SDL_SCANCODE_RALT:
            return VK_RMENU;
        default:
            break;
    }
    *extended = false;
    switch (sc) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_RETURN:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH:
            return VK_OEM_5;
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return VK_OEM_102;
        case SDL_SCANCODE_CAPSLOCK:
            return VK_CAPITAL;
        case SDL_SCANCODE_SCROLLLOCK:
            return VK_SCROLL;
        case SDL_SCANCODE_PAUSE:
            return VK_PAUSE;
        case SDL_SCANCODE_KP_0:
            return numLock ? VK_NUMPAD0 : VK_INSERT;
        case SDL_SCANCODE_KP_PERIOD:
            return numLock ? VK_DECIMAL : VK_DELETE;
        case SDL_SCANCODE_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS:
            return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS:
            return VK_ADD;
        case SDL_SCANCODE_KP_COMMA:
            return VK_SEPARATOR;
        case SDL_SCANCODE_CLEAR:
            return VK_CLEAR;
        case SDL_SCANCODE_HELP:
            return VK_HELP;
        case SDL_SCANCODE_SELECT:
            return VK_SELECT;
        case SDL_SCANCODE_EXECUTE:
            return VK_EXECUTE;
        case SDL_SCANCODE_SLEEP:
            return VK_SLEEP;
        case SDL_SCANCODE_LSHIFT:
            return VK_LSHIFT;
        case SDL_SCANCODE_RSHIFT:
            return VK_RSHIFT;
        case SDL_SCANCODE_LCTRL:
            return VK_LCONTROL;
        case SDL_SCANCODE_LALT:
            return VK_LMENU;
        case SDL_SCANCODE_AC_BACK:
            return VK_BROWSER_BACK;
        case SDL_SCANCODE_AC_FORWARD:
            return VK_BROWSER_FORWARD;
        case SDL_SCANCODE_AC_REFRESH:
            return VK_BROWSER_REFRESH;
        case SDL_SCANCODE_AC_STOP:
            return VK_BROWSER_STOP;
        case SDL_SCANCODE_AC_SEARCH:
            return VK_BROWSER_SEARCH;
        case SDL_SCANCODE_AC_BOOKMARKS:
            return VK_BROWSER_FAVORITES;
        case SDL_SCANCODE_AC_HOME:
            return VK_BROWSER_HOME;
        case SDL_SCANCODE_MUTE:
        case SDL_SCANCODE_AUDIOMUTE:
            return VK_VOLUME_MUTE;
        case SDL_SCANCODE_VOLUMEDOWN:
            return VK_VOLUME_DOWN;
        case SDL_SCANCODE_VOLUMEUP:
            return VK_VOLUME_UP;
        case SDL_SCANCODE_AUDIONEXT:
            return VK_MEDIA_NEXT_TRACK;
        case SDL_SCANCODE_AUDIOPREV:
            return VK_MEDIA_PREV_TRACK;
        case SDL_SCANCODE_AUDIOSTOP:
            return VK_MEDIA_STOP;
        case SDL_SCANCODE_AUDIOPLAY:
            return VK_MEDIA_PLAY_PAUSE;
        case SDL_SCANCODE_MAIL:
            return VK_LAUNCH_MAIL;
        case SDL_SCANCODE_MEDIASELECT:
            return VK_LAUNCH_MEDIA_SELECT;
        case SDL_SCANCODE_COMPUTER:
            return VK_LAUNCH_APP1;
        case SDL_SCANCODE_CALCULATOR:
            return VK_LAUNCH_APP2;
        default:
            return 0;
    }
}

OsWindow* FromId(Uint32 id) {
    SDL_Window* sw = id ? SDL_GetWindowFromID(id) : nullptr;
    return sw ? static_cast<OsWindow*>(SDL_GetWindowData(sw, "zv.os")) : nullptr;
}

int Button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        case SDL_BUTTON_X1:
            return 4;
        case SDL_BUTTON_X2:
            return 5;
        default:
            return 0;
    }
}

bool Init(std::string* error) {
    // The runner decides what closing the window means, and minimises on focus loss itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    // The X server's own events, for its word that a window moved or changed size.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void Shutdown() {
    for (SDL_Cursor*& c : g_cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Create(OsWindow* w, std::string* error) {
    Uint32 flags = 0;
    if (w->desc.flags & kOsWindowResizable) flags |= SDL_WINDOW_RESIZABLE;
    if (w->desc.flags & kOsWindowBorderless) flags |= SDL_WINDOW_BORDERLESS;
    if (w->desc.flags & kOsWindowFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (w->desc.flags & kOsWindowOpenGL) flags |= SDL_WINDOW_OPENGL;
    flags |= (w->desc.flags & kOsWindowHidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const int x = w->desc.x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : w->desc.x;
    const int y = w->desc.y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : w->desc.y;
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((flags & SDL_WINDOW_OPENGL) && driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
        // An off-screen window is one buffer that keeps its pixels between presents, so the frame can be
        // drawn straight into it: give it the alpha, depth and stencil a render target has.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    }
    SDL_Window* sw = SDL_CreateWindow(w->desc.caption.c_str(), x, y, w->desc.width, w->desc.height, flags);
    if (!sw) {
        *error = SDL_GetError();
        return false;
    }
    SDL_SetWindowData(sw, "zv.os", w);
    w->driverData = sw;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sw, &info) && info.subsystem == SDL_SYSWM_X11)
        g_xWindows[static_cast<unsigned long>(info.info.x11.window)] = sw;
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) && WithoutWindowManager(sw)) {
        SDL_SetWindowFullscreen(sw, 0);
        EnterBareFullscreen(sw);
    }
    if (!(flags & SDL_WINDOW_HIDDEN)) FitWindowed(sw);
    return true;
}

void Destroy(OsWindow* w) {
    if (Win(w)) {
        g_bare.erase(Win(w));
        g_placed.erase(Win(w));
        for (auto it = g_xWindows.begin(); it != g_xWindows.end();)
            it = it->second == Win(w) ? g_xWindows.erase(it) : std::next(it);
        SDL_DestroyWindow(Win(w));
    }
    w->driverData = nullptr;
}

void SetCaption(OsWindow* w, const char* utf8) {
    SDL_SetWindowTitle(Win(w), utf8);
}

void SetVisible(OsWindow* w, bool visible) {
    if (visible) {
        SDL_ShowWindow(Win(w));
        FitWindowed(Win(w));
    } else {
        SDL_HideWindow(Win(w));
    }
}

bool SetFullscreen(OsWindow* w, bool on) {
    SDL_Window* sw = Win(w);
    if (BareFullscreenOn(sw)) {
        if (!on) {
            LeaveBareFullscreen(sw);
            FitWindowed(sw);
        }
        return true;
    }
    if (on && WithoutWindowManager(sw) && EnterBareFullscreen(sw)) return true;
    const bool done = SDL_SetWindowFullscreen(sw, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (done && !on) FitWindowed(sw);
    return done;
}

void SetPosition(OsWindow* w, int x, int y) {
    SDL_SetWindowPosition(Win(w), x, y);
}
void SetClientSize(OsWindow* w, int width, int height) {
    SDL_SetWindowSize(Win(w), width, height);
    FitWindowed(Win(w));
}

void SetSizeLimits(OsWindow* w, int minW, int minH, int maxW, int maxH) {
    // SDL takes no zero for "no limit": the smallest and a very large size stand for it.
    constexpr int kHuge = 1 << 15;
    SDL_SetWindowMinimumSize(Win(w), minW > 0 ? minW : 1, minH > 0 ? minH : 1);
    SDL_SetWindowMaximumSize(Win(w), maxW > 0 ? maxW : kHuge, maxH > 0 ? maxH : kHuge);
}

void Minimise(OsWindow* w) {
    SDL_MinimizeWindow(Win(w));
}
void Restore(OsWindow* w) {
    SDL_RestoreWindow(Win(w));
}
void Raise(OsWindow* w) {
    SDL_RaiseWindow(Win(w));
}

void Sync(OsWindow* w) {
    SDL_Window* sw = Win(w);
    SDL_GetWindowSize(sw, &w->clientWidth, &w->clientHeight);
    SDL_GetWindowPosition(sw, &w->x, &w->y);
    const Uint32 f = SDL_GetWindowFlags(sw);
    w->visible = (f & SDL_WINDOW_SHOWN) && !(f & SDL_WINDOW_HIDDEN);
    w->minimised = (f & SDL_WINDOW_MINIMIZED) != 0;
    w->fullscreen = (f & SDL_WINDOW_FULLSCREEN) != 0 || BareFullscreenOn(sw);
}

void Poll(void (*sink)(OsWindow* w, const OsInputEvent& e)) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        OsInputEvent e;
        OsWindow* w = nullptr;
        switch (ev.type) {
            case SDL_QUIT:
                e.kind = OsInputEvent::Quit;
                break;
            case SDL_WINDOWEVENT:
                w = FromId(ev.window.windowID);
                if (!w) continue;
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SHOWN:
                        e.kind = OsInputEvent::Shown;
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        e.kind = OsInputEvent::Hidden;
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        // The window manager framing and placing the window moves it.
                        FitWindowed(Win(w));
                        e.kind = OsInputEvent::Moved;
                        e.x = ev.window.data1;
                        e.y = ev.window.data2;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        e.kind = OsInputEvent::Resized;
                        e.x = ev.window.data1;
                        e.y = ev.window.data2;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        e.kind = OsInputEvent::Minimised;
                        break;
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        e.kind = OsInputEvent::Maximised;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        e.kind = OsInputEvent::Restored;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        e.kind = OsInputEvent::FocusGained;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        e.kind = OsInputEvent::FocusLost;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        e.kind = OsInputEvent::CloseRequested;
                        break;
                    default:
                        continue;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                w = FromId(ev.key.windowID);
                e.kind = ev.type == SDL_KEYDOWN ? OsInputEvent::KeyDown : OsInputEvent::KeyUp;
                e.key = KeyToVk(ev.key.keysym, &e.extended);
                e.repeat = ev.key.repeat != 0;
                if (e.key == 0) continue;
                break;
            }
            case SDL_TEXTINPUT:
                w = FromId(ev.text.windowID);
                e.kind = OsInputEvent::Text;
                e.text = ev.text.text;
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;  // touches come as pointers
                w = FromId(ev.motion.windowID);
                e.kind = OsInputEvent::MouseMove;
                e.x = ev.motion.x;
                e.y = ev.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID) continue;
                w = FromId(ev.button.windowID);
                e.kind = OsInputEvent::MouseButton;
                e.button = Button(ev.button.button);
                e.down = ev.type == SDL_MOUSEBUTTONDOWN;
                e.x = ev.button.x;
                e.y = ev.button.y;
                if (e.button == 0) continue;
                break;
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) continue;
                w = FromId(ev.wheel.windowID);
                const float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                e.kind = OsInputEvent::Wheel;
                e.wheelX = ev.wheel.preciseX * flip;
                e.wheelY = ev.wheel.preciseY * flip;
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window.
                w = FromId(ev.tfinger.windowID);
                OsWindow* target = w ? w : OsWindow_Main();
                if (!target) continue;
                e.kind = ev.type == SDL_FINGERDOWN ? OsInputEvent::TouchDown
                         : ev.type == SDL_FINGERUP ? OsInputEvent::TouchUp
                                                   : OsInputEvent::TouchMove;
                // Finger ids are per touch device; keep two devices' fingers apart.
                e.pointer = static_cast<int64_t>(ev.tfinger.fingerId) ^
                            (static_cast<int64_t>(ev.tfinger.touchId) << 20);
                e.x = static_cast<int>(ev.tfinger.x * static_cast<float>(target->clientWidth));
                e.y = static_cast<int>(ev.tfinger.y * static_cast<float>(target->clientHeight));
                break;
            }
            case SDL_SYSWMEVENT: {
                const SDL_SysWMmsg* msg = ev.syswm.msg;
                if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == ConfigureNotify) {
                    const auto found = g_xWindows.find(msg->msg.x11.event.xconfigure.window);
                    if (found != g_xWindows.end()) g_placed.insert(found->second);
                }
                continue;
            }
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
                e.kind = OsInputEvent::DeviceChanged;
                break;
            default:
                continue;
        }
        sink(w, e);
    }
    // The pointer's place in each window the server placed anew, once the window's events are in.
    for (SDL_Window* sw : g_placed) {
        OsWindow* w = static_cast<OsWindow*>(SDL_GetWindowData(sw, "zv.os"));
        OsInputEvent e;
        if (!w || !PointerInWindow(sw, &e.x, &e.y)) continue;
        e.kind = OsInputEvent::MouseMove;
        sink(w, e);
    }
    g_placed.clear();
}

void SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SetCursorShape(OsCursorShape shape) {
    // Shapes SDL does not have fall back to the arrow.
    static const SDL_SystemCursor kMap[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,    SDL_SYSTEM_CURSOR_SIZENWSE,
        SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,        SDL_SYSTEM_CURSOR_WAITARROW,
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL,
    };
    static_assert(sizeof(kMap) / sizeof(kMap[0]) == static_cast<size_t>(OsCursorShape::Count));
    const int i = static_cast<int>(shape);
    if (!g_cursors[i]) g_cursors[i] = SDL_CreateSystemCursor(kMap[i]);
    if (g_cursors[i]) SDL_SetCursor(g_cursors[i]);
}

void SetMouseCapture(OsWindow*, bool on) {
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}
void WarpMouse(OsWindow* w, int x, int y) {
    SDL_WarpMouseInWindow(Win(w), x, y);
}
void GetCursorScreenPos(int* x, int* y) {
    SDL_GetGlobalMouseState(x, y);
}

bool GetDisplayInfo(OsDisplayInfo* info) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    info->width = mode.w;
    info->height = mode.h;
    info->refreshRate = mode.refresh_rate;
    const char* driver = SDL_GetCurrentVideoDriver();
    info->offscreen =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0) {
        info->dpiX = horizontal;
        info->dpiY = vertical;
    }
    return true;
}

bool ListDisplays(std::vector<OsRect>* out, int* primary) {
    const int n = SDL_GetNumVideoDisplays();
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) out->push_back(OsRect{r.x, r.y, r.w, r.h});
    }
    // The display at the origin is the primary one; the first listed when none is.
    *primary = 0;
    for (size_t i = 0; i < out->size(); ++i)
        if ((*out)[i].x == 0 && (*out)[i].y == 0) {
            *primary = static_cast<int>(i);
            break;
        }
    return !out->empty();
}

// The opacity a compositing manager is asked to draw an X window with; 255 when none is set.
int X11Opacity(Display* display, Window window) {
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", True);
    if (opacity == None) return 255;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int alpha = 255;
    if (XGetWindowProperty(display, window, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        alpha = static_cast<int>((*reinterpret_cast<unsigned long*>(data) >> 24) & 0xFF);
    if (data) XFree(data);
    return alpha;
}

// On X the root's children come bottom to top; the window's own frame is the child that holds it.
bool ListWindowsAbove(OsWindow* w, std::vector<OsOtherWindow>* out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Win(w), &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Window own = info.info.x11.window, root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    for (;;) {
        if (!XQueryTree(display, own, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        own = parent;
    }
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    size_t mine = count;
    for (size_t i = 0; i < count; ++i)
        if (children[i] == own) mine = i;
    for (size_t i = count; i-- > mine + 1;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.c_class == InputOnly) continue;
        OsOtherWindow other;
        other.rect = OsRect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
        other.visible = a.map_state == IsViewable;
        other.alpha = X11Opacity(display, children[i]);
        other.layered = other.alpha < 255;
        out->push_back(other);
    }
    if (children) XFree(children);
    return mine < count;
}

void GetFrameSize(OsWindow* w, int* top, int* left, int* bottom, int* right) {
    if (SDL_GetWindowBordersSize(Win(w), top, left, bottom, right) != 0) *top = *left = *bottom = *right = 0;
}

bool NumLockOn() {
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

bool ClipboardHasText() {
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool ClipboardGetText(std::string* out) {
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *out = text;
    SDL_free(text);
    return true;
}

bool ClipboardSetText(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void SetBordered(OsWindow* w, bool bordered) {
    SDL_SetWindowBordered(Win(w), bordered ? SDL_TRUE : SDL_FALSE);
}

void* NativeHandle(OsWindow* w) {
    return Win(w);
}

bool SetIcon(OsWindow* w, const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return false;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return false;
    SDL_SetWindowIcon(Win(w), icon);
    SDL_FreeSurface(icon);
    return true;
}

const OsWindowDriver kSdlDriver = OS_WINDOW_DRIVER_TABLE("sdl");

}  // namespace

const OsWindowDriver* OsWindow_SdlDriver() {
    return &kSdlDriver;
}
