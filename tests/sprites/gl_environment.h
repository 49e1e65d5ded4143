// The video subsystem and the GL library, loaded once for the rendering tests of this program, and
// the renderer on the GL device with a 64 x 64 view for each test.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "tests/graphics/renderer_fixture.h"
#include "tests/sprites/sprite_fixture.h"

class SpriteGlVideo : public ::testing::Environment {
  public:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_LoadLibrary(nullptr);
    }
};

// Registers the environment once, whichever test file asks first.
inline bool SpriteGl_EnsureVideo() {
    static const bool added = (::testing::AddGlobalTestEnvironment(new SpriteGlVideo), true);
    return added;
}

class SpriteGlTest : public RendererTest {
  protected:
    void BringGl() {
        SpriteGl_EnsureVideo();
        Bring(GlFactory, 64, 64);
        GR_SetView(0, 0, 64, 64, 0);
    }
    void TearDown() override {
        Sprite_FreeAll();
        RendererTest::TearDown();
    }
    // The screen's pixel after the batch is drawn.
    uint32_t At(int x, int y) {
        VertexBuilder_Flush();
        uint32_t v = 0;
        EXPECT_TRUE(GR_ReadPixel(x, y, &v));
        return v;
    }
};
