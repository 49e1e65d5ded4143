#include <gtest/gtest.h>

#include "runner/graphics/device/graphics.h"
#include "runner/graphics/window/game_window.h"
#include "runner/shell/input/io_state.h"

namespace test_graphics_window_game {

namespace {

class GameWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_GRWindow;
        g_GRGameWindow = GameWindowState{};
    }
    void TearDown() override {
        g_GRGameWindow = GameWindowState{};
        g_GRWindow = saved_;
        GR_Window_SetMonitorSource(nullptr);
    }
    GR_WindowState saved_;
};

TEST_F(GameWindowTest, ColourCaptionAndCursor) {
    GR_Window_SetColour(0x123456);
    EXPECT_EQ(GR_Window_GetColour(), 0x123456u);
    EXPECT_EQ(g_GRGameWindow.windowColour, 0xFF123456u);
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");

    struct Case {
        int32_t kind, index;
    } cases[] = {{0, 0},    {-2, 0},   {-1, 1},   {-5, 1},   {-3, 2},   {-13, 11},
                 {-18, 11}, {-21, 10}, {-22, 14}, {-20, -1}, {-23, -1}, {1, -1}};
    for (const auto& c : cases) EXPECT_EQ(GR_Window_CursorIndexOfKind(c.kind), c.index) << c.kind;
    GR_Window_SetCursor(-20);
    EXPECT_EQ(GR_Window_GetCursor(), -20);
    GR_Window_SetMouseLocked(true);
    EXPECT_TRUE(GR_Window_GetMouseLocked());
    EXPECT_EQ(g_InputFrame.lockSkipFrames, 10);
}

TEST_F(GameWindowTest, SizeRequestsWaitForWindowedMode) {
    GR_Window_SetSize(0, 100);
    EXPECT_EQ(g_GRGameWindow.windowChangeCountdown, 0);
    GR_Window_SetFullscreen(true);
    g_GRGameWindow.windowChangeCountdown = 0;
    GR_Window_SetSize(800, 600);
    EXPECT_EQ(g_GRWindow.requestedWidth, 800);
    EXPECT_EQ(g_GRGameWindow.windowChangeCountdown, 0);
    GR_Window_SetFullscreen(false);
    g_GRGameWindow.windowChangeCountdown = 1;
    GR_Window_SetSize(800, 600);
    EXPECT_EQ(g_GRGameWindow.windowChangeCountdown, 1);  // a resize already due is kept
    g_GRGameWindow.windowChangeCountdown = 4;
    GR_Window_SetSize(800, 600);
    EXPECT_EQ(g_GRGameWindow.windowChangeCountdown, 10);
    EXPECT_TRUE(g_GRGameWindow.keepWindowPosition);
}

TEST_F(GameWindowTest, MonitorsByOverlapThenDistance) {
    GR_Window_SetMonitorSource([] { return std::vector<double>{0, 0, 1920, 1080, 1920, 0, 3840, 1080}; });
    std::vector<double> m = GR_Window_EnumMonitors(1800, 100, 2400, 500);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[0], 1800);
    EXPECT_EQ(m[2], 1920);
    EXPECT_EQ(GR_Window_FindMonitor(1800, 100, 600, 400, m, false), 1);  // larger overlap
    std::vector<double> far = GR_Window_EnumMonitors(5000, 0, 5100, 100);
    EXPECT_EQ(far[0], 0);
    EXPECT_EQ(GR_Window_FindMonitor(5000, 0, 100, 100, far, false), -1);
    EXPECT_EQ(GR_Window_FindMonitor(5000, 0, 100, 100, far, true), 1);
    EXPECT_EQ(GR_Window_FindMonitor(-500, 0, 100, 100, far, true), 0);
}

}  // namespace

}  // namespace test_graphics_window_game
