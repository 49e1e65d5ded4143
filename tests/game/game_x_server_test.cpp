// The game full screen on a real X server of each screen shape, bare and with a window manager: the
// player's pointer, moved and pressed through the server as a mouse would, lands on the buttons
// where the picture shows them. The stand-in window takes any size and place it is asked for and
// hands the game its pointer directly, so it cannot show a window left short of the screen.
#include <gtest/gtest.h>
// After the test framework: the X headers define short macros (None, Bool, Status).
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content_ids/game.h"
#include "platform/window/window.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"
#include "tests/platform/x_server.h"

namespace e2e_game_x_server {

namespace {

struct Shape {
    int height;
    int ratio;  // the shape the player chose in the settings for this screen
    bool windowManager;
};

class XServerGame : public GameTest, public ::testing::WithParamInterface<Shape> {
  protected:
    void SetUp() override { server_.StartForTest(GetParam().height, GetParam().windowManager); }
    void TearDown() override {
        h.reset();
        clock_.reset();
        OsWindow_Shutdown();
        server_.Stop();
    }

    // Runs frames, waiting a little for the server's events between them, until pred holds.
    template <typename Pred>
    bool Until(Pred pred) {
        for (int i = 0; i < 150; ++i) {
            h->RunFrames(1);
            if (pred()) return true;
            SDL_WaitEventTimeout(nullptr, 20);
        }
        return false;
    }

    SDL_Window* Window() const { return static_cast<SDL_Window*>(OsWindow_NativeHandle(OsWindow_Main())); }

    // The screen point that shows a room point: the game's picture (1920 x res_height, its top at the
    // room's row correctheightUI) scaled to fit the whole screen and centred on it.
    void ToScreen(double x, double y, int* sx, int* sy) const {
        const double pictureHeight = h->GlobalReal("res_height");
        const double lift = h->GlobalReal("correctheightUI");
        const int screenHeight = GetParam().height;
        const double scale = std::min(1.0, screenHeight / pictureHeight);
        const double left = (1920 - 1920 * scale) / 2, top = (screenHeight - pictureHeight * scale) / 2;
        *sx = static_cast<int>(std::lround(left + x * scale));
        *sy = static_cast<int>(std::lround(top + (y - lift) * scale));
    }

    // The pointer at a screen point, as the window under it hears of it.
    bool PointerAt(int sx, int sy) {
        server_.MovePointer(sx, sy);
        return Until([&] {
            int wx = 0, wy = 0, px = 0, py = 0;
            SDL_GetWindowPosition(Window(), &wx, &wy);
            SDL_GetMouseState(&px, &py);
            return px == sx - wx && py == sy - wy;
        });
    }
    bool Button(bool down) {
        server_.PointerButton(1, down);
        return Until([&] { return ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0) == down; });
    }

    // The button's middle clicked where the screen shows it, the pointer brought there first.
    void ClickDrawn(const char* object) {
        CInstance* button = h->FirstInstance(object);
        ASSERT_NE(button, nullptr) << object << " in room " << h->CurrentRoom();
        int sx = 0, sy = 0;
        ToScreen(h->InstanceReal(button, "x"), h->InstanceReal(button, "y"), &sx, &sy);
        ASSERT_TRUE(PointerAt(sx - 10, sy));
        ASSERT_TRUE(PointerAt(sx, sy)) << object << " at " << sx << "," << sy;
        h->RunFrames(2);
        ASSERT_TRUE(Button(true));
        h->RunFrames(1);
        ASSERT_TRUE(Button(false));
        h->RunFrames(3);
    }

    TestXServer server_;
    std::unique_ptr<GameSteps_FixedClock> clock_;
};

TEST_P(XServerGame, ClicksThroughTheServerLandOnTheButtonsAsDrawn) {
    const Shape shape = GetParam();
    clock_ = std::make_unique<GameSteps_FixedClock>(5u, 2027, 3, 4);
    // The recording device: the off-screen drawing device keeps its video subsystem up for the whole
    // program, on the first server it met.
    E2EOptions options = ContentGame_RealGame();
    options.systemWindow = true;
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    // A video subsystem an off-screen drawing test of this process started keeps its own driver.
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "the process's video is not on X";
    h->RunFrames(2);
    GameSteps_SetGlobal("ratio", shape.ratio);
    GameSteps_GotoRoom(game::Home);
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 10)) << Console();
    h->SetGlobal("controlleractive", 0.0);
    // The game starts full screen; its window must come to cover the screen, whatever answers it.
    EXPECT_TRUE(Until([&] {
        int x = -1, y = -1, w = 0, hgt = 0;
        SDL_GetWindowPosition(Window(), &x, &y);
        OsWindow_GetClientSize(OsWindow_Main(), &w, &hgt);
        return h->GlobalReal("fullscreenstatus") == 1 && x == 0 && y == 0 && w == 1920 && hgt == shape.height;
    })) << "the window does not cover the screen";
    h->RunFrames(5);

    // "Settings" opens the settings, not what lies a letterbox's height above or below it.
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Settings"));
    ASSERT_EQ(h->CurrentRoom(), game::Settings) << Console();
    // The back arrow in the bottom-left corner, the farthest from the top, answers too.
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Back"));
    ASSERT_EQ(h->CurrentRoom(), game::Home) << Console();
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

INSTANTIATE_TEST_SUITE_P(Shapes, XServerGame,
                         ::testing::Values(Shape{1080, 0, false}, Shape{1200, 1, false},
                                           Shape{1440, 2, false}, Shape{1200, 0, false}, Shape{1080, 0, true},
                                           Shape{1200, 1, true}, Shape{1440, 2, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "1920x" + std::to_string(info.param.height) + "_ratio" +
                                    std::to_string(info.param.ratio) +
                                    (info.param.windowManager ? "_managed" : "_bare");
                         });

}  // namespace

}  // namespace e2e_game_x_server
