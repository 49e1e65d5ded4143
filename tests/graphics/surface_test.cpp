#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "tools/zvpack/lib/images.h"

namespace test_graphics_surface {

namespace {

class SurfaceTest : public RendererTest {
  protected:
    void SetUp() override { Bring(RecordingFactory); }
    size_t TargetCalls() { return Rec()->CountOf(GpuOp::SetRenderTargets); }
};

TEST_F(SurfaceTest, CreateQueryAndFree) {
    int32_t a = GR_Surface_Create(32, 16, -1, kFormatRGBA8);
    int32_t b = GR_Surface_Create(8, 8, -1, kFormatR16F);
    ASSERT_GE(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(GR_Surface_GetWidth(a), 32);
    EXPECT_EQ(GR_Surface_GetHeight(a), 16);
    EXPECT_TRUE(GR_Surface_HasDepth(a));
    EXPECT_EQ(GR_Surface_GetWidth(12345), -1);
    EXPECT_STREQ(GR_Surface_FormatName(GR_Surface_GetGPUTexture(b)->kind), "surface_r16float");
    EXPECT_STREQ(GR_Surface_FormatName(3), "surface_unknown");
    GR_Surface_Free(a, false);
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(GR_Surface_Create(8, 8, -1, kFormatRGBA8), b + 1);  // freed ids are not handed out again
}

TEST_F(SurfaceTest, HostileSizesAreRefused) {
    EXPECT_EQ(GR_Surface_Create(0, 10, -1, kFormatRGBA8), -1);
    EXPECT_EQ(GR_Surface_Create(-5, 10, -1, kFormatRGBA8), -1);
    EXPECT_EQ(GR_Surface_Create(1 << 30, 1 << 30, -1, kFormatRGBA8), -1);
}

TEST_F(SurfaceTest, SettingTheSameSurfaceTwiceNeedsTwoResets) {
    int32_t s = GR_Surface_Create(16, 16, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    size_t calls = TargetCalls();
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_EQ(TargetCalls(), calls);  // nothing changed on the device
    EXPECT_EQ(GR_Surface_StackCount(), 2);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(TargetCalls(), calls);
    EXPECT_EQ(GR_Surface_GetTarget(), s);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_TRUE(TakeRaised());
}

TEST_F(SurfaceTest, TargetViewCoversTheSurfaceAndResetRestoresTheView) {
    float before[5];
    GR_GetView(before);
    int32_t s = GR_Surface_Create(40, 20, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    int32_t vp[4];
    GR_GetViewport(vp);
    EXPECT_EQ(vp[2], 40);
    EXPECT_EQ(vp[3], 20);
    float view[5];
    GR_GetView(view);
    EXPECT_EQ(view[2], 40);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_GetView(view);
    EXPECT_EQ(view[2], before[2]);
    EXPECT_EQ(view[3], before[3]);
    GR_GetViewport(vp);
    EXPECT_EQ(vp[2], 64);
}

// A pass's result takes the place of the picture it read: the two surfaces trade pages, and the one
// drawn into is drawn into under its new page. Unlike surfaces, or a target held deeper in the stack,
// refuse.
TEST_F(SurfaceTest, AlikeSurfacesTradePagesAndTheBoundOneFollows) {
    const int32_t a = GR_Surface_Create(16, 16, -1, kFormatRGBA8),
                  b = GR_Surface_Create(16, 16, -1, kFormatRGBA8);
    const int32_t small = GR_Surface_Create(8, 16, -1, kFormatRGBA8),
                  wide = GR_Surface_Create(16, 16, -1, kFormatR16F);
    GPUTexture *pa = GR_Surface_GetGPUTexture(a), *pb = GR_Surface_GetGPUTexture(b);
    ASSERT_TRUE(GR_Surface_SetTarget(0, b, -1));
    ASSERT_TRUE(GR_Surface_ResetTarget());  // b has its device objects
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    EXPECT_FALSE(GR_Surface_SwapColour(a, small));
    EXPECT_FALSE(GR_Surface_SwapColour(a, wide));
    EXPECT_FALSE(GR_Surface_SwapColour(a, a));
    EXPECT_FALSE(GR_Surface_SwapColour(a, 12345));
    EXPECT_EQ(GR_D3D_CurrentRenderTargets().colour[0], pa);
    ASSERT_TRUE(GR_Surface_SwapColour(a, b));
    EXPECT_EQ(GR_Surface_GetGPUTexture(a), pb);
    EXPECT_EQ(GR_Surface_GetGPUTexture(b), pa);
    EXPECT_EQ(GR_D3D_CurrentRenderTargets().colour[0], pb);
    // a drawn into one level deeper: popping back would bring its old page back.
    ASSERT_TRUE(GR_Surface_SetTarget(0, small, -1));
    EXPECT_FALSE(GR_Surface_SwapColour(a, b));
    EXPECT_EQ(GR_Surface_GetGPUTexture(a), pb);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_TRUE(GR_Surface_SwapColour(a, b));
    EXPECT_EQ(GR_Surface_GetGPUTexture(a), pa);
}

TEST_F(SurfaceTest, NinthNestedTargetFailsAndTheStackStaysBalanced) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1, kFormatRGBA8));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[i], -1)) << i;
    EXPECT_FALSE(TakeRaised());
    EXPECT_FALSE(GR_Surface_SetTarget(0, ids[8], -1));
    EXPECT_TRUE(TakeRaised());
    EXPECT_EQ(GR_Surface_GetTarget(), ids[7]);
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 8);
    // The failed set's reset restores nothing; each other reset steps back one surface.
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), ids[7]);
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 8);
    for (int i = 7; i >= 0; --i) {
        EXPECT_TRUE(GR_Surface_ResetTarget());
        EXPECT_EQ(GR_Surface_GetTarget(), i ? ids[i - 1] : -1);
    }
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
    EXPECT_EQ(GR_D3D_CurrentRenderTargets().colour[0], GR_D3D_ScreenTexture());
    EXPECT_FALSE(TakeRaised());
}

TEST_F(SurfaceTest, SeventeenEntriesWhenTheTargetDoesNotChange) {
    int32_t s = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1)) << i;
    EXPECT_FALSE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_TRUE(TakeRaised());
    EXPECT_EQ(GR_Surface_StackCount(), 17);
}

TEST_F(SurfaceTest, BadIdsLeaveTheStackAlone) {
    EXPECT_FALSE(GR_Surface_SetTarget(0, 999, -1));
    EXPECT_TRUE(TakeRaised());
    int32_t s = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    EXPECT_FALSE(GR_Surface_SetTarget(0, s, 999));
    EXPECT_TRUE(TakeRaised());
    EXPECT_FALSE(GR_Surface_SetTarget(4, s, -1));
    EXPECT_TRUE(console.Has("surface_set_target failing as stage not valid 4 0"));
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
}

TEST_F(SurfaceTest, ResettingStageZeroPutsStageOneBack) {
    int32_t a = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    int32_t b = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(1, b, -1));
    EXPECT_EQ(GR_Surface_GetTargetExt(1), b);
    EXPECT_EQ(GR_D3D_CurrentRenderTargets().colour[1], GR_Surface_GetGPUTexture(b));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTargetExt(1), -1);
    EXPECT_EQ(GR_D3D_CurrentRenderTargets().colour[1], nullptr);
}

TEST_F(SurfaceTest, ResizeMakesRgba8AndRefusesWhileInUse) {
    int32_t s = GR_Surface_Create(4, 4, -1, kFormatR16F);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_FALSE(GR_Surface_Resize(s, 8, 8));
    EXPECT_TRUE(TakeRaised());
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_TRUE(GR_Surface_Resize(s, 8, 6));
    EXPECT_EQ(GR_Surface_GetWidth(s), 8);
    EXPECT_EQ(GR_Surface_GetGPUTexture(s)->kind, static_cast<uint32_t>(kFormatRGBA8));
}

TEST_F(SurfaceTest, FreeingTheCurrentTargetPopsItsEntry) {
    int32_t s = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Surface_Free(s, false);
    EXPECT_FALSE(TakeRaised());
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    EXPECT_FALSE(GR_Surface_Exists(s));
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
}

TEST_F(SurfaceTest, ATargetCannotBeFreedOrSampled) {
    int32_t s = GR_Surface_Create(4, 4, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GPUTexture* t = GR_Surface_GetGPUTexture(s);
    GR_D3D_SetTexture(0, t);
    EXPECT_TRUE(console.Has("Trying to set texture that is also bound as surface - bailing...\n"));
    EXPECT_NE(GR_D3D_GetStageTexture(0), t);
    GR_D3D_FreeTexture(t);
    EXPECT_TRUE(TakeRaised());
    EXPECT_TRUE(GR_D3D_TextureIsLive(t));
}

TEST_F(SurfaceTest, RenderTargetStackLimits) {
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_D3D_PushRenderTarget());
    EXPECT_FALSE(GR_D3D_PushRenderTarget());
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(GR_D3D_PopRenderTarget());
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
}

TEST_F(SurfaceTest, CopySurfaceRepeatsTheBorder) {
    GPUTexture* t = GR_D3D_CreateTexture(16, 16, 0, 0, kFormatRGBA8);
    std::memset(t->cpuCopy, 0, 16 * 16 * 4);
    std::vector<uint32_t> block(100);
    for (int i = 0; i < 100; ++i) block[i] = 1000 + i;
    ASSERT_TRUE(Graphics::CopySurface(t, 10, 10, block.data(), block.size() * 4, kFormatRGBA8));
    auto px = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, t->cpuCopy + (y * 16 + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(px(10, 3), 1039u);
    EXPECT_EQ(px(4, 10), 1094u);
    EXPECT_EQ(px(10, 10), 1099u);
    EXPECT_EQ(px(11, 3), 0u);
    EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, block.data(), 10, kFormatRGBA8));
    EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, block.data(), 400, kFormatR8));
    GR_D3D_FreeTexture(t);
}

TEST_F(SurfaceTest, FormatSupportBeforeTheDisplayExists) {
    bool ready = DisplayDevice.ready;
    DisplayDevice.ready = false;
    EXPECT_FALSE(GR_Surface_FormatSupported(11));
    EXPECT_TRUE(GR_Surface_FormatSupported(9));
    EXPECT_FALSE(GR_Surface_FormatSupported(7));
    DisplayDevice.ready = ready;
}

}  // namespace

namespace {

TEST(GpuTextureLimits, TheMaximumTextureSizeFollowsTheFeatureLevel) {
    ASSERT_EQ(DisplayDevice.device, nullptr);  // no device limit on top of the table
    const uint32_t saved = DisplayDevice.featureLevel;
    const struct {
        uint32_t level;
        int32_t size;
    } cases[] = {{0x9100, 2048}, {0x9200, 2048}, {0x9300, 4096},  {0xa000, 8192}, {0xa100, 8192},
                 {0xb000, 16384}, {0xb100, 16384}, {0xc000, 2048}, {0xc100, 2048}, {0, 2048}};
    for (const auto& c : cases) {
        DisplayDevice.featureLevel = c.level;
        GR_D3D_SetMaxTextureSize();
        EXPECT_EQ(GR_D3D_MaxTextureSize(), c.size) << std::hex << c.level;
    }
    DisplayDevice.featureLevel = saved;
    GR_D3D_SetMaxTextureSize();
}

TEST(GpuTextureImage, RecognisesImagesAndOwnsTheBlob) {
    std::vector<uint32_t> px(3 * 5, 0xFF112233u);
    std::vector<uint8_t> file = Zvpack_EncodeQoif(px.data(), 3, 5, false);
    auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(file.size(), __FILE__, __LINE__, false));
    std::memcpy(copy, file.data(), file.size());
    TextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromImage(copy, file.size(), &info, false, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 5);
    EXPECT_TRUE(t->flags & kTexFullSize);
    GR_D3D_FreeTexture(t);

    const uint8_t raw[20] = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 9};
    t = GR_D3D_CreateTextureFromImage(raw, sizeof raw, &info, true, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, static_cast<uint32_t>(kFormatRGBA4));
    EXPECT_EQ(info.bitsPerPixel, 16);
    GR_D3D_FreeTexture(t);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(junk, sizeof junk, &info, true, true), nullptr);
}

}  // namespace

}  // namespace test_graphics_surface
