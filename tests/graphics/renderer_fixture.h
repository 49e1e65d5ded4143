// Brings the renderer up on a chosen device for one test and takes it down afterwards, capturing the
// console lines it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/recording.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/core/console_lines.h"

inline GpuDevice* RecordingFactory(void*, std::string*) {
    return new GpuRecordingDevice;
}
// A recording device whose presents take 0.7 ms of the pacer's clock, which TimedPresents_Install
// puts in the test's hands.
struct TimedPresentDevice : GpuRecordingDevice {
    static inline int64_t clock = 0;  // microseconds
    static constexpr int64_t kPresentCost = 700;
    GpuResult SwapChainPresent(GpuSwapChain* sc, uint32_t interval) override {
        clock += kPresentCost;
        return GpuRecordingDevice::SwapChainPresent(sc, interval);
    }
};
inline GpuDevice* TimedPresentFactory(void*, std::string*) {
    return new TimedPresentDevice;
}
// On a renderer brought up with TimedPresentFactory: a fresh pacer that reads and sleeps on the
// device's clock, and a swap chain for the frames to be presented on. Answers the pacer it replaced.
inline GR_FramePacer TimedPresents_Install(GpuRecordingDevice* device, uint32_t width, uint32_t height) {
    const GR_FramePacer saved = g_GRPacer;
    g_GRPacer = GR_FramePacer{};
    g_GRPacer.now = [] { return TimedPresentDevice::clock; };
    g_GRPacer.sleep = [](int64_t us) { TimedPresentDevice::clock += us; };
    TimedPresentDevice::clock = 1000000;
    GpuSwapChainDesc d;
    d.window = device;
    d.width = width;
    d.height = height;
    d.format = GpuFormat::B8G8R8A8_UNorm;
    d.bufferCount = 1;
    EXPECT_EQ(device->CreateSwapChain(d, &DisplayDevice.swapChain), kGpu_Ok);
    return saved;
}
inline GpuDevice* GlFactory(void*, std::string* error) {
    return GpuDevice_CreateGL(nullptr, error);
}

class RendererTest : public ::testing::Test {
  protected:
    void Bring(GR_DeviceFactory factory, int32_t w = 64, int32_t h = 64) {
        brought_ = true;
        savedSuppress_ = SuppressErrors;
        SuppressErrors = true;
        SuppressedErrorRaised = false;
        g_GRWindow = GR_WindowState{};
        GR_SetDepth(0);
        GR_D3D_SetDeviceFactory(factory);
        ASSERT_TRUE(GR_D3D_Init(nullptr, w, h, 0)) << GR_D3D_StartupError();
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        if (brought_) {
            while (GR_Surface_StackCount() > 0) GR_Surface_ResetTarget();
            End_Frame(false);
            GR_Shutdown();
            GR_D3D_SetDeviceFactory(nullptr);
            SuppressErrors = savedSuppress_;
        }
    }
    GpuRecordingDevice* Rec() { return static_cast<GpuRecordingDevice*>(DisplayDevice.device); }
    // Raised runtime errors are recorded, not thrown, while errors are suppressed.
    bool TakeRaised() {
        bool r = SuppressedErrorRaised;
        SuppressedErrorRaised = false;
        return r;
    }

    ConsoleCapture console;

  private:
    bool brought_ = false;
    bool savedSuppress_ = false;
};
