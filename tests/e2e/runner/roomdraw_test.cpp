// The room drawn layer by layer on the real device: backgrounds (stretched, tiled and scrolling), a
// tilemap, a sprite element, instances and a text element at their depths, through two views, and
// the draw-type events in their order; an opaque background's clear spared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "runner/graphics/d3d/display.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_roomdraw {

namespace {

std::vector<std::string> g_events;
bool g_leaveSurfaceSet = false;
std::function<void(CInstance*)> g_duringDraw;  // run by the probe's Draw event when set

template <int Subtype>
void Record(CInstance* self, CInstance*, CCode*, RValue*) {
    g_events.push_back(std::to_string(Subtype));
    if (Subtype == 0 && g_duringDraw) g_duringDraw(self);
    if (Subtype == 77 && g_leaveSurfaceSet) {
        g_leaveSurfaceSet = false;
        Call(self, "surface_set_target", {Call(self, "surface_create", {Val(8), Val(8)})});
    }
}

// Who a layer script ran as: the instance, its layer and whether it stood on one.
struct LayerScriptSelf {
    CInstance* self = nullptr;
    int32_t layer = -2;
    bool onLayer = false;
};
std::vector<LayerScriptSelf> g_layerSelves;

// A layer script: the pass it runs in and the layer it runs for.
RValue* LayerScript(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    g_events.push_back("L" + std::to_string(event_number) + ":" + std::to_string(event_object));
    if (self) g_layerSelves.push_back({self, self->layerId, self->HasFlag(InstanceFlags::OnLayer)});
    return result;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Draw_76", AsCompiled(&Record<76>)},
    {"zvl_Object_obj_probe_Draw_72", AsCompiled(&Record<72>)},
    {"zvl_Object_obj_probe_Draw_0", AsCompiled(&Record<0>)},
    {"zvl_Object_obj_probe_Draw_73", AsCompiled(&Record<73>)},
    {"zvl_Object_obj_probe_Draw_77", AsCompiled(&Record<77>)},
    {"zvl_Object_obj_probe_Draw_64", AsCompiled(&Record<64>)},
    {"zvl_Script_scr_layer", LayerScript},
};
const CompiledFunctionTable kTable{kDefs, 7};

constexpr int32_t kRoomW = 96, kRoomH = 64;
constexpr uint32_t kRed = 0xFF0000FFu, kDarkRed = 0xFF000080u, kMagenta = 0xFFFF00FFu, kGreen = 0xFF00FF00u,
                   kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu;

// One 8 x 8 cell of the page per image: 0 the stretched background (left half red, right half dark
// red), 1 the stripes (two magenta columns), 2 tile 0 (clear), 3 tile 1 (green), 4 the sprite
// element (blue), 5 the instances' sprite (yellow).
std::vector<uint8_t> PagePixels() {
    return PaintImage(48, 8, [](int32_t x, int32_t) {
        const int32_t cell = x / 8, cx = x % 8;
        uint32_t c = 0;
        if (cell == 0) c = cx < 4 ? kRed : kDarkRed;
        if (cell == 1 && cx < 2) c = kMagenta;
        if (cell == 3) c = kGreen;
        if (cell == 4) c = kBlue;
        if (cell == 5) c = kYellow;
        return c;
    });
}

// The page of those cells as the game's one texture page (its TXTR chunk).
void WritePage(DataFileWriter& w) {
    const std::vector<uint8_t> rgba = PagePixels();
    TexturePageInfo page;
    page.width = 48;
    page.height = 8;
    page.data = Zvpack_EncodeQoif(rgba.data(), 48, 8, false);
    Zvpack_WriteTXTR(w, {page});
}

SpriteInfo Sprite8(const char* name, ChunkPlace frame) {
    SpriteInfo s;
    s.name = name;
    s.width = s.height = 8;
    s.bboxRight = s.bboxBottom = 7;
    s.collisionKind = 0;
    s.frames = {frame};
    return s;
}

RoomViewRecord View(int32_t w, int32_t h, int32_t portX) {
    RoomViewRecord v;
    v.fields = {1, 0, 0, w, h, portX, 0, kRoomW, kRoomH, 0, 0, -1, -1, -1};
    return v;
}

// The room: view 0 shows it whole on the left of the window, view 1 its top-left quarter, twice
// the size, on the right.
E2EOptions LayeredRoom(bool nineSliceBackground = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e room layers";
    g.roomOrder = {0};
    g.windowWidth = 2 * kRoomW;
    g.windowHeight = kRoomH;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo block;
    block.name = "obj_block";
    block.sprite = 3;
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(9);
    probe.events[8] = {{76, 0}, {72, 1}, {0, 2}, {73, 3}, {77, 4}, {64, 5}};
    Zvpack_WriteOBJT(w, 17, {block, probe});
    Zvpack_WriteSCPT(w, {ScriptInfo{"scr_layer", 6, false}});

    WritePage(w);
    std::vector<TexturePageEntry> entries;
    for (int16_t cell : {0, 1, 4, 5})
        entries.push_back({static_cast<int16_t>(cell * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    entries.push_back({16, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0});  // the tileset's two tiles
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
    SpriteInfo backSprite = Sprite8("spr_back", {"TPAG", at[0]});
    if (nineSliceBackground) backSprite.nineSlice = SpriteNineSliceInfo{2, 2, 2, 2};
    Zvpack_WriteSPRT(w, {backSprite, Sprite8("spr_stripes", {"TPAG", at[1]}),
                         Sprite8("spr_blue", {"TPAG", at[2]}), Sprite8("spr_yellow", {"TPAG", at[3]})});
    BackgroundInfo tileset;
    tileset.name = "ts_green";
    tileset.entry = {"TPAG", at[4]};
    tileset.tileWidth = tileset.tileHeight = 8;
    tileset.tileColumns = 2;
    tileset.tileCount = 2;
    Zvpack_WriteBGND(w, {tileset});

    RoomInfo room;
    room.name = "rm_layers";
    room.width = kRoomW;
    room.height = kRoomH;
    room.colour = 0x000000;
    room.views = {View(kRoomW, kRoomH, 0), View(kRoomW / 2, kRoomH / 2, kRoomW)};
    room.flags |= 1;
    // A yellow block under the sprite element's right half, one under the text, and the probe.
    room.instances = {{16, 8, 0, 100001}, {40, 32, 0, 100002, -1, 4.0f, 3.0f}, {0, 0, 1, 100003}};
    // Drawn in the pixels of each view's port.
    LayerInfo gui = RoomLayer("gui_layer", 7, 3, -200);
    LayerSpriteInfo badge;
    badge.sprite = 2;
    badge.x = badge.y = 4;
    gui.sprites = {badge};
    LayerInfo text = RoomLayer("Text", 1, 3, -100);
    LayerTextInfo words;
    words.x = 40;
    words.y = 32;
    words.font = 99;  // no such font: the built-in one
    words.xscale = words.yscale = 2;
    words.text = "MW";
    text.texts = {words};
    LayerInfo instances = RoomLayer("Instances", 2, 2, 100);
    instances.instanceIds = {100001, 100002, 100003};
    LayerInfo assets = RoomLayer("Assets", 3, 3, 200);
    LayerSpriteInfo blue;
    blue.sprite = 2;
    blue.x = 12;
    blue.y = 8;
    assets.sprites = {blue};
    LayerInfo tiles = RoomLayer("Tiles", 4, 4, 300);
    tiles.tileset = 0;
    tiles.tilemapWidth = kRoomW / 8;
    tiles.tilemapHeight = kRoomH / 8;
    tiles.cells.assign(static_cast<size_t>(tiles.tilemapWidth * tiles.tilemapHeight), 0);
    tiles.cells[static_cast<size_t>(1 * tiles.tilemapWidth + 1)] = 1;  // x 8 to 15, y 8 to 15
    LayerInfo stripes = RoomLayer("Stripes", 5, 1, 400);
    stripes.bgSprite = 1;
    stripes.bgHTiled = stripes.bgVTiled = true;
    stripes.hspeed = 1;
    LayerInfo back = RoomLayer("Back", 6, 1, 500);
    back.bgSprite = 0;
    back.bgStretch = true;
    room.layers = {gui, text, instances, assets, tiles, stripes, back};
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

float StripesOffset() {
    for (const CLayer* l = g_RunRoom ? g_RunRoom->firstLayer : nullptr; l; l = l->next)
        if (l->id == 5) return l->xoffset;
    return -1;
}

TEST(RoomDrawE2E, LayersDrawInDepthOrderThroughBothViews) {
    E2EHarness h(LayeredRoom());
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(3), 3);
    const auto offset = static_cast<int>(std::lround(StripesOffset()));
    ASSERT_GT(offset, 0);  // the stripes scroll with the layer's speed
    // The stretched background: left half red, right half dark red; the stripes over it where their
    // two columns fall after the scroll; the tile over both.
    const int stripe = 16 + offset % 8;
    EXPECT_TRUE(NearColour(PixelAt(h, stripe, 60), kMagenta)) << std::hex << PixelAt(h, stripe, 60);
    EXPECT_TRUE(NearColour(PixelAt(h, stripe + 1, 60), kMagenta));
    EXPECT_TRUE(NearColour(PixelAt(h, stripe + 4, 60), kRed));
    EXPECT_TRUE(NearColour(PixelAt(h, stripe + 4 + 48, 60), kDarkRed))
        << std::hex << PixelAt(h, stripe + 52, 60);
    // The tile (x 8 to 15) under the sprite element (x 12 to 19) under the instance (x 16 to 23).
    EXPECT_TRUE(NearColour(PixelAt(h, 9, 12), kGreen)) << std::hex << PixelAt(h, 9, 12);
    EXPECT_TRUE(NearColour(PixelAt(h, 14, 12), kBlue)) << std::hex << PixelAt(h, 14, 12);
    EXPECT_TRUE(NearColour(PixelAt(h, 18, 12), kYellow)) << std::hex << PixelAt(h, 18, 12);
    // View 1 shows the room's top-left quarter at twice the size.
    EXPECT_TRUE(NearColour(PixelAt(h, kRoomW + 2 * 9, 2 * 12), kGreen));
    EXPECT_TRUE(NearColour(PixelAt(h, kRoomW + 2 * 14, 2 * 12), kBlue));
    EXPECT_TRUE(NearColour(PixelAt(h, kRoomW + 2 * 18, 2 * 12), kYellow));
    // The gui_layer sprite keeps its size in both ports: room (4, 4) to (11, 11) in view 0, port
    // pixels (4, 4) to (11, 11) in view 1, where the room around it is shown twice the size.
    EXPECT_TRUE(NearColour(PixelAt(h, 7, 7), kBlue)) << std::hex << PixelAt(h, 7, 7);
    EXPECT_TRUE(NearColour(PixelAt(h, kRoomW + 7, 7), kBlue)) << std::hex << PixelAt(h, kRoomW + 7, 7);
    EXPECT_TRUE(NearColour(PixelAt(h, kRoomW + 20, 20), kGreen)) << std::hex << PixelAt(h, kRoomW + 20, 20);
    // The text lies over the big yellow block (x 40 to 71, y 32 to 55): some of its pixels show.
    int textPixels = 0, yellowPixels = 0;
    for (int y = 32; y < 56; ++y)
        for (int x = 40; x < 72; ++x) {
            const uint32_t p = PixelAt(h, x, y);
            textPixels += (p & 0xFF0000) > 0x800000 ? 1 : 0;  // blue appears only in the white text
            yellowPixels += NearColour(p, kYellow) ? 1 : 0;
        }
    EXPECT_GT(textPixels, 20);
    EXPECT_GT(yellowPixels, 200);
}

TEST(RoomDrawE2E, DrawEventsRunInFrameOrderOncePerView) {
    E2EHarness h(LayeredRoom());
    ASSERT_TRUE(h.Start());
    g_events.clear();
    // The instance whose Draw event runs is the drawing instance for that event only.
    std::vector<CInstance*> drawing;
    g_duringDraw = [&](CInstance*) { drawing.push_back(g_CurrentDrawInstance); };
    ASSERT_EQ(h.RunFrames(1), 1);
    g_duringDraw = nullptr;
    EXPECT_EQ(g_events, (std::vector<std::string>{"76", "72", "0", "73", "72", "0", "73", "77", "64"}));
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(drawing, (std::vector<CInstance*>{probe, probe}));
    EXPECT_EQ(g_CurrentDrawInstance, nullptr);
}

// A layer's begin and end scripts run around it in every pass, before the shallower instances'
// events, with the pass and the layer in the event variables, as the room's layer-script instance
// standing on that layer for the call.
TEST(RoomDrawE2E, LayerScriptsRunAroundTheLayerInEveryPass) {
    E2EHarness h(LayeredRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Call(probe, "layer_script_begin", {Val("Tiles"), Val(0)});
    Call(probe, "layer_script_end", {Val("Tiles"), Val(0)});
    g_events.clear();
    g_layerSelves.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* scriptSelf = g_RunRoom ? g_RunRoom->layerScriptInstance : nullptr;
    ASSERT_NE(scriptSelf, nullptr);
    ASSERT_FALSE(g_layerSelves.empty());
    for (const LayerScriptSelf& s : g_layerSelves) {
        EXPECT_EQ(s.self, scriptSelf);
        EXPECT_EQ(s.layer, 4);  // the Tiles layer, as event_object names it
        EXPECT_TRUE(s.onLayer);
    }
    EXPECT_EQ(scriptSelf->layerId, -1);
    EXPECT_FALSE(scriptSelf->HasFlag(InstanceFlags::OnLayer));
    std::vector<std::string> want;
    const auto pass = [&](int subtype, bool probeRuns) {
        want.push_back("L" + std::to_string(subtype) + ":4");
        want.push_back("L" + std::to_string(subtype) + ":4");
        if (probeRuns) want.push_back(std::to_string(subtype));
    };
    pass(76, true);
    for (int view = 0; view < 2; ++view) {
        pass(72, true);
        pass(0, true);
        pass(73, true);
    }
    pass(77, true);
    pass(74, false);
    pass(64, true);
    pass(75, false);
    EXPECT_EQ(g_events, want);
}

// A view ends with its own camera's end script: a drawing that leaves another camera active (a
// surface target set and reset after the view's camera was destroyed) runs no other end script.
TEST(RoomDrawE2E, AViewEndsWithItsOwnCamerasEndScript) {
    E2EHarness h(LayeredRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const Val fallback = Call(probe, "camera_get_default", {});
    ASSERT_GE(fallback.Real(), 0);
    Call(probe, "camera_set_end_script", {fallback, Val(0)});
    bool once = true;
    g_duringDraw = [&](CInstance* self) {
        if (!once) return;
        once = false;
        const Val surface = Call(self, "surface_create", {Val(8), Val(8)});
        Call(self, "surface_set_target", {surface});  // makes the default camera active
        Call(self, "camera_destroy", {Call(self, "view_get_camera", {Val(0)})});
        Call(self, "surface_reset_target", {});  // the saved camera is gone: the default stays
        Call(self, "surface_free", {surface});
    };
    g_events.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    g_duringDraw = nullptr;
    EXPECT_FALSE(once);
    for (const std::string& e : g_events) EXPECT_NE(e[0], 'L') << e;  // no camera end script ran
}

// A surface target left set after the post-draw events is a runtime error the runner reports,
// ending the game, before the GUI pass.
TEST(RoomDrawDeathTest, ASurfaceLeftSetAfterPostDrawIsARuntimeError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the runner's console goes to stdout; the death test reads stderr
            E2EHarness h(LayeredRoom());
            if (!h.Start()) std::exit(3);
            g_leaveSurfaceSet = true;
            h.RunFrames(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "Unbalanced surface stack. You MUST use surface_reset_target\\(\\) for each set. \\{1\\}");
}

// Deactivated instances end their layer's instance elements; elements of other kinds after them
// are still drawn.
TEST(RoomDrawE2E, DeactivatedInstancesLeaveTheLayersOtherElementsDrawn) {
    E2EHarness h(LayeredRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Call(probe, "instance_deactivate_object", {Val(0)});
    Call(probe, "layer_sprite_create", {Val("Instances"), Val(80), Val(20), Val(2)});
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 18, 12), kBlue))
        << std::hex << PixelAt(h, 18, 12);  // the block is gone
    EXPECT_TRUE(NearColour(PixelAt(h, 84, 24), kBlue))
        << std::hex << PixelAt(h, 84, 24);  // the sprite after it stays
}

// A room of one background stretched over the whole window, in front of the room's colour: the page's
// cell 0 (opaque red and dark red) or cell 2 (clear).
E2EOptions BackgroundRoom(int16_t cell) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e room background";
    g.roomOrder = {0};
    g.windowWidth = kRoomW;
    g.windowHeight = kRoomH;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    WritePage(w);
    const std::vector<size_t> at =
        Zvpack_WriteTPAG(w, {{static_cast<int16_t>(cell * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    Zvpack_WriteSPRT(w, {Sprite8("spr_back", {"TPAG", at[0]})});
    RoomInfo room;
    room.name = "rm_background";
    room.width = kRoomW;
    room.height = kRoomH;
    room.colour = 0x00FF00;
    LayerInfo back = RoomLayer("Back", 1, 1, 500);
    back.bgSprite = 0;
    back.bgStretch = true;
    room.layers = {back};
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

// An opaque background over the whole target hides the room's colour: the clear under it is not
// made, and the picture is the same. A clear one keeps the clear, which shows through it.
TEST(RoomDrawE2E, AnOpaqueBackgroundOverTheWholeTargetSparesItsClear) {
    const struct {
        int16_t cell;
        uint32_t left, right;
        uint32_t clears;
    } cases[] = {{0, kRed, kDarkRed, 0}, {2, kGreen, kGreen, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        E2EHarness h(BackgroundRoom(c.cell));
        ASSERT_TRUE(h.Start());
        ASSERT_EQ(h.RunFrames(2), 2);
        GpuDevice* device = DisplayDevice.device;
        ASSERT_TRUE(device && device->SetPixelCounting(true));
        h.RunFrames(1);
        device->SetPixelCounting(false);
        uint32_t clears = 0;
        for (const GpuPixelCount& count : device->TakePixelCounts()) clears += count.clears;
        EXPECT_EQ(clears, c.clears);
        EXPECT_TRUE(NearColour(PixelAt(h, 10, 30), c.left)) << std::hex << PixelAt(h, 10, 30);
        EXPECT_TRUE(NearColour(PixelAt(h, 70, 30), c.right)) << std::hex << PixelAt(h, 70, 30);
    }
}

// A nine-slice sprite cannot be tiled: the background says so once and is drawn as a plain sprite.
TEST(RoomDrawE2E, NineSliceBackgroundIsReportedOnceAndStillDrawn) {
    E2EHarness h(LayeredRoom(true));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(3), 3);
    int lines = 0;
    for (const std::string& line : h.ConsoleLines())
        lines += line.find("Background can't draw sprites that have nine-slice drawing enabled") !=
                 std::string::npos;
    EXPECT_EQ(lines, 1);
    const int between = 20 + static_cast<int>(std::lround(StripesOffset())) % 8;  // between two stripes
    EXPECT_TRUE(NearColour(PixelAt(h, between, 62), kRed)) << std::hex << PixelAt(h, between, 62);
    EXPECT_TRUE(NearColour(PixelAt(h, between + 48, 62), kDarkRed))
        << std::hex << PixelAt(h, between + 48, 62);
}

}  // namespace

}  // namespace e2e_roomdraw
