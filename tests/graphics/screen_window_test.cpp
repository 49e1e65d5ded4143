// The screen as the window's own buffer: where the swap chain's buffer keeps its pixels between
// presents (an off-screen window), the frame is drawn into it, read back from it and shown without a
// copy, and a resize of the swap chain lets go of it first.
#include <gtest/gtest.h>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/window/game_window.h"

namespace test_graphics_screen_window {

namespace {

int g_window;  // stands in for the window: the recording device only keeps the pointer

GpuDevice* KeepingFactory(void*, std::string*) {
    auto* device = new GpuRecordingDevice;
    device->SetWindowKeepsPixels(true);
    return device;
}

class ScreenWindowTest : public ::testing::Test {
  protected:
    void Open(GR_DeviceFactory factory) {
        opened_ = true;
        g_GRWindow = GR_WindowState{};
        GR_D3D_SetDeviceFactory(factory);
        ASSERT_TRUE(GR_D3D_Init(&g_window, 64, 48, 0)) << GR_D3D_StartupError();
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        if (!opened_) return;
        End_Frame(false);
        GR_Shutdown();
        GR_D3D_SetDeviceFactory(nullptr);
    }
    static GpuRecordingDevice* Rec() { return static_cast<GpuRecordingDevice*>(DisplayDevice.device); }
    // What showing a frame costs beyond the present itself: copies and draws into the window.
    static size_t Transfers() {
        return Rec()->CountOf(GpuOp::CopySubresourceRegion) + Rec()->CountOf(GpuOp::Draw);
    }
    // Clears the screen to a colour, presents it and reads its first pixel back; *shown* counts the
    // copies and draws the present made.
    static uint32_t ClearPresentAndRead(uint32_t colour, size_t* shown) {
        GR_D3D_Clear(colour, 1.0f, 0, 7);
        VertexBuilder_Flush();
        const size_t before = Transfers();
        End_Frame(true);
        *shown = Transfers() - before;
        Start_Frame();
        int32_t w = 1, h = 1;
        uint32_t kind = 0, pixel = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        if (px) {
            std::memcpy(&pixel, px, 4);
            MemoryManager_Free(px, false);
        }
        return pixel;
    }

    ConsoleCapture console;
    bool opened_ = false;
};

TEST_F(ScreenWindowTest, AWindowThatKeepsItsPixelsIsTheScreenAndIsShownWithoutACopy) {
    Open(KeepingFactory);
    ASSERT_TRUE(GR_D3D_ScreenIsWindow());
    EXPECT_TRUE(console.Has("Drawing straight into the window"));
    EXPECT_EQ(GR_D3D_ScreenTexture()->objects->texture, DisplayDevice.backBuffer);
    // The screen's pixels are the window's, read back in the screen's byte order (red first), and
    // the present showed the window as it was.
    size_t shown = 0;
    EXPECT_EQ(ClearPresentAndRead(0xFF0000FFu, &shown), 0xFF0000FFu);
    EXPECT_EQ(Rec()->CountOf(GpuOp::SwapChainPresent), 1u);
    EXPECT_EQ(shown, 0u);

    // A resize between frames, in the window-size change's order: the swap chain can replace its
    // buffer only once the screen has let go of it.
    End_Frame(false);
    GR_D3D_CreateSwapChain(&g_window, 32, 24, 0);
    GR_D3D_RecreateScreenTexture();
    GR_SetRenderSize(32, 24);
    Start_Frame();
    EXPECT_EQ(DisplayDevice.backBuffer->Desc().width, 32u);
    EXPECT_FALSE(console.Has("ResizeBuffers"));
    ASSERT_TRUE(GR_D3D_ScreenIsWindow());
    EXPECT_EQ(GR_D3D_ScreenTexture()->width, 32);
    EXPECT_EQ(GR_D3D_ScreenDepthTexture()->width, 32);
    EXPECT_EQ(ClearPresentAndRead(0xFF00FF00u, &shown), 0xFF00FF00u);
    EXPECT_EQ(shown, 0u);
}

TEST_F(ScreenWindowTest, AnyOtherWindowKeepsTheScreenTextureAndTheCopy) {
    Open(RecordingFactory);
    EXPECT_FALSE(GR_D3D_ScreenIsWindow());
    EXPECT_FALSE(console.Has("Drawing straight into the window"));
    size_t shown = 0;
    EXPECT_EQ(ClearPresentAndRead(0xFF0000FFu, &shown), 0xFF0000FFu);
    // The present drew the screen into the window.
    EXPECT_GT(shown, 0u);
}

// The present's copy leaves blending on, also where the game had switched it off.
TEST_F(ScreenWindowTest, ThePresentCopySwitchesBlendingOn) {
    Open(RecordingFactory);
    ASSERT_FALSE(GR_D3D_ScreenIsWindow());
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    RenderStateManager::SetRenderState(kRS_ZEnable, 1);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);
    VertexBuilder_Flush();
    const size_t before = Transfers();
    End_Frame(true);
    ASSERT_GT(Transfers(), before);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaBlendEnable), 1u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ZEnable), 1u);  // the others as they were
    Start_Frame();
}

}  // namespace

}  // namespace test_graphics_screen_window
