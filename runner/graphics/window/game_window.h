// The game's single window as scripts and the display code use it once it exists: client size and
// position, size requests, border and full-screen switches, size limits, caption, clear colour, the
// cursor and mouse lock, keeping the window on a monitor, and the frame copied into the back buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameWindowState {
    int32_t savedWindowedWidth = -1, savedWindowedHeight = -1;
    bool bordered = true;  // the style in use: bordered or borderless
    bool keepWindowPosition = false;
    int32_t windowChangeCountdown = 0;
    std::string caption;
    uint32_t windowColour = 0xFF000000u;
    int32_t cursorKind = 0;
    bool mouseLocked = false;
    bool windowVisible = true;
    int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};
extern GameWindowState g_GRGameWindow;

int32_t GR_Window_GetClientWidth();
int32_t GR_Window_GetClientHeight();
int32_t GR_Window_GetX();
int32_t GR_Window_GetY();
// The full-screen flags live in the shared runner block (see Window_Block).
bool GR_Window_GetFullscreen();
bool GR_Window_IsBorderShown();
void GR_Window_Center();
void GR_Window_SetPosition(int32_t x, int32_t y);
void GR_Window_SetSize(int32_t width, int32_t height);
void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_Window_SetShowBorder(bool show);
void GR_Window_SetFullscreen(bool full);
void GR_Window_EnableBorderlessFullscreen(bool on);
bool GR_Window_GetBorderlessFullscreen();
void GR_Window_SetMinWidth(int32_t v);
void GR_Window_SetMaxWidth(int32_t v);
void GR_Window_SetMinHeight(int32_t v);
void GR_Window_SetMaxHeight(int32_t v);
void GR_Window_SetCaption(const char* utf8);
const char* GR_Window_GetCaption();
void GR_Window_SetColour(uint32_t bgr);
uint32_t GR_Window_GetColour();
// The cursor-table index a kind selects (1 hidden), -1 for a kind that selects nothing.
int32_t GR_Window_CursorIndexOfKind(int32_t kind);
void GR_Window_SetCursor(int32_t kind);
int32_t GR_Window_GetCursor();
void GR_Window_SetMouseLocked(bool locked);
bool GR_Window_GetMouseLocked();
void GR_Window_SetMousePos(int32_t x, int32_t y);
// Device 0's mouse in window coordinates, and the movement the input code measured last.
int32_t GR_Window_GetMouseX();
int32_t GR_Window_GetMouseY();
int32_t GR_Window_GetMouseDeltaX();
int32_t GR_Window_GetMouseDeltaY();

// Eight doubles per monitor: the intersection with the rectangle (all 0 when apart), then the
// monitor's own rectangle (left, top, right, bottom).
std::vector<double> GR_Window_EnumMonitors(double left, double top, double right, double bottom);
int32_t GR_Window_FindMonitor(double x, double y, double w, double h, const std::vector<double>& monitors,
                              bool allowNearest);
void GR_Window_KeepOnMonitor();
// Monitor rectangles (left, top, right, bottom each); tests and multi-monitor drivers install it.
// Without it the primary display at (0, 0) is the only monitor.
using GR_MonitorSource = std::vector<double> (*)();
void GR_Window_SetMonitorSource(GR_MonitorSource source);

void GR_Window_CopyScreenToBackBuffer();
