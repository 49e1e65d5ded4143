// Drawing through views in a running game: what a camera's update script and a Draw event see of the
// view being drawn, and what reaches the window after the Post Draw event.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/glsl.h"

namespace e2e_view_draw {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kBlack = 0xFF000000u;

// The probe's Draw, Draw GUI and Post Draw events run the closure the test sets for them.
std::function<void(CInstance*)> g_draw, g_gui, g_postDraw, g_drawBegin;
std::vector<int> g_updateViews;  // view_current in each run of the camera update script

double ViewCurrent(CInstance* self) {
    Val v;
    BuiltinVar_Read(self, BuiltinVar_FindIndex("view_current"), ARRAY_INDEX_NONE, &v.v);
    return v.Real();
}

template <std::function<void(CInstance*)>* F>
void EventHandler(CInstance* self, CInstance*, CCode*, RValue*) {
    if (*F) (*F)(self);
}

RValue* UpdateScript(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    g_updateViews.push_back(static_cast<int>(ViewCurrent(self)));
    return result;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Draw_0", AsCompiled(&EventHandler<&g_draw>)},
    {"zvl_Object_obj_probe_Draw_64", AsCompiled(&EventHandler<&g_gui>)},
    {"zvl_Object_obj_probe_Draw_77", AsCompiled(&EventHandler<&g_postDraw>)},
    {"zvl_Script_camera_update", UpdateScript},
    {"zvl_Object_obj_probe_Draw_72", AsCompiled(&EventHandler<&g_drawBegin>)}};
const CompiledFunctionTable kTable{kDefs, 6};

// A pixel stage that paints everything green.
const char kGreenPixel[] = R"(#version 450 core
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = vec4(0.0, 1.0, 0.0, 1.0); }
)";

RoomViewRecord View(int32_t portX) {
    RoomViewRecord v;
    // visible, x, y, w, h, port x, y, w, h, hborder, vborder, hspeed, vspeed, object
    v.fields = {1, 0, 0, 100, 100, portX, 0, 100, 100, 0, 0, -1, -1, -1};
    return v;
}

// A 100 x 100 room on a black ground, shown twice side by side: view 0 at the window's left, view 1
// at its right. The data file also holds sh_green, a shader that paints everything green.
class ViewDraw : public ::testing::Test {
  protected:
    void SetUp() override { Begin(); }
    // Starts the game, its room changed by edit first when given.
    void Begin(std::function<void(RoomInfo&)> edit = nullptr) {
        harness_.reset();
        StepProbe_Reset();
        g_draw = g_gui = g_postDraw = g_drawBegin = nullptr;
        g_updateViews.clear();
        ProbeGameSetup setup;
        setup.displayName = "e2e view draw";
        setup.roomWidth = setup.roomHeight = 100;
        setup.windowWidth = 200;
        setup.windowHeight = 100;
        setup.views = {View(0), View(100)};
        setup.probeEvents.resize(9);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[8] = {{0, 1}, {64, 2}, {72, 5}, {77, 3}};
        setup.scripts = {ScriptInfo{"camera_update", 4, false}};
        std::string error;
        ASSERT_TRUE(Zvpack_ShaderFromGlsl("sh_green", kTexturedVertexGlsl, kGreenPixel, &green_, &error))
            << error;
        setup.moreChunks = [this](DataFileWriter& w) { Zvpack_WriteSHDR(w, {green_}); };
        setup.editRoom = edit;
        E2EOptions o = ProbeGameOptions(kTable, setup);
        o.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        g_draw = g_gui = g_postDraw = g_drawBegin = nullptr;
        StepProbe_Reset();
    }
    uint32_t PixelAt(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(harness_->Pixel(x, y, &p));
        return p;
    }
    ShaderInfo green_;
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(ViewDraw, ACameraUpdateScriptReadsTheViewItServes) {
    ASSERT_TRUE(StepProbe_Run(*harness_, [](CInstance* self) {
        const Val camera = Call(self, "view_get_camera", {Val(1)});
        int32_t script = -1;
        ASSERT_TRUE(Function_FindIdByName("camera_update", &script));
        Call(self, "camera_set_update_script", {camera, Val(script)});
    }));
    g_updateViews.clear();
    harness_->RunFrames(1);
    ASSERT_EQ(g_updateViews.size(), 1u);
    EXPECT_EQ(g_updateViews[0], 1);
    // Outside the view loop the variable reads 0 again.
    ASSERT_TRUE(StepProbe_Run(*harness_, [](CInstance* self) { EXPECT_EQ(ViewCurrent(self), 0); }));
}

// draw_getpixel maps the room point through the port of the view being drawn: in view 1 the point
// (10, 10) is the window's (110, 10), where view 1 drew blue, not view 0's red at (10, 10).
TEST_F(ViewDraw, DrawGetpixelReadsThroughTheViewBeingDrawn) {
    std::vector<double> seen;
    g_draw = [&](CInstance* self) {
        Call(self, "draw_set_colour", {Val(ViewCurrent(self) == 0 ? 0x0000FF : 0xFF0000)});
        Call(self, "draw_rectangle", {Val(0), Val(0), Val(20), Val(20), Val(0)});
        seen.push_back(Call(self, "draw_getpixel", {Val(10), Val(10)}).Real());
        const Val ext = Call(self, "draw_getpixel_ext", {Val(10), Val(10)});
        seen.push_back(static_cast<double>(static_cast<uint32_t>(ext.Real())));
    };
    harness_->RunFrames(2);
    g_draw = nullptr;
    ASSERT_EQ(seen.size(), 8u);
    const std::vector<double> want = {0x0000FF, kRed, 0xFF0000, kBlue};
    EXPECT_EQ(std::vector<double>(seen.begin() + 4, seen.end()), want);
}

// A shader set in Post Draw and reset in Draw GUI draws nothing of the room: the frame goes onto
// the window without it.
TEST_F(ViewDraw, AShaderLeftSetAfterPostDrawDoesNotReachTheWindow) {
    g_draw = [](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0x0000FF)});
        Call(self, "draw_rectangle", {Val(0), Val(0), Val(49), Val(49), Val(0)});
    };
    g_postDraw = [](CInstance* self) {
        const Val shader = Call(self, "asset_get_index", {Val("sh_green")});
        Call(self, "shader_set", {shader});
    };
    g_gui = [](CInstance* self) { Call(self, "shader_reset"); };
    harness_->RunFrames(2);
    EXPECT_TRUE(NearRgba(PixelAt(20, 20), kRed)) << std::hex << PixelAt(20, 20);
    EXPECT_TRUE(NearRgba(PixelAt(120, 20), kRed)) << std::hex << PixelAt(120, 20);
    EXPECT_TRUE(NearRgba(PixelAt(70, 70), kBlack)) << std::hex << PixelAt(70, 70);
}

// A depth the Draw Begin event gives takes the instance to its new layer before the Draw event of
// the same frame: moved in front of a green background layer, its red square shows at once.
TEST_F(ViewDraw, ADepthChangedInDrawBeginHoldsForTheDrawEvent) {
    Begin([](RoomInfo& room) {
        LayerInfo front = RoomLayer("Front", 2, 1, -500);
        front.bgColour = 0xFF00FF00u;
        room.layers.push_back(front);
    });
    bool move = false;
    g_drawBegin = [&](CInstance* self) {
        if (!move) return;
        Val depth(-1000);
        BuiltinVar_Write(self, BuiltinVar_FindIndex("depth"), ARRAY_INDEX_NONE, &depth.v);
    };
    g_draw = [](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0x0000FF)});
        Call(self, "draw_rectangle", {Val(0), Val(0), Val(99), Val(99), Val(0)});
    };
    harness_->RunFrames(2);
    EXPECT_TRUE(NearRgba(PixelAt(50, 50), 0xFF00FF00u)) << std::hex << PixelAt(50, 50);
    move = true;
    harness_->RunFrames(1);
    g_drawBegin = g_draw = nullptr;
    EXPECT_TRUE(NearRgba(PixelAt(50, 50), kRed)) << std::hex << PixelAt(50, 50);
}

}  // namespace

// The camera that draws a room without views is set up as its projection says: an orthographic
// projection stays orthographic when the camera's view is tilted out of the room's plane.
TEST(ViewDrawDefaultCamera, AnOrthographicCameraStaysOrthographic) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e default camera";
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start());
    Val camera;
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        camera = Call(self, "camera_get_default");
        // Turned 30 degrees about the y axis: the view's z now takes some of x.
        const Val view = Call(self, "matrix_build",
                              {Val(0), Val(0), Val(0), Val(0), Val(30), Val(0), Val(1), Val(1), Val(1)});
        Call(self, "camera_set_view_mat", {camera, view});
    }));
    h.RunFrames(1);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        const Val projection = Call(self, "camera_get_proj_mat", {camera});
        ASSERT_EQ(projection.Kind(), VALUE_ARRAY);
        EXPECT_EQ(RValue_ToReal(&projection.v.arr->items[11]), 0);
        EXPECT_EQ(RValue_ToReal(&projection.v.arr->items[15]), 1);
    }));
}

}  // namespace e2e_view_draw
