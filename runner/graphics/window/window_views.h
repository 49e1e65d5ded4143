// The views as the last frame drew them, and the mappings between window points, the application
// surface, view ports and the room (mouse positions, draw_getpixel_ext).
#pragma once

#include <cstdint>

struct WindowView {
    bool active;
    float roomX, roomY, roomWidth, roomHeight;
    float portX, portY, portWidth, portHeight;
    float angle;
    int32_t surfaceId;
    int32_t cameraId;
};
constexpr int32_t kWindowViewCount = 32;

// What the mappings read of cameras and the room; installed by those subsystems (the mouse is the
// input module's, read directly).
struct WindowViewHooks {
    // The current room's size; false when there is no current room.
    bool (*currentRoom)(int32_t* width, int32_t* height) = nullptr;
    // Room view n: visible, and the surface it draws into (-1 the screen).
    bool (*roomViewVisible)(int32_t view, int32_t* surfaceId) = nullptr;
};
void GR_Window_SetViewHooks(const WindowViewHooks& hooks);
const WindowViewHooks& GR_Window_ViewHooks();

// Published by the room drawing each frame; 1.0 when no views are used.
extern float g_GRWindowPortScaleX;
extern float g_GRWindowPortScaleY;

void GR_Window_InitViews();
const WindowView* GR_Window_GetView(int32_t index);
void GR_Window_SetViewPort(uint32_t index, float portX, float portY, float portWidth, float portHeight,
                           float roomX, float roomY, float roomWidth, float roomHeight, float angle,
                           int32_t surfaceId, int32_t cameraId);
void GR_Window_ClearViewPort(uint32_t index);
void GR_Window_LetterboxOffsets(float* xoff, float* yoff);
void GR_Window_ToViewCoords(uint32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
void GR_Window_ToRoomCoords(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
int32_t GR_Window_FindViewAtPoint(int32_t x, int32_t y);
void GR_Window_RoomToPortPixel(uint32_t index, float x, float y, int32_t* px, int32_t* py);
int32_t GR_Window_GetMouseRoomX(int32_t device);
int32_t GR_Window_GetMouseRoomY(int32_t device);
int32_t GR_Window_GetViewMouseX(int32_t view);
int32_t GR_Window_GetViewMouseY(int32_t view);
void GR_Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
