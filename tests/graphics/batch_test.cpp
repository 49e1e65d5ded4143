#include "renderer_fixture.h"
#include "runner/core/gc/collector.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/game_window.h"
#include "runner/shell/window/main_window.h"

#include <cmath>

namespace test_graphics_batch {

namespace {

class BatchTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        const uint32_t px[4] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
        page_ = GR_D3D_CreateTextureFromPixels(px, sizeof px, 2, 2, nullptr, kFormatRGBA8);
        other_ = GR_D3D_CreateTextureFromPixels(px, sizeof px, 2, 2, nullptr, kFormatRGBA8);
        VertexBuilder_Flush();
        Rec()->ClearLog();
    }
    void Sprite(GPUTexture* t) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, t, kVertexFormatTextured, 6));
        for (int i = 0; i < 6; ++i) v[i] = VertexTextured_At(float(i), 0, 0, 0xFFFFFFFFu, 0, 0);
    }
    std::vector<GpuDrawRecord> Draws() {
        VertexBuilder_Flush();
        return Rec()->Draws();
    }
    GPUTexture* page_ = nullptr;
    GPUTexture* other_ = nullptr;
};

TEST_F(BatchTest, TwoSpritesOnOnePageMakeOneDraw) {
    Sprite(page_);
    Sprite(page_);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 12u);
    EXPECT_EQ(d[0].topology, GpuTopology::TriangleList);
    EXPECT_EQ(d[0].stride, 24u);
    EXPECT_EQ(d[0].views[0], page_->objects->srv);
}

// The shaders and layouts are made as draws first need them: a sprite batch makes its own pair and
// layout, and nothing for the mesh format it does not use.
TEST_F(BatchTest, ADrawMakesTheShadersAndLayoutOfItsFormatOnly) {
    Sprite(page_);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateVertexShader), 1u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreatePixelShader), 1u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateInputLayout), 1u);
}

// The watch over what drawing reached: built-in batches placed as their vertex shader places them,
// clipped to the viewport; what it cannot place reaches the whole target.
TEST_F(BatchTest, TheDrawnAreaWatchPlacesBatchesOnTheTarget) {
    // World positions straight to the pixels of a 64 x 64 target: x / 32 - 1, 1 - y / 32.
    float identity[16], pixels[16];
    Matrix_Identity(identity);
    Matrix_Identity(pixels);
    pixels[0] = 1.0f / 32;
    pixels[5] = -1.0f / 32;
    pixels[12] = -1;
    pixels[13] = 1;
    GR_SetMatrix(kMatrixWorld, identity);
    GR_SetMatrix(kMatrixView, identity);
    GR_SetMatrix(kMatrixProjection, pixels);
    GR_D3D_SetViewport(0, 0, 64, 64);
    const auto quad = [&](float x0, float y0, float x1, float y1) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, page_, kVertexFormatTextured, 3));
        v[0] = VertexTextured_At(x0, y0, 0, 0xFFFFFFFFu, 0, 0);
        v[1] = VertexTextured_At(x1, y0, 0, 0xFFFFFFFFu, 1, 0);
        v[2] = VertexTextured_At(x1, y1, 0, 0xFFFFFFFFu, 1, 1);
    };
    VertexBuilder_WatchDrawnArea();
    DrawnArea a = VertexBuilder_EndDrawnArea();
    EXPECT_FALSE(a.whole);
    EXPECT_FALSE(a.any) << "nothing drawn";

    VertexBuilder_WatchDrawnArea();
    quad(10.5f, 20, 30, 25.5f);
    VertexBuilder_Flush();
    quad(40, -10, 50, 5);  // partly above the target
    a = VertexBuilder_EndDrawnArea();
    ASSERT_FALSE(a.whole);
    ASSERT_TRUE(a.any);
    EXPECT_EQ(a.x0, 10);
    EXPECT_EQ(a.y0, 0);
    EXPECT_EQ(a.x1, 50);
    EXPECT_EQ(a.y1, 26);

    VertexBuilder_WatchDrawnArea();
    quad(10, 70, 30, 90);  // below the target
    a = VertexBuilder_EndDrawnArea();
    EXPECT_FALSE(a.whole);
    EXPECT_FALSE(a.any);

    // A clear in between is a write the watch cannot place.
    VertexBuilder_WatchDrawnArea();
    quad(10, 10, 20, 20);
    GR_D3D_Clear(0, 1, 0, 1);
    EXPECT_TRUE(VertexBuilder_EndDrawnArea().whole);
    // So is an untextured batch under a custom format.
    VertexBuilder_WatchDrawnArea();
    VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatCustomBit | 5, 3);
    EXPECT_TRUE(VertexBuilder_EndDrawnArea().whole);
}

TEST_F(BatchTest, TextureOrStateChangeSplitsTheBatch) {
    Sprite(page_);
    Sprite(other_);
    EXPECT_EQ(Draws().size(), 2u);

    Rec()->ClearLog();
    Sprite(page_);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    Sprite(page_);
    // The first batch was drawn by the second reservation, still under the old state.
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    ASSERT_NE(Rec()->Draws()[0].blend, nullptr);
    EXPECT_TRUE(Rec()->Draws()[0].blend->Desc().enable);
    auto d = Draws();
    ASSERT_EQ(d.size(), 2u);
    ASSERT_NE(d[1].blend, nullptr);
    EXPECT_FALSE(d[1].blend->Desc().enable);
}

TEST_F(BatchTest, StateSetAndSetBackBeforeADrawSendsNothing) {
    Sprite(page_);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
    EXPECT_FALSE(RenderStateManager::AnyDirty());
    Sprite(page_);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(BatchTest, StripsAndFansAreNeverAppendedTo) {
    VertexBuilder_AllocVerts(kPrimTriangleStrip, page_, kVertexFormatTextured, 4);
    VertexBuilder_AllocVerts(kPrimTriangleStrip, page_, kVertexFormatTextured, 4);
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(BatchTest, FanBecomesTrianglesSharingTheFirstVertex) {
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_AllocVerts(kPrimTriangleFan, nullptr, kVertexFormatColour, 5));
    for (int i = 0; i < 5; ++i) v[i] = {float(i), 0, 0, 0};
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 9u);
    EXPECT_EQ(d[0].topology, GpuTopology::TriangleList);
    const auto& bytes = GpuRecordingDevice::BufferData(d[0].vertexBuffer);
    const float expected[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i) {
        VertexColour out;
        std::memcpy(&out, bytes.data() + d[0].offset + i * 16, 16);
        EXPECT_EQ(out.x, expected[i]) << i;
    }

    Rec()->ClearLog();
    VertexBuilder_AllocVerts(kPrimTriangleFan, nullptr, kVertexFormatColour, 2);
    EXPECT_EQ(Draws().size(), 0u);
}

TEST_F(BatchTest, OneLargeReservationIsOneBatch) {
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 20001));
    v[20000] = {1, 2, 3, 4};
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 20001u);
}

TEST_F(BatchTest, RingBufferIsNotDiscardedWithinTheFrame) {
    // Fill most of the first ring buffer, then ask for more than what is left: a new buffer is made
    // even though the first one is big enough, because it was used in this frame.
    VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 0x90000 / 16 - 10);
    VertexBuilder_Flush();
    size_t buffersBefore = Rec()->CountOf(GpuOp::CreateBuffer);
    VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 100);
    VertexBuilder_Flush();
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateBuffer), buffersBefore + 1);

    // In the next frame the first buffer is reused from its start.
    VertexBuilder_EndFrame();
    buffersBefore = Rec()->CountOf(GpuOp::CreateBuffer);
    VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 0x90000 / 16 - 10);
    VertexBuilder_Flush();
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateBuffer), buffersBefore);
}

TEST_F(BatchTest, UnknownCustomFormatUsesStrideOneAndSaysSo) {
    EXPECT_EQ(VertexBuilder_ResolveStride(kVertexFormatCustomBit | 7), 1u);
    EXPECT_TRUE(console.Has("Invalid vertex format: 0x1000007"));
}

TEST_F(BatchTest, WorldMatrixDoesNotMarkViewChanged) {
    float m[16];
    GR_GetMatrix(kMatrixWorld, m);
    GR_GetFrustumPlanes();
    EXPECT_FALSE(g_GRMatricesChanged);
    GR_SetMatrix(kMatrixWorld, m);
    EXPECT_FALSE(g_GRMatricesChanged);
    GR_SetMatrix(kMatrixView, m);
    EXPECT_TRUE(g_GRMatricesChanged);
}

// ---- the render-state manager ----

TEST_F(BatchTest, DefaultsSendEveryStateOnTheFirstFlush) {
    RenderStateManager::SetDefaults();
    EXPECT_TRUE(RenderStateManager::AnyDirty());
    RenderStateManager::Flush();
    EXPECT_FALSE(RenderStateManager::AnyDirty());
    EXPECT_EQ(RenderStateManager::GetDeviceSamplerState(7, kSS_MaxAniso), 16u);
}

TEST_F(BatchTest, StateStackPushAndPop) {
    int32_t depth0 = RenderStateManager::state.depth;
    RenderStateManager::SetRenderState(kRS_ZEnable, 1);
    RenderStateManager::PushState();
    RenderStateManager::SetRenderState(kRS_ZEnable, 0);
    RenderStateManager::SetSamplerState(2, kSS_AddressU, 0);
    EXPECT_EQ(RenderStateManager::PeekPrevState(kRS_ZEnable), 1u);
    RenderStateManager::PopState(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ZEnable), 1u);
    EXPECT_EQ(RenderStateManager::GetSamplerState(2, kSS_AddressU), 1u);
    EXPECT_EQ(RenderStateManager::state.depth, depth0);
}

TEST_F(BatchTest, StateStackLimitsAndUnderflow) {
    RenderStateManager::state.depth = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        RenderStateManager::SetRenderState(kRS_AlphaRef, i);
        RenderStateManager::PushState();
    }
    EXPECT_TRUE(console.Has("GPU state stack has run out of space\n"));
    EXPECT_EQ(RenderStateManager::state.depth, 31);
    for (int i = 30; i >= 0; --i) {
        RenderStateManager::PopState(false);
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaRef), uint32_t(i));
    }
    EXPECT_FALSE(console.Has("Attempting to drop below bottom of GPU state stack\n"));
    RenderStateManager::SetRenderState(kRS_AlphaRef, 99);
    RenderStateManager::PopState(false);
    EXPECT_TRUE(console.Has("Attempting to drop below bottom of GPU state stack\n"));
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaRef), 0u);
    EXPECT_EQ(RenderStateManager::PeekPrevState(kRS_AlphaRef), 0u);
    EXPECT_TRUE(console.Has("state stack is empty so nothing to read"));
}

TEST_F(BatchTest, RendererCopiesLeaveAFullStateStackAlone) {
    int32_t surface = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    struct Case {
        const char* name;
        void (*draw)(int32_t surface);
    } cases[] = {
        {"present copy", [](int32_t) { GR_Window_CopyScreenToBackBuffer(); }},
        {"application surface", [](int32_t s) { GR_DrawApplicationSurface(s, 0, 0, 64, 64, false, true); }},
    };
    for (const Case& c : cases) {
        RenderStateManager::state.depth = 0;
        for (uint32_t i = 0; i < 31; ++i) {
            RenderStateManager::SetRenderState(kRS_AlphaRef, i);
            RenderStateManager::PushState();
        }
        ASSERT_EQ(RenderStateManager::state.depth, 31);  // full, without a lost push
        RenderStateManager::SetRenderState(kRS_AlphaRef, 77);
        RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
        c.draw(surface);
        EXPECT_EQ(RenderStateManager::state.depth, 31) << c.name;
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaRef), 77u) << c.name;
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaBlendEnable), 1u) << c.name;
        RenderStateManager::PopState(false);
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaRef), 30u) << c.name;
    }
    EXPECT_FALSE(console.Has("GPU state stack has run out of space"));
    RenderStateManager::state.depth = 0;
    GR_Surface_Free(surface, true);
}

TEST_F(BatchTest, FreedTextureIsNotRestoredByAPop) {
    GR_D3D_SetTexture(1, other_);
    RenderStateManager::PushState();
    GR_D3D_FreeTexture(other_);
    other_ = nullptr;
    RenderStateManager::PopState(true);
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
}

TEST_F(BatchTest, FreedTextureIsNotRestoredByAPopOfTheEmptyStack) {
    RenderStateManager::state.depth = 0;
    GR_D3D_SetTexture(1, other_);
    RenderStateManager::PushState();
    RenderStateManager::PopState(false);  // entry 0 still holds the texture
    GR_D3D_FreeTexture(other_);
    other_ = nullptr;
    RenderStateManager::PopState(true);  // below the bottom: entry 0 is applied again
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
}

TEST_F(BatchTest, TextureInterpolationAndBlendModes) {
    RenderStateManager::SetTextureInterpolation(false);
    EXPECT_FALSE(GR_GetTextureInterpolation());
    for (int s = 0; s < 8; ++s) EXPECT_EQ(RenderStateManager::GetSamplerState(s, kSS_MinFilter), 0u);
    RenderStateManager::SetTextureInterpolation(true);
    EXPECT_TRUE(GR_GetTextureInterpolation());

    struct Case {
        int mode;
        uint32_t src, dest;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {9, 5, 6}};
    for (const Case& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_SrcBlend), c.src) << c.mode;
        EXPECT_EQ(RenderStateManager::GetRenderState(kRS_DestBlendAlpha), c.dest) << c.mode;
    }
}

// ---- frame and view ----

TEST_F(BatchTest, DepthAndCullRectangle) {
    GR_SetDepth(20000);
    EXPECT_EQ(GR_GetDepth(), 16000.0f);
    GR_SetDepth(-20000);
    EXPECT_EQ(GR_GetDepth(), -16000.0f);

    float c[4];
    GR_SetCullRect(100, 50, 640, 480, 0);
    GR_GetCullRect(c);
    EXPECT_NEAR(c[0], 99.001f, 1e-3);
    EXPECT_NEAR(c[3], 530.999f, 1e-3);
    GR_SetCullRect(100, 50, 640, 480, 90);
    GR_GetCullRect(c);
    EXPECT_NEAR(c[2] - c[0], 480, 1e-2);
    EXPECT_NEAR(c[3] - c[1], 640, 1e-2);
    EXPECT_NEAR((c[0] + c[2]) / 2, 420, 1e-2);
}

TEST_F(BatchTest, ViewMapsRoomCornersToClipCorners) {
    GR_SetView(0, 0, 640, 480, 0);
    float m[16];
    GR_GetMatrix(kMatrixWorldViewProj, m);
    auto map = [&](float x, float y, float out[2]) {
        out[0] = x * m[0] + y * m[4] + m[12];
        out[1] = x * m[1] + y * m[5] + m[13];
    };
    float p[2];
    map(0, 0, p);
    EXPECT_NEAR(p[0], -1, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5);
    map(640, 480, p);
    EXPECT_NEAR(p[0], 1, 1e-5);
    EXPECT_NEAR(p[1], -1, 1e-5);
}

TEST_F(BatchTest, ViewRectangleComesBackFromItsMatrices) {
    for (float angle : {0.0f, 30.0f, 270.0f}) {
        GR_SetView(100, 50, 320, 240, angle);
        float v[16], p[16];
        GR_GetMatrix(kMatrixView, v);
        GR_GetMatrix(kMatrixProjection, p);
        GR_SetView(0, 0, 1, 1, 0);
        GR_UpdateViewFromMatrices(v, p, nullptr, nullptr);
        float r[5];
        GR_GetView(r);
        EXPECT_NEAR(r[0], 100, 0.05) << angle;
        EXPECT_NEAR(r[1], 50, 0.05) << angle;
        EXPECT_NEAR(r[2], 320, 0.05) << angle;
        EXPECT_NEAR(r[3], 240, 0.05) << angle;
        EXPECT_NEAR(std::fmod(r[4] + 360.0f - angle, 360.0f), 0, 0.05) << angle;
    }
}

TEST_F(BatchTest, RenderSizeUnchangedKeepsViewport) {
    int32_t w, h;
    GR_GetRenderSize(&w, &h);
    GR_D3D_SetViewport(1, 2, 3, 4);
    GR_SetRenderSize(w, h);
    int32_t vp[4];
    GR_GetViewport(vp);
    EXPECT_EQ(vp[0], 1);
    EXPECT_EQ(vp[3], 4);
}

TEST_F(BatchTest, EndFrameWithoutPresentOnlyPaces) {
    size_t presents = Rec()->CountOf(GpuOp::SwapChainPresent);
    int32_t count = DisplayDevice.presentCount;
    EXPECT_TRUE(End_Frame(false));
    EXPECT_EQ(DisplayDevice.presentCount, count);
    EXPECT_EQ(Rec()->CountOf(GpuOp::SwapChainPresent), presents);
    EXPECT_EQ(GR_GetPresentTime(), 0);
    EXPECT_TRUE(Start_Frame());
}

TEST_F(BatchTest, MultisampleLevelNeedsASupportedBit) {
    uint32_t saved = DisplayDevice.multisampleSupport;
    DisplayDevice.multisampleSupport = 2 | 4;
    struct {
        int32_t ask, got;
    } cases[] = {{8, 0}, {4, 4}, {3, 3}, {0, 0}};
    for (auto c : cases) {
        GR_D3D_SetMultisample(c.ask);
        EXPECT_EQ(DisplayDevice.multisampleLevel, c.got) << c.ask;
    }
    GR_D3D_SetMultisample(0);
    DisplayDevice.multisampleSupport = saved;
}

TEST_F(BatchTest, WindowChangeResizesTheScreenAndFreesSurfaces) {
    int32_t s = GR_Surface_Create(8, 8, -1, kFormatRGBA8);
    g_GRWindow.requestedWidth = 100;
    g_GRWindow.requestedHeight = 50;
    EXPECT_TRUE(GR_ApplyWindowResize());
    EXPECT_FALSE(GR_Surface_Exists(s));
    EXPECT_EQ(GR_D3D_ScreenTexture()->width, 100);
    EXPECT_EQ(GR_D3D_ScreenTexture()->height, 50);
    int32_t w, h;
    GR_GetRenderSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(g_GRWindow.requestedWidth, -1);
}

int g_created = 0, g_released = 0;

TEST_F(BatchTest, LostDeviceIsRebuilt) {
    GR_D3D_AddDeviceObjectsHook([](bool create) { ++(create ? g_created : g_released); });
    g_created = g_released = 0;
    int32_t s = GR_Surface_Create(8, 8, -1, kFormatRGBA8);
    GR_D3D_RecoverLostDevice();
    EXPECT_NE(DisplayDevice.device, nullptr);
    EXPECT_TRUE(DisplayDevice.ready);
    EXPECT_FALSE(GR_Surface_Exists(s));
    ASSERT_NE(GR_D3D_ScreenTexture(), nullptr);
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(g_released, 1);
    // Pages made before come back lazily on the new device.
    VertexBuilder_AllocVerts(kPrimTriangleList, page_, kVertexFormatTextured, 3);
    VertexBuilder_Flush();
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    EXPECT_EQ(Rec()->Draws()[0].views[0], page_->objects->srv);
}

TEST(GraphicsStartup, FailsClearlyWithoutADevice) {
    ConsoleCapture console;
    GR_D3D_SetDeviceFactory([](void*, std::string* error) -> GpuDevice* {
        *error = "no context";
        return nullptr;
    });
    EXPECT_FALSE(GR_D3D_Init(nullptr, 64, 64, 0));
    EXPECT_NE(GR_D3D_StartupError().find("no context"), std::string::npos);
    EXPECT_TRUE(console.Has("no graphics device"));
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    GR_Shutdown();
    GR_D3D_SetDeviceFactory(nullptr);
}

// The device's set-up clears the back buffer with the device's own clear: nothing is drawn, so no
// shader is built before the game draws.
class DeviceSetUp : public RendererTest {};

TEST_F(DeviceSetUp, ClearsWithTheDevicesClearAndDrawsNothing) {
    Bring(RecordingFactory, 64, 48);
    EXPECT_GE(Rec()->CountOf(GpuOp::ClearRenderTargetView), 1u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::Draw) + Rec()->CountOf(GpuOp::DrawIndexed), 0u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateVertexShader) + Rec()->CountOf(GpuOp::CreatePixelShader), 0u);
    int32_t vp[4];
    GR_GetViewport(vp);
    EXPECT_EQ(vp[2], g_GRWindow.windowWidth);
    EXPECT_EQ(vp[3], g_GRWindow.windowHeight);
}

}  // namespace

namespace {

int64_t g_clock = 0;
int64_t g_slept = -1;

class PacerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_GRPacer;
        g_GRPacer = GR_FramePacer{};
        g_GRPacer.now = [] { return g_clock; };
        g_GRPacer.sleep = [](int64_t us) {
            g_slept = us;
            g_clock += us;
        };
        g_clock = 1000000;
        g_slept = -1;
        // The idle work inside the wait measures itself on the collector's clock: the test's clock
        // keeps a loaded machine's slow trim from taking a microsecond off the sleep.
        GC_SetClock([] { return g_clock; });
    }
    void TearDown() override {
        GC_SetClock(nullptr);
        g_GRPacer = saved_;
    }
    GR_FramePacer saved_;
    ConsoleCapture console_;
};

TEST_F(PacerTest, SleepsUntilJustBeforeTheFrameIsDue) {
    // The first frame is due at once; it starts the clock.
    EXPECT_TRUE(GR_D3D_WaitForVsync());
    EXPECT_EQ(g_slept, -1);
    EXPECT_EQ(g_GRPacer.lastTime, g_clock);
    g_clock += 5000;
    g_slept = -1;
    EXPECT_FALSE(GR_D3D_WaitForVsync());
    EXPECT_EQ(g_slept, 16666 - 1500 - 5000);
    EXPECT_TRUE(console_.Has("reverting to sleep-based timing"));
}

TEST_F(PacerTest, LateFrameNeitherSleepsNorWaits) {
    GR_D3D_WaitForVsync();
    g_clock += 20000;
    g_slept = -1;
    EXPECT_TRUE(GR_D3D_WaitForVsync());
    EXPECT_EQ(g_slept, -1);
}

TEST_F(PacerTest, DriftStaysWithinOneRefreshPeriod) {
    GR_D3D_WaitForVsync();
    g_clock += 5000000;  // a long stall
    GR_D3D_WaitForVsync();
    EXPECT_EQ(g_GRPacer.drift, -16666);
    g_GRPacer.timingMethod = 2;
    EXPECT_TRUE(GR_D3D_WaitForVsync());
}

TEST_F(PacerTest, FrameBeforeAWindowChangeIsNotPresented) {
    g_GRPacer.windowChangeCountdown = 1;
    EXPECT_FALSE(GR_D3D_WaitForVsync());
}

}  // namespace

namespace {

// Frames shown on a device whose presents take 0.7 ms of the pacer's injected clock.
class PresentTimeTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(TimedPresentFactory);
        saved_ = TimedPresents_Install(Rec(), 64, 64);
        // The pacer's idle work measures its share of the wait on the collector's clock: on the
        // same clock, a loaded machine's slow trim cannot take a microsecond off the wait.
        GC_SetClock([] { return TimedPresentDevice::clock; });
    }
    void TearDown() override {
        GC_SetClock(nullptr);
        RendererTest::TearDown();
        g_GRPacer = saved_;
    }
    GR_FramePacer saved_;
};

TEST_F(PresentTimeTest, ThePresentTimeLeavesOutThePacersWait) {
    // The first frame is due at once: nothing to wait for.
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(g_GRPacer.lastWaitDuration, 0);
    EXPECT_EQ(GR_GetPresentTime(), 700);
    ASSERT_TRUE(Start_Frame());
    // 5.7 ms into the next frame of 16.666 ms (the pace counts from before the present), the present
    // waits until 1.5 ms before it is due.
    TimedPresentDevice::clock += 5000;
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(g_GRPacer.lastWaitDuration, 16666 - 1500 - 5700);
    EXPECT_EQ(GR_GetPresentTime(), 700);
    ASSERT_TRUE(Start_Frame());
}

TEST_F(PresentTimeTest, ARefusedPresentRebuildsTheSwapChainOnlyForTheActiveWindow) {
    SharedRunnerBlock* block = Window_Block();
    const uint8_t focused = block->focused;
    for (const bool active : {false, true}) {
        block->focused = active ? 1 : 0;
        Rec()->ClearLog();
        const int64_t before = TimedPresentDevice::clock;
        Rec()->FailNext(GpuOp::SwapChainPresent, kGpu_InvalidCall);
        ASSERT_TRUE(End_Frame(true));
        EXPECT_EQ(Rec()->CountOf(GpuOp::SwapChainResizeBuffers), active ? 1u : 0u) << active;
        // The active window's rebuild pauses for one second of the pacer's clock.
        EXPECT_EQ(TimedPresentDevice::clock - before >= 1000000, active) << active;
        ASSERT_TRUE(Start_Frame());
    }
    block->focused = focused;
}

}  // namespace

}  // namespace test_graphics_batch
