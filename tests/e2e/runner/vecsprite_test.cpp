// Vector sprites in the running runner: clipping shapes mask the shapes after them through the
// stencil, and edges drawn with anti-aliasing fade out over a fringe, on sprites written by zvpack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_vecsprite {

namespace {

using namespace zv;

CompiledNameEntry v_surf{"surf", -1};
ScriptBuiltin f_draw_sprite("draw_sprite");
ScriptBuiltin f_draw_enable_swf_aa("draw_enable_swf_aa");
ScriptBuiltin f_surface_create("surface_create");
ScriptBuiltin f_surface_set_target("surface_set_target");
ScriptBuiltin f_surface_reset_target("surface_reset_target");
ScriptBuiltin f_draw_clear("draw_clear");
ScriptBuiltin f_draw_surface("draw_surface");

constexpr int32_t kClip = 0, kSoft = 1;

// Create: surf = surface_create(64, 24);
void Create(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_shapes_Create_0", inSelf, inOther);
    Line(1);
    self[v_surf] = Call(f_surface_create, 64, 24);
}

// Draw (clipping shapes need a stencil: here the one of a surface's depth buffer):
//   surface_set_target(surf);
//   draw_clear(c_black);
//   draw_sprite(spr_clip, 0, 2, 2);      // a clip over the left half, ended by the next shape
//   draw_sprite(spr_clip, 1, 30, 2);     // a clip left on to the end of the frame
//   draw_sprite(spr_clip, 2, 35, 2);     // the same again, overlapping, in green
//   surface_reset_target();
//   draw_surface(surf, 0, 0);
//   draw_enable_swf_aa(true);
//   draw_sprite(spr_soft, 0, 10, 28);
//   draw_enable_swf_aa(false);
//   draw_sprite(spr_soft, 0, 40, 28);
void Draw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_shapes_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_surface_set_target, self[v_surf]);
    Line(2);
    Call(f_draw_clear, 0);
    Line(3);
    Call(f_draw_sprite, kClip, 0, 2, 2);
    Line(4);
    Call(f_draw_sprite, kClip, 1, 30, 2);
    Line(5);
    Call(f_draw_sprite, kClip, 2, 35, 2);
    Line(6);
    Call(f_surface_reset_target);
    Line(7);
    Call(f_draw_surface, self[v_surf], 0, 0);
    Line(8);
    Call(f_draw_enable_swf_aa, true);
    Line(9);
    Call(f_draw_sprite, kSoft, 0, 10, 28);
    Line(10);
    Call(f_draw_enable_swf_aa, false);
    Line(11);
    Call(f_draw_sprite, kSoft, 0, 40, 28);
}

// Draw GUI, straight into the window, whose frame has a depth-stencil buffer of its own:
//   draw_sprite(spr_clip, 0, 2, 50);
void DrawGui(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_shapes_Draw_64", inSelf, inOther);
    Line(1);
    Call(f_draw_sprite, kClip, 0, 2, 50);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_shapes_Draw_0", AsCompiled(&Draw)},
                                     {"zvl_Object_obj_shapes_Create_0", AsCompiled(&Create)},
                                     {"zvl_Object_obj_shapes_Draw_64", AsCompiled(&DrawGui)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_sprite.entry,          &f_draw_enable_swf_aa.entry,
                                             &f_surface_create.entry,       &f_surface_set_target.entry,
                                             &f_surface_reset_target.entry, &f_draw_clear.entry,
                                             &f_draw_surface.entry,         nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_surf, nullptr};
const CompiledFunctionTable kTable{kDefs, 3, kFunctionNames, kVariableNames, 1, 1};

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;  // 0xAABBGGRR

VectorSolidShape Box(uint32_t colour, float left, float top, float right, float bottom) {
    VectorSolidShape s;
    s.colour = colour;
    s.vertices = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    s.triangles = {{0, 1, 2}, {2, 3, 0}};
    return s;
}

SpriteInfo VectorSprite(const char* name, const VectorPayloadInfo& payload) {
    SpriteInfo s;
    s.name = name;
    s.kind = 1;
    s.width = s.height = 20;
    s.bboxRight = s.bboxBottom = 19;
    s.vectorPayload = Zvpack_VectorPayload(payload);
    return s;
}

std::vector<uint8_t> ShapesGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e vector sprites";
    g.roomOrder = {0};
    g.windowWidth = 64;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 72;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);

    // spr_clip, frame 0: a clipping box over x 0..10 masks the red box of depth 2; the green box of
    // depth 3 lies past the clip's reach and shows whole. Frames 1 and 2: a clip that lasts to the
    // end of the frame over a red (frame 1) or green (frame 2) box.
    VectorPayloadInfo clip;
    clip.shapes = {Box(kWhite, 0, 0, 10, 20), Box(kRed, 0, 0, 20, 10), Box(kGreen, 0, 10, 20, 20)};
    clip.right = clip.bottom = 20;
    clip.frameCount = 3;
    clip.frameObjects = {{{0, 1, 2}, {1, 2}, {2, 3}}, {{0, 1, 9}, {1, 2}}, {{0, 1, 9}, {2, 2, 0, 0, -10}}};
    // spr_soft: a white 10 x 10 box whose corners push out diagonally, so that each edge's fringe is
    // one unit wide.
    VectorPayloadInfo soft;
    VectorSolidShape box = Box(kWhite, 0, 0, 10, 10);
    box.fringeEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    box.fringeNormals = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    soft.shapes = {box};
    soft.right = soft.bottom = 10;
    Zvpack_WriteSPRT(w, {VectorSprite("spr_clip", clip), VectorSprite("spr_soft", soft)});

    ObjectInfo obj;
    obj.name = "obj_shapes";
    obj.events.resize(9);
    obj.events[0] = {{0, 1}};
    obj.events[8] = {{0, 0}, {64, 2}};
    Zvpack_WriteOBJT(w, 17, {obj});
    RoomInfo room;
    room.name = "rm_shapes";
    room.width = 64;
    room.height = 72;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

class VectorSpritesE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        E2EOptions o;
        o.dataFile = ShapesGame();
        o.functions = &kTable;
        o.realGpu = true;
        harness = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness->Start());
        ASSERT_EQ(harness->RunFrames(2), 2);
    }
    // The colour channels of a pixel, within the rounding of the device.
    bool Shows(int x, int y, uint32_t rgb) {
        uint32_t got = 0;
        EXPECT_TRUE(harness->Pixel(x, y, &got)) << x << ", " << y;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((got >> (8 * c)) & 0xFF) - int((rgb >> (8 * c)) & 0xFF)) > 3) {
                ADD_FAILURE() << x << ", " << y << std::hex << ": 0x" << (got & 0xFFFFFF) << " for 0x" << rgb;
                return false;
            }
        return true;
    }
    int Red(int x, int y) {
        uint32_t got = 0;
        EXPECT_TRUE(harness->Pixel(x, y, &got)) << x << ", " << y;
        return int(got & 0xFF);
    }
    std::unique_ptr<E2EHarness> harness;
};

TEST_F(VectorSpritesE2E, ClippingShapesMaskTheShapesTheyReach) {
    struct Probe {
        int x, y;
        uint32_t want;
        const char* what;
    };
    const Probe probes[] = {
        // Frame 0 at (2, 2): the clip x 2..12, the red box y 2..12, the green box y 12..22.
        {5, 5, 0x0000FF, "red inside the clip"},
        {16, 5, 0, "red outside the clip is cut away"},
        {5, 16, 0x00FF00, "green past the clip's depth, inside"},
        {16, 16, 0x00FF00, "green past the clip's depth, outside"},
        {1, 5, 0, "the clip itself is never seen"},
        // Frame 1 at (30, 2), then frame 2 at (35, 2): each clip x 10 wide is taken back out of the
        // stencil at the frame's end, so the second copy's clip counts alone.
        {32, 6, 0x0000FF, "first copy inside its clip"},
        {47, 6, 0, "outside both clips"},
        {37, 6, 0x00FF00, "second copy over the first's clip"},
        {42, 6, 0x00FF00, "second copy inside its own clip"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(Shows(p.x, p.y, p.want)) << p.what;
}

TEST_F(VectorSpritesE2E, ClippingWorksDrawnStraightIntoTheWindow) {
    // Frame 0 at (2, 50) in the GUI pass: as on the surface, the clip keeps the red box's left half.
    EXPECT_TRUE(Shows(5, 53, 0x0000FF)) << "red inside the clip";
    EXPECT_TRUE(Shows(16, 53, 0)) << "red outside the clip is cut away";
    EXPECT_TRUE(Shows(16, 64, 0x00FF00)) << "green past the clip's depth";
}

TEST_F(VectorSpritesE2E, AntiAliasedEdgesFadeOverTheFringe) {
    // The box at (10, 28) covers x 10..20 whole; the fringe reaches one pixel further, half covered at
    // the pixel centre 20.5. Without anti-aliasing (the copy at (40, 28)) the edge is hard.
    EXPECT_TRUE(Shows(15, 33, 0xFFFFFF));
    const int edge = Red(20, 33);
    EXPECT_GT(edge, 0x50);
    EXPECT_LT(edge, 0xB0);
    EXPECT_NEAR(Red(15, 27), edge, 2) << "the top edge fades alike";
    EXPECT_TRUE(Shows(22, 33, 0));
    EXPECT_TRUE(Shows(45, 33, 0xFFFFFF));
    EXPECT_TRUE(Shows(50, 33, 0));
}

}  // namespace

}  // namespace e2e_vecsprite
