// The display_*, window_* and application-surface built-ins: thin readers of their arguments over
// the game window, the display device, the GUI transform and the frame timing.
#include "runner/graphics/display/display_builtins.h"

#include <cmath>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"

DisplayBuiltinState g_DisplayState;

namespace {

constexpr int64_t kNoOffset = INT64_C(2147483648);

OsWindow* MainWindow() {
    return g_MainWindow.window ? g_MainWindow.window : OsWindow_Main();
}

void Real(RValue& result, double d) {
    Arg_ResultReal(result, d);
}

// ---- display -----------------------------------------------------------------------------------

// Landscape: this platform's displays do not turn.
int32_t Display_GetOrientation() {
    return 0;
}

void F_DisplayGetWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, DisplayDevice.displayWidth);
}
void F_DisplayGetHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, DisplayDevice.displayHeight);
}
void F_ZeroResult(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, 0);
}
void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void F_DisplayGetSleepMargin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, static_cast<uint32_t>(g_SleepMargin));
}
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Timing_SetSleepMargin(Arg_GetInt32(args, 0));
}
void F_DisplayGetTimingMethod(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, g_FrameDriver.timingMethod);
}
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t method = Arg_GetInt32(args, 0);
    if (method < 0 || method > 2) return;
    g_FrameDriver.timingMethod = method;
    g_GRPacer.timingMethod = method;
}

template <bool X>
void F_DisplayMouseGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    int x = 0, y = 0;
    OsCursor_GetScreenPos(&x, &y);
    Real(result, X ? x : y);
}
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    OsWindow* w = MainWindow();
    if (!w || !OsWindow_HasFocus(w)) return;
    // The cursor is placed relative to the window: screen minus the client's position.
    OsCursor_Warp(w, Arg_GetInt32(args, 0) - GR_Window_GetX(), Arg_GetInt32(args, 1) - GR_Window_GetY());
}

void F_DisplayReset(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const uint32_t level = static_cast<uint32_t>(Arg_GetInt32(args, 0)) & 0xFFu;
    DisplayDevice.multisampleLevel =
        level != 0 && (level & DisplayDevice.multisampleSupport) != 0 ? static_cast<int32_t>(level) : 0;
    // Registered with one argument: without the second the vertical-sync setting stays.
    if (argc > 1) DisplayDevice.vsync = Arg_GetBool(args, 1);
    g_GRGameWindow.windowChangeCountdown = 1;
    g_FrameDriver.displayChangeCountdown = 1;
}

// ---- window: actions ---------------------------------------------------------------------------

void F_WindowCenter(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    GR_Window_Center();
}

template <void (*Set)(int32_t, int32_t)>
void F_WindowTwoInts(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2)) Set(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
template <void (*Set)(int32_t)>
void F_WindowOneInt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Set(Arg_GetInt32(args, 0));
}
template <void (*Set)(bool)>
void F_WindowOneBool(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Set(Arg_GetBool(args, 0));
}

void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    GR_Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                           Arg_GetInt32(args, 3));
}
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* text = Arg_GetString(args, 0);
    GR_Window_SetCaption(text ? text : "");
}
void F_WindowSetColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) GR_Window_SetColour(static_cast<uint32_t>(Arg_GetInt32(args, 0)));
}

// ---- window: answers ---------------------------------------------------------------------------

template <int32_t (*Get)()>
void F_AnswerInt(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, Get());
}
template <bool (*Get)()>
void F_AnswerFlag(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, Get() ? 1 : 0);
}
bool WindowVisible() {
    return g_GRGameWindow.windowVisible;
}
void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const char* caption = GR_Window_GetCaption();
    RValue_AssignString(&result, caption ? caption : "");
}
void F_WindowGetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, GR_Window_GetColour());
}
int32_t MouseRoomX() {
    return GR_Window_GetMouseRoomX(0);
}
int32_t MouseRoomY() {
    return GR_Window_GetMouseRoomY(0);
}
void F_WindowMouseGetLocked(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, GR_Window_GetMouseLocked() ? 1 : 0);
}
template <int32_t (*Get)(int32_t)>
void F_WindowViewMouse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) Real(result, Get(Arg_GetInt32(args, 0)));
}
void F_WindowGetVisibleRects(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const std::vector<double> rects = GR_Window_EnumMonitors(Arg_GetReal(args, 0), Arg_GetReal(args, 1),
                                                             Arg_GetReal(args, 2), Arg_GetReal(args, 3));
    FreeValueIfCounted(&result);
    RValue_MakeRealArray(&result, static_cast<int32_t>(rects.size()), rects.data());
}

// ---- application surface and GUI size ----------------------------------------------------------

void F_AppSurfaceEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (ApplicationSurface.enabled) {
        ApplicationSurface.rememberedWidth = ApplicationSurface.width;
        ApplicationSurface.rememberedHeight = ApplicationSurface.height;
    }
    ApplicationSurface.enabled = Arg_GetReal(args, 0) > 0.5;
}
void F_AppSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Real(result, ApplicationSurface.enabled ? 1 : 0);
}
void F_AppSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) g_DisplayState.drawApplicationSurface = Arg_GetReal(args, 0) > 0.5;
}
void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    int32_t l, t, r, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    const double values[4] = {static_cast<double>(l), static_cast<double>(t), static_cast<double>(r),
                              static_cast<double>(b)};
    FreeValueIfCounted(&result);
    RValue_MakeRealArray(&result, 4, values);
}

// A change made while the GUI is drawn shows at once; otherwise at the next GUI pass.
void GuiChanged() {
    if (g_GRDrawingGui) GR_ApplyGuiTransform();
}

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Real(result, 0);
    if (!Arg_HasCount(argc, 2)) return;
    g_GRGui.width = static_cast<float>(Arg_GetInt32(args, 0));
    g_GRGui.height = static_cast<float>(Arg_GetInt32(args, 1));
    g_GRGui.maximise = false;
    g_GRGui.maxXOffset = g_GRGui.maxYOffset = kNoOffset;
    g_GRGui.maxXScale = g_GRGui.maxYScale = 1;
    GuiChanged();
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    g_GRGui.maximise = true;
    g_GRGui.maxXOffset = g_GRGui.maxYOffset = kNoOffset;
    g_GRGui.maxXScale = g_GRGui.maxYScale = 1;
    g_GRGui.width = g_GRGui.height = -1;
    const bool keep = argc == 2 && Arg_GetReal(args, 0) == -1 && Arg_GetReal(args, 1) == -1;
    if (!keep) {
        if (argc > 0) g_GRGui.maxXScale = Arg_GetFloat(args, 0);
        if (argc > 1) g_GRGui.maxYScale = Arg_GetFloat(args, 1);
        if (argc > 2) g_GRGui.maxXOffset = static_cast<int64_t>(Arg_GetReal(args, 2));
        if (argc > 3) g_GRGui.maxYOffset = static_cast<int64_t>(Arg_GetReal(args, 3));
    }
    GuiChanged();
}

template <bool Width>
void F_DisplayGetGuiSize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    float size = Width ? g_GRGui.width : g_GRGui.height;
    if (size < 0) {
        const bool useWindow = g_GRGui.maximise || !GR_Surface_Exists(ApplicationSurface.id);
        if (Width)
            size = static_cast<float>(useWindow ? g_GRWindow.windowWidth : ApplicationSurface.width);
        else
            size = static_cast<float>(useWindow ? g_GRWindow.windowHeight : ApplicationSurface.height);
    }
    float scale = Width ? g_GRGui.maxXScale : g_GRGui.maxYScale;
    if (scale == 0) scale = 1;
    Real(result, std::trunc(size / scale));
}

template <bool X>
void F_DeviceMouseToGui(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t device = Arg_GetInt32(args, 0);
    if (device < 0 || device > 9) return;
    float gx, gy;
    Input_DeviceToGui(static_cast<float>(Input_DeviceMouseRawX(device)),
                      static_cast<float>(Input_DeviceMouseRawY(device)), &gx, &gy);
    Real(result, std::floor(X ? gx : gy));
}

}  // namespace

void Display_RegisterBuiltins() {
    Function_Register("display_get_width", F_DisplayGetWidth, 0);
    Function_Register("display_get_height", F_DisplayGetHeight, 0);
    Function_Register("display_get_orientation", F_AnswerInt<Display_GetOrientation>, 0);
    Function_Register("display_get_sleep_margin", F_DisplayGetSleepMargin, 0);
    Function_Register("display_set_sleep_margin", F_DisplaySetSleepMargin, 1);
    Function_Register("display_get_timing_method", F_DisplayGetTimingMethod, 0);
    Function_Register("display_set_timing_method", F_DisplaySetTimingMethod, 1);
    Function_Register("display_mouse_get_x", F_DisplayMouseGet<true>, 0);
    Function_Register("display_mouse_get_y", F_DisplayMouseGet<false>, 0);
    Function_Register("display_mouse_set", F_DisplayMouseSet, 2);
    Function_Register("display_reset", F_DisplayReset, 1);
    Function_Register("display_set_ui_visibility", F_ZeroResult, 1);
    Function_Register("display_set_windows_alternate_sync", F_ZeroResult, 1);

    Function_Register("window_center", F_WindowCenter, 0);
    Function_Register("window_set_position", F_WindowTwoInts<GR_Window_SetPosition>, 2);
    Function_Register("window_set_size", F_WindowTwoInts<GR_Window_SetSize>, 2);
    Function_Register("window_set_rectangle", F_WindowSetRectangle, 4);
    Function_Register("window_set_showborder", F_WindowOneBool<GR_Window_SetShowBorder>, 1);
    Function_Register("window_set_fullscreen", F_WindowOneBool<GR_Window_SetFullscreen>, 1);
    Function_Register("window_enable_borderless_fullscreen",
                      F_WindowOneBool<GR_Window_EnableBorderlessFullscreen>, 1);
    Function_Register("window_set_min_width", F_WindowOneInt<GR_Window_SetMinWidth>, 1);
    Function_Register("window_set_max_width", F_WindowOneInt<GR_Window_SetMaxWidth>, 1);
    Function_Register("window_set_min_height", F_WindowOneInt<GR_Window_SetMinHeight>, 1);
    Function_Register("window_set_max_height", F_WindowOneInt<GR_Window_SetMaxHeight>, 1);
    Function_Register("window_set_caption", F_WindowSetCaption, 1);
    Function_Register("window_set_colour", F_WindowSetColour, 1);
    Function_Register("window_set_color", F_WindowSetColour, 1);
    Function_Register("window_set_cursor", F_WindowOneInt<GR_Window_SetCursor>, 1);
    Function_Register("window_mouse_set", F_WindowTwoInts<GR_Window_SetMousePos>, 2);
    Function_Register("window_mouse_set_locked", F_WindowOneBool<GR_Window_SetMouseLocked>, 1);

    Function_Register("window_get_width", F_AnswerInt<GR_Window_GetClientWidth>, 0);
    Function_Register("window_get_height", F_AnswerInt<GR_Window_GetClientHeight>, 0);
    Function_Register("window_get_x", F_AnswerInt<GR_Window_GetX>, 0);
    Function_Register("window_get_y", F_AnswerInt<GR_Window_GetY>, 0);
    Function_Register("window_get_fullscreen", F_AnswerFlag<GR_Window_GetFullscreen>, 0);
    Function_Register("window_get_borderless_fullscreen", F_AnswerFlag<GR_Window_GetBorderlessFullscreen>, 0);
    Function_Register("window_get_showborder", F_AnswerFlag<GR_Window_IsBorderShown>, 0);
    Function_Register("window_get_visible", F_AnswerFlag<WindowVisible>, 0);
    Function_Register("window_get_caption", F_WindowGetCaption, 0);
    Function_Register("window_get_colour", F_WindowGetColour, 0);
    Function_Register("window_get_color", F_WindowGetColour, 0);
    Function_Register("window_get_cursor", F_AnswerInt<GR_Window_GetCursor>, 0);
    Function_Register("window_mouse_get_x", F_AnswerInt<GR_Window_GetMouseX>, 0);
    Function_Register("window_mouse_get_y", F_AnswerInt<GR_Window_GetMouseY>, 0);
    Function_Register("window_mouse_get_delta_x", F_AnswerInt<GR_Window_GetMouseDeltaX>, 0);
    Function_Register("window_mouse_get_delta_y", F_AnswerInt<GR_Window_GetMouseDeltaY>, 0);
    Function_Register("window_mouse_get_locked", F_WindowMouseGetLocked, 0);
    Function_Register("window_views_mouse_get_x", F_AnswerInt<MouseRoomX>, 0);
    Function_Register("window_views_mouse_get_y", F_AnswerInt<MouseRoomY>, 0);
    Function_Register("window_view_mouse_get_x", F_WindowViewMouse<GR_Window_GetViewMouseX>, 1);
    Function_Register("window_view_mouse_get_y", F_WindowViewMouse<GR_Window_GetViewMouseY>, 1);
    Function_Register("window_get_visible_rects", F_WindowGetVisibleRects, 4);

    // Kept for scripts written for other platforms.
    Function_Register("window_default", F_Nothing, 0);
    for (const char* name :
         {"window_set_showicons", "window_set_sizeable", "window_set_stayontop", "window_set_visible"})
        Function_Register(name, F_Nothing, 1);
    Function_Register("window_view_mouse_set", F_Nothing, 3);
    Function_Register("window_views_mouse_set", F_Nothing, 2);
    for (const char* name : {"window_get_showicons", "window_get_sizeable", "window_get_stayontop"})
        Function_Register(name, F_ZeroResult, 0);
}

void Display_RegisterApplicationBuiltins() {
    Function_Register("application_surface_enable", F_AppSurfaceEnable, 1);
    Function_Register("application_surface_is_enabled", F_AppSurfaceIsEnabled, 0);
    Function_Register("application_surface_draw_enable", F_AppSurfaceDrawEnable, 1);
    Function_Register("application_get_position", F_ApplicationGetPosition, 0);
    Function_Register("display_set_gui_size", F_DisplaySetGuiSize, 2);
    Function_Register("display_get_gui_width", F_DisplayGetGuiSize<true>, 0);
    Function_Register("display_get_gui_height", F_DisplayGetGuiSize<false>, 0);
    Function_Register("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2);
    Function_Register("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2);
    Function_Register("device_mouse_x_to_gui", F_DeviceMouseToGui<true>, 1);
    Function_Register("device_mouse_y_to_gui", F_DeviceMouseToGui<false>, 1);
}
