// The debug overlay in a running game, driven with the scripted mouse. The overlay's GUI lives for the
// process, not the run: each test starts with the overlay hidden and no settings file, and a test
// that opens a window leaves it closed, with the mouse over nothing, as the next overlay test expects.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>

#include "platform/gpu/recording.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/d3d/display.h"
#include "tests/e2e/harness.h"

class OverlayGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_DebugOverlay = DebugOverlayState{};
        DebugOverlay_SetSettingsFile(nullptr);
    }
    void TearDown() override {
        if (closeAtEnd && harness && harness->Running()) {
            g_DebugOverlay.openMask &= ~closeAtEnd;
            harness->MouseMove(630, 470);
            harness->RunFrames(3);
        }
        BeforeRunEnds();
        harness.reset();
        g_DebugOverlay = DebugOverlayState{};
    }
    // What a test puts back into the overlay's lasting state while the run still holds it.
    virtual void BeforeRunEnds() {}

    // The widget under a window point once the overlay has seen the mouse there: the frame after the
    // message reads it, and the GUI takes it at the start of the frame after that.
    ImGuiID HoveredAt(float x, float y) {
        harness->MouseMove(static_cast<int>(x), static_cast<int>(y));
        harness->RunFrames(3);
        return GImGui->HoveredId;
    }

    // Whether the next frame draws from the texture `view` on the recording device.
    bool NextFrameDrawsFrom(const GpuShaderResourceView* view) {
        auto* device = static_cast<GpuRecordingDevice*>(DisplayDevice.device);
        device->ClearLog();
        harness->RunFrames(1);
        for (const GpuDrawRecord& d : device->Draws())
            if (d.views[0] == view) return true;
        return false;
    }

    std::unique_ptr<E2EHarness> harness;
    uint32_t closeAtEnd = 0;  // the overlay windows a test opens (kDebugWindow… bits)
};
