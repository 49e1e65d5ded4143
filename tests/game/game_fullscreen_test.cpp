// Full screen on screens of the three shapes whose system will not grow the window past 1920 x 1080:
// the game draws into the window it was given, the chosen shape letterboxed inside it, and the
// pointer answers on the buttons where they are drawn. Windowed afterwards, the same holds. Each
// start leaves a picture of the title as drawn (fullscreen/1920x<height>.png in the build folder).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content_ids/game.h"
#include "platform/window/window.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_fullscreen {

namespace {

struct Shape {
    int ratio;    // the game's setting
    int height;   // the screen's and the picture's height
    double lift;  // the view's top in room rows: a third of the rows past 1080, above the room
};
const Shape kShapes[] = {{0, 1080, 0}, {1, 1200, -40}, {2, 1440, -120}};

class FullscreenGame : public GameTest {
  protected:
    void TearDown() override {
        h.reset();
        clock.reset();
    }

    void Begin(const Shape& shape) {
        shape_ = shape;
        clock = std::make_unique<GameSteps_FixedClock>(5u, 2027, 3, 4);
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(true)));
        h->RunFrames(2);
        // The shape the player chose on an earlier visit to the settings.
        GameSteps_SetGlobal("ratio", shape.ratio);
        GameSteps_GotoRoom(game::Home);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 10)) << Console();
        h->SetGlobal("controlleractive", 0.0);
        // The window change the room's full-screen rule asks for is made a few frames later.
        h->RunFrames(20);
        ASSERT_EQ(h->GlobalReal("fullscreenstatus"), 1);
        ASSERT_EQ(h->GlobalReal("res_height"), shape.height);
        ASSERT_EQ(h->GlobalReal("correctheightUI"), shape.lift);
    }

    // The window's client area as the system gave it.
    static void WindowSize(int* w, int* hgt) {
        *w = *hgt = 0;
        OsWindow_GetClientSize(OsWindow_Main(), w, hgt);
    }

    // A room point to the window point that shows it: the 1920 x height picture scaled to fit the
    // window, centred across it.
    void ToWindow(double x, double y, int* wx, int* wy) const {
        int w = 0, hgt = 0;
        WindowSize(&w, &hgt);
        const double scale = std::min(w / 1920.0, hgt / static_cast<double>(shape_.height));
        const double left = (w - 1920 * scale) / 2, top = (hgt - shape_.height * scale) / 2;
        *wx = static_cast<int>(std::lround(left + x * scale));
        *wy = static_cast<int>(std::lround(top + (y - shape_.lift) * scale));
    }

    // The button's middle clicked where it is drawn, the pointer brought there first.
    void ClickDrawn(const char* object) {
        CInstance* button = h->FirstInstance(object);
        ASSERT_NE(button, nullptr) << object << " in room " << h->CurrentRoom();
        int wx = 0, wy = 0;
        ToWindow(h->InstanceReal(button, "x"), h->InstanceReal(button, "y"), &wx, &wy);
        h->MouseMove(wx - 10, wy);
        h->RunFrames(1);
        h->MouseMove(wx, wy);
        h->RunFrames(2);
        h->Click(wx, wy);
        h->RunFrames(3);
    }

    Shape shape_{};
    std::unique_ptr<GameSteps_FixedClock> clock;
};

TEST_F(FullscreenGame, TheRefusedWindowShowsTheWholePictureAndTheButtonsAnswerWhereDrawn) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE("screen 1920 x " + std::to_string(shape.height));
        GameSteps_Screen screen(shape.height, 1080);
        ASSERT_NO_FATAL_FAILURE(Begin(shape));
        int w = 0, hgt = 0;
        WindowSize(&w, &hgt);
        ASSERT_EQ(w, 1920);
        ASSERT_EQ(hgt, 1080);
        // The picture is made for the window as it is, not for the screen the window did not get.
        const GPUTexture* drawn = GR_D3D_ScreenTexture();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->width, 1920);
        EXPECT_EQ(drawn->height, 1080);
        h->RunFrames(1);
        ASSERT_NO_FATAL_FAILURE(GameSteps_WritePicture("fullscreen", "1920x" + std::to_string(shape.height)));
        // "Settings" opens the settings, not the button beside it.
        ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Settings"));
        ASSERT_EQ(h->CurrentRoom(), game::Settings) << Console();
        // The back arrow in the bottom-left corner answers where it is drawn.
        ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Back"));
        ASSERT_EQ(h->CurrentRoom(), game::Home) << Console();
        // "Full screen" off by its button: the window keeps answering.
        ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Settings"));
        ASSERT_EQ(h->CurrentRoom(), game::Settings) << Console();
        ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_FullScreen"));
        EXPECT_EQ(h->GlobalReal("fullscreenstatus"), 0);
        h->RunFrames(20);
        ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Back"));
        EXPECT_EQ(h->CurrentRoom(), game::Home) << Console();
        EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
        h.reset();
    }
}

}  // namespace

}  // namespace e2e_game_fullscreen
