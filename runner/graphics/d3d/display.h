// The display record the renderer reaches the graphics device through, and the one report of failed
// device calls. The device, swap chain and presentation are built on top of this record.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct DisplayDevice_t {
    GpuDevice* device = nullptr;  // device and immediate context in one; null without a device
    uint32_t featureLevel = 0;    // 0xb000 = 11_0, 0x9300 = 9_3, ...
    bool deviceRemoved = false;   // set by the first lost-device report; silences later reports
    GpuSwapChain* swapChain = nullptr;
    GpuTexture2D* backBuffer = nullptr;
    GpuRenderTargetView* backBufferView = nullptr;
    GpuAdapterInfo adapterDesc;
    void* window = nullptr;  // the SDL_Window presented to
    uint32_t displayFlags = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t displayWidth = 640, displayHeight = 480;
    int32_t windowedWidth = 640, windowedHeight = 480;
    bool resizing = false;
    int32_t inScene = 0;
    int32_t presentCount = 0;
    bool windowPending = true;
    bool vsync = false;
    int32_t multisampleLevel = 0;
    uint32_t multisampleSupport = 0;
    bool ready = false;
};
extern DisplayDevice_t DisplayDevice;

// Reports a failed device call in the platform's message box (a lost device whose reason is the
// removal itself: on the console only): "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
// with the file reduced to its last component (separator kept), plus the lost-device reason.
void GR_D3D_CheckResult(GpuResult result, const char* call, const char* file, int line);
