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
    // room's row correctheightUI) scaled to fit the window's client area and centred in it, wherever
    // the window stands.
    void ToScreen(double x, double y, int* sx, int* sy) const {
        const double pictureHeight = h->GlobalReal("res_height");
        const double lift = h->GlobalReal("correctheightUI");
        int wx = 0, wy = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(Window(), &wx, &wy);
        OsWindow_GetClientSize(OsWindow_Main(), &cw, &ch);
        const double scale = std::min(cw / 1920.0, ch / pictureHeight);
        const double left = (cw - 1920 * scale) / 2, top = (ch - pictureHeight * scale) / 2;
        *sx = wx + static_cast<int>(std::lround(left + x * scale));
        *sy = wy + static_cast<int>(std::lround(top + (y - lift) * scale));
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

    // The room point a screen point shows, wherever the window now stands.
    void FromScreen(int sx, int sy, double* x, double* y) const {
        const double pictureHeight = h->GlobalReal("res_height");
        const double lift = h->GlobalReal("correctheightUI");
        int wx = 0, wy = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(Window(), &wx, &wy);
        OsWindow_GetClientSize(OsWindow_Main(), &cw, &ch);
        const double scale = std::min(cw / 1920.0, ch / pictureHeight);
        const double left = (cw - 1920 * scale) / 2, top = (ch - pictureHeight * scale) / 2;
        *x = (sx - wx - left) / scale;
        *y = (sy - wy - top) / scale + lift;
    }

    // The button's middle clicked where the screen shows it, the pointer brought there first; the
    // screen point goes to *at.
    void ClickDrawn(const char* object, SDL_Point* at = nullptr) {
        CInstance* button = h->FirstInstance(object);
        ASSERT_NE(button, nullptr) << object << " in room " << h->CurrentRoom();
        int sx = 0, sy = 0;
        ToScreen(h->InstanceReal(button, "x"), h->InstanceReal(button, "y"), &sx, &sy);
        if (at) *at = SDL_Point{sx, sy};
        ASSERT_TRUE(PointerAt(sx - 10, sy));
        ASSERT_TRUE(PointerAt(sx, sy)) << object << " at " << sx << "," << sy;
        h->RunFrames(2);
        ASSERT_TRUE(Button(true));
        h->RunFrames(1);
        ASSERT_TRUE(Button(false));
        h->RunFrames(3);
    }

    // The real game started full screen on this server, in the home menu, its window covering the
    // screen.
    void StartFullScreenAtHome() {
        const Shape shape = GetParam();
        clock_ = std::make_unique<GameSteps_FixedClock>(5u, 2027, 3, 4);
        // The recording device: the off-screen drawing device keeps its video subsystem up for the
        // whole program, on the first server it met.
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
    }

    // Whether the pointer at the screen point lights the button (its hovered picture).
    bool LightsAt(CInstance* button, int sx, int sy) {
        EXPECT_TRUE(PointerAt(sx, sy)) << sx << "," << sy;
        h->RunFrames(2);
        // A sprite reference reads "ref sprite N".
        return GameSteps_InstanceText(button, "sprite_index") == "ref sprite " + std::to_string(game::ButtonHovered);
    }

    TestXServer server_;
    std::unique_ptr<GameSteps_FixedClock> clock_;
};

TEST_P(XServerGame, ClicksThroughTheServerLandOnTheButtonsAsDrawn) {
    ASSERT_NO_FATAL_FAILURE(StartFullScreenAtHome());
    if (IsSkipped()) return;

    // "Settings" opens the settings, not what lies a letterbox's height above or below it.
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Settings"));
    ASSERT_EQ(h->CurrentRoom(), game::Settings) << Console();
    // The back arrow in the bottom-left corner, the farthest from the top, answers too.
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Back"));
    ASSERT_EQ(h->CurrentRoom(), game::Home) << Console();
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The shapes with a window manager, which frames a window leaving full screen and fits it onto the
// screen.
class XServerManagedGame : public XServerGame {};

// Settings, Display, Windowed: the window leaves full screen for the game's windowed size, and a
// window manager fits it with its frame onto the screen, smaller than the picture (1882 x 1059 under
// a title bar on a 1920 x 1080 screen), which then shows the picture scaled down. The buttons answer
// where that picture shows them: "Quit" lights a few pixels inside its drawn bottom and right edges
// and not a few pixels outside them.
TEST_P(XServerManagedGame, WindowedAfterFullScreenTheButtonsAnswerWhereDrawn) {
    const Shape shape = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartFullScreenAtHome());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Settings"));
    ASSERT_EQ(h->CurrentRoom(), game::Settings) << Console();
    SDL_Point pointer{};
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_FullScreen", &pointer));
    ASSERT_EQ(h->GlobalReal("fullscreenstatus"), 0);
    // The window out of full screen, and under a manager framed and placed wholly on the screen.
    int wx = 0, wy = 0, cw = 0, ch = 0;
    const auto place = [&] {
        SDL_GetWindowPosition(Window(), &wx, &wy);
        OsWindow_GetClientSize(OsWindow_Main(), &cw, &ch);
    };
    ASSERT_TRUE(Until([&] {
        place();
        // Bare full screen is a borderless window over the screen, not the system's full screen.
        const bool windowed = !OsWindow_IsFullscreen(OsWindow_Main());
        return windowed && cw > 0 && wx >= 0 && wy + ch <= shape.height && wx + cw <= 1920 &&
               (!shape.windowManager || wy > 0);
    })) << "the window at " << wx << "," << wy << " " << cw << " x " << ch;
    h->RunFrames(5);
    place();
    SCOPED_TRACE("the window at " + std::to_string(wx) + "," + std::to_string(wy) + ", " + std::to_string(cw) +
                 " x " + std::to_string(ch));
    // The pointer rests where it clicked "Windowed"; with no manager, the window left the screen's
    // cover for its own size and place under it. The game's pointer is on the picture where the
    // pointer now lies (a click there takes what is drawn under it, not what was under it in full
    // screen). Under a manager the window's place the platform reads from the manager's word is not
    // the server's to the pixel: the buttons' edges below are the check there.
    if (!shape.windowManager) {
        double restX = 0, restY = 0;
        FromScreen(pointer.x, pointer.y, &restX, &restY);
        CInstance* manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        EXPECT_NEAR(h->InstanceReal(manager, "mouse_x"), restX, 2);
        EXPECT_NEAR(h->InstanceReal(manager, "mouse_y"), restY, 2);
    }
    ASSERT_NO_FATAL_FAILURE(ClickDrawn("B_Back"));
    ASSERT_EQ(h->CurrentRoom(), game::Home) << Console();
    h->RunFrames(5);

    CInstance* quit = h->FirstInstance("B_Quit");
    ASSERT_NE(quit, nullptr);
    const double x = h->InstanceReal(quit, "x"), y = h->InstanceReal(quit, "y");
    const double right = h->InstanceReal(quit, "bbox_right"), bottom = h->InstanceReal(quit, "bbox_bottom");
    int edgeX = 0, edgeY = 0, midX = 0, midY = 0;
    ToScreen(right, bottom, &edgeX, &edgeY);
    ToScreen(x, y, &midX, &midY);
    EXPECT_TRUE(LightsAt(quit, midX, edgeY - 6)) << "6 px inside the drawn bottom edge";
    EXPECT_FALSE(LightsAt(quit, midX, edgeY + 6)) << "6 px under the drawn bottom edge";
    EXPECT_TRUE(LightsAt(quit, edgeX - 6, midY)) << "6 px inside the drawn right edge";
    EXPECT_FALSE(LightsAt(quit, edgeX + 6, midY)) << "6 px right of the drawn right edge";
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

INSTANTIATE_TEST_SUITE_P(Shapes, XServerManagedGame,
                         ::testing::Values(Shape{1080, 0, true}, Shape{1200, 1, true}, Shape{1440, 2, true},
                                           Shape{1200, 1, false}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "1920x" + std::to_string(info.param.height) + "_ratio" +
                                    std::to_string(info.param.ratio) + (info.param.windowManager ? "" : "_bare");
                         });

}  // namespace

}  // namespace e2e_game_x_server
