// The display (device, swap chain, presentation) and the renderer's frame and coordinate set-up:
// start-up and shutdown, the frame bracket, the drawable size and viewport, drawing depth and the 2-D
// view with its cull rectangle and frustum planes.
#pragma once

#include <cstdint>
#include <string>

#include "runner/graphics/d3d/display.h"

// Display flags of the game data.
constexpr uint32_t kDisplayFullscreen = 0x1;
constexpr uint32_t kDisplayVsync = 0x2;
constexpr uint32_t kDisplayInterpolate = 0x8;
constexpr uint32_t kDisplayKeepAspect = 0x10;
constexpr uint32_t kDisplayBorderless = 0x4000;

// How the display gets its device. The default makes the OpenGL device on the window; tests install
// the recording device or a failing factory.
using GR_DeviceFactory = GpuDevice* (*)(void* window, std::string* error);
void GR_D3D_SetDeviceFactory(GR_DeviceFactory factory);
// A device that accepts every call, for a run without a display.
void GR_D3D_UseHeadlessDevice();

bool GR_D3D_InitDisplay(void* window, int32_t width, int32_t height, uint32_t displayFlags);
bool GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t displayFlags);
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
// Run by begin-scene once the frame's target is set, and by end-scene after the game has drawn and
// before the last flush (the debug overlay's frame bracket).
struct GR_SceneHooks {
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};
void GR_D3D_SetSceneHooks(const GR_SceneHooks& hooks);
const GR_SceneHooks& GR_D3D_SceneHooks();
bool GR_D3D_Present();
bool GR_D3D_WaitForVsync();
void GR_D3D_RecoverLostDevice();
void GR_D3D_Shutdown();
void GR_D3D_SetMultisample(int32_t count);
void GR_D3D_SetVsync(bool on);
bool GR_D3D_ShadersSupported();
int32_t GR_Display_GetWidth();
int32_t GR_Display_GetHeight();
int32_t GR_D3D_GetWindowWidth();
int32_t GR_D3D_GetWindowHeight();
void GR_PrepareForModalDialog();
// The screen rectangle (left, top, right, bottom) and its size; the cursor in screen pixels.
void GR_Display_GetMonitorRect(int32_t out[4]);
void GR_Display_GetMonitorSize(int32_t* width, int32_t* height);
int32_t GR_Display_GetMouseX();
int32_t GR_Display_GetMouseY();
// Moves the cursor to a screen position while the game window has the focus.
void GR_Display_SetMouse(int32_t x, int32_t y);
// The message of a start-up that got no device, empty otherwise.
const std::string& GR_D3D_StartupError();

// Frame pacing. The clock, sleep and idle work are the runner's; tests install their own.
struct GR_FramePacer {
    int64_t lastTime = -1, previousTime = -1;
    int64_t drift = 0;
    bool vsyncFailed = false;
    float refresh = 60.0f;
    int64_t lastWaitDuration = 0;
    int32_t timingMethod = 1;
    int32_t vsyncsPerFrame = 1;
    int32_t windowChangeCountdown = 0;
    int64_t (*now)() = nullptr;  // microseconds
    void (*sleep)(int64_t microseconds) = nullptr;
};
extern GR_FramePacer g_GRPacer;
// The pacer's clock in microseconds: the installed one, else the system's steady clock.
int64_t GR_PacerNow();

// Applies a pending window-size change (requested size) to the swap chain and the renderer.
void GR_D3D_ResizeWindow();
void GR_D3D_RestoreWindowSize();
// How many of the picture's pixels one pixel of the window's client area covers, across and down: the
// device stretches the picture over a window the system sized otherwise (a window manager fitting it
// to the screen), until the picture is drawn again at the window's size. 1, 1 on an off-screen
// display, whose stand-in screen holds, and before there is a picture or a window to show it.
void GR_D3D_ClientToPictureScale(float* sx, float* sy);
bool GR_ApplyWindowResize();

// Other owners of device objects (user shaders, vertex buffers) are told when the device's objects
// are made (true: display start-up, recovery) and released (false: recovery, shutdown).
using GR_DeviceObjectsHook = void (*)(bool create);
void GR_D3D_AddDeviceObjectsHook(GR_DeviceObjectsHook hook);

// Window sizes the display shares with the window code.
struct GR_WindowState {
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t requestedWidth = -1, requestedHeight = -1;
};
extern GR_WindowState g_GRWindow;

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t displayFlags);
void GR_Shutdown();
bool Start_Frame();
bool End_Frame(bool present);
void GR_SetRenderSize(int32_t width, int32_t height);
void GR_GetRenderSize(int32_t* width, int32_t* height);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_GetViewport(int32_t out[4]);
void GR_SetView(float x, float y, float w, float h, float angle);
void GR_SetViewForRect(float x, float y, float w, float h, float angle);
// Records the view area and its cull rectangle, leaving the matrices as they are.
void GR_RecordViewArea(float x, float y, float w, float h, float angle);
// The current view rectangle: x, y, width, height, angle.
void GR_GetView(float out[5]);
void GR_SetCullRect(float x, float y, float w, float h, float angle);
// The view rectangle from matrices a camera set; the inverses may be null (computed here).
void GR_UpdateViewFromMatrices(const float* view, const float* projection, const float* inverseView,
                               const float* inverseViewProj);
// The current room's size for a perspective view (1 x 1 without a room); the world installs it.
using GR_RoomSizeHook = void (*)(int32_t* width, int32_t* height);
void GR_SetRoomSizeHook(GR_RoomSizeHook hook);
// The screen texture's pixel at (x, y) as its raw bits (0xAABBGGRR for the default format); false
// when nothing could be read.
bool GR_ReadPixel(int32_t x, int32_t y, uint32_t* out);
// left, top, right, bottom.
void GR_GetCullRect(float out[4]);
const float* GR_GetFrustumPlanes();  // 6 planes of a, b, c, d
void GR_ExtractFrustumPlanes(float planes[24], const float m[16]);
float GR_ClampDepth(float z);
void GR_SetDepth(float z);
// The drawing depth as a script gives it, not clamped.
void GR_SetDepthUnclamped(float z);
float GR_GetDepth();
void GR_MarkTargetChanged();
bool GR_GetSpriteCullingOff();
void GR_SetSpriteCullingOff(bool off);
// What the last shown frame's present took in microseconds, without the pacer's wait inside it; 0 for
// a frame paced but not shown.
int64_t GR_GetPresentTime();
// The white 1 x 1 texture untextured primitives draw with.
struct GPUTexture;
GPUTexture* GR_GetWhiteTexture();
int32_t GR_GetWhiteTextureId();
