// Keeps the video system up for the whole test program: the GL driver libraries then stay loaded until
// exit, so what they allocate stays reachable (or at least attributable) for the leak checker.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

class VideoEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_LoadLibrary(nullptr);  // one reference more than any window holds
    }
};

const auto* const kVideo = ::testing::AddGlobalTestEnvironment(new VideoEnvironment);

}  // namespace
