// The renderer on the real OpenGL device (llvmpipe off-screen): draw, read back, compare.
#include <SDL2/SDL.h>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"

namespace test_graphics_render_gl {

namespace {

class GraphicsVideo : public ::testing::Environment {
  public:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_LoadLibrary(nullptr);
    }
};
const auto* const kVideo = ::testing::AddGlobalTestEnvironment(new GraphicsVideo);

class RenderGlTest : public RendererTest {
  protected:
    void SetUp() override { Bring(GlFactory, 64, 64); }

    static uint32_t Pixel(const uint8_t* block, int32_t width, int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, block + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    static void ExpectNear(uint32_t got, uint32_t want, const char* what) {
        for (int c = 0; c < 4; ++c) {
            int g = (got >> (8 * c)) & 0xFF, w = (want >> (8 * c)) & 0xFF;
            EXPECT_NEAR(g, w, 2) << what << " channel " << c << " got 0x" << std::hex << got;
        }
    }
    // A flat rectangle in room coordinates of the current view.
    static void Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 6));
        const VertexColour q[6] = {{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x1, y1, 0, colour},
                                   {x1, y1, 0, colour}, {x0, y1, 0, colour}, {x0, y0, 0, colour}};
        std::memcpy(v, q, sizeof q);
    }
};

TEST_F(RenderGlTest, DrawIntoASurfaceAndReadItBack) {
    int32_t s = GR_Surface_Create(32, 16, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    Rect(8, 4, 24, 12, 0xFF0000FFu);  // opaque red
    ASSERT_TRUE(GR_Surface_ResetTarget());

    uint8_t* px = GR_Surface_Screenshot_Part(s, 0, 0, 32, 16);
    ASSERT_NE(px, nullptr);
    ExpectNear(Pixel(px, 32, 16, 8), 0xFF0000FFu, "inside");
    ExpectNear(Pixel(px, 32, 8, 4), 0xFF0000FFu, "top-left corner of the rectangle");
    ExpectNear(Pixel(px, 32, 7, 8), 0xFF000000u, "left of it");
    ExpectNear(Pixel(px, 32, 16, 3), 0xFF000000u, "above it");
    ExpectNear(Pixel(px, 32, 24, 8), 0xFF000000u, "right of it");
    MemoryManager_Free(px, false);
}

TEST_F(RenderGlTest, ScreenTextureHoldsTheFrame) {
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 1);
    Rect(0, 0, 10, 10, 0xFFFF0000u);
    int32_t w = 64, h = 64;
    uint32_t kind = 0;
    uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(kind, static_cast<uint32_t>(kFormatRGBA8));
    ExpectNear(Pixel(px, 64, 5, 5), 0xFFFF0000u, "drawn");
    ExpectNear(Pixel(px, 64, 40, 40), 0xFF00FF00u, "cleared");
    MemoryManager_Free(px, false);
    uint32_t one = 0;
    EXPECT_TRUE(GR_ReadPixel(5, 5, &one));
    ExpectNear(one, 0xFFFF0000u, "read pixel");
    EXPECT_FALSE(GR_ReadPixel(64, 0, &one));
    EXPECT_EQ(one, 0u);
}

TEST_F(RenderGlTest, ClearThroughASmallViewportTouchesOnlyIt) {
    int32_t s = GR_Surface_Create(16, 16, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_D3D_Clear(0xFF102030u, 1.0f, 0, 1);  // full size: direct clear
    GR_D3D_SetViewport(4, 4, 8, 8);
    GR_D3D_Clear(0x80C0B0A0u, 1.0f, 0, 1);  // drawn clear
    GR_D3D_SetViewport(0, 0, 16, 16);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 2);  // depth only: colour untouched
    ASSERT_TRUE(GR_Surface_ResetTarget());
    uint8_t* px = GR_D3D_ReadTexturePixels(GR_Surface_GetGPUTexture(s), 0, 0, 16, 16);
    ASSERT_NE(px, nullptr);
    ExpectNear(Pixel(px, 16, 1, 1), 0xFF102030u, "outside the viewport");
    ExpectNear(Pixel(px, 16, 8, 8), 0x80C0B0A0u, "inside the viewport");
    MemoryManager_Free(px, false);
}

TEST_F(RenderGlTest, ReadBackClipsAndZeroFills) {
    std::vector<uint32_t> src(25);
    for (int i = 0; i < 25; ++i) src[i] = 0xFF000000u | (i + 1);
    GPUTexture* t = GR_D3D_CreateTextureFromPixels(src.data(), src.size() * 4, 5, 5, nullptr, kFormatRGBA8);
    uint8_t* px = GR_D3D_ReadTexturePixels(t, -10, -10, 20, 20);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Pixel(px, 20, 10, 10), src[0]);
    EXPECT_EQ(Pixel(px, 20, 14, 14), src[24]);
    EXPECT_EQ(Pixel(px, 20, 9, 10), 0u);
    EXPECT_EQ(Pixel(px, 20, 15, 15), 0u);
    MemoryManager_Free(px, false);
    EXPECT_EQ(GR_D3D_ReadTexturePixels(t, 5, 0, 3, 3), nullptr);

    // Writing a block that hangs over the left edge lands row by row.
    const uint32_t block[4] = {1, 2, 3, 4};
    GR_D3D_WriteTexturePixels(reinterpret_cast<const uint8_t*>(block), t, -1, 3, 2, 2);
    px = GR_D3D_ReadTexturePixels(t, 0, 3, 1, 2);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Pixel(px, 1, 0, 0), 2u);
    EXPECT_EQ(Pixel(px, 1, 0, 1), 4u);
    MemoryManager_Free(px, false);
    GR_D3D_FreeTexture(t);
}

TEST_F(RenderGlTest, DepthRoundTripClampsValues) {
    int32_t s = GR_Surface_Create(2, 2, -1, kFormatRGBA8);
    SurfaceRecord* r = GR_Surface_Find(s);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));  // makes the depth buffer
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GPUTexture* depth = GR_D3D_CurrentRenderTargets().depth;
    (void)depth;
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GPUTexture* d = GR_D3D_CurrentRenderTargets().depth;
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_NE(d, nullptr);
    const float values[4] = {1.5f, -1.0f, 0.5f, 0.25f};
    ASSERT_TRUE(GR_D3D_WriteDepthPixels(values, d));
    float* out = GR_D3D_ReadDepthPixels(d);
    ASSERT_NE(out, nullptr);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], 0.5f, 1e-6);
    EXPECT_NEAR(out[3], 0.25f, 1e-6);
    MemoryManager_Free(out, false);
}

TEST_F(RenderGlTest, CopyRectDrawsTheSourceAndResetsTheScissor) {
    std::vector<uint32_t> src(16, 0xFF0000FFu);
    GPUTexture* t = GR_D3D_CreateTextureFromPixels(src.data(), src.size() * 4, 4, 4, nullptr, kFormatRGBA8);
    int32_t s = GR_Surface_Create(16, 16, -1, kFormatRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    GR_D3D_CopyTextureRect(GR_Surface_GetGPUTexture(s), 6, 6, t, 0, 0, 4, 4);
    GR_D3D_SetScissor(1, 1, 2, 2);
    GR_D3D_CopyTextureRect(GR_Surface_GetGPUTexture(s), 0, 0, t, 0, 0, 1, 1);
    int32_t vp[4], sc[4];
    GR_D3D_GetRecordedViewport(vp);
    GR_D3D_GetRecordedScissor(sc);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], sc[i]);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    uint8_t* px = GR_D3D_ReadTexturePixels(GR_Surface_GetGPUTexture(s), 0, 0, 16, 16);
    ASSERT_NE(px, nullptr);
    ExpectNear(Pixel(px, 16, 7, 7), 0xFF0000FFu, "copied");
    ExpectNear(Pixel(px, 16, 2, 2), 0xFF000000u, "elsewhere");
    MemoryManager_Free(px, false);
    GR_D3D_FreeTexture(t);
}

TEST_F(RenderGlTest, MipChainOfAWideImage) {
    std::vector<uint32_t> src(256 * 64, 0xFF808080u);
    GPUTexture* t =
        GR_D3D_CreateTextureFromPixels(src.data(), src.size() * 4, 256, 64, nullptr, kFormatRGBA8);
    GR_D3D_PrepareTexture(t, false, 1);
    ASSERT_NE(t->objects, nullptr);
    EXPECT_EQ(t->objects->desc.mipLevels, 9u);
    GR_D3D_PrepareTexture(t, false, 0);
    EXPECT_EQ(t->objects->desc.mipLevels, 1u);
    GR_D3D_FreeTexture(t);
}

}  // namespace

}  // namespace test_graphics_render_gl
