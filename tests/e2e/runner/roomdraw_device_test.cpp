// Tiles and text on the real device: tilemaps as batched quads or, for a trimmed page entry, tile by
// tile, with mirrored and turned cells in the same places either way; draw_tilemap and draw_tile;
// old-style tile collections; text elements clipped to their frames. Also the texture-group table
// of the debug text pass and the surface lines queued for a debugger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/error/debug_output.h"
#include "runner/debug/profiler.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/library/general/general.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_roomdraw_extra {

namespace {

constexpr int32_t kRoomW = 64, kRoomH = 32;
constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u, kYellow = 0xFF00FFFFu,
                   kBlack = 0xFF000000u;
constexpr uint32_t kMirror = 0x10000000u, kRotate = 0x40000000u;

// What the probe's draw-type events saw: the view, and the texture of the view's surface.
std::vector<std::string> g_seen;

// The probe's Draw event: the "TilesA" map again 16 pixels lower, and one mirrored tile.
void DrawTiles(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.push_back("draw " + std::to_string(Room_ViewCurrent()) + " " +
                     std::to_string(Room_ViewSurfaceTexture()));
    const Val map = Call(self, "layer_tilemap_get_id", {Call(self, "layer_get_id", {Val("TilesA")})});
    Call(self, "draw_tilemap", {map, Val(0), Val(16)});
    Call(self, "draw_tile", {Val(0), Val(static_cast<double>(kMirror | 1)), Val(0), Val(48), Val(24)});
}

void DrawGui(CInstance*, CInstance*, CCode*, RValue*) {
    g_seen.emplace_back("gui");
}

// obj_shift moves the room's layers far to the right: its draw-begin event sets the world matrix,
// its draw-end event puts it back.
template <int Dx>
void ShiftWorld(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val shift =
        Call(self, "matrix_build", {Val(Dx), Val(0), Val(0), Val(0), Val(0), Val(0), Val(1), Val(1), Val(1)});
    Call(self, "matrix_set", {Val(2), shift});
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Draw_0", AsCompiled(&DrawTiles)},
    {"zvl_Object_obj_probe_Draw_64", AsCompiled(&DrawGui)},
    {"zvl_Object_obj_shift_Draw_72", AsCompiled(&ShiftWorld<1000>)},
    {"zvl_Object_obj_shift_Draw_73", AsCompiled(&ShiftWorld<0>)},
};
const CompiledFunctionTable kTable{kDefs, 4};

// A 32 x 8 page: 0-7 clear (tile 0), 8-15 tile 1 (left half red, right half blue), 16-23 tile 2
// (green), 24-31 the old-style tiles' sprite (yellow).
std::vector<uint8_t> PagePixels() {
    return PaintImage(32, 8, [](int32_t x, int32_t) {
        uint32_t c = 0;
        if (x >= 8 && x < 16) c = x < 12 ? kRed : kBlue;
        if (x >= 16 && x < 24) c = kGreen;
        if (x >= 24) c = kYellow;
        return c;
    });
}

BackgroundInfo Tileset(const char* name, ChunkPlace entry) {
    BackgroundInfo t;
    t.name = name;
    t.entry = entry;
    t.tileWidth = t.tileHeight = 8;
    t.tileColumns = 3;
    t.tileCount = 3;
    // Tile 2 shows nothing in its only frame.
    t.frames = {0, 1, 0};
    return t;
}

// The room: tileset 0 lies untrimmed on the page, tileset 1 is the same image trimmed by its clear
// first column. Row 0 of "TilesA" (tileset 0) and row 1 of "TilesB" (tileset 1) hold the same cells:
// tile 1, tile 1 mirrored, tile 2 (an empty frame) and tile 1 turned.
E2EOptions TileRoom(std::vector<LayerInfo> extraLayers = {}, int32_t windowScale = 1, bool twoViews = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e tiles";
    g.roomOrder = {0};
    g.windowWidth = kRoomW * windowScale;
    g.windowHeight = kRoomH * windowScale;
    g.releaseFlag = 0;  // a debug build: the profiler and the debugger's lines are on
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(9);
    probe.events[8] = {{0, 0}, {64, 1}};
    ObjectInfo shift;
    shift.name = "obj_shift";
    shift.events.resize(9);
    shift.events[8] = {{72, 2}, {73, 3}};
    Zvpack_WriteOBJT(w, 17, {probe, shift});

    const std::vector<uint8_t> rgba = PagePixels();
    TexturePageInfo page;
    page.width = 32;
    page.height = 8;
    page.data = Zvpack_EncodeQoif(rgba.data(), 32, 8, false);
    Zvpack_WriteTXTR(w, {page});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 24, 8, 0, 0, 24, 8, 24, 8, 0},
                                                        {1, 0, 23, 8, 1, 0, 23, 8, 24, 8, 0},
                                                        {24, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    SpriteInfo yellow;
    yellow.name = "spr_yellow";
    yellow.width = yellow.height = 8;
    yellow.bboxRight = yellow.bboxBottom = 7;
    yellow.frames = {{"TPAG", at[2]}};
    Zvpack_WriteSPRT(w, {yellow});
    Zvpack_WriteBGND(w, {Tileset("ts_whole", {"TPAG", at[0]}), Tileset("ts_trimmed", {"TPAG", at[1]})});
    TextureGroupInfo tiles;
    tiles.name = "grp_tiles";
    tiles.textures = {0};
    tiles.sprites = {0};
    tiles.tilesets = {0, 1};
    TextureGroupInfo own;
    own.name = "__KK__own";
    TextureGroupInfo later;
    later.name = "grp_later";
    later.loadType = 1;
    Zvpack_WriteTGIN(w, {tiles, own, later});

    RoomInfo room;
    room.name = "rm_tiles";
    room.width = kRoomW;
    room.height = kRoomH;
    room.colour = 0x000000;
    room.instances = {{0, 0, 0, 100001}};
    if (twoViews) {
        RoomViewRecord view;
        view.fields = {1, 0, 0, kRoomW, kRoomH, 0, 0, kRoomW, kRoomH, 0, 0, -1, -1, -1};
        room.views = {view, view};
        room.flags |= 1;
    }
    LayerInfo instances = RoomLayer("Instances", 1, 2, -100);
    instances.instanceIds = {100001};
    const std::vector<uint32_t> row = {1, kMirror | 1, 2, kRotate | 1, 0, 0, 0, 0};
    LayerInfo a = RoomLayer("TilesA", 2, 4, 100);
    a.tileset = 0;
    a.tilemapWidth = 8;
    a.tilemapHeight = 2;
    a.cells = row;
    a.cells.resize(16, 0);
    LayerInfo b = RoomLayer("TilesB", 3, 4, 200);
    b.tileset = 1;
    b.tilemapWidth = 8;
    b.tilemapHeight = 2;
    b.cells.assign(8, 0);
    b.cells.insert(b.cells.end(), row.begin(), row.end());
    room.layers = {instances, a, b};
    room.layers.insert(room.layers.end(), extraLayers.begin(), extraLayers.end());
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

// The four cells of a tilemap row whose top is at y: plain, mirrored, empty frame, turned.
void ExpectTileRow(const E2EHarness& h, int y, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(NearColour(PixelAt(h, 1, y + 4), kRed)) << std::hex << PixelAt(h, 1, y + 4);
    EXPECT_TRUE(NearColour(PixelAt(h, 6, y + 4), kBlue)) << std::hex << PixelAt(h, 6, y + 4);
    EXPECT_TRUE(NearColour(PixelAt(h, 9, y + 4), kBlue)) << std::hex << PixelAt(h, 9, y + 4);
    EXPECT_TRUE(NearColour(PixelAt(h, 14, y + 4), kRed)) << std::hex << PixelAt(h, 14, y + 4);
    EXPECT_TRUE(NearColour(PixelAt(h, 20, y + 4), kBlack)) << std::hex << PixelAt(h, 20, y + 4);
    // A quarter turn clockwise: the left half becomes the top half.
    EXPECT_TRUE(NearColour(PixelAt(h, 28, y + 1), kRed)) << std::hex << PixelAt(h, 28, y + 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 28, y + 6), kBlue)) << std::hex << PixelAt(h, 28, y + 6);
}

TEST(RoomDrawOnDevice, QuadAndPerTilePathsDrawTheSameCellsInTheSamePlaces) {
    E2EHarness h(TileRoom());
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    ExpectTileRow(h, 0, "untrimmed tileset, quads");
    ExpectTileRow(h, 8, "trimmed tileset, tile by tile");
    // draw_tilemap puts the whole map 16 pixels lower; draw_tile one mirrored tile at (48, 24).
    ExpectTileRow(h, 16, "draw_tilemap");
    EXPECT_TRUE(NearColour(PixelAt(h, 49, 28), kBlue)) << std::hex << PixelAt(h, 49, 28);
    EXPECT_TRUE(NearColour(PixelAt(h, 54, 28), kRed)) << std::hex << PixelAt(h, 54, 28);
}

// Nothing in the data file makes an old-style tile collection; one put on a layer at run time is
// drawn tile by tile with each tile's colour and alpha, and culled against the view.
TEST(RoomDrawOnDevice, OldStyleTileCollectionsAreDrawnTileByTile) {
    E2EHarness h(TileRoom());
    ASSERT_TRUE(h.Start());
    CLayer* layer = Layer_FindByName(g_RunRoom, "TilesA");
    ASSERT_NE(layer, nullptr);
    auto* tiles = static_cast<CLayerOldTilemapElement*>(Layer_NewElement(eLayerElement_OldTiles));
    tiles->tileCount = 40;  // two blocks
    tiles->tiles = new LegacyTileRecord[40];
    for (int32_t i = 0; i < 40; ++i)  // all but the last two lie outside the room
        tiles->tiles[i] = LegacyTileRecord{1000 + i * 8, 0, 0, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu};
    tiles->tiles[38] = LegacyTileRecord{56, 0, 0, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu};
    // Half transparent, half its height.
    tiles->tiles[39] = LegacyTileRecord{40, 0, 0, 0, 0, 8, 8, 0, 0, 1, 0.5f, 0x80FFFFFFu};
    Layer_AddElement(g_RunRoom, layer, tiles, true);
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 60, 4), kYellow)) << std::hex << PixelAt(h, 60, 4);
    EXPECT_TRUE(NearColour(PixelAt(h, 44, 1), 0xFF008080u, 3)) << std::hex << PixelAt(h, 44, 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 44, 5), kBlack)) << std::hex << PixelAt(h, 44, 5);
}

// White pixels (only the text is white) in the columns [x0, x1) of the window's lower half.
int WhiteIn(const E2EHarness& h, int x0, int x1) {
    int n = 0;
    for (int y = kRoomH / 2; y < kRoomH; ++y)
        for (int x = x0; x < x1; ++x) n += (PixelAt(h, x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    return n;
}

// Wrapped text wider than its frame by 3 pixels is clipped to the frame (and one pixel more); by 2
// pixels it is drawn whole. Aligned right, the line starts left of its frame by what it overflows,
// so the clip shows on the left. Each frame's stencil mark is gone before the next text.
TEST(RoomDrawOnDevice, WrappedTextOverflowingItsFrameIsClipped) {
    constexpr int kLeft = 9;
    LayerInfo text = RoomLayer("Text", 4, 3, -150);
    LayerTextInfo words;
    words.name = "txt";
    words.x = kLeft;
    words.y = 16;
    words.font = 99;  // no such font: the built-in one
    words.xscale = words.yscale = 3;
    words.text = "MM";
    words.alignment = 2;
    words.wrap = true;
    words.frameHeight = 100;
    text.texts = {words};
    E2EHarness h(TileRoom({text}));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const int width = static_cast<int>(Call(probe, "string_width", {Val("MM")}).Real());
    ASSERT_GT(width, 4);
    ASSERT_LE(kLeft + 3 * width, kRoomW);
    const Val id = Call(probe, "layer_text_get_id", {Val("Text"), Val("txt")});
    Call(probe, "layer_text_framew", {id, Val(width)});
    ASSERT_EQ(h.RunFrames(1), 1);
    const int whole = WhiteIn(h, kLeft, kRoomW);
    ASSERT_GT(whole, 0);
    EXPECT_EQ(WhiteIn(h, 0, kLeft), 0);
    for (int over : {2, 3}) {
        SCOPED_TRACE(over);
        Call(probe, "layer_text_framew", {id, Val(width - over)});
        ASSERT_EQ(h.RunFrames(2), 2);
        const int outside = WhiteIn(h, 0, kLeft), inside = WhiteIn(h, kLeft, kRoomW);
        if (over == 2) {
            EXPECT_GT(outside, 0);  // the line starts 2 pixels left of its frame
            EXPECT_EQ(outside + inside, whole);
        } else {
            EXPECT_EQ(outside, 0);
            EXPECT_GT(inside, 0);
            EXPECT_LT(inside, whole);
        }
    }
    // Back to a frame it fits: nothing of the clip is left behind.
    Call(probe, "layer_text_framew", {id, Val(width)});
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(WhiteIn(h, kLeft, kRoomW), whole);
}

// Pure-colour pixels (0xBBGGRR) in the rows [y0, y1) of the window.
int ColourIn(const E2EHarness& h, uint32_t bgr, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < kRoomW; ++x) n += (PixelAt(h, x, y) & 0xFFFFFF) == bgr ? 1 : 0;
    return n;
}

// Two clipped texts in one view over the same letters: the white one below leaves no stencil mark
// behind, so the magenta one above shows only inside its own short frame, not over the white
// letters further down.
TEST(RoomDrawOnDevice, AClippedTextLeavesNoStencilMarkForTheNextInTheSameView) {
    constexpr int kLeft = 9, kTop = 4, kScale = 3, kOverFrameRows = 4;
    LayerTextInfo under;
    under.name = "under";
    under.x = kLeft;
    under.y = kTop;
    under.font = 99;  // the built-in font
    under.xscale = under.yscale = kScale;
    under.text = "MM";
    under.alignment = 2;
    under.wrap = true;
    under.frameHeight = 100;
    LayerTextInfo over = under;
    over.name = "over";
    over.colour = 0xFFFF00FFu;
    over.frameHeight = kOverFrameRows;
    LayerInfo below = RoomLayer("Under", 4, 3, -150), above = RoomLayer("Over", 6, 3, -160);
    below.texts = {under};
    above.texts = {over};
    E2EHarness h(TileRoom({below, above}));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const int width = static_cast<int>(Call(probe, "string_width", {Val("MM")}).Real());
    const int height = static_cast<int>(Call(probe, "string_height", {Val("MM")}).Real());
    ASSERT_GT(kTop + kScale * height, 20);
    // Both frames 3 pixels narrower than the line: both are clipped, with their letters in the same
    // places.
    for (const auto& [layer, name] : {std::pair{"Under", "under"}, std::pair{"Over", "over"}}) {
        const Val id = Call(probe, "layer_text_get_id", {Val(layer), Val(name)});
        Call(probe, "layer_text_framew", {id, Val(width - 3)});
    }
    ASSERT_EQ(h.RunFrames(1), 1);
    const int overFrameEnd = kTop + kScale * (kOverFrameRows + 1) + 1;
    EXPECT_GT(ColourIn(h, 0xFF00FF, kTop, overFrameEnd), 0);
    EXPECT_GT(ColourIn(h, 0xFFFFFF, overFrameEnd, kRoomH), 0);
    EXPECT_EQ(ColourIn(h, 0xFF00FF, overFrameEnd, kRoomH), 0);
}

std::vector<std::string> g_lines;

// A background without a sprite fills the whole target, whatever world matrix is in force.
TEST(RoomDrawOnDevice, ASpritelessBackgroundFillsTheTargetWhateverTheMatrices) {
    LayerInfo fill = RoomLayer("Fill", 5, 1, 500);
    fill.bgColour = 0xFFFF8040u;
    E2EHarness h(TileRoom({fill}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 20, 28), 0xFFFF8040u)) << std::hex << PixelAt(h, 20, 28);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Call(probe, "instance_create_depth", {Val(0), Val(0), Val(-100), Val(1)});
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(NearColour(PixelAt(h, 20, 28), 0xFFFF8040u)) << std::hex << PixelAt(h, 20, 28);
    EXPECT_TRUE(NearColour(PixelAt(h, 1, 4), 0xFFFF8040u))
        << std::hex << PixelAt(h, 1, 4);  // the tiles moved away
}

// A view drawing into its own surface remembers that surface's texture while it is drawn; the
// next frame's views start without it.
TEST(RoomDrawOnDevice, AViewSurfaceTextureIsRememberedWhileItsViewIsDrawn) {
    E2EHarness h(TileRoom({}, 1, true));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const Val surface = Call(probe, "surface_create", {Val(kRoomW), Val(kRoomH)});
    Call(probe, "view_set_surface_id", {Val(1), surface});
    const int texture = static_cast<int>(Call(probe, "surface_get_texture", {surface}).Real());
    g_seen.clear();
    ASSERT_EQ(h.RunFrames(2), 2);
    const std::string inSurface = "draw 1 " + std::to_string(texture);
    EXPECT_EQ(g_seen,
              (std::vector<std::string>{"draw 0 -1", inSurface, "gui", "draw 0 -1", inSurface, "gui"}));
}

// Until a layer has a script, a draw-type event that one instance alone could run goes straight to
// it, and one that no object has is skipped; either way the instance runs it once, as the walk of
// the layers would.
TEST(RoomDrawOnDevice, ADrawEventOfOneInstanceTakesTheShortcut) {
    E2EHarness h(TileRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const auto guiRuns = [&] {
        g_seen.clear();
        const int64_t before = Room_SingleInstanceDrawCount();
        EXPECT_EQ(h.RunFrames(1), 1);
        return std::to_string(std::count(g_seen.begin(), g_seen.end(), "gui")) + " shortcut " +
               std::to_string(Room_SingleInstanceDrawCount() - before);
    };
    EXPECT_EQ(guiRuns(), "1 shortcut 1");
    // Two instances: the layers are walked.
    const Val second = Call(probe, "instance_create_depth", {Val(0), Val(0), Val(-100), Val(0)});
    EXPECT_EQ(guiRuns(), "2 shortcut 0");
    Call(probe, "instance_destroy", {second});
    EXPECT_EQ(guiRuns(), "1 shortcut 1");
    // On a hidden layer the one instance runs nothing.
    Call(probe, "layer_set_visible", {Val("Instances"), Val(0)});
    EXPECT_EQ(guiRuns(), "0 shortcut 1");
    Call(probe, "layer_set_visible", {Val("Instances"), Val(1)});
    // A layer script turns the shortcut off for good.
    Call(probe, "layer_script_begin", {Val("TilesA"), Val(0)});
    EXPECT_EQ(guiRuns(), "1 shortcut 0");
}

// texturegroup_set_mode's debug argument shows the table of the groups (the runner's own left out)
// with their status, drawn by the debug text pass.
TEST(RoomDrawOnDevice, TextureGroupTableFollowsTheDebugMode) {
    E2EHarness h(TileRoom({}, 5));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const auto textPixels = [&] {
        int n = 0;
        for (int y = 98; y < 112; ++y)
            for (int x = 14; x < 120; ++x) n += (PixelAt(h, x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        return n;
    };
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(textPixels(), 0);
    Call(probe, "texturegroup_set_mode", {Val(0), Val(1)});
    // The table's bit and the overlay's shown bit.
    EXPECT_EQ(g_DebugOverlay.openMask & 0x400000FFu, 0x40000080u);
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_GT(textPixels(), 20);

    // What it draws, and where.
    const TextureGroupInfoHooks real = TextureGroup_InfoHooks();
    TextureGroupInfoHooks recording = real;
    recording.drawOutlinedText = [](float x, float y, uint32_t, uint32_t, const char* text) {
        g_lines.push_back(std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
                          " " + text);
        return 0;
    };
    TextureGroup_SetInfoHooks(recording);
    // A group neither fetched nor loaded (a dynamic group without pages counts as fetched).
    TextureGroup_Get(2)->fetched = 0;
    TextureGroup_Get(2)->loaded = 0;
    g_lines.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"15,100 Texture Group Info",
                                                 "15,130 Name:", "215,130 Status:", "15,145 grp_tiles",
                                                 "215,145 Fetched", "15,160 grp_later", "215,160 Unloaded"}));
    Call(probe, "texturegroup_set_mode", {Val(0), Val(0)});
    // Off clears the table's bit only.
    EXPECT_EQ(g_DebugOverlay.openMask & 0x400000FFu, 0x40000000u);
    g_lines.clear();
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_TRUE(g_lines.empty());
    TextureGroup_SetInfoHooks(real);
}

void (*g_runnerQueue)(uint16_t, const char*) = nullptr;
void (*g_runnerPopTime)(int64_t) = nullptr;
int g_pops = 0;

// While profiling, taking the application surface off the target stack is timed into the
// profiler's counter, and each view's drawing is a section of its own.
TEST(RoomDrawOnDevice, ProfilingTimesTheApplicationSurfacePop) {
    E2EHarness h(TileRoom());
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(Profiler::Initialised());
    g_runnerPopTime = g_ProfilerSections.addSurfacePopTime;
    ASSERT_NE(g_runnerPopTime, nullptr);
    g_ProfilerSections.addSurfacePopTime = [](int64_t microseconds) {
        ++g_pops;
        g_runnerPopTime(microseconds);
    };
    g_pops = 0;
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(g_pops, 0);
    Profiler::SetEnabled(true);
    ASSERT_EQ(h.RunFrames(3), 3);
    EXPECT_EQ(g_pops, 3);
    EXPECT_GE(Profiler::SurfacePopTime(), 0);
    uint64_t viewSections = 0;
    for (const ProfileNode& n : Profiler::Nodes())
        if (n.idWord == (uint32_t{PROFILE_RUNNER} << 28 | PROFILE_DRAW_THE_ROOM)) viewSections += n.calls;
    EXPECT_EQ(viewSections, 3u);
    Profiler::SetEnabled(false);
    g_ProfilerSections.addSurfacePopTime = g_runnerPopTime;
}

// Creating, resizing and freeing a surface each queue a surface line for an attached debugger.
TEST(RoomDrawOnDevice, SurfaceChangesAreQueuedForTheDebugger) {
    E2EHarness h(TileRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    g_runnerQueue = g_DebugOutputHooks.queue;
    g_DebugOutputHooks.queue = [](uint16_t kind, const char* text) {
        if (kind == kDebugOutputTexturesKind) g_lines.emplace_back(text);
        if (g_runnerQueue) g_runnerQueue(kind, text);
    };
    g_lines.clear();
    const Val surface = Call(probe, "surface_create", {Val(8), Val(4)});
    const int id = static_cast<int>(surface.Real());
    Call(probe, "surface_resize", {surface, Val(16), Val(12)});
    // Refused as given, with no line and no change: a size past 2^32 must not wrap into range.
    const double refused[][2] = {{0, 12}, {8192.5, 12}, {4294967297.0, 12}, {12, 1e10}, {-4294967280.0, 12}};
    for (const auto& size : refused) {
        EXPECT_EQ(ErrorOf([&] {
                      Call(probe, "surface_resize", {surface, Val(size[0]), Val(size[1])});
                  }),
                  "Invalid surface dimensions")
            << size[0] << " x " << size[1];
    }
    EXPECT_EQ(Call(probe, "surface_get_width", {surface}).Real(), 16);
    Call(probe, "surface_free", {surface});
    g_DebugOutputHooks.queue = g_runnerQueue;
    const std::string n = std::to_string(id);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Create 8x4 surface (id " + n + ")",
                                                 "Resize surface to 16x12 (id " + n + ")",
                                                 "Free surface (id " + n + ")"}));
}

}  // namespace

}  // namespace e2e_roomdraw_extra
