#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runner/core/value/convert.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/window/window_views.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"

namespace test_graphics_camera {

namespace {

// The image of a room point under a row-major matrix (row vector times matrix).
void Transform(const float* m, float x, float y, float z, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

TEST(CameraManager, TableGrowsByDoublingAndReusesFreedSlots) {
    CCameraManager m;
    EXPECT_EQ(m.CreateCamera()->id, 0);
    EXPECT_EQ(m.tableCapacity, 1);
    EXPECT_EQ(m.CreateCamera()->id, 1);
    EXPECT_EQ(m.tableCapacity, 2);
    EXPECT_EQ(m.CreateCamera()->id, 2);
    EXPECT_EQ(m.tableCapacity, 4);

    // A destroyed camera's slot is taken by the next one; its id no longer finds anything.
    CCamera* one = m.GetCamera(1);
    m.SetActiveCamera(1);
    ASSERT_EQ(m.GetActiveCamera(), one);
    m.DestroyCamera(1);
    EXPECT_EQ(m.GetActiveCamera(), nullptr);
    EXPECT_EQ(m.GetCamera(1), nullptr);
    EXPECT_EQ(m.IndexOf(1), -1);
    EXPECT_EQ(m.CreateCamera()->id, 1);
    EXPECT_EQ(m.GetCamera(-1), nullptr);
    m.DestroyCamera(-1);  // nothing
    m.DestroyCamera(77);  // nothing
    EXPECT_NE(m.GetCamera(2), nullptr);

    // Run-time cameras go after the ones the room definitions made.
    m.firstDynamicSlot = 2;
    m.DestroyCamera(0);
    EXPECT_EQ(m.CreateCamera()->id, 3);
    m.Clear();
}

TEST(CameraManager, AddingAtASlotBeyondTheTableGrowsIt) {
    struct Case {
        int32_t capacity, expected;
    } cases[] = {{4, 26}, {8, 16}};
    for (const Case& c : cases) {
        CCameraManager m;
        while (m.tableCapacity < c.capacity) m.CreateCamera();
        ASSERT_EQ(m.tableCapacity, c.capacity);
        auto* camera = new CCamera();
        m.AddCameraAt(camera, 10);
        EXPECT_EQ(m.tableCapacity, c.expected) << "capacity " << c.capacity;
        EXPECT_EQ(camera->id, 10);
        EXPECT_EQ(m.GetCamera(10), camera);
        // A camera placed over another replaces it.
        auto* second = new CCamera();
        m.AddCameraAt(second, 10);
        EXPECT_EQ(m.GetCamera(10), second);
        m.Clear();
    }
}

TEST(CameraMatrices, OrthographicSetUpMapsTheCentreToTheViewOrigin) {
    CCamera c;
    c.viewRectWidth = 640;
    c.viewRectHeight = 480;
    c.dirty = true;
    c.BuildOrtho(320, 240);
    EXPECT_FALSE(c.dirty);
    float p[3];
    Transform(c.viewMatrix, 320, 240, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-3);
    EXPECT_NEAR(p[1], 0, 1e-3);
    EXPECT_NEAR(p[2], 16000, 1e-2);
    EXPECT_FLOAT_EQ(c.projMatrix[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(c.projMatrix[5], 2.0f / 480);
    EXPECT_FLOAT_EQ(c.projMatrix[10], 1.0f / 32000);
    EXPECT_TRUE(c.is2D);
    float device[16];
    c.GetDeviceProjection(device);
    EXPECT_FLOAT_EQ(device[5], -2.0f / 480);
    // The view-projection's corners: room (0, 0) at clip (-1, -1), room (640, 480) at (1, 1).
    Transform(c.viewProjMatrix, 0, 0, 0, p);
    EXPECT_NEAR(p[0], -1, 1e-5);
    EXPECT_NEAR(p[1], -1, 1e-5);
    Transform(c.invViewProjMatrix, 1, 1, 0, p);
    EXPECT_NEAR(p[0], 640, 1e-2);
    EXPECT_NEAR(p[1], 480, 1e-2);
}

TEST(CameraMatrices, RotationKeepsTheSetUpTwoDimensionalButPerspectiveDoesNot) {
    CCamera c;
    c.viewRectWidth = 640;
    c.viewRectHeight = 480;
    c.angle = 90;
    c.BuildOrtho(320, 240);
    EXPECT_TRUE(c.is2D);
    // Up is (-1, 0, 0): a point right of the centre lies below it in view space.
    float p[3];
    Transform(c.viewMatrix, 330, 240, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-3);
    EXPECT_NEAR(p[1], -10, 1e-3);

    c.BuildPerspective(320, 240);
    EXPECT_FLOAT_EQ(c.projMatrix[11], 1.0f);
    EXPECT_FALSE(c.is2D);
    EXPECT_FALSE(c.IsOrthographic());
    // A rebuild keeps the kind of projection.
    c.viewRectX = 100;
    c.Rebuild();
    EXPECT_FALSE(c.IsOrthographic());
}

TEST(CameraMatrices, InverseByCofactorsAndSingularMatrices) {
    float m[16] = {2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1};
    float inv[16];
    std::memcpy(inv, m, sizeof m);
    ASSERT_TRUE(Matrix_Invert(inv));
    float product[16];
    Matrix_Multiply(product, m, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5) << i;

    float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    float copy[16];
    std::memcpy(copy, singular, sizeof singular);
    EXPECT_FALSE(Matrix_Invert(copy));
    EXPECT_EQ(std::memcmp(copy, singular, sizeof copy), 0);

    // A camera handed a singular matrix reports it and keeps a copy in the inverse slot.
    CCamera c;
    EXPECT_FALSE(c.SetViewMatrix(singular));
    EXPECT_EQ(std::memcmp(c.invViewMatrix, singular, sizeof singular), 0);
}

// ---- target following --------------------------------------------------------------------------

int32_t g_roomWidth = 1000, g_roomHeight = 800;

class CameraFollow : public ::testing::Test {
  protected:
    void SetUp() override {
        CameraWorldHooks hooks;
        hooks.roomSize = [](int32_t* w, int32_t* h) {
            *w = g_roomWidth;
            *h = g_roomHeight;
            return true;
        };
        Camera_SetWorldHooks(hooks);
        target_ = new CInstance(0, 100, 123456, -1, false);
        Instance_Register(target_);
    }
    void TearDown() override {
        Instance_Unregister(target_);
        delete target_;
        Camera_SetWorldHooks({});
    }
    CInstance* target_ = nullptr;
};

TEST_F(CameraFollow, ViewFollowsItsTargetWithBordersSpeedsAndTheRoomEdges) {
    struct Case {
        float targetX, border, speed, startX, expectedX;
    } cases[] = {
        {630, 32, 5, 0, 5},       // 630 + 32 - 640 = 22, at most 5 per update
        {630, 32, -1, 0, 22},     // no speed limit
        {630, 320, -1, 0, 310},   // a border of half the view centres the target
        {-50, 0, -1, 0, 0},       // never left of the room
        {990, 32, -1, 300, 360},  // 990 + 32 - 640 = 382, but never past the room's right edge
        {400, 32, -1, 100, 100},  // inside the borders: the view stays
    };
    for (const Case& k : cases) {
        CCamera c;
        c.viewRectX = k.startX;
        c.viewRectWidth = 640;
        c.viewRectHeight = 480;
        c.borderX = k.border;
        c.speedX = k.speed;
        c.speedY = -1;
        c.target = target_->id;
        c.BuildOrtho(k.startX + 320, 240);
        target_->x = k.targetX;
        c.Update();
        EXPECT_FLOAT_EQ(c.viewRectX, k.expectedX) << "target " << k.targetX << " border " << k.border;
        float p[3];
        Transform(c.viewMatrix, k.expectedX + 320, 240, 0, p);
        EXPECT_NEAR(p[0], 0, 1e-3) << "matrices rebuilt at the new place";
    }
}

TEST_F(CameraFollow, ADestroyedTargetStopsTheFollowing) {
    CCamera c;
    c.viewRectWidth = 640;
    c.viewRectHeight = 480;
    c.speedX = c.speedY = -1;
    c.target = target_->id;
    target_->x = 900;
    target_->instFlags |= InstanceFlags::Destroyed;
    c.Update();
    EXPECT_FLOAT_EQ(c.viewRectX, 0);
    c.target = 999999;  // no such instance
    c.Update();
    EXPECT_FLOAT_EQ(c.viewRectX, 0);
}

// ---- view-to-window mapping --------------------------------------------------------------------

TEST(CameraWindowMapping, WindowPointsMapThroughTheViewsCamera) {
    const WindowViewHooks saved = GR_Window_ViewHooks();
    const ApplicationSurface_t savedSurface = ApplicationSurface;
    const GR_WindowState savedWindow = g_GRWindow;
    // A 320 x 240 window showing a 320 x 240 application surface one to one.
    ApplicationSurface.width = g_GRWindow.clientWidth = 320;
    ApplicationSurface.height = g_GRWindow.clientHeight = 240;
    g_GRWindowPortScaleX = g_GRWindowPortScaleY = 1;
    CCamera* c = g_CameraManager.CreateCamera();
    c->viewRectX = 100;
    c->viewRectY = 50;
    c->viewRectWidth = 640;
    c->viewRectHeight = 480;
    c->BuildOrtho(420, 290);
    // A port of 320 x 240 at (0, 0) shows the camera's 640 x 480 area at half size.
    GR_Window_SetViewPort(0, 0, 0, 320, 240, 100, 50, 640, 480, 0, -1, c->id);
    struct Case {
        int32_t wx, wy, rx, ry;
    } cases[] = {{0, 0, 100, 50}, {160, 120, 420, 290}, {320, 240, 740, 530}, {80, 200, 260, 450}};
    for (const Case& k : cases) {
        int32_t rx = -1, ry = -1;
        GR_Window_ToViewCoords(0, k.wx, k.wy, &rx, &ry);
        EXPECT_EQ(rx, k.rx) << k.wx << "," << k.wy;
        EXPECT_EQ(ry, k.ry) << k.wx << "," << k.wy;
    }
    // A camera moved by a script leaves its matrices dirty: the mapping rebuilds them first.
    c->viewRectX = 300;
    c->dirty = true;
    int32_t rx = -1, ry = -1;
    GR_Window_ToViewCoords(0, 0, 0, &rx, &ry);
    EXPECT_EQ(rx, 300);
    GR_Window_ClearViewPort(0);
    g_CameraManager.DestroyCamera(c->id);
    GR_Window_SetViewHooks(saved);
    ApplicationSurface = savedSurface;
    g_GRWindow = savedWindow;
}

}  // namespace

// ---- saved games -------------------------------------------------------------------------------

namespace {

// A typed buffer of numbers, enough for saved-game records.
class NumberBuffer : public IBuffer {
  public:
    int Write(BufferDataType, const RValue* value) override {
        values.push_back(value->real);
        return 0;
    }
    int Read(BufferDataType, RValue* result) override {
        if (next >= values.size()) return 1;
        ConstructValueReal(result, values[next++]);
        return 0;
    }
    int WriteString(const char*) override { return 1; }
    char* ReadString() override { return nullptr; }
    std::vector<double> values;
    size_t next = 0;
};

TEST(CameraSave, LoadingReplacesTheTableWithTheSavedCamerasOnly) {
    CCameraManager saved;
    for (int i = 0; i < 4; ++i) saved.CreateCamera();
    saved.DestroyCamera(1);
    CCamera* two = saved.GetCamera(2);
    two->viewRectX = 48;
    two->viewRectWidth = 320;
    two->viewRectHeight = 200;
    two->target = 100007;
    two->BuildOrtho(208, 100);
    RValue script;
    ConstructValueReal(&script, 100003);
    two->SetScript(&two->updateScript, &script);
    NumberBuffer buffer;
    saved.WriteToBuffer(&buffer);

    CCameraManager loaded;
    for (int i = 0; i < 5; ++i) loaded.CreateCamera();
    ASSERT_TRUE(loaded.ReadFromBuffer(&buffer));
    int present = 0;
    for (const CCamera* c : loaded.cameras) present += c ? 1 : 0;
    EXPECT_EQ(present, 3);
    EXPECT_EQ(loaded.GetCamera(1), nullptr);
    const CCamera* back = loaded.GetCamera(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewRectX, 48);
    EXPECT_EQ(back->target, 100007);
    EXPECT_EQ(back->updateScript.real, 100003);
    EXPECT_EQ(std::memcmp(back->viewMatrix, two->viewMatrix, sizeof two->viewMatrix), 0);
    EXPECT_TRUE(back->is2D);

    // A record cut short, or naming a slot past its own count, changes nothing.
    struct Case {
        const char* what;
        size_t keep;
        int patchIndex;
        double patch;
    } damaged[] = {{"cut short", 40, -1, 0},
                   {"slot beyond the count", buffer.values.size(), 2, 900},
                   {"huge count", buffer.values.size(), 0, 1e9}};
    for (const Case& d : damaged) {
        NumberBuffer bad;
        bad.values.assign(buffer.values.begin(), buffer.values.begin() + static_cast<long>(d.keep));
        if (d.patchIndex >= 0) bad.values[static_cast<size_t>(d.patchIndex)] = d.patch;
        EXPECT_FALSE(loaded.ReadFromBuffer(&bad)) << d.what;
        EXPECT_NE(loaded.GetCamera(2), nullptr) << d.what;
        EXPECT_EQ(loaded.GetCamera(2)->viewRectX, 48) << d.what;
    }
    saved.Clear();
    loaded.Clear();
}

}  // namespace

}  // namespace test_graphics_camera
