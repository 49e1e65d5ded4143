// The renderer on the OpenGL device with a 64 x 64 screen cleared to black, for drawing and reading
// the result back.
#pragma once

#include <cstring>
#include <functional>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"

class ScreenTest : public RendererTest {
  protected:
    void SetUp() override {
        Prim_Install();
        Bring(GlFactory, 64, 64);
        RenderStateManager::SetDefaults();
        GR_Draw_ResetState(0xFFFFFFFFu);
        GR_Draw_SetCirclePrecision(24);
        GR_Draw_Clear(0xFF000000u);
    }
    void TearDown() override {
        Forget();
        RenderStateManager::SetDefaults();
        GR_SetDepth(0);
        RendererTest::TearDown();
    }
    // Draws, then reads the screen back.
    void Draw(const std::function<void()>& draw) {
        draw();
        VertexBuilder_Flush();
        Forget();
        int32_t w = 64, h = 64;
        uint32_t kind = 0;
        px_ = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        ASSERT_NE(px_, nullptr);
    }
    // The same into a surface with its own depth and stencil buffer (the screen here has none).
    void DrawOnSurface(const std::function<void()>& draw) {
        int32_t s = GR_Surface_Create(64, 64, -1, kFormatRGBA8);
        ASSERT_TRUE(GR_Surface_SetTarget(0, s, s));
        GR_Draw_Clear(0xFF000000u);
        draw();
        ASSERT_TRUE(GR_Surface_ResetTarget());
        Forget();
        px_ = GR_Surface_Screenshot_Part(s, 0, 0, 64, 64);
        ASSERT_NE(px_, nullptr);
    }
    // The read-back pixel as 0xAABBGGRR.
    uint32_t Word(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, px_ + (static_cast<size_t>(y) * 64 + x) * 4, 4);
        return v;
    }

  private:
    void Forget() {
        if (px_) MemoryManager_Free(px_, false);
        px_ = nullptr;
    }
    uint8_t* px_ = nullptr;
};
