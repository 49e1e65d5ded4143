#include "runner/graphics/window/game_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/window/window.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"

GameWindowState g_GRGameWindow;

namespace {

GR_MonitorSource g_monitors = nullptr;

OsWindow* Main() {
    return g_MainWindow.window ? g_MainWindow.window : OsWindow_Main();
}

// A window change is applied by the frame driver when its countdown runs out.
void StartWindowChange(int32_t frames) {
    g_GRGameWindow.windowChangeCountdown = frames;
    g_FrameDriver.displayChangeCountdown = frames;
}

// Moving and centring are the desktop's business in full screen and for a wallpaper.
bool CanMove() {
    return !GR_Window_GetFullscreen() && !g_MainWindow.config.wallpaperMode;
}

void ClientSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    if (OsWindow* win = Main()) OsWindow_GetClientSize(win, w, h);
}

void ApplyCursor() {
    // A game whose options hide the cursor keeps it hidden whatever shape it asks for.
    if (!g_Options.showCursor) {
        OsCursor_SetVisible(false);
        return;
    }
    int32_t index = g_GRGameWindow.mouseLocked ? 1 : GR_Window_CursorIndexOfKind(g_GRGameWindow.cursorKind);
    if (index < 0) return;
    if (index == 1 || index == 15) {
        OsCursor_SetVisible(false);
        return;
    }
    static const OsCursorShape kShapes[16] = {
        OsCursorShape::Arrow,       OsCursorShape::Arrow,  OsCursorShape::Cross,    OsCursorShape::IBeam,
        OsCursorShape::SizeNESW,    OsCursorShape::SizeNS, OsCursorShape::SizeNWSE, OsCursorShape::SizeWE,
        OsCursorShape::UpArrow,     OsCursorShape::Wait,   OsCursorShape::Hand,     OsCursorShape::No,
        OsCursorShape::AppStarting, OsCursorShape::Help,   OsCursorShape::SizeAll,  OsCursorShape::Arrow};
    OsCursor_SetVisible(true);
    OsCursor_SetShape(kShapes[index]);
}

void ApplyLimits() {
    if (OsWindow* w = Main())
        OsWindow_SetSizeLimits(w, g_GRGameWindow.minWidth, g_GRGameWindow.minHeight, g_GRGameWindow.maxWidth,
                               g_GRGameWindow.maxHeight);
}

void SetLimit(int32_t* field, int32_t* blockField, int32_t v) {
    *field = v;
    __atomic_store_n(blockField, v, __ATOMIC_SEQ_CST);
    ApplyLimits();
}

}  // namespace

int32_t GR_Window_GetClientWidth() {
    int32_t w, h;
    ClientSize(&w, &h);
    return w;
}
int32_t GR_Window_GetClientHeight() {
    int32_t w, h;
    ClientSize(&w, &h);
    return h;
}
int32_t GR_Window_GetX() {
    int x = 0, y = 0;
    if (OsWindow* w = Main()) OsWindow_GetPosition(w, &x, &y);
    return x;
}
int32_t GR_Window_GetY() {
    int x = 0, y = 0;
    if (OsWindow* w = Main()) OsWindow_GetPosition(w, &x, &y);
    return y;
}
bool GR_Window_GetFullscreen() {
    return Window_FullscreenRequested();
}
bool GR_Window_IsBorderShown() {
    return g_GRGameWindow.bordered;
}

void GR_Window_Center() {
    OsWindow* w = Main();
    if (w == nullptr || !CanMove()) return;
    int32_t cw, ch;
    ClientSize(&cw, &ch);
    OsWindow_SetPosition(w, (DisplayDevice.displayWidth - cw) / 2, (DisplayDevice.displayHeight - ch) / 2);
}

void GR_Window_SetPosition(int32_t x, int32_t y) {
    OsWindow* w = Main();
    if (w == nullptr || !CanMove()) return;
    // The platform positions the client area itself, so no border or caption is subtracted here.
    OsWindow_SetPosition(w, x, y);
}

void GR_Window_SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    int32_t cw, ch;
    ClientSize(&cw, &ch);
    g_GRWindow.requestedWidth = width;
    g_GRWindow.requestedHeight = height;
    if (cw == width && ch == height) return;
    if (GR_Window_GetFullscreen()) return;
    if (g_GRGameWindow.windowChangeCountdown <= 10 && g_GRGameWindow.windowChangeCountdown != 1)
        StartWindowChange(10);
    g_GRGameWindow.keepWindowPosition = true;
    if (OsWindow* w = Main()) OsWindow_SetClientSize(w, width, height);
}

void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(width, height);
    g_GRGameWindow.keepWindowPosition = true;
}

void GR_Window_SetShowBorder(bool show) {
    if (show == g_GRGameWindow.bordered) return;
    g_GRGameWindow.bordered = show;
    if (GR_Window_GetFullscreen()) return;
    // The client area stays where it is: the platform places client rectangles, not frames.
    StartWindowChange(10);
    if (OsWindow* w = Main()) OsWindow_SetBordered(w, show);
}

void GR_Window_SetFullscreen(bool full) {
    if (full == GR_Window_GetFullscreen()) return;
    SharedRunnerBlock* block = Window_Block();
    if (full) {
        g_GRGameWindow.savedWindowedWidth = g_GRWindow.windowWidth;
        g_GRGameWindow.savedWindowedHeight = g_GRWindow.windowHeight;
        __atomic_store_n(&block->windowedWidth, g_GRWindow.windowWidth, __ATOMIC_SEQ_CST);
        __atomic_store_n(&block->windowedHeight, g_GRWindow.windowHeight, __ATOMIC_SEQ_CST);
    }
    __atomic_store_n(&block->fullscreen, static_cast<uint8_t>(full ? 1 : 0), __ATOMIC_SEQ_CST);
    if (!GR_Window_GetBorderlessFullscreen()) {
        // The display code switches the exclusive mode when the countdown runs out.
        StartWindowChange(10);
        g_GRGameWindow.keepWindowPosition = true;
        return;
    }
    // Borderless: the frame goes now (the client area keeps its place); the display code then sizes
    // the window to the monitor.
    StartWindowChange(10);
    if (OsWindow* w = Main()) OsWindow_SetBordered(w, !full);
}

void GR_Window_EnableBorderlessFullscreen(bool on) {
    __atomic_store_n(&Window_Block()->switchingFullscreen, static_cast<uint8_t>(on ? 1 : 0),
                     __ATOMIC_SEQ_CST);
}
bool GR_Window_GetBorderlessFullscreen() {
    return __atomic_load_n(&Window_Block()->switchingFullscreen, __ATOMIC_SEQ_CST) != 0;
}
void GR_Window_SetMinWidth(int32_t v) {
    SetLimit(&g_GRGameWindow.minWidth, &Window_Block()->minClientWidth, v);
}
void GR_Window_SetMaxWidth(int32_t v) {
    SetLimit(&g_GRGameWindow.maxWidth, &Window_Block()->maxClientWidth, v);
}
void GR_Window_SetMinHeight(int32_t v) {
    SetLimit(&g_GRGameWindow.minHeight, &Window_Block()->minClientHeight, v);
}
void GR_Window_SetMaxHeight(int32_t v) {
    SetLimit(&g_GRGameWindow.maxHeight, &Window_Block()->maxClientHeight, v);
}

void GR_Window_SetCaption(const char* utf8) {
    g_GRGameWindow.caption = utf8 != nullptr ? utf8 : "";
    if (OsWindow* w = Main()) OsWindow_SetCaption(w, g_GRGameWindow.caption);
}
const char* GR_Window_GetCaption() {
    return g_GRGameWindow.caption.c_str();
}

void GR_Window_SetColour(uint32_t bgr) {
    g_GRGameWindow.windowColour = bgr | 0xFF000000u;
}
uint32_t GR_Window_GetColour() {
    return g_GRGameWindow.windowColour & 0xFFFFFFu;
}

int32_t GR_Window_CursorIndexOfKind(int32_t kind) {
    switch (kind) {
        case 0:
        case -2:
            return 0;
        case -1:
        case -5:
            return 1;
        case -3:
            return 2;
        case -4:
            return 3;
        case -6:
            return 4;
        case -7:
            return 5;
        case -8:
            return 6;
        case -9:
            return 7;
        case -10:
            return 8;
        case -11:
            return 9;
        case -12:
        case -21:
            return 10;
        case -19:
            return 12;
        case -22:
            return 14;
        default:
            return kind <= -13 && kind >= -18 ? 11 : -1;
    }
}

void GR_Window_SetCursor(int32_t kind) {
    g_GRGameWindow.cursorKind = kind;
    ApplyCursor();
}
int32_t GR_Window_GetCursor() {
    return g_GRGameWindow.cursorKind;
}

void GR_Window_SetMouseLocked(bool locked) {
    if (locked == g_GRGameWindow.mouseLocked) return;
    g_GRGameWindow.mouseLocked = locked;
    // The input update re-centres the mouse and measures the locked movement from the centre.
    IO_SetMouseLocked(locked);
    ApplyCursor();
}
bool GR_Window_GetMouseLocked() {
    return g_GRGameWindow.mouseLocked;
}

void GR_Window_SetMousePos(int32_t x, int32_t y) {
    OsWindow* w = Main();
    if (w != nullptr && OsWindow_HasFocus(w)) OsCursor_Warp(w, x, y);
}

int32_t GR_Window_GetMouseX() {
    return Input_DeviceMouseRawX(0);
}
int32_t GR_Window_GetMouseY() {
    return Input_DeviceMouseRawY(0);
}
int32_t GR_Window_GetMouseDeltaX() {
    return g_InputFrame.mouseDeltaX;
}
int32_t GR_Window_GetMouseDeltaY() {
    return g_InputFrame.mouseDeltaY;
}

void GR_Window_SetMonitorSource(GR_MonitorSource source) {
    g_monitors = source;
}

std::vector<double> GR_Window_EnumMonitors(double left, double top, double right, double bottom) {
    std::vector<double> rects;
    if (g_monitors != nullptr) {
        rects = g_monitors();
    } else {
        OsDisplayInfo info;
        if (OsWindow_GetDisplayInfo(&info) && info.width > 0 && info.height > 0)
            rects = {0, 0, static_cast<double>(info.width), static_cast<double>(info.height)};
    }
    std::vector<double> out;
    for (size_t i = 0; i + 3 < rects.size(); i += 4) {
        double ml = rects[i], mt = rects[i + 1], mr = rects[i + 2], mb = rects[i + 3];
        double il = std::max(left, ml), it = std::max(top, mt), ir = std::min(right, mr),
               ib = std::min(bottom, mb);
        if (il < ir && it < ib)
            out.insert(out.end(), {il, it, ir, ib});
        else
            out.insert(out.end(), {0, 0, 0, 0});
        out.insert(out.end(), {ml, mt, mr, mb});
    }
    return out;
}

int32_t GR_Window_FindMonitor(double x, double y, double w, double h, const std::vector<double>& monitors,
                              bool allowNearest) {
    int32_t best = -1, nearest = -1;
    double bestArea = -1, nearestDistance = 0;
    for (size_t i = 0; i * 8 + 7 < monitors.size(); ++i) {
        const double l = monitors[i * 8 + 4], t = monitors[i * 8 + 5], r = monitors[i * 8 + 6],
                     b = monitors[i * 8 + 7];
        bool overlap = !(l > x + w || x > r || t > y + h || y > b);
        if (overlap) {
            double area = (std::min(x + w, r) - std::max(x, l)) * (std::min(y + h, b) - std::max(y, t));
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<int32_t>(i);
            }
            continue;
        }
        double gx = x + w < l ? l - (x + w) : (x > r ? x - r : 0);
        double gy = y + h < t ? t - (y + h) : (y > b ? y - b : 0);
        double d = std::sqrt(gx * gx + gy * gy);
        if (nearest < 0 || d < nearestDistance) {
            nearest = static_cast<int32_t>(i);
            nearestDistance = d;
        }
    }
    if (best >= 0) return best;
    return allowNearest ? nearest : -1;
}

void GR_Window_KeepOnMonitor() {
    double x = GR_Window_GetX(), y = GR_Window_GetY();
    double w = g_GRWindow.clientWidth, h = g_GRWindow.clientHeight;
    std::vector<double> m = GR_Window_EnumMonitors(x, y, x + w, y + h);
    if (m.empty()) return;
    if (GR_Window_FindMonitor(x, y, w, h, m, false) >= 0) return;
    int32_t i = GR_Window_FindMonitor(x, y, w, h, m, true);
    if (i < 0) return;
    const double l = m[i * 8 + 4], t = m[i * 8 + 5], r = m[i * 8 + 6], b = m[i * 8 + 7];
    double nx = x + w < l ? l : (x > r ? r - w : x);
    double ny = y + h < t ? t : (y > b ? b - h : y);
    GR_Window_SetPosition(static_cast<int32_t>(nx), static_cast<int32_t>(ny));
    GR_Window_SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    g_GRGameWindow.keepWindowPosition = true;
}

void GR_Window_CopyScreenToBackBuffer() {
    GPUTexture* screen = GR_D3D_ScreenTexture();
    // Off-screen there is no window, so nothing to copy into; a screen that is the window's own buffer
    // already holds the frame.
    if (screen == nullptr || DisplayDevice.backBufferView == nullptr || GR_D3D_ScreenIsWindow()) return;
    // A window of the screen's size shows it texel for texel: the quad below would copy it, and a copy
    // costs a fraction of a pass.
    int32_t cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    if (DisplayDevice.backBuffer != nullptr && cw == screen->width && ch == screen->height &&
        DisplayDevice.backBufferWidth == screen->width && DisplayDevice.backBufferHeight == screen->height) {
        VertexBuilder_Flush();
        GR_D3D_PrepareTexture(screen, true, -1);
        if (screen->objects != nullptr && screen->objects->texture != nullptr) {
            DisplayDevice.device->CopySubresourceRegion(DisplayDevice.backBuffer, 0, 0, 0, 0,
                                                        screen->objects->texture, 0, nullptr);
            // Either way the next frame starts blending.
            RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
            return;
        }
    }
    GR_D3D_PushRenderTarget();
    for (int32_t slot = 0; slot < 4; ++slot) GR_D3D_SetRenderTarget(slot, nullptr, nullptr);
    ClipSpaceMatrices clipSpace;
    GR_MarkTargetChanged();
    // Blending goes off before the states are kept, and comes back on after them whatever it was.
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    RenderStateManager::Data::Entry states{};
    RenderStateManager::SaveState(&states);
    RenderStateManager::SetRenderState(kRS_ColourWriteEnable, 15);
    for (int32_t s : {kRS_AlphaTestEnable, kRS_CullMode, kRS_ZEnable}) RenderStateManager::SetRenderState(s, 0);
    GR_D3D_SetViewportAndScissor(0, 0, DisplayDevice.backBufferWidth, DisplayDevice.backBufferHeight);
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleStrip, screen, kVertexFormatTextured, 4));
    if (v != nullptr) {
        const VertexTextured q[4] = {
            VertexTextured_At(-1, -1, 0, 0xFFFFFFFFu, 0, 1), VertexTextured_At(-1, 1, 0, 0xFFFFFFFFu, 0, 0),
            VertexTextured_At(1, -1, 0, 0xFFFFFFFFu, 1, 1), VertexTextured_At(1, 1, 0, 0xFFFFFFFFu, 1, 0)};
        std::memcpy(v, q, sizeof q);
    }
    VertexBuilder_Flush();
    clipSpace.Restore();
    GR_MarkTargetChanged();
    RenderStateManager::RestoreState(states, false);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
    GR_D3D_SetViewportAndScissor(0, 0, g_GRWindow.windowWidth, g_GRWindow.windowHeight);
    GR_D3D_PopRenderTarget();
}
