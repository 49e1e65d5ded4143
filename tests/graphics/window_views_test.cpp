#include <gtest/gtest.h>

#include "runner/graphics/camera/camera.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/window/window_views.h"
#include "runner/shell/input/io_state.h"

namespace test_graphics_window_views {

namespace {

struct Cam {
    float cx, cy, w, h;
};
int32_t g_viewSurface[8];

class WindowViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedWindow_ = g_GRWindow;
        savedFlags_ = DisplayDevice.displayFlags;
        savedSurface_ = ApplicationSurface;
        GR_Window_InitViews();
        ApplicationSurface.width = 640;
        ApplicationSurface.height = 480;
        Size(1280, 960);
        for (auto& s : g_viewSurface) s = -1;
        WindowViewHooks hooks;
        hooks.currentRoom = [](int32_t* w, int32_t* h) {
            *w = 1000;
            *h = 800;
            return true;
        };
        hooks.roomViewVisible = [](int32_t n, int32_t* surface) {
            *surface = n < 8 ? g_viewSurface[n] : -1;
            return n < 8;
        };
        GR_Window_SetViewHooks(hooks);
    }
    void TearDown() override {
        GR_Window_SetViewHooks({});
        for (CCamera*& c : cams_)
            if (c) g_CameraManager.DestroyCamera(c->id), c = nullptr;
        g_GRWindow = savedWindow_;
        DisplayDevice.displayFlags = savedFlags_;
        ApplicationSurface = savedSurface_;
        GR_Window_InitViews();
    }
    void Size(int32_t w, int32_t h) {
        g_GRWindow.windowWidth = g_GRWindow.clientWidth = w;
        g_GRWindow.windowHeight = g_GRWindow.clientHeight = h;
    }
    void View(uint32_t n, float px, float py, float pw, float ph, int32_t camera, Cam cam) {
        // A camera of the manager over the room rectangle centred on (cx, cy), one per test slot.
        CCamera*& c = cams_[camera];
        if (!c) c = g_CameraManager.CreateCamera();
        c->viewRectX = cam.cx - cam.w / 2;
        c->viewRectY = cam.cy - cam.h / 2;
        c->viewRectWidth = cam.w;
        c->viewRectHeight = cam.h;
        c->BuildOrtho(cam.cx, cam.cy);
        GR_Window_SetViewPort(n, px, py, pw, ph, c->viewRectX, c->viewRectY, cam.w, cam.h, 0, -1, c->id);
    }
    CCamera* cams_[2] = {};
    GR_WindowState savedWindow_;
    uint32_t savedFlags_ = 0;
    ApplicationSurface_t savedSurface_;
};

TEST_F(WindowViewsTest, WindowPointsMapThroughThePortAndCamera) {
    View(0, 0, 0, 640, 480, 0, Cam{320, 240, 640, 480});
    int32_t rx = -7, ry = -7;
    GR_Window_ToViewCoords(0, 640, 480, &rx, &ry);
    EXPECT_EQ(rx, 320);
    EXPECT_EQ(ry, 240);
    GR_Window_ToRoomCoords(1280, 0, &rx, &ry);
    EXPECT_EQ(rx, 640);
    EXPECT_EQ(ry, 0);

    // An inactive view or empty port writes nothing; a view without a camera gives port coordinates.
    rx = ry = -7;
    GR_Window_ToViewCoords(3, 10, 10, &rx, &ry);
    GR_Window_ToViewCoords(40, 10, 10, &rx, &ry);
    EXPECT_EQ(rx, -7);
    GR_Window_SetViewPort(1, 100, 0, 200, 200, 0, 0, 10, 10, 0, -1, 3);
    GR_Window_ToViewCoords(1, 400, 100, &rx, &ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 50);

    int32_t px, py;
    GR_Window_RoomToPortPixel(0, 320, 240, &px, &py);
    EXPECT_EQ(px, 320);
    EXPECT_EQ(py, 240);
    GR_Window_RoomToPortPixel(9, 2.5f, 3.5f, &px, &py);
    EXPECT_EQ(px, 2);  // halves to even
    EXPECT_EQ(py, 4);
}

TEST_F(WindowViewsTest, LetterboxingOffsetsAndTheSurfaceRectangle) {
    DisplayDevice.displayFlags = kDisplayKeepAspect;
    struct Case {
        int32_t w, h, l, t, r, b;
    } cases[] = {{1000, 600, 100, 0, 900, 600}, {800, 800, 0, 100, 800, 700}, {640, 480, 0, 0, 640, 480}};
    for (const auto& c : cases) {
        Size(c.w, c.h);
        int32_t l, t, r, b;
        GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
        EXPECT_EQ(l, c.l) << c.w;
        EXPECT_EQ(t, c.t) << c.w;
        EXPECT_EQ(r, c.r) << c.w;
        EXPECT_EQ(b, c.b) << c.w;
    }
    // The surface's corner lies at the offset: it maps to the room's top-left.
    Size(1000, 600);
    View(0, 0, 0, 640, 480, 0, Cam{320, 240, 640, 480});
    int32_t rx, ry;
    GR_Window_ToRoomCoords(100, 0, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    GR_Window_ToRoomCoords(900, 600, &rx, &ry);
    EXPECT_EQ(rx, 640);

    ApplicationSurface.usedLastFrame = false;
    int32_t l, t, r, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 1000);

    // A client no wider than the bars maps to 0 instead of dividing by zero.
    ApplicationSurface.usedLastFrame = true;
    g_GRWindow.clientWidth = 200;
    GR_Window_ToRoomCoords(500, 300, &rx, &ry);
    EXPECT_EQ(rx, 0);
}

TEST_F(WindowViewsTest, HigherViewsWinAndSurfaceViewsAreSkipped) {
    Size(640, 480);
    View(0, 0, 0, 640, 480, 0, Cam{320, 240, 640, 480});
    View(1, 0, 0, 320, 240, 1, Cam{5000, 5000, 320, 240});
    EXPECT_EQ(GR_Window_FindViewAtPoint(100, 100), 1);
    EXPECT_EQ(GR_Window_FindViewAtPoint(500, 400), 0);
    int32_t rx, ry;
    GR_Window_ToRoomCoords(160, 120, &rx, &ry);
    EXPECT_EQ(rx, 5000);

    g_viewSurface[1] = 3;  // draws into a surface: never under the mouse
    EXPECT_EQ(GR_Window_FindViewAtPoint(100, 100), 0);
    GR_Window_ToRoomCoords(160, 120, &rx, &ry);
    EXPECT_EQ(rx, 160);

    // Outside every port: the mapping through the lowest candidate remains.
    GR_Window_SetViewPort(0, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1, cams_[0]->id);
    GR_Window_ToRoomCoords(600, 10, &rx, &ry);
    EXPECT_NE(GR_Window_FindViewAtPoint(600, 10), 0);

    // The input module's pointer position of the frame, as the window's messages leave it.
    g_InputFrame.deviceX[0] = 160;
    g_InputFrame.deviceY[0] = 120;
    EXPECT_EQ(GR_Window_GetMouseRoomX(10), 0);
    EXPECT_EQ(GR_Window_GetMouseRoomX(-1), 0);
    EXPECT_EQ(GR_Window_GetViewMouseX(5), 160);  // an inactive view gives the window coordinate

    for (uint32_t n = 0; n < 8; ++n) GR_Window_ClearViewPort(n);
    GR_Window_ToRoomCoords(320, 240, &rx, &ry);  // no views: the room spans the client area
    EXPECT_EQ(rx, 500);
    EXPECT_EQ(ry, 400);
}

}  // namespace

}  // namespace test_graphics_window_views
