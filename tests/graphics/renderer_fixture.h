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
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/core/console_lines.h"

inline GpuDevice* RecordingFactory(void*, std::string*) {
    return new GpuRecordingDevice;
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
