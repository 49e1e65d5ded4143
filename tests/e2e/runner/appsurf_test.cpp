// The application surface on the real device: the room drawn into it at the room's size and
// stretched over the window (letterboxed when the game keeps its aspect ratio), the views' ports
// scaled to fill it, a view drawing into a surface of its own, the cursor sprite at the mouse, and
// the room drawn straight into the window when the surface is turned off, and a room of the
// window's size drawn straight into it while no script can read the surface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_appsurf {

namespace {

constexpr int32_t kRoomW = 160, kRoomH = 120;
constexpr uint32_t kGreen = 0xFF00FF00u, kRoomColour = 0xFF000080u, kYellow = 0xFF00FFFFu,
                   kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

std::vector<double> g_viewsDrawn;

double ViewCurrent() {
    RValue v = MakeReal(-1);
    BuiltinVar_Read(nullptr, BuiltinVar_FindIndex("view_current"), ARRAY_INDEX_NONE, &v);
    const double d = RValue_ToReal(&v);
    FreeValueIfCounted(&v);
    return d;
}

// Draw: a green square over room (10, 10) to (19, 19).
void Draw(CInstance* self, CInstance*, CCode*, RValue*) {
    g_viewsDrawn.push_back(ViewCurrent());
    Call(self, "draw_set_colour", {Val(0x00FF00)});
    Call(self, "draw_rectangle", {Val(10), Val(10), Val(19), Val(19), Val(0)});
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&Draw)}};
const CompiledFunctionTable kTable{kDefs, 1};

RoomViewRecord View(int32_t portX) {
    RoomViewRecord v;
    v.fields = {1, 0, 0, kRoomW / 2, kRoomH, portX, 0, kRoomW / 2, kRoomH, 0, 0, -1, -1, -1};
    return v;
}

struct GameSetup {
    int32_t roomW = kRoomW, roomH = kRoomH;
    bool keepAspect = false;
    bool twoViews = false;
};

// One room with the probe and an 8 x 8 yellow sprite for the cursor.
E2EOptions Game(const GameSetup& setup) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e application surface";
    g.roomOrder = {0};
    g.windowWidth = 640;
    g.windowHeight = 480;
    if (setup.keepAspect) g.windowFlags |= 0x10;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(9);
    probe.events[8] = {{0, 0}};
    Zvpack_WriteOBJT(w, 17, {probe});

    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(kYellow >> (8 * (i % 4)));
    TexturePageInfo page;
    page.width = page.height = 8;
    page.data = Zvpack_EncodeQoif(rgba.data(), 8, 8, false);
    Zvpack_WriteTXTR(w, {page});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    SpriteInfo cursor;
    cursor.name = "spr_cursor";
    cursor.width = cursor.height = 8;
    cursor.bboxRight = cursor.bboxBottom = 7;
    cursor.collisionKind = 0;
    cursor.frames = {{"TPAG", at[0]}};
    Zvpack_WriteSPRT(w, {cursor});

    RoomInfo room;
    room.name = "rm_app";
    room.width = setup.roomW;
    room.height = setup.roomH;
    room.colour = 0x000080;
    room.showColour = true;
    if (setup.twoViews) {
        room.views = {View(0), View(kRoomW / 2)};
        room.flags |= 1;
    }
    room.instances = {{0, 0, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

std::vector<double> Position(CInstance* probe) {
    const Val array = Call(probe, "application_get_position");
    std::vector<double> out;
    for (int i = 0; i < 4; ++i) out.push_back(Call(probe, "array_get", {array, Val(i)}).Real());
    return out;
}

struct PixelCase {
    int x, y;
    uint32_t want;
    const char* what;
};

void ExpectPixels(const E2EHarness& h, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases)
        EXPECT_TRUE(NearColour(PixelAt(h, c.x, c.y), c.want)) << c.what << std::hex << ": 0x" << PixelAt(h, c.x, c.y);
}

TEST(ApplicationSurfaceE2E, RoomIsDrawnAtItsSizeAndStretchedOverTheWindow) {
    E2EHarness h(Game({}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(GR_Surface_Exists(ApplicationSurface.id));
    const Val app = Call(probe, "surface_get_width",
                         {Val::Kind(VALUE_REF, (uint64_t{REFTYPE_SURFACE} << 32) |
                                                   static_cast<uint32_t>(ApplicationSurface.id))});
    EXPECT_EQ(app.Real(), kRoomW);
    EXPECT_EQ(GR_Surface_GetHeight(ApplicationSurface.id), kRoomH);
    // Four window pixels to a room pixel: the square covers window 40 to 79.
    ExpectPixels(h, {{42, 42, kGreen, "square, top-left"},
                     {77, 77, kGreen, "square, bottom-right"},
                     {84, 60, kRoomColour, "right of the square"},
                     {36, 60, kRoomColour, "left of the square"},
                     {636, 476, kRoomColour, "the window's far corner shows the room"}});
    EXPECT_EQ(Position(probe), (std::vector<double>{0, 0, 640, 480}));
}

TEST(ApplicationSurfaceE2E, KeepingTheAspectRatioLetterboxesTheSurface) {
    GameSetup setup;
    setup.roomH = 60;
    setup.keepAspect = true;
    E2EHarness h(Game(setup));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    // 160 x 60 fits 640 x 480 as 640 x 240, centred: four pixels to a room pixel from y 120.
    EXPECT_EQ(Position(probe), (std::vector<double>{0, 120, 640, 360}));
    ExpectPixels(h, {{60, 120 + 60, kGreen, "square"},
                     {100, 120 + 60, kRoomColour, "beside the square"},
                     {300, 122, kRoomColour, "the surface's top edge"},
                     {300, 357, kRoomColour, "the surface's bottom edge"},
                     {300, 110, kWhite, "top band: the window colour"},
                     {300, 370, kWhite, "bottom band: the window colour"}});
}

TEST(ApplicationSurfaceE2E, PortsAreScaledToFillTheSurfaceAndAViewSurfaceTakesItsView) {
    E2EHarness h(Game({.twoViews = true}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    // The ports (0, 0, 80, 120) and (80, 0, 80, 120) size the surface 160 x 120; at 320 x 240 they
    // are drawn twice their size, and the window shows them twice again.
    const Val app = Val::Kind(
        VALUE_REF, (uint64_t{REFTYPE_SURFACE} << 32) | static_cast<uint32_t>(ApplicationSurface.id));
    EXPECT_EQ(Call(probe, "surface_resize", {app, Val(320), Val(240)}).Real(), 1);
    g_viewsDrawn.clear();
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(GR_Surface_GetWidth(ApplicationSurface.id), 320);
    EXPECT_EQ(g_viewsDrawn, (std::vector<double>{0, 1, 0, 1}));
    ExpectPixels(h, {{42, 42, kGreen, "view 0's square"},
                     {320 + 42, 42, kGreen, "view 1's square"},
                     {320 + 84, 42, kRoomColour, "view 1 beside its square"}});

    // View 1 into a surface of its own: the square lands there at the surface's own scale.
    const Val surface = Call(probe, "surface_create", {Val(80), Val(120)});
    Call(probe, "view_set_surface_id", {Val(1), surface});
    EXPECT_EQ(Call(probe, "view_get_surface_id", {Val(1)}).Real(), surface.Real());
    Call(probe, "surface_set_target", {app});
    Call(probe, "draw_clear", {Val(0)});
    Call(probe, "surface_reset_target");
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(
        NearColour(static_cast<uint32_t>(Call(probe, "surface_getpixel_ext", {surface, Val(15), Val(15)}).Real()),
             kGreen));
    ExpectPixels(h, {{42, 42, kGreen, "view 0 still on the window"},
                     {320 + 42, 42, kBlack, "view 1's port left as the surface was cleared"}});
}

TEST(ApplicationSurfaceE2E, CursorSpriteIsDrawnUnscaledAtTheMouse) {
    E2EHarness h(Game({}));
    ASSERT_TRUE(h.Start());
    RValue sprite = MakeReal(0);
    BuiltinVar_Write(nullptr, BuiltinVar_FindIndex("cursor_sprite"), ARRAY_INDEX_NONE, &sprite);
    h.MouseMove(300, 200);
    ASSERT_EQ(h.RunFrames(2), 2);
    ExpectPixels(h, {{300, 200, kYellow, "the sprite's origin"},
                     {307, 207, kYellow, "its last pixel"},
                     {309, 209, kRoomColour, "past its 8 pixels"},
                     {299, 199, kRoomColour, "before it"}});
}

TEST(ApplicationSurfaceE2E, TurnedOffTheRoomIsDrawnStraightIntoTheWindow) {
    E2EHarness h(Game({}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Call(probe, "application_surface_enable", {Val(0)});
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_FALSE(GR_Surface_Exists(ApplicationSurface.id));
    EXPECT_EQ(ApplicationSurface.width, 640);
    ExpectPixels(h, {{42, 42, kGreen, "the room's camera still fills the window"},
                     {84, 60, kRoomColour, "beside the square"}});
    Call(probe, "application_surface_enable", {Val(1)});
    ASSERT_EQ(h.RunFrames(1), 1);
    ASSERT_TRUE(GR_Surface_Exists(ApplicationSurface.id));
    EXPECT_EQ(GR_Surface_GetWidth(ApplicationSurface.id), kRoomW) << "made again at the size it had";
    ExpectPixels(h, {{42, 42, kGreen, "square"}});
}

// Copies made into the screen over one frame.
uint32_t CopiesIntoTheScreenInAFrame(E2EHarness& h) {
    GpuDevice* device = DisplayDevice.device;
    const GPUTexture* screen = GR_D3D_ScreenTexture();
    if (!device || !screen || !screen->objects || !device->SetPixelCounting(true)) return ~0u;
    h.RunFrames(1);
    device->SetPixelCounting(false);
    uint32_t copies = 0;
    for (const GpuPixelCount& count : device->TakePixelCounts())
        if (count.target == screen->objects->texture) copies += count.copies;
    return copies;
}

std::vector<uint32_t> WindowGrid(const E2EHarness& h) {
    std::vector<uint32_t> grid;
    for (int y = 0; y < 480; y += 12)
        for (int x = 0; x < 640; x += 12) grid.push_back(PixelAt(h, x, y));
    return grid;
}

// A room of the window's size whose surface no script holds is drawn straight into the window: no
// copy, the same pixels. Once a script has read application_surface the room goes into the surface
// again, which then holds it, and the window is copied from it.
TEST(ApplicationSurfaceE2E, ARoomOfTheWindowsSizeIsDrawnStraightIntoItUntilAScriptHoldsTheSurface) {
    E2EHarness h(Game({.roomW = 640, .roomH = 480}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(CopiesIntoTheScreenInAFrame(h), 0u);
    ExpectPixels(h, {{12, 12, kGreen, "square"}, {25, 12, kRoomColour, "beside it"}});
    const std::vector<uint32_t> straight = WindowGrid(h);

    RValue app;
    app.flags = 0;
    ConstructValueReal(&app, -1);
    BuiltinVar_Read(probe, BuiltinVar_FindIndex("application_surface"), ARRAY_INDEX_NONE, &app);
    const Val surface =
        Val::Kind(VALUE_REF, (uint64_t{REFTYPE_SURFACE} << 32) | static_cast<uint32_t>(RValue_ToReal(&app)));
    FreeValueIfCounted(&app);
    EXPECT_EQ(CopiesIntoTheScreenInAFrame(h), 1u) << "the surface copied into the window";
    EXPECT_TRUE(
        NearColour(static_cast<uint32_t>(Call(probe, "surface_getpixel_ext", {surface, Val(15), Val(15)}).Real()),
             kGreen));
    EXPECT_EQ(WindowGrid(h), straight);
}

}  // namespace

}  // namespace e2e_appsurf
