#include "runner/graphics/window/window_views.h"

#include <cmath>
#include <cstdint>

#include "runner/graphics/camera/camera.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/surface/surface.h"
#include "runner/shell/input/io_state.h"

float g_GRWindowPortScaleX = 1.0f;
float g_GRWindowPortScaleY = 1.0f;

namespace {

WindowView g_views[kWindowViewCount];
WindowViewHooks g_hooks;

// Truncation toward zero kept inside the integer range (NaN gives 0), so odd window sizes never
// reach an undefined conversion.
int32_t Trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
// Nearest integer, halves to even.
int32_t Nearest(double v) {
    return Trunc(static_cast<float>(std::nearbyint(v)));
}
// a / b, 0 for a client area no larger than twice the letterbox offset.
float Ratio(float a, float b) {
    return b > 0 ? a / b : 0.0f;
}

bool Letterboxed() {
    return (DisplayDevice.displayFlags & kDisplayKeepAspect) != 0 && ApplicationSurface.usedLastFrame;
}

// Position of a window point on the application surface.
void ToSurface(int32_t a, int32_t b, int32_t* px, int32_t* py) {
    float xoff, yoff;
    GR_Window_LetterboxOffsets(&xoff, &yoff);
    float aw = static_cast<float>(ApplicationSurface.width),
          ah = static_cast<float>(ApplicationSurface.height);
    float bw = static_cast<float>(g_GRWindow.clientWidth), bh = static_cast<float>(g_GRWindow.clientHeight);
    float sx = Ratio(aw, bw - 2 * xoff) / g_GRWindowPortScaleX;
    float sy = Ratio(ah, bh - 2 * yoff) / g_GRWindowPortScaleY;
    *px = Trunc((static_cast<float>(a) - xoff) * sx);
    *py = Trunc((static_cast<float>(b) - yoff) * sy);
}

bool Candidate(int32_t n) {
    if (!g_views[n].active || g_hooks.roomViewVisible == nullptr) return false;
    int32_t surface = -1;
    return g_hooks.roomViewVisible(n, &surface) && surface == -1;
}

bool HasRoom(int32_t* w, int32_t* h) {
    return g_hooks.currentRoom != nullptr && g_hooks.currentRoom(w, h);
}

bool InPort(const WindowView& v, int32_t px, int32_t py) {
    return v.portX <= px && px < v.portX + v.portWidth && v.portY <= py && py < v.portY + v.portHeight;
}

void MousePosition(int32_t device, int32_t* x, int32_t* y) {
    *x = Input_DeviceMouseRawX(device);
    *y = Input_DeviceMouseRawY(device);
}

}  // namespace

void GR_Window_SetViewHooks(const WindowViewHooks& hooks) {
    g_hooks = hooks;
}

const WindowViewHooks& GR_Window_ViewHooks() {
    return g_hooks;
}

void GR_Window_InitViews() {
    ApplicationSurface.enabled = true;
    ApplicationSurface.usedLastFrame = true;
    for (auto& v : g_views) v = WindowView{};
    g_GRWindowPortScaleX = g_GRWindowPortScaleY = 1.0f;
}

const WindowView* GR_Window_GetView(int32_t index) {
    return index >= 0 && index < kWindowViewCount ? &g_views[index] : nullptr;
}

void GR_Window_SetViewPort(uint32_t index, float portX, float portY, float portWidth, float portHeight,
                           float roomX, float roomY, float roomWidth, float roomHeight, float angle,
                           int32_t surfaceId, int32_t cameraId) {
    if (index >= kWindowViewCount) return;
    g_views[index] = WindowView{true,  roomX,     roomY,      roomWidth, roomHeight, portX,
                                portY, portWidth, portHeight, angle,     surfaceId,  cameraId};
}

void GR_Window_ClearViewPort(uint32_t index) {
    if (index < kWindowViewCount) g_views[index].active = false;
}

void GR_Window_LetterboxOffsets(float* xoff, float* yoff) {
    *xoff = *yoff = 0;
    if (!Letterboxed() || ApplicationSurface.width <= 0 || ApplicationSurface.height <= 0) return;
    float aw = static_cast<float>(ApplicationSurface.width),
          ah = static_cast<float>(ApplicationSurface.height);
    float ww = static_cast<float>(g_GRWindow.windowWidth), wh = static_cast<float>(g_GRWindow.windowHeight);
    if (wh > ww / (aw / ah))
        *yoff = static_cast<float>(Nearest((wh - ah / aw * ww) * 0.5f));
    else
        *xoff = static_cast<float>(Nearest((ww - aw / ah * wh) * 0.5f));
}

void GR_Window_ToViewCoords(uint32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    if (index >= kWindowViewCount) return;
    const WindowView& v = g_views[index];
    if (!v.active || v.portWidth == 0.0f || v.portHeight == 0.0f) return;
    int32_t px, py;
    ToSurface(x, y, &px, &py);
    px -= Trunc(v.portX);
    py -= Trunc(v.portY);
    float inv[16], vp[16];
    if (!Camera_WindowMatrices(v.cameraId, inv, vp)) {
        *roomX = px;
        *roomY = py;
        return;
    }
    float nx = static_cast<float>(px) / v.portWidth * 2 - 1;
    float ny = static_cast<float>(py) / v.portHeight * 2 - 1;
    *roomX = Trunc(inv[0] * nx + inv[4] * ny + inv[12] + 0.5f);
    *roomY = Trunc(inv[1] * nx + inv[5] * ny + inv[13] + 0.5f);
}

void GR_Window_ToRoomCoords(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    int32_t rw = 1, rh = 1;
    bool room = HasRoom(&rw, &rh);
    if (room) {
        bool any = false;
        for (int32_t n = kWindowViewCount - 1; n >= 0; --n) {
            if (!Candidate(n)) continue;
            any = true;
            GR_Window_ToViewCoords(static_cast<uint32_t>(n), x, y, roomX, roomY);
            int32_t px, py;
            ToSurface(x, y, &px, &py);
            if (InPort(g_views[n], px, py)) return;
        }
        if (any) return;
    } else {
        rw = rh = 1;
    }
    float xoff, yoff;
    GR_Window_LetterboxOffsets(&xoff, &yoff);
    float bw = static_cast<float>(g_GRWindow.clientWidth), bh = static_cast<float>(g_GRWindow.clientHeight);
    float fx = room ? Ratio(static_cast<float>(rw), bw - 2 * xoff) : 1.0f;
    float fy = room ? Ratio(static_cast<float>(rh), bh - 2 * yoff) : 1.0f;
    *roomX = Trunc((static_cast<float>(x) - xoff) * fx);
    *roomY = Trunc((static_cast<float>(y) - yoff) * fy);
}

int32_t GR_Window_FindViewAtPoint(int32_t x, int32_t y) {
    int32_t rw, rh;
    if (!HasRoom(&rw, &rh)) return -1;
    int32_t px, py;
    ToSurface(x, y, &px, &py);
    for (int32_t n = kWindowViewCount - 1; n >= 0; --n)
        if (Candidate(n) && InPort(g_views[n], px, py)) return n;
    return -1;
}

void GR_Window_RoomToPortPixel(uint32_t index, float x, float y, int32_t* px, int32_t* py) {
    *px = Nearest(x);
    *py = Nearest(y);
    if (index >= kWindowViewCount) return;
    const WindowView& v = g_views[index];
    float inv[16], m[16];
    if (!v.active || v.roomWidth == 0.0f || v.roomHeight == 0.0f || !Camera_WindowMatrices(v.cameraId, inv, m))
        return;
    float w = m[3] * x + m[7] * y + m[15];
    float X = (m[0] * x + m[4] * y + m[12]) / w;
    float Y = (m[1] * x + m[5] * y + m[13]) / w;
    *px = Trunc((X * 0.5f + 0.5f) * v.portWidth + v.portX);
    *py = Trunc((Y * 0.5f + 0.5f) * v.portHeight + v.portY);
}

int32_t GR_Window_GetMouseRoomX(int32_t device) {
    if (device < 0 || device > 9) return 0;
    int32_t x, y, rx, ry, rw, rh;
    MousePosition(device, &x, &y);
    if (!HasRoom(&rw, &rh)) return x;
    rx = x;
    ry = y;
    GR_Window_ToRoomCoords(x, y, &rx, &ry);
    return rx;
}

int32_t GR_Window_GetMouseRoomY(int32_t device) {
    if (device < 0 || device > 9) return 0;
    int32_t x, y, rx, ry, rw, rh;
    MousePosition(device, &x, &y);
    if (!HasRoom(&rw, &rh)) return y;
    rx = x;
    ry = y;
    GR_Window_ToRoomCoords(x, y, &rx, &ry);
    return ry;
}

// A view that does not apply gives the untransformed window coordinate.
int32_t GR_Window_GetViewMouseX(int32_t view) {
    int32_t x, y;
    MousePosition(0, &x, &y);
    int32_t rx = x, ry = y;
    GR_Window_ToViewCoords(static_cast<uint32_t>(view), x, y, &rx, &ry);
    return rx;
}

int32_t GR_Window_GetViewMouseY(int32_t view) {
    int32_t x, y;
    MousePosition(0, &x, &y);
    int32_t rx = x, ry = y;
    GR_Window_ToViewCoords(static_cast<uint32_t>(view), x, y, &rx, &ry);
    return ry;
}

void GR_Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = *top = 0;
    float ww = static_cast<float>(g_GRWindow.windowWidth), wh = static_cast<float>(g_GRWindow.windowHeight);
    if (!Letterboxed() || ApplicationSurface.width <= 0 || ApplicationSurface.height <= 0) {
        *right = g_GRWindow.windowWidth;
        *bottom = g_GRWindow.windowHeight;
        return;
    }
    float aw = static_cast<float>(ApplicationSurface.width),
          ah = static_cast<float>(ApplicationSurface.height);
    float f = aw / ah;
    if (wh > ww / f) {
        float g = ah / aw * ww;
        *top = Nearest((wh - g) * 0.5f);
        *right = Nearest(ww);
        *bottom = Nearest(g + static_cast<float>(*top));
    } else {
        *left = Nearest((ww - f * wh) * 0.5f);
        *right = Nearest(f * wh + static_cast<float>(*left));
        *bottom = Nearest(wh);
    }
}
