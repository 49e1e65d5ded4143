#include <gtest/gtest.h>

#include "renderer_fixture.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_hooks.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/thread/thread.h"
#include "runner/shell/window/main_window.h"

namespace test_graphics_window_fullscreen {

namespace {

// A headless main window of 800 x 600 on a 1920 x 1080 screen, with the renderer on the recording
// device.
class FullscreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window is shown and resized from the main thread only: this is it.
        Thread_MarkMainThread();
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
        SharedRunnerBlock* b = Window_Block();
        b->fullscreen = b->wantFullscreen = b->switchingFullscreen = 0;
        b->windowedWidth = b->windowedHeight = -1;
        g_GRGameWindow = GameWindowState{};
        g_FrameDriver = FrameDriverState{};
    }
    void Open(uint32_t displayFlags = 0) {
        ASSERT_TRUE(Window_Create(800, 600));
        win = g_MainWindow.window;
        opened = true;
        g_GRWindow = GR_WindowState{};
        GR_D3D_SetDeviceFactory(RecordingFactory);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 800, 600, displayFlags));
        g_GRWindow.clientWidth = g_GRWindow.windowWidth;
        g_GRWindow.clientHeight = g_GRWindow.windowHeight;
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        if (opened) {
            End_Frame(false);
            GR_Shutdown();
            GR_D3D_SetDeviceFactory(nullptr);
            opened = false;
        }
        if (g_MainWindow.window) Window_Destroy(g_MainWindow.window);
        OsWindow_Shutdown();
        g_GRGameWindow = GameWindowState{};
        g_FrameDriver = FrameDriverState{};
        SharedRunnerBlock* b = Window_Block();
        b->fullscreen = b->wantFullscreen = b->switchingFullscreen = 0;
    }
    // What the frame driver does when the countdown runs out.
    static void Apply() {
        EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 10);
        GR_ApplyWindowResize();
        g_FrameDriver.displayChangeCountdown = 0;
    }
    void ExpectClient(int w, int h) {
        int cw = 0, ch = 0;
        OsWindow_GetClientSize(win, &cw, &ch);
        EXPECT_EQ(cw, w);
        EXPECT_EQ(ch, h);
        EXPECT_EQ(g_GRWindow.windowWidth, w);
        EXPECT_EQ(g_GRWindow.windowHeight, h);
        EXPECT_EQ(Window_Block()->clientWidth, w);
        EXPECT_EQ(Window_Block()->clientHeight, h);
    }

    OsWindow* win = nullptr;
    ConsoleCapture console;
    bool opened = false;
};

TEST_F(FullscreenTest, ExclusiveFullscreenRoundTripRestoresTheWindowedSize) {
    Open();
    GR_Window_SetFullscreen(true);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    EXPECT_EQ(g_GRGameWindow.savedWindowedWidth, 800);
    EXPECT_EQ(Window_Block()->windowedWidth, 800);
    EXPECT_FALSE(OsWindow_IsFullscreen(win));  // nothing switches before the countdown ends
    Apply();
    EXPECT_TRUE(OsWindow_IsFullscreen(win));
    EXPECT_TRUE(Window_InFullscreen());
    EXPECT_EQ(Window_Block()->wantFullscreen, 1);
    ExpectClient(1920, 1080);

    GR_Window_SetFullscreen(false);
    Apply();
    EXPECT_FALSE(OsWindow_IsFullscreen(win));
    EXPECT_FALSE(Window_InFullscreen());
    ExpectClient(800, 600);
    // The remembered size is used once and then forgotten.
    EXPECT_EQ(g_GRGameWindow.savedWindowedWidth, -1);
    EXPECT_EQ(Window_Block()->windowedWidth, -1);
}

TEST_F(FullscreenTest, SizeAskedForInFullscreenWinsWhenLeaving) {
    Open();
    GR_Window_SetFullscreen(true);
    Apply();
    GR_Window_SetSize(1024, 768);
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 0);
    ExpectClient(1920, 1080);
    GR_Window_SetFullscreen(false);
    Apply();
    ExpectClient(1024, 768);
}

TEST_F(FullscreenTest, GameStartingInFullscreenLeavesToItsOwnSize) {
    Open(kDisplayFullscreen);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    EXPECT_EQ(Window_Block()->wantFullscreen, 1);
    EXPECT_TRUE(OsWindow_IsFullscreen(win));
    EXPECT_EQ(g_GRWindow.windowWidth, 1920);
    GR_Window_SetFullscreen(false);
    Apply();
    ExpectClient(800, 600);
}

TEST_F(FullscreenTest, BorderlessFullscreenCoversTheMonitorWithoutExclusiveMode) {
    Open();
    GR_Window_EnableBorderlessFullscreen(true);
    EXPECT_TRUE(GR_Window_GetBorderlessFullscreen());
    GR_Window_SetFullscreen(true);
    EXPECT_FALSE(OsWindow_IsBordered(win));
    Apply();
    EXPECT_FALSE(OsWindow_IsFullscreen(win));
    EXPECT_EQ(Window_Block()->wantFullscreen, 0);
    EXPECT_TRUE(Window_InFullscreen());
    ExpectClient(1920, 1080);
    int x = -1, y = -1;
    OsWindow_GetPosition(win, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(console.Has("Resizing fullscreen window..."));

    GR_Window_SetFullscreen(false);
    EXPECT_TRUE(OsWindow_IsBordered(win));
    Apply();
    ExpectClient(800, 600);
    OsWindow_GetPosition(win, &x, &y);
    EXPECT_EQ(x, (1920 - 800 + 1) / 2);
    EXPECT_EQ(y, (1080 - 600 + 1) / 2);
}

TEST_F(FullscreenTest, BorderSwitchKeepsTheClientArea) {
    Open();
    OsWindow_SetPosition(win, 100, 120);
    GR_Window_SetShowBorder(false);
    EXPECT_FALSE(GR_Window_IsBorderShown());
    EXPECT_FALSE(OsWindow_IsBordered(win));
    EXPECT_EQ(g_FrameDriver.displayChangeCountdown, 10);
    GR_Window_SetShowBorder(true);
    EXPECT_TRUE(OsWindow_IsBordered(win));
    int x = 0, y = 0;
    OsWindow_GetPosition(win, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    ExpectClient(800, 600);
    // In full screen only the choice is kept, for when the window returns.
    GR_Window_SetFullscreen(true);
    Apply();
    GR_Window_SetShowBorder(false);
    EXPECT_FALSE(GR_Window_IsBorderShown());
    GR_Window_SetFullscreen(false);
    Apply();
    EXPECT_FALSE(OsWindow_IsBordered(win));
}

TEST_F(FullscreenTest, PlayerResizeKeepsThePosition) {
    Open();
    OsWindow_SetPosition(win, 50, 60);
    Win32_ProcessMessages();
    g_FrameDriver.displayChangeCountdown = 0;
    OsWindow_SetClientSize(win, 900, 700);
    Thread_MarkMainThread();
    Win32_ProcessMessages();
    Apply();
    ExpectClient(900, 700);
    int x = 0, y = 0;
    OsWindow_GetPosition(win, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_FALSE(console.Has("Resizing window..."));
}

TEST_F(FullscreenTest, SizeLimitsReachTheWindowProcedure) {
    Open();
    GR_Window_SetMinWidth(320);
    GR_Window_SetMaxHeight(700);
    EXPECT_EQ(Window_Block()->minClientWidth, 320);
    EXPECT_EQ(Window_Block()->maxClientHeight, 700);
    GR_Window_SetMinWidth(-1);
    GR_Window_SetMaxHeight(-1);
}

TEST_F(FullscreenTest, FirstPresentLetsTheStartingRunnerGo) {
    SharedRunnerBlock_Init();
    Open();
    const int32_t before = SharedRunnerBlock_ReadTakeOverCounter();
    DisplayDevice.presentCount = 1;
    GR_D3D_Present();
    const int32_t after = SharedRunnerBlock_ReadTakeOverCounter();
    EXPECT_NE(after, before);
    GR_D3D_Present();
    EXPECT_EQ(SharedRunnerBlock_ReadTakeOverCounter(), after);
    TearDown();
    SharedRunnerBlock_Shutdown();
}

TEST(WindowIcon, ReadsAPngAndRefusesAnythingElse) {
    const std::string dir = ::testing::TempDir();
    const std::string png = dir + "/zv_icon.png", bad = dir + "/zv_icon_bad.png";
    uint8_t pixels[2 * 3 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(i * 9);
    ASSERT_TRUE(Image_WritePNGFile(png.c_str(), pixels, 2, 3));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(GR_LoadWindowIcon(png, &rgba, &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(rgba, std::vector<uint8_t>(pixels, pixels + sizeof pixels));
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x89PNG but not really", f);
    std::fclose(f);
    EXPECT_FALSE(GR_LoadWindowIcon(bad, &rgba, &w, &h));
    EXPECT_FALSE(GR_LoadWindowIcon(dir + "/zv_no_such_icon.png", &rgba, &w, &h));
    std::remove(png.c_str());
    std::remove(bad.c_str());
}

}  // namespace

namespace {

TEST_F(FullscreenTest, TheWindowShowsWithItsFirstPresentedFrame) {
    Open();
    EXPECT_FALSE(OsWindow_IsVisible(win));
    End_Frame(true);
    EXPECT_TRUE(OsWindow_IsVisible(win));
    ASSERT_TRUE(Start_Frame());
}

TEST_F(FullscreenTest, TheCursorMovesOnlyWhileTheWindowHasTheFocus) {
    Open();
    int wx = 0, wy = 0;
    OsWindow_GetPosition(win, &wx, &wy);
    Window_Block()->focused = 0;
    const int beforeX = GR_Display_GetMouseX(), beforeY = GR_Display_GetMouseY();
    GR_Display_SetMouse(wx + 40, wy + 30);
    EXPECT_EQ(GR_Display_GetMouseX(), beforeX);
    EXPECT_EQ(GR_Display_GetMouseY(), beforeY);
    Window_Block()->focused = 1;
    GR_Display_SetMouse(wx + 40, wy + 30);
    EXPECT_EQ(GR_Display_GetMouseX(), wx + 40);
    EXPECT_EQ(GR_Display_GetMouseY(), wy + 30);
    Window_Block()->focused = 0;
}

}  // namespace

}  // namespace test_graphics_window_fullscreen
