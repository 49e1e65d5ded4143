// Cameras, views, the display and the window in a running game: a room with two views, each
// drawing through its own camera, a script moving one of them, and the display and window
// built-ins over the off-screen window driver.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/window/window_views.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/room.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_cameras {

namespace {

using namespace zv;

CompiledNameEntry v_steps{"steps", -1};
CompiledNameEntry v_cam0{"cam0", -1};
CompiledNameEntry v_cam1{"cam1", -1};
CompiledNameEntry v_x1{"x1", -1};
ScriptBuiltin f_view_get_camera("view_get_camera");
ScriptBuiltin f_camera_set_view_pos("camera_set_view_pos");
ScriptBuiltin f_camera_get_view_x("camera_get_view_x");
ScriptBuiltin f_camera_set_begin_script("camera_set_begin_script");
ScriptBuiltin f_camera_set_update_script("camera_set_update_script");
ScriptBuiltin f_draw_set_colour("draw_set_colour");
ScriptBuiltin f_draw_rectangle("draw_rectangle");
ScriptBuiltin f_camera_script("camera_script");

int g_scriptRuns = 0;
int32_t g_scriptCamera = -1;

// A camera script: counts its runs and the camera it ran for.
RValue* CameraScript(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_scriptRuns;
    g_scriptCamera = event_object;
    return result;
}

// Create: cam0 = view_get_camera(0); cam1 = view_get_camera(1);
//         camera_set_begin_script(cam1, camera_script); steps = 0;
void ViewsCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    self[v_cam0] = Call(f_view_get_camera, 0);
    self[v_cam1] = Call(f_view_get_camera, 1);
    Line(2);
    Call(f_camera_set_begin_script, self[v_cam1], f_camera_script.entry.id);
    self[v_steps] = 0;
}

// Step: steps += 1; if (steps == 2) camera_set_view_pos(cam1, 0, 0); x1 = camera_get_view_x(cam1);
void ViewsStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self[v_steps] += 1;
    Line(2);
    if (self[v_steps] == 2) Call(f_camera_set_view_pos, self[v_cam1], 0, 0);
    self[v_x1] = Call(f_camera_get_view_x, self[v_cam1]);
}

// Draw: the room's left half red, its right half blue.
void ViewsDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_set_colour, 0x0000FF);
    Call(f_draw_rectangle, 0, 0, 99, 99, false);
    Line(2);
    Call(f_draw_set_colour, 0xFF0000);
    Call(f_draw_rectangle, 100, 0, 199, 99, false);
}

const CompiledFunctionDef kViewDefs[] = {{"zvl_Object_obj_probe_Create_0", AsCompiled(&ViewsCreate)},
                                         {"zvl_Object_obj_probe_Step_0", AsCompiled(&ViewsStep)},
                                         {"zvl_Object_obj_probe_Draw_0", AsCompiled(&ViewsDraw)},
                                         {"zvl_Script_camera_script", CameraScript}};
CompiledNameEntry* const kViewFunctions[] = {&f_view_get_camera.entry,
                                             &f_camera_set_view_pos.entry,
                                             &f_camera_get_view_x.entry,
                                             &f_camera_set_begin_script.entry,
                                             &f_camera_set_update_script.entry,
                                             &f_draw_set_colour.entry,
                                             &f_draw_rectangle.entry,
                                             &f_camera_script.entry,
                                             nullptr};
CompiledNameEntry* const kViewVariables[] = {&v_steps, &v_cam0, &v_cam1, &v_x1, nullptr};
const CompiledFunctionTable kViewTable{kViewDefs, 4, kViewFunctions, kViewVariables, 4, 4};

RoomViewRecord View(int32_t x, int32_t portX) {
    RoomViewRecord v;
    // visible, x, y, w, h, port x, y, w, h, hborder, vborder, hspeed, vspeed, object
    v.fields = {1, x, 0, 100, 100, portX, 0, 100, 100, 0, 0, -1, -1, -1};
    return v;
}

// The probe in a 200 x 100 room shown in a window of that size; the room's views as the test wants them.
E2EOptions ViewGame(const CompiledFunctionTable& table, std::vector<std::vector<ObjectEventInfo>> events,
                    std::vector<RoomViewRecord> views, int32_t scriptCode) {
    ProbeGameSetup setup;
    setup.displayName = "e2e cameras";
    setup.roomWidth = setup.windowWidth = 200;
    setup.roomHeight = setup.windowHeight = 100;
    setup.probeEvents = std::move(events);
    setup.views = std::move(views);
    if (scriptCode >= 0) setup.scripts = {ScriptInfo{"camera_script", scriptCode, false}};
    return ProbeGameOptions(table, setup);
}

TEST(CamerasE2E, TwoViewsDrawThroughTheirOwnCamerasAndFollowAScriptedMove) {
    g_scriptRuns = 0;
    g_scriptCamera = -1;
    std::vector<std::vector<ObjectEventInfo>> events(9);
    events[0] = {{0, 0}};
    events[3] = {{0, 1}};
    events[8] = {{0, 2}};
    E2EOptions o = ViewGame(kViewTable, events, {View(0, 0), View(100, 100)}, 3);
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);

    // The running room cloned its definition's cameras: one camera per view, none shared.
    const int32_t cam0 = static_cast<int32_t>(h.InstanceReal(probe, "cam0"));
    const int32_t cam1 = static_cast<int32_t>(h.InstanceReal(probe, "cam1"));
    const CRoom* definition = Room_Get(0);
    ASSERT_NE(definition, nullptr);
    EXPECT_GE(cam0, 0);
    EXPECT_GE(cam1, 0);
    EXPECT_NE(cam0, cam1);
    EXPECT_NE(cam0, definition->views[0].cameraID);
    EXPECT_NE(cam1, definition->views[1].cameraID);
    EXPECT_EQ(defaultCameraId, 0);
    EXPECT_EQ(h.InstanceReal(probe, "x1"), 100);

    // Each port shows its own camera's half of the room; the begin script ran for view 1's camera.
    uint32_t left = 0, right = 0;
    ASSERT_TRUE(h.Pixel(50, 50, &left));
    ASSERT_TRUE(h.Pixel(150, 50, &right));
    EXPECT_TRUE(NearColour(left, 0xFF0000FF)) << std::hex << left;
    EXPECT_TRUE(NearColour(right, 0xFFFF0000)) << std::hex << right;
    EXPECT_EQ(g_scriptRuns, 1);
    EXPECT_EQ(g_scriptCamera, cam1);

    // The script moved view 1's camera onto the left half: both ports show red.
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(h.InstanceReal(probe, "x1"), 0);
    ASSERT_TRUE(h.Pixel(150, 50, &right));
    EXPECT_TRUE(NearColour(right, 0xFF0000FF)) << std::hex << right;
    ASSERT_TRUE(h.Pixel(50, 50, &left));
    EXPECT_TRUE(NearColour(left, 0xFF0000FF)) << std::hex << left;
    EXPECT_EQ(g_scriptRuns, 2);
}

// View 1's camera update script: moves view 0's camera to x 50.
RValue* MoveOtherCamera(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script("zvl_Script_camera_script", inSelf, inOther);
    Line(1);
    Call(f_camera_set_view_pos, Call(f_view_get_camera, 0), 50, 0);
    return result;
}

// Create: camera_set_update_script(view_get_camera(1), camera_script);
void MoverCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    Call(f_camera_set_update_script, Call(f_view_get_camera, 1), f_camera_script.entry.id);
}

const CompiledFunctionDef kMoverDefs[] = {{"zvl_Object_obj_probe_Create_0", AsCompiled(&MoverCreate)},
                                          {"zvl_Script_camera_script", MoveOtherCamera}};
const CompiledFunctionTable kMoverTable{kMoverDefs, 2, kViewFunctions, kViewVariables, 4, 4};

TEST(CamerasE2E, EveryCameraMovesBeforeAnyViewRecordsWhereItLooks) {
    std::vector<std::vector<ObjectEventInfo>> events(1);
    events[0] = {{0, 0}};
    E2EHarness h(ViewGame(kMoverTable, events, {View(0, 0), View(100, 100)}, 1));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    // View 0's entry, written in the frame view 1's update moved its camera, has the new place.
    const WindowView* v0 = GR_Window_GetView(0);
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->roomX, 50);
    EXPECT_EQ(GR_Window_GetView(1)->roomX, 100);
}

// ---- built-ins called from a running game's Step ----------------------------------------------

const CompiledFunctionDef kStepDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)}};
const CompiledFunctionTable kStepTable{kStepDefs, 1};

class CamerasInGame : public StepProbeTest {
  protected:
    void Begin(std::vector<RoomViewRecord> views) {
        std::vector<std::vector<ObjectEventInfo>> events(4);
        events[3] = {{0, 0}};
        harness_ = std::make_unique<E2EHarness>(ViewGame(kStepTable, events, std::move(views), -1));
        ASSERT_TRUE(harness_->Start());
    }
};

double Element(const Val& array, int32_t i) {
    return array.Kind() == VALUE_ARRAY && i < array.v.arr->length ? RValue_ToReal(&array.v.arr->items[i])
                                                                  : NAN;
}

TEST_F(CamerasInGame, CameraBuiltinsCreateSteerAndAnswer) {
    Begin({View(0, 0), View(100, 100)});
    InStep([](CInstance* self) {
        // A view camera made by script: defaults and an orthographic projection of its size.
        const Val c = Call(self, "camera_create_view", {Val(0), Val(0), Val(640), Val(480)});
        EXPECT_EQ(Call(self, "camera_get_view_speed_x", {c}).Real(), -1);
        EXPECT_EQ(Call(self, "camera_get_view_border_y", {c}).Real(), 0);
        EXPECT_EQ(Call(self, "camera_get_view_angle", {c}).Real(), 0);
        EXPECT_EQ(Call(self, "camera_get_view_target", {c}).Real(), -1);
        const Val proj = Call(self, "camera_get_proj_mat", {c});
        EXPECT_FLOAT_EQ(Element(proj, 0), 2.0f / 640);
        EXPECT_FLOAT_EQ(Element(proj, 5), -2.0f / 480);  // the device projection

        // Moving marks it dirty; the view matrix read back is rebuilt at the new place.
        Call(self, "camera_set_view_pos", {c, Val(10), Val(20)});
        EXPECT_TRUE(g_CameraManager.GetCamera(static_cast<int32_t>(c.Real()))->dirty);
        const Val view = Call(self, "camera_get_view_mat", {c});
        EXPECT_FLOAT_EQ(Element(view, 12), -330);
        EXPECT_FLOAT_EQ(Element(view, 13), -260);
        EXPECT_FLOAT_EQ(Element(view, 14), 16000);

        // A projection stored is read back with its second column negated.
        std::vector<Val> cells;
        for (int i = 0; i < 16; ++i) cells.push_back(Val(i + 1));
        const Val m = Call(self, "array_create", {Val(16), Val(0)});
        for (int i = 0; i < 16; ++i) AssignReal(&m.v.arr->items[i], i + 1);
        Call(self, "camera_set_proj_mat", {c, m});
        const Val back = Call(self, "camera_get_proj_mat", {c});
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Element(back, i), i % 4 == 1 ? -(i + 1) : i + 1) << i;

        // Following an object answers an instance reference.
        Call(self, "camera_set_view_target", {c, Val(5)});
        const Val target = Call(self, "camera_get_view_target", {c});
        EXPECT_EQ(target.Kind(), static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(target.Real(), 5);

        // Errors and ids no camera has.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "camera_create_view", {Val(0), Val(0), Val(640)});
                  }),
                  "camera_create_view() - must have at least 4 arguments");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "camera_copy_transforms", {c, c});
                  }),
                  "camera_copy_transforms() - source and destination cameras are the same");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "camera_get_view_x", {c, c});
                  }),
                  "camera_get_view_x() - wrong number of arguments");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "camera_set_view_mat", {c, Val(3)});
                  }),
                  "camera_set_view_mat() - array invalid (has it been created properly?)");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "camera_set_begin_script", {c, Val("text")});
                  }),
                  "camera_set_begin_script :: invalid script reference");
        // A matrix element that is no number is named by its place in the array.
        const Val bad = Call(self, "array_create", {Val(16), Val(0)});
        RValue_InitString(&bad.v.arr->items[3], "x");
        const std::string badElement = ErrorOf([&] { Call(self, "camera_set_view_mat", {c, bad}); });
        EXPECT_NE(badElement.find("argument 4"), std::string::npos) << badElement;
        Call(self, "camera_destroy", {c});
        EXPECT_EQ(Call(self, "camera_get_view_x", {c}).Real(), -1);
        EXPECT_EQ(ErrorOf([&] { Call(self, "camera_get_view_x", {c}); }), "<no error>");
        // On a camera id no camera has, even a matrix that is no array goes unremarked.
        EXPECT_EQ(ErrorOf([&] { Call(self, "camera_set_view_mat", {c, Val(3)}); }), "<no error>");
        EXPECT_EQ(Call(self, "camera_set_proj_mat", {c, Val(3)}).Real(), -1);
        Call(self, "camera_set_default", {Val(999)});
        EXPECT_EQ(Call(self, "camera_get_default").Real(), 0);

        // View built-ins read and write the view variables.
        const double cam1 = Call(self, "view_get_camera", {Val(1)}).Real();
        EXPECT_EQ(Call(self, "view_get_xport", {Val(1)}).Real(), 100);
        Call(self, "view_set_wport", {Val(1), Val(60.4)});
        EXPECT_EQ(Call(self, "view_get_wport", {Val(1)}).Real(), 60);
        Call(self, "view_set_visible", {Val(1), Val(0)});
        EXPECT_EQ(Call(self, "view_get_visible", {Val(1)}).Real(), 0);
        EXPECT_EQ(Call(self, "camera_get_view_x", {Val(cam1)}).Real(), 100);

        // A duplicated room keeps cameras of its own for as long as it exists.
        const Val copy = Call(self, "room_duplicate", {Val(0)});
        const CRoom* duplicate = Room_Get(static_cast<int32_t>(copy.Real()));
        ASSERT_NE(duplicate, nullptr);
        const CCamera* kept = g_CameraManager.GetCamera(duplicate->views[1].cameraID);
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(kept->roomInstance);
        EXPECT_NE(kept->id, static_cast<int32_t>(cam1));
        EXPECT_EQ(kept->viewRectX, 100);
    });
}

// Each view built-in reads or writes its view variable at the view given: the camera and the port
// rounded, visibility by the rounded value, the surface as a surface reference; view numbers past 7
// read view 0, as the variables do.
TEST_F(CamerasInGame, EachViewBuiltinReadsAndWritesItsViewVariable) {
    Begin({View(0, 0), View(100, 100)});
    InStep([](CInstance* self) {
        const Val c = Call(self, "camera_create_view", {Val(5), Val(6), Val(70), Val(80)});
        EXPECT_EQ(Call(self, "view_set_camera", {Val(1), Val(c.Real() + 0.4)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Call(self, "view_get_camera", {Val(1)}).Real(), c.Real());
        EXPECT_EQ(Call(self, "camera_get_view_width", {Call(self, "view_get_camera", {Val(1)})}).Real(), 70);
        EXPECT_EQ(Call(self, "view_get_camera", {Val(9)}).Real(),
                  Call(self, "view_get_camera", {Val(0)}).Real());

        const struct {
            double given;
            double visible;
        } visibility[] = {{0.4, 0}, {0.6, 1}, {0, 0}, {3, 1}};
        for (const auto& v : visibility) {
            Call(self, "view_set_visible", {Val(1), Val(v.given)});
            EXPECT_EQ(Call(self, "view_get_visible", {Val(1)}).Real(), v.visible) << v.given;
        }

        const struct {
            const char* set;
            const char* get;
            double given, read;
        } ports[] = {{"view_set_xport", "view_get_xport", 10.6, 11},
                     {"view_set_yport", "view_get_yport", 20.4, 20},
                     {"view_set_wport", "view_get_wport", 30.5, 30},
                     {"view_set_hport", "view_get_hport", 41.5, 42}};
        for (const auto& p : ports) {
            EXPECT_EQ(Call(self, p.set, {Val(1), Val(p.given)}).Kind(), VALUE_UNDEFINED) << p.set;
            EXPECT_EQ(Call(self, p.get, {Val(1)}).Real(), p.read) << p.get;
            EXPECT_EQ(Call(self, p.get, {Val(9)}).Real(), Call(self, p.get, {Val(0)}).Real()) << p.get;
        }
        // View 0 kept its own port.
        EXPECT_EQ(Call(self, "view_get_xport", {Val(0)}).Real(), 0);
        EXPECT_EQ(Call(self, "view_get_wport", {Val(0)}).Real(), 100);

        EXPECT_EQ(Call(self, "view_get_surface_id", {Val(1)}).Real(), -1);
        const Val surface = Call(self, "surface_create", {Val(16), Val(16)});
        Call(self, "view_set_surface_id", {Val(1), surface});
        const Val target = Call(self, "view_get_surface_id", {Val(1)});
        EXPECT_EQ(target.Kind(), static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(target.Real(), surface.Real());
        Call(self, "view_set_surface_id", {Val(1), Val(-1)});
        EXPECT_EQ(Call(self, "view_get_surface_id", {Val(1)}).Real(), -1);
        Call(self, "surface_free", {surface});
    });
}

TEST_F(CamerasInGame, DisplayAndWindowBuiltinsOverTheOffScreenWindow) {
    Begin({});
    InStep([](CInstance* self) {
        Call(self, "window_set_caption", {Val("")});
        EXPECT_EQ(Call(self, "window_get_caption").Text(), "");
        Call(self, "window_set_caption", {Val("cameras")});
        EXPECT_EQ(Call(self, "window_get_caption").Text(), "cameras");

        Call(self, "display_set_timing_method", {Val(5)});
        EXPECT_EQ(Call(self, "display_get_timing_method").Real(), 1);
        Call(self, "display_set_timing_method", {Val(2)});
        EXPECT_EQ(Call(self, "display_get_timing_method").Real(), 2);
        Call(self, "display_set_timing_method", {Val(1)});
        Call(self, "display_set_sleep_margin", {Val(4)});
        EXPECT_EQ(Call(self, "display_get_sleep_margin").Real(), 4);

        // Anti-aliasing only at a level the device supports; without a second argument vsync stays.
        const uint32_t support = DisplayDevice.multisampleSupport;
        DisplayDevice.multisampleSupport = 2 | 4 | 8;
        Call(self, "display_reset", {Val(8), Val(1)});
        EXPECT_EQ(DisplayDevice.multisampleLevel, 8);
        EXPECT_TRUE(DisplayDevice.vsync);
        Call(self, "display_reset", {Val(16), Val(0)});
        EXPECT_EQ(DisplayDevice.multisampleLevel, 0);
        EXPECT_FALSE(DisplayDevice.vsync);
        Call(self, "display_reset", {Val(4)});
        EXPECT_EQ(DisplayDevice.multisampleLevel, 4);
        EXPECT_FALSE(DisplayDevice.vsync);
        Call(self, "display_reset", {Val(0), Val(0)});
        DisplayDevice.multisampleSupport = support;

        Call(self, "display_set_gui_size", {Val(640), Val(360)});
        EXPECT_EQ(Call(self, "display_get_gui_width").Real(), 640);
        EXPECT_EQ(Call(self, "display_get_gui_height").Real(), 360);
        Call(self, "display_set_gui_maximise", {Val(2), Val(2)});
        EXPECT_EQ(Call(self, "display_get_gui_width").Real(), g_GRWindow.windowWidth / 2);
        Call(self, "display_set_gui_maximize", {Val(-1), Val(-1)});
        EXPECT_EQ(Call(self, "display_get_gui_width").Real(), g_GRWindow.windowWidth);

        EXPECT_EQ(Call(self, "window_mouse_get_locked").Kind(), static_cast<uint32_t>(VALUE_BOOL));
        EXPECT_EQ(Call(self, "window_get_fullscreen").Kind(), static_cast<uint32_t>(VALUE_REAL));
        Call(self, "window_set_visible", {Val(0)});
        EXPECT_EQ(Call(self, "window_get_visible").Real(), 1);
        EXPECT_EQ(Call(self, "window_get_sizeable").Real(), 0);

        Call(self, "window_set_cursor", {Val(-1)});
        EXPECT_EQ(Call(self, "window_get_cursor").Real(), -1);
        Call(self, "window_set_cursor", {Val(0)});

        const Val position = Call(self, "application_get_position");
        EXPECT_EQ(Element(position, 0), 0);
        EXPECT_EQ(Element(position, 2), g_GRWindow.windowWidth);
        EXPECT_EQ(Element(position, 3), g_GRWindow.windowHeight);
        Call(self, "application_surface_enable", {Val(0)});
        EXPECT_EQ(Call(self, "application_surface_is_enabled").Real(), 0);
        Call(self, "application_surface_enable", {Val(1)});
        EXPECT_EQ(Call(self, "application_surface_is_enabled").Real(), 1);

        // Outside every monitor: no part of the rectangle, then the monitor's own rectangle.
        const Val rects =
            Call(self, "window_get_visible_rects", {Val(-5000), Val(-5000), Val(-4000), Val(-4000)});
        ASSERT_EQ(rects.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
        ASSERT_GE(rects.v.arr->length, 8);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Element(rects, i), 0) << i;
        EXPECT_GT(Element(rects, 6), Element(rects, 4));

        // Too few arguments is an error, never a read past the caller's arguments.
        EXPECT_NE(ErrorOf([&] { Call(self, "window_set_size", {Val(300)}); }), "<no error>");
        // Devices 0 to 9 only; the mouse at the window's origin is at the GUI's origin.
        EXPECT_EQ(Call(self, "device_mouse_x_to_gui", {Val(10)}).Kind(),
                  static_cast<uint32_t>(VALUE_UNDEFINED));
        EXPECT_EQ(Call(self, "device_mouse_y_to_gui", {Val(0)}).Real(), 0);

        Call(self, "window_set_position", {Val(40), Val(30)});
        Call(self, "window_set_size", {Val(300), Val(200)});
        Call(self, "window_set_fullscreen", {Val(1)});
    });
    // Size changes are applied by the frame driver a frame later.
    ASSERT_EQ(harness_->RunFrames(3), 3);
    InStep([](CInstance* self) {
        EXPECT_EQ(Call(self, "window_get_x").Real(), 40);
        EXPECT_EQ(Call(self, "window_get_y").Real(), 30);
        EXPECT_EQ(Call(self, "window_get_width").Real(), 300);
        EXPECT_EQ(Call(self, "window_get_height").Real(), 200);
        EXPECT_EQ(Call(self, "window_get_fullscreen").Real(), 1);
        Call(self, "window_set_fullscreen", {Val(0)});
    });
    // The window leaves full screen before the game ends: the change waits ten frames, and one still
    // pending would carry over into the next test's game in this process.
    ASSERT_EQ(harness_->RunFrames(12), 12);
}

}  // namespace

}  // namespace e2e_cameras
