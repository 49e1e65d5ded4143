#include <cmath>
#include <cstring>

#include "renderer_fixture.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/window_views.h"

namespace test_graphics_view_setup {

namespace {

RoomViewInfo g_views[8];
bool g_viewsOn = true;

class ViewSetupTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory, 640, 480);
        savedSurface_ = ApplicationSurface;
        for (auto& v : g_views) v = RoomViewInfo{};
        g_viewsOn = true;
        ViewSetupHooks hooks;
        hooks.room = [](bool* on, int32_t* w, int32_t* h) {
            *on = g_viewsOn;
            *w = 2000;
            *h = 1000;
            return true;
        };
        hooks.roomView = [](int32_t n, RoomViewInfo* out) {
            *out = g_views[n];
            return true;
        };
        hooks.maxDisplaySize = [](int32_t* w, int32_t* h) {
            *w = 1920;
            *h = 1080;
        };
        View_SetHooks(hooks);
        Camera_ResetViewCache();
    }
    void TearDown() override {
        if (camera_) g_CameraManager.DestroyCamera(camera_->id);
        View_SetHooks({});
        g_GRGui = GuiTransformState{};
        ApplicationSurface = savedSurface_;
        GR_Window_InitViews();
        RendererTest::TearDown();
    }
    // A camera of the manager for the set-ups to work on.
    CCamera* Camera(bool orthographic) {
        camera_ = g_CameraManager.CreateCamera();
        // The set-up follows the projection's kind.
        float projection[16];
        if (orthographic)
            Matrix_BuildOrtho(projection, 100, 100, 1, 32000);
        else
            Matrix_BuildPerspective(projection, 1, 1, 1, 32000);
        camera_->SetProjMatrix(projection);
        return camera_;
    }
    ApplicationSurface_t savedSurface_;
    CCamera* camera_ = nullptr;
};

void ExpectMatrix(const float* actual, const float* expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << what << " " << i;
}

TEST_F(ViewSetupTest, PortScaleFitsTheVisiblePortsToTheSurface) {
    g_views[0] = RoomViewInfo{true, 0, -1, 0, 0, 640, 480, 0, 0, 640, 480, 0};
    g_views[1] = RoomViewInfo{true, 0, -1, 640, 0, 640, 480, 0, 0, 640, 480, 0};
    struct Case {
        int32_t w, h;
        float s;
    } cases[] = {{1280, 480, 1.0f}, {640, 240, 0.5f}};
    for (const auto& c : cases) {
        ApplicationSurface.width = c.w;
        ApplicationSurface.height = c.h;
        Room_UpdateViews();
        EXPECT_FLOAT_EQ(g_GRWindowPortScaleX, c.s);
        EXPECT_FLOAT_EQ(g_GRWindowPortScaleY, c.s);
    }
    EXPECT_TRUE(GR_Window_GetView(1)->active);
    EXPECT_FALSE(GR_Window_GetView(2)->active);

    // A lone port right of x 0 (the display sized 1280 x 480 for it) keeps its place on the surface.
    g_views[0].visible = false;
    ApplicationSurface.width = 1280;
    ApplicationSurface.height = 480;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(g_GRWindowPortScaleX, 1);
    EXPECT_FLOAT_EQ(g_GRWindowPortScaleY, 1);
    g_views[0].visible = true;

    g_viewsOn = false;
    Room_UpdateViews();
    EXPECT_FALSE(GR_Window_GetView(0)->active);
    EXPECT_FLOAT_EQ(g_GRWindowPortScaleX, 1);
}

TEST_F(ViewSetupTest, DisplayFollowsThePortsOrTheRoom) {
    ApplicationSurface.width = 640;
    ApplicationSurface.height = 480;
    // The game size the display takes is the one the application surface remembers.
    ApplicationSurface.rememberedWidth = ApplicationSurface.rememberedHeight = -1;
    g_views[3] = RoomViewInfo{true, 0, -1, 0, 0, 4, 4, 0, 0, 4, 4, 0};
    Room_ApplyDisplaySize();
    EXPECT_EQ(ApplicationSurface.rememberedWidth, 8);
    EXPECT_EQ(ApplicationSurface.rememberedHeight, 8);
    g_viewsOn = false;
    Room_ApplyDisplaySize();
    EXPECT_EQ(ApplicationSurface.rememberedWidth, 1920);  // the room, clamped to the largest display
    EXPECT_EQ(ApplicationSurface.rememberedHeight, 1000);
}

TEST_F(ViewSetupTest, GuiTransformMapsGuiSpaceOntoTheSurfaceRectangle) {
    ApplicationSurface.width = 640;
    ApplicationSurface.height = 480;
    g_GRWindow.windowWidth = 1280;
    g_GRWindow.windowHeight = 960;
    float view[16], inv[16], xs, ys, xo, yo;
    GR_BuildGuiTransform(view, inv, &xs, &ys, &xo, &yo);
    EXPECT_FLOAT_EQ(xs, 2);  // no size set: the application surface's
    EXPECT_FLOAT_EQ(xo, -640);
    g_GRGui.width = 320;
    g_GRGui.height = 240;
    GR_BuildGuiTransform(view, inv, &xs, &ys, &xo, &yo);
    EXPECT_FLOAT_EQ(xs, 4);
    EXPECT_FLOAT_EQ(ys, 4);
    // GUI (320, 240) lands on the window's right-bottom edge (view space 640, 480), and back.
    float vx = 320 * view[0] + view[12], vy = 240 * view[5] + view[13];
    EXPECT_FLOAT_EQ(vx, 640);
    EXPECT_FLOAT_EQ(vy, 480);
    EXPECT_FLOAT_EQ(1280 * inv[0] + inv[12], 320);
    EXPECT_FLOAT_EQ(view[14], 16000);

    g_GRGui.maximise = true;
    g_GRGui.maxXScale = 3;
    g_GRGui.maxXOffset = 10;
    GR_BuildGuiTransform(view, inv, &xs, &ys, &xo, &yo);
    EXPECT_FLOAT_EQ(xs, 3);
    EXPECT_FLOAT_EQ(xo, 10 - 640);
    EXPECT_FLOAT_EQ(yo, -480);
}

TEST_F(ViewSetupTest, APerspectiveCameraKeepsItsPerspectiveProjection) {
    const CCamera* c = Camera(false);
    Camera_SetupView2D(10, 20, 200, 100, 0, c->id);
    float projection[16], view[5];
    c->GetProjMatrix(projection);
    EXPECT_FLOAT_EQ(projection[5], -4);  // 2 x near / (-height / width)
    // Applied: the renderer projects through it (the device's flip aside).
    GR_GetMatrix(kMatrixProjection, projection);
    EXPECT_FLOAT_EQ(projection[11], 1);  // w takes the depth: a perspective divide
    EXPECT_FLOAT_EQ(projection[15], 0);
    EXPECT_FLOAT_EQ(std::fabs(projection[5]), 4);
    // The area is still recorded for culling and the view queries.
    GR_GetView(view);
    const float area[5] = {10, 20, 200, 100, 0};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(view[i], area[i]) << i;
}

TEST_F(ViewSetupTest, OrthographicSetUpsTakeTheAreaAndComeBackFromTheCache) {
    CCamera* c = Camera(true);
    float first[16], projection[16], view[16];
    Camera_SetupView2D(0, 0, 64, 32, 0, c->id);
    c->GetViewMatrix(first);
    EXPECT_FLOAT_EQ(c->viewRectWidth, 64);
    EXPECT_FLOAT_EQ(c->viewRectHeight, 32);
    // Applied: the renderer's view is the camera's.
    GR_GetMatrix(kMatrixView, view);
    ExpectMatrix(view, first, "applied view");

    // A set-up of nearly the same area is the cached one, whatever the camera was left with.
    float identity[16];
    Matrix_Identity(identity);
    c->SetViewMatrix(identity);
    Camera_SetupView2D(0.000001f, 0, 64, 32, 0, c->id);
    c->GetViewMatrix(view);
    ExpectMatrix(view, first, "cached view");
    GR_GetMatrix(kMatrixView, view);
    ExpectMatrix(view, first, "applied cached view");

    // Another area is built for it: the projection spans the new height.
    Camera_SetupView2D(0, 0, 64, 33, 0, c->id);
    EXPECT_FLOAT_EQ(c->viewRectHeight, 33);
    c->GetProjMatrix(projection);
    EXPECT_FLOAT_EQ(std::fabs(projection[5]), 2.0f / 33);

    // No such camera: nothing is set up or applied.
    float before[16];
    GR_GetMatrix(kMatrixProjection, before);
    Camera_SetupView2D(0, 0, 64, 32, 0, c->id + 1000);
    GR_GetMatrix(kMatrixProjection, projection);
    ExpectMatrix(projection, before, "unchanged projection");
    EXPECT_FLOAT_EQ(c->viewRectHeight, 33);

    // Many areas later the first is built again as it was.
    for (int i = 0; i < 20; ++i) Camera_SetupView2D(float(i * 100), 0, 10, 10, 0, c->id);
    EXPECT_FLOAT_EQ(c->viewRectX, 1900);
    Camera_SetupView2D(0, 0, 64, 32, 0, c->id);
    c->GetViewMatrix(view);
    ExpectMatrix(view, first, "rebuilt view");
}

TEST_F(ViewSetupTest, KeepAspectLetterboxesTheApplicationSurface) {
    int32_t id = GR_Surface_Create(160, 90, -1, 6);
    ASSERT_GE(id, 0);
    VertexBuilder_Flush();
    Rec()->ClearLog();
    GR_DrawApplicationSurface(id, 0, 0, 640, 480, true, true);
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    const auto& d = Rec()->Draws()[0];
    const auto& bytes = GpuRecordingDevice::BufferData(d.vertexBuffer);
    VertexTextured v[6];
    std::memcpy(v, &bytes[d.offset + d.start * d.stride], sizeof v);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[2].x, 640);
    EXPECT_FLOAT_EQ(v[0].y, 60);  // 360 high, equal bands of 60
    EXPECT_FLOAT_EQ(v[2].y, 420);
    float placement[3];
    GR_GetAppSurfacePlacement(placement);
    EXPECT_FLOAT_EQ(placement[1], 640);
    GR_Surface_Free(id, true);
}

}  // namespace

}  // namespace test_graphics_view_setup
