// Where drawing lands: the per-frame view bookkeeping, the display size at room start, the GUI
// transform, 2-D camera set-ups with their cache, and the application surface put on the window.
#pragma once

#include <cstdint>

// One room view as the room keeps it.
struct RoomViewInfo {
    bool visible;
    int32_t cameraId;
    int32_t surfaceId;
    float portX, portY, portWidth, portHeight;
    float x, y, width, height, angle;
};

// What these set-ups need of rooms, cameras and the display; installed by those subsystems.
struct ViewSetupHooks {
    // The current room: whether views are enabled and its size; false without a room.
    bool (*room)(bool* viewsEnabled, int32_t* width, int32_t* height) = nullptr;
    bool (*roomView)(int32_t index, RoomViewInfo* out) = nullptr;
    // The largest display size.
    void (*maxDisplaySize)(int32_t* width, int32_t* height) = nullptr;
    int64_t (*frameNumber)() = nullptr;
};
void View_SetHooks(const ViewSetupHooks& hooks);
const ViewSetupHooks& View_Hooks();

void Room_UpdateViews();
void Room_ApplyDisplaySize();

// display_set_gui_size and display_set_gui_maximise state.
struct GuiTransformState {
    float width = -1, height = -1;
    bool maximise = false;
    float maxXScale = 1, maxYScale = 1;
    int64_t maxXOffset = INT64_C(2147483648), maxYOffset = INT64_C(2147483648);
    float inverseView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
extern GuiTransformState g_GRGui;

void GR_BuildGuiTransform(float view[16], float inverse[16], float* xscale, float* yscale, float* xoffset,
                          float* yoffset);
void GR_ApplyGuiTransform();
// The GUI view rectangle the last GUI transform showed: left, top, right, bottom in GUI units.
void GR_GetGuiViewRect(float* left, float* top, float* right, float* bottom);
void GR_RestoreGuiTransform();
// The GUI size in effect: the set size, else the application surface's, else the window's.
void GR_GetGuiSize(float* width, float* height);

void Camera_SetupView2D(float x, float y, float w, float h, float angle, int32_t camera);
int32_t Camera_ApplyDefaultView(float x, float y, float w, float h, float angle);
void Camera_ResetViewCache();
// The last area a perspective 2-D set-up recorded: x, y, w, h, angle.
const float* Camera_WindowViewValues();

// Draws the surface over (x, y, w, h) of the current target and answers whether that copied it texel
// for texel; placeOnly sets the placement and answers without drawing.
bool GR_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                               bool resetStates, bool placeOnly = false);
// The application surface's placement in the window as last drawn: left, right, window height.
void GR_GetAppSurfacePlacement(float out[3]);
