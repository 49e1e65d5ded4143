// The live wallpaper's window on the desktop: the monitor -monitor picks from the displays the
// window layer lists, and the frames the runner skips while other windows hide the wallpaper.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_wallpaper_window {

namespace {

int g_steps = 0;
void CountStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_steps;
}
const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&CountStep)}};
const CompiledFunctionTable kTable{kDefs, 1};

class WallpaperWindow : public ::testing::Test {
  protected:
    void Begin(const std::vector<std::string>& arguments) {
        harness_.reset();
        g_steps = 0;
        E2EOptions options = ProbeGameOptions(kTable, ProbeGameSetup{});
        options.arguments = arguments;
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start()) << harness_->ConsoleText();
    }
    // Steps the game ran in that many frames.
    int StepsIn(int frames) {
        const int before = g_steps;
        harness_->RunFrames(frames);
        return g_steps - before;
    }
    void TearDown() override {
        harness_.reset();
        OsHeadless_SetDisplays({}, 0);
        OsHeadless_SetWindowsAbove({});
    }
    std::unique_ptr<E2EHarness> harness_;
};

OsOtherWindow Opaque(int x, int y, int width, int height) {
    OsOtherWindow w;
    w.rect = OsRect{x, y, width, height};
    return w;
}

}  // namespace

TEST_F(WallpaperWindow, TheMonitorArgumentPicksFromTheDesktopsDisplays) {
    // The primary display is the second listed; one display lies left of it and above its top.
    OsHeadless_SetDisplays({{-1280, -56, 1280, 1024}, {0, 0, 1920, 1080}, {1920, 0, 800, 600}}, 1);
    struct Case {
        const char* monitor;
        OsRect want;
    };
    const Case cases[] = {
        {"span", {-1280, -56, 4000, 1136}}, {"0", {-1280, -56, 1280, 1024}}, {"2", {1920, 0, 800, 600}},
        {"main", {0, 0, 1920, 1080}},       {"3", {0, 0, 1920, 1080}},       {"", {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor);
        std::vector<std::string> arguments = {"-wallpaper"};
        if (*c.monitor) arguments.insert(arguments.end(), {"-monitor", c.monitor});
        Begin(arguments);
        int width = 0, height = 0;
        OsWindow_GetClientSize(g_MainWindow.window, &width, &height);
        EXPECT_EQ(g_MainWindow.originX, c.want.x);
        EXPECT_EQ(g_MainWindow.originY, c.want.y);
        EXPECT_EQ(width, c.want.width);
        EXPECT_EQ(height, c.want.height);
    }
}

TEST_F(WallpaperWindow, ACoveredWallpaperSkipsFramesAndResumesOnceUncovered) {
    // Spanning both displays, the window is 3200 x 1080; the second display shows only 1024 rows.
    OsHeadless_SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 0);
    Begin({"-wallpaper", "-monitor", "span"});
    ASSERT_EQ(StepsIn(60), 60);

    OsOtherWindow translucent = Opaque(0, 0, 3200, 1080);
    translucent.layered = true;
    translucent.alpha = 200;
    OsOtherWindow hidden = Opaque(0, 0, 3200, 1080);
    hidden.visible = false;
    OsOtherWindow cloaked = Opaque(0, 0, 3200, 1080);
    cloaked.cloaked = true;
    OsOtherWindow icons = Opaque(0, 0, 3200, 1080);
    icons.desktopIcons = true;
    struct Case {
        const char* name;
        std::vector<OsOtherWindow> above;
    };
    // Windows that leave some of the wallpaper to see: it keeps drawing.
    const Case showing[] = {
        {"one display maximised", {Opaque(0, 0, 1920, 1080)}},
        {"all but one pixel", {Opaque(0, 0, 1920, 1080), Opaque(1920, 0, 1280, 1023)}},
        {"translucent", {translucent}},
        {"not visible", {hidden}},
        {"cloaked", {cloaked}},
        {"below the desktop's icons", {icons, Opaque(0, 0, 3200, 1080)}},
    };
    for (const Case& c : showing) {
        SCOPED_TRACE(c.name);
        OsHeadless_SetWindowsAbove(c.above);
        EXPECT_EQ(StepsIn(120), 120);
    }

    // Each display maximised by its own window: the cover test at most 60 frames on skips every frame,
    // and re-tests every 10th.
    OsHeadless_SetWindowsAbove({Opaque(0, 0, 1920, 1080), Opaque(1920, 0, 1280, 1024)});
    EXPECT_LE(StepsIn(60), 60);
    EXPECT_EQ(StepsIn(60), 0);
    OsHeadless_SetWindowsAbove({Opaque(0, 0, 1920, 1080)});
    EXPECT_GE(StepsIn(10), 1);
    EXPECT_EQ(StepsIn(20), 20);
}

}  // namespace e2e_wallpaper_window
