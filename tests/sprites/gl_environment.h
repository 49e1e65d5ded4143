// The video subsystem and the GL library, loaded once for the rendering tests of this program.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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
