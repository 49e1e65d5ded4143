// The window driver without a display: windows, the screen and the clipboard live in memory. Geometry
// changes come back as the same events a display would send, so the runner sees the usual messages;
// input arrives only through the layer's injection calls.
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/window/window.h"

namespace {

struct HeadlessWindow {
    std::vector<OsInputEvent> pending;
    int x = 0, y = 0, width = 0, height = 0;
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    bool visible = false, minimised = false, fullscreen = false;
};

OsDisplayInfo g_display{1920, 1080, 60};
int g_largestWidth = 0, g_largestHeight = 0;
std::vector<OsRect> g_displays;
int g_primaryDisplay = 0;
std::vector<OsOtherWindow> g_windowsAbove;
bool g_numLock = false;
std::optional<std::string> g_clipboard;
int g_cursorX = 0, g_cursorY = 0;
std::vector<OsWindow*> g_windows;

HeadlessWindow* H(OsWindow* w) {
    return static_cast<HeadlessWindow*>(w->driverData);
}

void Push(OsWindow* w, OsInputEvent::Kind kind, int x = 0, int y = 0) {
    OsInputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    H(w)->pending.push_back(e);
}

bool Init(std::string*) {
    return true;
}

void Shutdown() {
    g_clipboard.reset();
    g_windows.clear();
}

// What the system grants of a size asked for.
void Grant(int* width, int* height) {
    if (g_largestWidth > 0 && *width > g_largestWidth) *width = g_largestWidth;
    if (g_largestHeight > 0 && *height > g_largestHeight) *height = g_largestHeight;
}

void Clamp(HeadlessWindow* h, int* width, int* height) {
    if (h->minW > 0 && *width < h->minW) *width = h->minW;
    if (h->minH > 0 && *height < h->minH) *height = h->minH;
    if (h->maxW > 0 && *width > h->maxW) *width = h->maxW;
    if (h->maxH > 0 && *height > h->maxH) *height = h->maxH;
    Grant(width, height);
}

bool Create(OsWindow* w, std::string*) {
    auto* h = new HeadlessWindow;
    h->width = w->desc.width;
    h->height = w->desc.height;
    Grant(&h->width, &h->height);
    h->x = w->desc.x < 0 ? (g_display.width - h->width) / 2 : w->desc.x;
    h->y = w->desc.y < 0 ? (g_display.height - h->height) / 2 : w->desc.y;
    h->visible = !(w->desc.flags & kOsWindowHidden);
    w->driverData = h;
    g_windows.push_back(w);
    if (w->desc.flags & kOsWindowFullscreen) {
        h->windowedX = h->x;
        h->windowedY = h->y;
        h->windowedWidth = h->width;
        h->windowedHeight = h->height;
        h->fullscreen = true;
        h->x = h->y = 0;
        h->width = g_display.width;
        h->height = g_display.height;
        Grant(&h->width, &h->height);
    }
    if (h->visible) Push(w, OsInputEvent::Shown);
    return true;
}

void Destroy(OsWindow* w) {
    std::erase(g_windows, w);
    delete H(w);
    w->driverData = nullptr;
}

void SetCaption(OsWindow*, const char*) {}

void SetVisible(OsWindow* w, bool visible) {
    if (H(w)->visible == visible) return;
    H(w)->visible = visible;
    Push(w, visible ? OsInputEvent::Shown : OsInputEvent::Hidden);
}

bool SetFullscreen(OsWindow* w, bool on) {
    HeadlessWindow* h = H(w);
    if (h->fullscreen == on) return true;
    if (on) {
        h->windowedX = h->x;
        h->windowedY = h->y;
        h->windowedWidth = h->width;
        h->windowedHeight = h->height;
        h->x = h->y = 0;
        h->width = g_display.width;
        h->height = g_display.height;
        Grant(&h->width, &h->height);
    } else {
        h->x = h->windowedX;
        h->y = h->windowedY;
        h->width = h->windowedWidth;
        h->height = h->windowedHeight;
    }
    h->fullscreen = on;
    Push(w, OsInputEvent::Moved, h->x, h->y);
    Push(w, OsInputEvent::Resized, h->width, h->height);
    return true;
}

void SetPosition(OsWindow* w, int x, int y) {
    HeadlessWindow* h = H(w);
    if (h->x == x && h->y == y) return;
    h->x = x;
    h->y = y;
    Push(w, OsInputEvent::Moved, x, y);
}

void SetClientSize(OsWindow* w, int width, int height) {
    HeadlessWindow* h = H(w);
    Clamp(h, &width, &height);
    if (h->width == width && h->height == height) return;
    h->width = width;
    h->height = height;
    Push(w, OsInputEvent::Resized, width, height);
}

void SetSizeLimits(OsWindow* w, int minW, int minH, int maxW, int maxH) {
    HeadlessWindow* h = H(w);
    h->minW = minW;
    h->minH = minH;
    h->maxW = maxW;
    h->maxH = maxH;
    SetClientSize(w, h->width, h->height);
}

void Minimise(OsWindow* w) {
    if (H(w)->minimised) return;
    H(w)->minimised = true;
    Push(w, OsInputEvent::Minimised);
}

void Restore(OsWindow* w) {
    if (!H(w)->minimised) return;
    H(w)->minimised = false;
    Push(w, OsInputEvent::Restored);
}

void Raise(OsWindow*) {}

void Sync(OsWindow* w) {
    const HeadlessWindow* h = H(w);
    w->x = h->x;
    w->y = h->y;
    w->clientWidth = h->width;
    w->clientHeight = h->height;
    w->visible = h->visible;
    w->minimised = h->minimised;
    w->fullscreen = h->fullscreen;
}

void Poll(void (*sink)(OsWindow* w, const OsInputEvent& e)) {
    // A sink may create or destroy windows; work on a copy of the list and re-check each one.
    const std::vector<OsWindow*> windows = g_windows;
    for (OsWindow* w : windows) {
        if (std::find(g_windows.begin(), g_windows.end(), w) == g_windows.end()) continue;
        std::vector<OsInputEvent> events;
        events.swap(H(w)->pending);
        for (const OsInputEvent& e : events) sink(w, e);
    }
}

void SetCursorVisible(bool) {}
void SetCursorShape(OsCursorShape) {}
void SetMouseCapture(OsWindow*, bool) {}

void WarpMouse(OsWindow* w, int x, int y) {
    g_cursorX = H(w)->x + x;
    g_cursorY = H(w)->y + y;
}

void GetCursorScreenPos(int* x, int* y) {
    *x = g_cursorX;
    *y = g_cursorY;
}

bool GetDisplayInfo(OsDisplayInfo* info) {
    *info = g_display;
    return true;
}

bool ListDisplays(std::vector<OsRect>* out, int* primary) {
    if (g_displays.empty()) {
        out->assign(1, OsRect{0, 0, g_display.width, g_display.height});
        *primary = 0;
    } else {
        *out = g_displays;
        *primary = g_primaryDisplay;
    }
    return true;
}

bool ListWindowsAbove(OsWindow*, std::vector<OsOtherWindow>* out) {
    *out = g_windowsAbove;
    return true;
}

void GetFrameSize(OsWindow*, int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
}

bool NumLockOn() {
    return g_numLock;
}

bool ClipboardHasText() {
    return g_clipboard.has_value() && !g_clipboard->empty();
}

bool ClipboardGetText(std::string* out) {
    if (!g_clipboard) return false;
    *out = *g_clipboard;
    return true;
}

bool ClipboardSetText(const std::string& text) {
    if (text.empty())
        g_clipboard.reset();
    else
        g_clipboard = text;
    return true;
}

void* NativeHandle(OsWindow* w) {
    return w->driverData;
}

bool SetIcon(OsWindow*, const uint8_t* rgba, int width, int height) {
    return rgba && width > 0 && height > 0;
}

void SetBordered(OsWindow*, bool) {}

const OsWindowDriver kHeadlessDriver = OS_WINDOW_DRIVER_TABLE("headless");

}  // namespace

const OsWindowDriver* OsWindow_HeadlessDriver() {
    return &kHeadlessDriver;
}

void OsHeadless_SetDisplay(const OsDisplayInfo& info) {
    g_display = info;
}
void OsHeadless_SetNumLock(bool on) {
    g_numLock = on;
}
void OsHeadless_SetLargestWindow(int width, int height) {
    g_largestWidth = width > 0 && height > 0 ? width : 0;
    g_largestHeight = width > 0 && height > 0 ? height : 0;
}
void OsHeadless_SetDisplays(const std::vector<OsRect>& displays, int primary) {
    g_displays = displays;
    g_primaryDisplay = primary;
}
void OsHeadless_SetWindowsAbove(const std::vector<OsOtherWindow>& windows) {
    g_windowsAbove = windows;
}
