// The driver-independent half of the window layer: the window list, the message queue, the
// translation of raw input into messages, the key-state table, cursor bookkeeping and message boxes.
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

struct Layer {
    const OsWindowDriver* driver = nullptr;
    std::vector<OsWindow*> windows;  // creation order
    std::deque<OsMessage> queue;
    uint8_t keyDown[256] = {};
    uint8_t keyToggled[256] = {};
    uint32_t buttonsHeld = 0;  // bit b-1 for mouse button b
    int mouseX = 0, mouseY = 0;
    bool cursorVisible = true;
    OsCursorShape cursorShape = OsCursorShape::Arrow;
    OsMessageBoxHook messageBoxHook;
    struct Touch {
        int64_t finger;
        uint16_t pointerId;
    };
    std::vector<Touch> touches;
    int offscreenWidth = 0, offscreenHeight = 0;  // the stand-in screen's size when set
};

Layer g;

bool Live(OsWindow* w) {
    return w && std::find(g.windows.begin(), g.windows.end(), w) != g.windows.end();
}

void Post(OsWindow* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    g.queue.push_back(OsMessage{w, message, wParam, lParam});
}

bool Down(int vk) {
    return vk >= 0 && vk < 256 && g.keyDown[vk];
}

// Keys that sit in the extended block of a full keyboard; used when a test does not say.
bool ExtendedByDefault(int vk) {
    switch (vk) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_INSERT:
        case VK_DELETE:
        case VK_DIVIDE:
        case VK_NUMLOCK:
        case VK_SNAPSHOT:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_RCONTROL:
        case VK_RMENU:
            return true;
        default:
            return false;
    }
}

uint32_t MouseKeyFlags() {
    uint32_t f = 0;
    if (g.buttonsHeld & 1) f |= MK_LBUTTON;
    if (g.buttonsHeld & 2) f |= MK_RBUTTON;
    if (g.buttonsHeld & 4) f |= MK_MBUTTON;
    if (g.buttonsHeld & 8) f |= MK_XBUTTON1;
    if (g.buttonsHeld & 16) f |= MK_XBUTTON2;
    if (Down(VK_SHIFT)) f |= MK_SHIFT;
    if (Down(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

void SetKey(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    if (down && !g.keyDown[vk]) g.keyToggled[vk] ^= 1;
    g.keyDown[vk] = down ? 1 : 0;
}

// A modifier key reaches the window under its generic code; the side is told by the scan code
// (shift) or the extended bit (control, alt), as a full keyboard reports them.
void TranslateKey(OsWindow* w, const OsInputEvent& e) {
    const bool down = e.kind == OsInputEvent::KeyDown;
    int vk = e.key & 0xFF;
    int sided = 0;
    uint32_t scan = 0;
    bool extended = e.extended;
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_SHIFT:
            sided = vk == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT;
            scan = sided == VK_RSHIFT ? 0x36 : 0x2A;
            extended = false;
            vk = VK_SHIFT;
            break;
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_CONTROL:
            sided = (vk == VK_RCONTROL || (vk == VK_CONTROL && e.extended)) ? VK_RCONTROL : VK_LCONTROL;
            scan = 0x1D;
            extended = sided == VK_RCONTROL;
            vk = VK_CONTROL;
            break;
        case VK_LMENU:
        case VK_RMENU:
        case VK_MENU:
            sided = (vk == VK_RMENU || (vk == VK_MENU && e.extended)) ? VK_RMENU : VK_LMENU;
            scan = 0x38;
            extended = sided == VK_RMENU;
            vk = VK_MENU;
            break;
        default:
            break;
    }
    const bool wasDown = Down(sided ? sided : vk);
    if (sided) {
        SetKey(sided, down);
        const int left = sided == VK_LSHIFT || sided == VK_RSHIFT       ? VK_LSHIFT
                         : sided == VK_LCONTROL || sided == VK_RCONTROL ? VK_LCONTROL
                                                                        : VK_LMENU;
        SetKey(vk, Down(left) || Down(left + 1));
    } else {
        SetKey(vk, down);
    }

    const bool alt = Down(VK_MENU);
    const bool ctrl = Down(VK_CONTROL);
    const bool sys = (vk == VK_F10) || (vk == VK_MENU && !ctrl) || (alt && !ctrl);
    int64_t lParam = 1 | (static_cast<int64_t>(scan) << 16);
    if (extended) lParam |= KF_EXTENDED_BIT;
    if (alt && sys) lParam |= KF_ALTDOWN_BIT;
    if (down) {
        if (e.repeat || wasDown) lParam |= KF_REPEAT_BIT;
    } else {
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    }
    Post(w, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
         static_cast<uint64_t>(vk), lParam);
    if (!down) return;

    // Keys whose characters come from the key itself rather than from text input.
    if (sys) {
        // Alt+Enter: the system turns it into the keyboard-menu command with the Enter character.
        if (vk == VK_RETURN && !e.repeat && !wasDown) Post(w, WM_SYSCOMMAND, SC_KEYMENU, 13);
        return;
    }
    int ch = 0;
    if (vk == VK_BACK)
        ch = ctrl ? 0x7F : 8;
    else if (vk == VK_RETURN)
        ch = ctrl ? 10 : 13;
    else if (vk == VK_TAB && !ctrl)
        ch = 9;
    else if (vk == VK_ESCAPE)
        ch = 27;
    else if (ctrl && !alt && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    if (ch) Post(w, WM_CHAR, static_cast<uint64_t>(ch), lParam);
}

// Decodes UTF-8 into code points; a malformed sequence gives U+FFFD for its first byte.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = static_cast<uint8_t>(s[i]);
        const int extra = c < 0x80             ? 0
                          : (c & 0xE0) == 0xC0 ? 1
                          : (c & 0xF0) == 0xE0 ? 2
                          : (c & 0xF8) == 0xF0 ? 3
                                               : -1;
        uint32_t cp = extra <= 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void PostChar(OsWindow* w, uint32_t cp) {
    // With the left Alt alone held, typing makes system characters, which the game does not take.
    // (The right Alt is the character-composing key on many layouts, so its text stays.)
    if (Down(VK_LMENU) && !Down(VK_CONTROL)) return;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        Post(w, WM_CHAR, 0xD800 + (cp >> 10), 1);
        Post(w, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
    } else {
        Post(w, WM_CHAR, cp, 1);
    }
}

void TranslateText(OsWindow* w, const std::string& text) {
    for (uint32_t cp : DecodeUtf8(text)) PostChar(w, cp);
}

void TranslateButton(OsWindow* w, const OsInputEvent& e) {
    if (e.button < 1 || e.button > 5) return;
    static const int kVk[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    const uint32_t bit = 1u << (e.button - 1);
    if (e.down)
        g.buttonsHeld |= bit;
    else
        g.buttonsHeld &= ~bit;
    SetKey(kVk[e.button - 1], e.down);
    g.mouseX = e.x;
    g.mouseY = e.y;
    uint32_t msg = 0;
    uint64_t wParam = MouseKeyFlags();
    switch (e.button) {
        case 1:
            msg = e.down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case 2:
            msg = e.down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case 3:
            msg = e.down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            msg = e.down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            wParam |= static_cast<uint64_t>(e.button == 4 ? XBUTTON1 : XBUTTON2) << 16;
            break;
    }
    Post(w, msg, wParam, OsMakeLParam(e.x, e.y));
}

void TranslateWheel(OsWindow* w, const OsInputEvent& e) {
    int sx = 0, sy = 0;
    OsCursor_GetScreenPos(&sx, &sy);
    const int64_t where = OsMakeLParam(sx, sy);
    const int dy = static_cast<int>(std::lround(e.wheelY * WHEEL_DELTA));
    const int dx = static_cast<int>(std::lround(e.wheelX * WHEEL_DELTA));
    // The delta sits in the high word, so a downward turn makes the 32-bit wParam negative.
    if (dy != 0) Post(w, WM_MOUSEWHEEL, static_cast<uint32_t>((dy & 0xFFFF) << 16) | MouseKeyFlags(), where);
    if (dx != 0) Post(w, WM_MOUSEHWHEEL, static_cast<uint32_t>((dx & 0xFFFF) << 16) | MouseKeyFlags(), where);
}

void TranslateTouch(OsWindow* w, const OsInputEvent& e) {
    auto it = std::find_if(g.touches.begin(), g.touches.end(),
                           [&](const Layer::Touch& t) { return t.finger == e.pointer; });
    constexpr uint32_t kContact =
        POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON;
    const int64_t where = OsMakeLParam(e.x, e.y);
    if (e.kind == OsInputEvent::TouchDown) {
        if (it != g.touches.end()) return;  // already down
        uint16_t id = 1;
        while (std::any_of(g.touches.begin(), g.touches.end(),
                           [&](const Layer::Touch& t) { return t.pointerId == id; }))
            ++id;
        uint32_t flags = kContact | POINTER_MESSAGE_FLAG_NEW;
        if (g.touches.empty()) flags |= POINTER_MESSAGE_FLAG_PRIMARY;
        g.touches.push_back(Layer::Touch{e.pointer, id});
        Post(w, WM_POINTERDOWN, id | (static_cast<uint64_t>(flags) << 16), where);
        return;
    }
    if (it == g.touches.end()) return;
    const uint16_t id = it->pointerId;
    if (e.kind == OsInputEvent::TouchMove) {
        Post(w, WM_POINTERUPDATE, id | (static_cast<uint64_t>(kContact) << 16), where);
    } else {
        g.touches.erase(it);
        Post(w, WM_POINTERUP, id | (static_cast<uint64_t>(POINTER_MESSAGE_FLAG_INRANGE) << 16), where);
    }
}

int64_t ClientSizeParam(OsWindow* w) {
    return OsMakeLParam(w->clientWidth, w->clientHeight);
}

void Translate(OsWindow* w, const OsInputEvent& e) {
    if (!Live(w)) return;
    switch (e.kind) {
        case OsInputEvent::KeyDown:
        case OsInputEvent::KeyUp:
            TranslateKey(w, e);
            break;
        case OsInputEvent::Text:
            TranslateText(w, e.text);
            break;
        case OsInputEvent::MouseMove:
            g.mouseX = e.x;
            g.mouseY = e.y;
            Post(w, WM_MOUSEMOVE, MouseKeyFlags(), OsMakeLParam(e.x, e.y));
            break;
        case OsInputEvent::MouseButton:
            TranslateButton(w, e);
            break;
        case OsInputEvent::Wheel:
            TranslateWheel(w, e);
            break;
        case OsInputEvent::TouchDown:
        case OsInputEvent::TouchMove:
        case OsInputEvent::TouchUp:
            TranslateTouch(w, e);
            break;
        case OsInputEvent::FocusGained:
            if (w->focused) break;
            w->focused = true;
            Post(w, WM_ACTIVATEAPP, 1, 0);
            Post(w, WM_NCACTIVATE, 1, 0);
            Post(w, WM_ACTIVATE, WA_ACTIVE, 0);
            Post(w, WM_SETFOCUS, 0, 0);
            break;
        case OsInputEvent::FocusLost:
            if (!w->focused) break;
            w->focused = false;
            // Releases go to whichever window has the focus now; forget what is held so no key or
            // button stays down here.
            for (int k = 0; k < 256; ++k) g.keyDown[k] = 0;
            g.buttonsHeld = 0;
            g.touches.clear();
            Post(w, WM_NCACTIVATE, 0, 0);
            Post(w, WM_ACTIVATE, WA_INACTIVE, 0);
            Post(w, WM_ACTIVATEAPP, 0, 0);
            Post(w, WM_KILLFOCUS, 0, 0);
            break;
        case OsInputEvent::Resized:
            w->clientWidth = e.x;
            w->clientHeight = e.y;
            if (!w->minimised) Post(w, WM_SIZE, SIZE_RESTORED, ClientSizeParam(w));
            break;
        case OsInputEvent::Moved:
            w->x = e.x;
            w->y = e.y;
            Post(w, WM_MOVE, 0, OsMakeLParam(e.x, e.y));
            break;
        case OsInputEvent::Minimised:
            w->minimised = true;
            Post(w, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case OsInputEvent::Maximised:
            w->minimised = false;
            if (g.driver) g.driver->sync(w);
            Post(w, WM_SIZE, SIZE_MAXIMIZED, ClientSizeParam(w));
            break;
        case OsInputEvent::Restored:
            w->minimised = false;
            if (g.driver) g.driver->sync(w);
            Post(w, WM_SIZE, SIZE_RESTORED, ClientSizeParam(w));
            break;
        case OsInputEvent::Shown:
            w->visible = true;
            Post(w, WM_SHOWWINDOW, 1, 0);
            break;
        case OsInputEvent::Hidden:
            w->visible = false;
            Post(w, WM_SHOWWINDOW, 0, 0);
            break;
        case OsInputEvent::CloseRequested:
            Post(w, WM_CLOSE, 0, 0);
            break;
        case OsInputEvent::Quit:
            Post(nullptr, WM_QUIT, 0, 0);
            break;
        case OsInputEvent::DeviceChanged:
            Post(w, WM_DEVICECHANGE, 0x0007, 0);  // the device tree changed
            break;
    }
}

// Events without a window (quit, devices) belong to the main window.
void Sink(OsWindow* w, const OsInputEvent& e) {
    if (e.kind == OsInputEvent::Quit) {
        Post(nullptr, WM_QUIT, 0, 0);
        return;
    }
    Translate(w ? w : OsWindow_Main(), e);
}

// Injected input comes after everything the driver already has, as it would on a real queue.
void Inject(OsWindow* w, const OsInputEvent& e) {
    if (g.driver) g.driver->poll(&Sink);
    Sink(w, e);
}

}  // namespace

bool OsWindow_OffscreenWithoutDisplay() {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER"))
        return false;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return true;
}

bool OsWindow_Init(const OsWindowDriver* driver, std::string* error) {
    if (g.driver) OsWindow_Shutdown();
    if (!driver) driver = OsWindow_SdlDriver();
    std::string err;
    if (!driver->init(&err)) {
        if (error) *error = err;
        return false;
    }
    OsMessageBoxHook hook = std::move(g.messageBoxHook);
    g = Layer{};
    g.messageBoxHook = std::move(hook);
    g.driver = driver;
    g.keyToggled[VK_NUMLOCK] = driver->numLockOn() ? 1 : 0;
    return true;
}

void OsWindow_Shutdown() {
    if (!g.driver) return;
    while (!g.windows.empty()) OsWindow_Destroy(g.windows.back());
    g.driver->shutdown();
    OsMessageBoxHook hook = std::move(g.messageBoxHook);
    g = Layer{};
    g.messageBoxHook = std::move(hook);
}

const OsWindowDriver* OsWindow_Driver() {
    return g.driver;
}

OsWindow* OsWindow_Create(const OsWindowDesc& desc, std::string* error) {
    if (!g.driver) {
        if (error) *error = "window layer not started";
        return nullptr;
    }
    auto* w = new OsWindow;
    w->desc = desc;
    w->caption = desc.caption;
    w->clientWidth = desc.width;
    w->clientHeight = desc.height;
    w->visible = !(desc.flags & kOsWindowHidden);
    w->fullscreen = (desc.flags & kOsWindowFullscreen) != 0;
    w->bordered = (desc.flags & kOsWindowBorderless) == 0;
    std::string err;
    if (!g.driver->create(w, &err)) {
        if (error) *error = err;
        delete w;
        return nullptr;
    }
    g.driver->sync(w);
    g.windows.push_back(w);
    g.driver->setCursorVisible(g.cursorVisible);
    return w;
}

void OsWindow_Destroy(OsWindow* w) {
    if (!Live(w)) return;
    if (w->desc.proc) w->desc.proc(OsMessage{w, WM_DESTROY, 0, 0});
    g.windows.erase(std::find(g.windows.begin(), g.windows.end(), w));
    g.queue.erase(
        std::remove_if(g.queue.begin(), g.queue.end(), [w](const OsMessage& m) { return m.window == w; }),
        g.queue.end());
    g.driver->destroy(w);
    delete w;
}

OsWindow* OsWindow_Main() {
    return g.windows.empty() ? nullptr : g.windows.front();
}

void OsWindow_SetCaption(OsWindow* w, const std::string& utf8) {
    if (!Live(w)) return;
    w->caption = utf8;
    g.driver->setCaption(w, utf8.c_str());
}

const std::string& OsWindow_GetCaption(OsWindow* w) {
    static const std::string kNone;
    return Live(w) ? w->caption : kNone;
}

void OsWindow_SetVisible(OsWindow* w, bool visible) {
    if (Live(w)) g.driver->setVisible(w, visible);
}
bool OsWindow_IsVisible(OsWindow* w) {
    return Live(w) && w->visible;
}

bool OsWindow_SetFullscreen(OsWindow* w, bool on) {
    if (!Live(w)) return false;
    if (!g.driver->setFullscreen(w, on)) return false;
    w->fullscreen = on;
    g.driver->sync(w);
    return true;
}
bool OsWindow_IsFullscreen(OsWindow* w) {
    return Live(w) && w->fullscreen;
}
bool OsWindow_IsMinimised(OsWindow* w) {
    return Live(w) && w->minimised;
}
bool OsWindow_HasFocus(OsWindow* w) {
    return Live(w) && w->focused;
}

void OsWindow_SetPosition(OsWindow* w, int x, int y) {
    if (!Live(w)) return;
    g.driver->setPosition(w, x, y);
    g.driver->sync(w);
}
void OsWindow_GetPosition(OsWindow* w, int* x, int* y) {
    *x = Live(w) ? w->x : 0;
    *y = Live(w) ? w->y : 0;
}
void OsWindow_SetClientSize(OsWindow* w, int width, int height) {
    if (!Live(w) || width <= 0 || height <= 0) return;
    g.driver->setClientSize(w, width, height);
    g.driver->sync(w);
}
void OsWindow_GetClientSize(OsWindow* w, int* width, int* height) {
    *width = Live(w) ? w->clientWidth : 0;
    *height = Live(w) ? w->clientHeight : 0;
}
void OsWindow_SetSizeLimits(OsWindow* w, int minW, int minH, int maxW, int maxH) {
    if (Live(w)) g.driver->setSizeLimits(w, minW, minH, maxW, maxH);
}
void OsWindow_Minimise(OsWindow* w) {
    if (Live(w)) g.driver->minimise(w);
}
void OsWindow_Restore(OsWindow* w) {
    if (Live(w)) g.driver->restore(w);
}
void OsWindow_BringToFront(OsWindow* w) {
    if (!Live(w)) return;
    g.driver->setVisible(w, true);
    g.driver->raise(w);
}
void OsWindow_GetFrameSize(OsWindow* w, int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
    if (Live(w)) g.driver->getFrameSize(w, top, left, bottom, right);
}
bool OsWindow_GetDisplayInfo(OsDisplayInfo* info) {
    *info = OsDisplayInfo{};
    if (!g.driver || !g.driver->getDisplayInfo(info)) return false;
    if (info->offscreen && g.offscreenWidth > 0 && g.offscreenHeight > 0) {
        info->width = g.offscreenWidth;
        info->height = g.offscreenHeight;
    }
    return true;
}
std::vector<OsRect> OsWindow_ListDisplays(int* primary) {
    std::vector<OsRect> out;
    *primary = 0;
    if (g.driver && g.driver->listDisplays(&out, primary) && !out.empty()) {
        if (*primary < 0 || static_cast<size_t>(*primary) >= out.size()) *primary = 0;
        return out;
    }
    out.clear();
    *primary = 0;
    OsDisplayInfo screen;
    OsWindow_GetDisplayInfo(&screen);
    out.push_back(OsRect{0, 0, screen.width, screen.height});
    return out;
}
bool OsWindow_ListWindowsAbove(OsWindow* w, std::vector<OsOtherWindow>* out) {
    out->clear();
    return Live(w) && g.driver->listWindowsAbove(w, out);
}
void OsWindow_SetOffscreenDisplaySize(int width, int height) {
    g.offscreenWidth = width > 0 && height > 0 ? width : 0;
    g.offscreenHeight = width > 0 && height > 0 ? height : 0;
}
void* OsWindow_NativeHandle(OsWindow* w) {
    return Live(w) ? g.driver->nativeHandle(w) : nullptr;
}

bool OsWindow_SetIcon(OsWindow* w, const uint8_t* rgba, int width, int height) {
    return Live(w) && g.driver->setIcon(w, rgba, width, height);
}

void OsWindow_SetBordered(OsWindow* w, bool bordered) {
    if (!Live(w) || w->bordered == bordered) return;
    g.driver->setBordered(w, bordered);
    w->bordered = bordered;
    g.driver->sync(w);
}
bool OsWindow_IsBordered(OsWindow* w) {
    return Live(w) && w->bordered;
}

bool OsWindow_PeekMessage(OsMessage* out) {
    if (g.queue.empty() && g.driver) g.driver->poll(&Sink);
    if (g.queue.empty()) return false;
    *out = g.queue.front();
    g.queue.pop_front();
    return true;
}

int64_t OsWindow_DispatchMessage(const OsMessage& msg) {
    if (!Live(msg.window)) return 0;
    if (msg.window->desc.proc) return msg.window->desc.proc(msg);
    return OsWindow_DefaultProc(msg);
}

void OsWindow_PostMessage(OsWindow* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (w && !Live(w)) return;
    Post(w, message, wParam, lParam);
}

void OsWindow_PostQuit(int exitCode) {
    Post(nullptr, WM_QUIT, static_cast<uint64_t>(exitCode), 0);
}

int64_t OsWindow_DefaultProc(const OsMessage& msg) {
    OsWindow* w = msg.window;
    if (!Live(w)) return 0;
    switch (msg.message) {
        case WM_SYSKEYDOWN:
            if (msg.wParam == static_cast<uint64_t>(VK_F4) && (msg.lParam & KF_ALTDOWN_BIT))
                Post(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            switch (msg.wParam & 0xFFF0) {
                case SC_CLOSE:
                    Post(w, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    g.driver->minimise(w);
                    break;
                case SC_RESTORE:
                    g.driver->restore(w);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_MENUCHAR:
            return 0;
        default:
            return 0;
    }
}

void OsWindow_InjectInput(OsWindow* w, const OsInputEvent& e) {
    Inject(w, e);
}

void OsWindow_InjectKey(OsWindow* w, int vk, bool down, bool repeat) {
    OsInputEvent e;
    e.kind = down ? OsInputEvent::KeyDown : OsInputEvent::KeyUp;
    e.key = vk;
    e.repeat = repeat;
    e.extended = ExtendedByDefault(vk);
    Inject(w, e);
}

void OsWindow_InjectText(OsWindow* w, const std::string& utf8) {
    OsInputEvent e;
    e.kind = OsInputEvent::Text;
    e.text = utf8;
    Inject(w, e);
}

void OsWindow_InjectMouseMove(OsWindow* w, int x, int y) {
    OsInputEvent e;
    e.kind = OsInputEvent::MouseMove;
    e.x = x;
    e.y = y;
    Inject(w, e);
}

void OsWindow_InjectMouseButton(OsWindow* w, int button, bool down, int x, int y) {
    OsInputEvent e;
    e.kind = OsInputEvent::MouseButton;
    e.button = button;
    e.down = down;
    e.x = x;
    e.y = y;
    Inject(w, e);
}

void OsWindow_InjectWheel(OsWindow* w, float notchesY) {
    OsInputEvent e;
    e.kind = OsInputEvent::Wheel;
    e.wheelY = notchesY;
    Inject(w, e);
}

void OsWindow_InjectTouch(OsWindow* w, OsInputEvent::Kind kind, int64_t finger, int x, int y) {
    if (kind != OsInputEvent::TouchDown && kind != OsInputEvent::TouchMove && kind != OsInputEvent::TouchUp)
        return;
    OsInputEvent e;
    e.kind = kind;
    e.pointer = finger;
    e.x = x;
    e.y = y;
    Inject(w, e);
}

void OsWindow_InjectTyping(OsWindow* w, const std::string& utf8) {
    for (uint32_t cp : DecodeUtf8(utf8)) {
        int vk = 0;
        bool shift = false;
        if (cp >= 'a' && cp <= 'z')
            vk = static_cast<int>(cp - 'a' + 'A');
        else if (cp >= 'A' && cp <= 'Z')
            vk = static_cast<int>(cp), shift = true;
        else if ((cp >= '0' && cp <= '9') || cp == ' ')
            vk = static_cast<int>(cp);
        else if (cp == '\n')
            vk = VK_RETURN;
        else if (cp == '\b')
            vk = VK_BACK;
        else if (cp == '\t')
            vk = VK_TAB;
        // Enter, Backspace and Tab make their own characters; the others come as text.
        const bool textToo = vk != VK_RETURN && vk != VK_BACK && vk != VK_TAB;
        if (shift) OsWindow_InjectKey(w, VK_LSHIFT, true);
        if (vk) OsWindow_InjectKey(w, vk, true);
        OsWindow* target = w ? w : OsWindow_Main();
        if (textToo && Live(target)) PostChar(target, cp);
        if (vk) OsWindow_InjectKey(w, vk, false);
        if (shift) OsWindow_InjectKey(w, VK_LSHIFT, false);
    }
}

int16_t OsWindow_GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint16_t s = g.keyDown[vk] ? 0x8000 : 0;
    if (g.keyToggled[vk]) s |= 1;
    return static_cast<int16_t>(s);
}

void OsCursor_SetVisible(bool visible) {
    g.cursorVisible = visible;
    if (g.driver) g.driver->setCursorVisible(visible);
}
bool OsCursor_IsVisible() {
    return g.cursorVisible;
}

void OsCursor_SetShape(OsCursorShape shape) {
    if (shape >= OsCursorShape::Count) return;
    g.cursorShape = shape;
    if (g.driver) g.driver->setCursorShape(shape);
}
OsCursorShape OsCursor_GetShape() {
    return g.cursorShape;
}

void OsCursor_SetCapture(OsWindow* w, bool on) {
    if (Live(w)) g.driver->setMouseCapture(w, on);
}

void OsCursor_Warp(OsWindow* w, int x, int y) {
    if (!Live(w)) return;
    g.driver->warpMouse(w, x, y);
}

void OsCursor_GetScreenPos(int* x, int* y) {
    *x = *y = 0;
    if (g.driver) g.driver->getCursorScreenPos(x, y);
}

bool OsClipboard_HasText() {
    return g.driver && g.driver->clipboardHasText();
}

std::string OsClipboard_GetText() {
    std::string s;
    if (!g.driver || !g.driver->clipboardGetText(&s)) return std::string();
    return s;
}

bool OsClipboard_SetText(const std::string& utf8) {
    return g.driver && g.driver->clipboardSetText(utf8);
}

int OsWindow_MessageBox(const std::string& caption, const std::string& text) {
    if (g.messageBoxHook) return g.messageBoxHook(caption, text);
    if (caption.empty())
        std::printf("%s\n", text.c_str());
    else
        std::printf("%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stdout);
    return IDOK;
}

void OsWindow_SetMessageBoxHook(OsMessageBoxHook hook) {
    g.messageBoxHook = std::move(hook);
}
