// Sprites in a running game, read back as a player sees them: the frame an instance's default draw
// shows, the pixels and boxes of sprites made at run time, and what the collision queries answer
// about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/async/async_queue.h"
#include "platform/skeleton/skeleton.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "tests/core/file_text.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_sprite_rules {

namespace {

// RGBA bytes of four 8 x 8 frames side by side: red, green, blue, yellow.
constexpr uint32_t kFrameColours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};

// Image Loaded events by file name: status, and how many arrived for it.
std::map<std::string, std::pair<double, int>> g_loaded;

void ImageLoadedHandler(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val map(static_cast<double>(g_AsyncLoadMap));
    const std::string file = Call(self, "ds_map_find_value", {map, Val("filename")}).Text();
    g_loaded[file].first = Call(self, "ds_map_find_value", {map, Val("status")}).Real();
    ++g_loaded[file].second;
}

// The probe's Step (the test's code), Draw Begin (the draw closure) and Image Loaded handlers.
const CompiledFunctionTable& RulesTable() {
    static const CompiledFunctionDef defs[] = {
        {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
        {"zvl_Object_obj_probe_Draw_72", AsCompiled(&DrawProbe_Handler)},
        {"zvl_Object_obj_probe_Other_60", AsCompiled(&ImageLoadedHandler)}};
    static const CompiledFunctionTable table{defs, 3};
    return table;
}

std::string Png(const std::string& name, const std::vector<uint32_t>& px, int32_t w, int32_t h) {
    const std::string path = ::testing::TempDir() + "/" + name;
    if (!Image_WritePNGFile(path.c_str(), px.data(), w, h)) return {};
    return ReadFileText(path);
}

std::vector<uint8_t> FourFramePage() {
    std::vector<uint8_t> px(32 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(&px[static_cast<size_t>(y * 32 + x) * 4], &kFrameColours[x / 8], 4);
    return px;
}

// A game whose probe shows "spr_four" (four coloured frames, origin at the centre) at (12, 12) with
// its default draw, and whose second object "obj_other" shows it too.
E2EOptions FourFrameGame() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.roomWidth = 64;
    setup.roomHeight = 32;
    setup.displayName = "e2e sprite rules";
    setup.probeX = 12;
    setup.probeY = 12;
    setup.probeSprite = 0;
    // Step runs the test's code; Draw Begin (the table's second entry) runs the draw closure, after
    // the animation step and before any instance draws.
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[7] = {{60, 2}};
    setup.probeEvents[8] = {{72, 1}};
    ObjectInfo other;
    other.name = "obj_other";
    other.sprite = 0;
    setup.moreObjects = {other};
    const std::vector<uint8_t> px = FourFramePage();
    setup.texturePages = {ProbeGame_PixelPage(px, 32, 8)};
    setup.moreChunks = [](DataFileWriter& w) {
        std::vector<TexturePageEntry> entries;
        for (int16_t f = 0; f < 4; ++f)
            entries.push_back({static_cast<int16_t>(f * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
        SpriteInfo four;
        four.name = "spr_four";
        four.width = four.height = 8;
        four.originX = four.originY = 4;
        four.bboxRight = four.bboxBottom = 7;
        for (size_t e : at) four.frames.push_back({"TPAG", e});
        Zvpack_WriteSPRT(w, {four});
    };
    g_loaded.clear();
    E2EOptions o = ProbeGameOptions(RulesTable(), setup);
    o.realGpu = true;
    return o;
}

// Which of the four frame colours a read-back pixel (0xAABBGGRR) is, -1 for none.
int FrameOf(uint32_t pixel) {
    for (int f = 0; f < 4; ++f)
        if ((pixel & 0xFFFFFFu) == (kFrameColours[f] & 0xFFFFFFu)) return f;
    return -1;
}

}  // namespace

// An instance drawn without transform (scale 1, angle 0, white, opaque) takes the simple draw, which
// truncates its image index before wrapping it: -0.5 shows frame 0. A mirrored instance takes the
// full draw, which floors it: -0.5 shows the last frame.
TEST(SpriteRulesE2E, DefaultDrawPicksTheFrameByItsOwnRule) {
    auto h = std::make_unique<E2EHarness>(FourFrameGame());
    ASSERT_TRUE(h->Start());
    CInstance* probe = h->FirstInstance("obj_probe");
    ASSERT_TRUE(probe);
    CInstance* mirrored = nullptr;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        Call(self, "instance_create_depth", {Val(40), Val(12), Val(0), Val(1)});
        mirrored = h->FirstInstance("obj_other");
        ASSERT_TRUE(mirrored);
        mirrored->SetImageXScale(-1);
    }));
    ASSERT_TRUE(mirrored);
    // The animation step wraps a negative index; the draw sees it as set just before.
    DrawProbe_Closure() = [&](CInstance*) {
        for (CInstance* inst : {probe, mirrored}) inst->SetImageIndex(-0.5f);
    };
    EXPECT_TRUE(probe->instFlags & InstanceFlags::SimpleDraw);
    EXPECT_FALSE(mirrored->instFlags & InstanceFlags::SimpleDraw);
    h->RunFrames(1);
    uint32_t simple = 0, full = 0;
    ASSERT_TRUE(h->Pixel(12, 12, &simple));
    ASSERT_TRUE(h->Pixel(40, 12, &full));
    EXPECT_EQ(FrameOf(simple), 0) << std::hex << simple;
    EXPECT_EQ(FrameOf(full), 3) << std::hex << full;
    DrawProbe_Closure() = nullptr;
}

// Images loaded at run time: a 4 x 4 image whose solid part is (1, 1)-(2, 2) keeps that box through
// sprite_add (background kept) and sprite_add_ext (trimmed frames), so instances do not collide on
// its clear margin; removing the background keys on the colour alone, bleeds colour into the cleared
// pixels, makes the rest opaque and, smoothed, softens the edges; the asynchronous road names the
// format it could not decode and posts nothing for a vector file it read at once.
TEST(SpriteRulesE2E, RuntimeImagesAreConvertedAndKeepTheirOpaqueBounds) {
    std::vector<uint32_t> dot(16, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x) dot[static_cast<size_t>(y * 4 + x)] = 0xFF0000FFu;
    // RGBA words: red at half alpha, green, and blue, the colour of the last row's first pixel.
    const uint32_t R = 0x800000FFu, G = 0xFF00FF00u, B = 0xFFFF0000u;
    const std::vector<uint32_t> keyed = {R, G, B, G, 0xFF0000FFu, G, B, G, 0xFF0000FFu};
    VectorPayloadInfo square;
    square.shapes = {{0xFF00FF00u, {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{{0, 1, 2}}, {{2, 3, 0}}}}};
    square.right = square.bottom = 6;
    const std::vector<uint8_t> kks = Zvpack_VectorPayload(square);
    E2EOptions o = FourFrameGame();
    o.files = {{"dot.png", Png("rules_dot.png", dot, 4, 4)},
               {"keyed.png", Png("rules_keyed.png", keyed, 3, 3)},
               {"shape.kks", std::string(kks.begin(), kks.end())},
               {"damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "no image after the signature"}};
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    int added = -1, ext = -1, key = -1, shape = -1, damaged = -1;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        added = static_cast<int>(
            Call(self, "sprite_add", {Val("dot.png"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real());
        ext = static_cast<int>(
            Call(self, "sprite_add_ext", {Val("dot.png"), Val(1), Val(0), Val(0), Val(0)}).Real());
        key = static_cast<int>(
            Call(self, "sprite_add", {Val("keyed.png"), Val(1), Val(1), Val(1), Val(0), Val(0)}).Real());
        shape = static_cast<int>(
            Call(self, "sprite_add_ext", {Val("shape.kks"), Val(1), Val(0), Val(0), Val(0)}).Real());
        damaged = static_cast<int>(
            Call(self, "sprite_add_ext", {Val("damaged.png"), Val(1), Val(0), Val(0), Val(0)}).Real());
        Call(self, "instance_create_depth", {Val(20), Val(20), Val(0), Val(1)});
    }));
    ASSERT_GE(added, 0);
    ASSERT_GE(ext, 0);
    ASSERT_GE(key, 0);
    EXPECT_GE(shape, 0);
    ASSERT_TRUE(
        h->RunUntil([] { return g_loaded.count("dot.png") && g_loaded.count("damaged.png"); }, 20000));
    h->RunFrames(2);

    for (int index : {added, ext}) {
        SCOPED_TRACE(index == added ? "sprite_add" : "sprite_add_ext");
        int box[4] = {};
        EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
            const char* names[4] = {"sprite_get_bbox_left", "sprite_get_bbox_top", "sprite_get_bbox_right",
                                    "sprite_get_bbox_bottom"};
            for (int k = 0; k < 4; ++k) box[k] = static_cast<int>(Call(self, names[k], {Val(index)}).Real());
        }));
        EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{1, 1, 2, 2}));
        // An instance showing the sprite at (20, 20) is hit on its solid part only.
        double margin = 0, solid = 0;
        EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
            CInstance* other = h->FirstInstance("obj_other");
            ASSERT_TRUE(other);
            h->SetInstanceVar(other, "sprite_index", Val(index).v);
            other->SetPosition(20, 20);
            margin = Call(self, "collision_point", {Val(20.5), Val(20.5), Val(1), Val(0), Val(1)}).Real();
            solid = Call(self, "collision_point", {Val(21.5), Val(21.5), Val(1), Val(0), Val(1)}).Real();
        }));
        EXPECT_EQ(margin, -4);
        EXPECT_NE(solid, -4);
    }
    // The asynchronous road's frame is trimmed to the solid pixels.
    const TPageEntry* e = Sprite_Data(ext)->GetTPE(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::vector<int>({e->xOffset, e->yOffset, e->cropWidth, e->cropHeight, e->frameWidth}),
              (std::vector<int>{1, 1, 2, 2, 4}));

    // The keyed image: blue cleared wherever it is, each cleared pixel takes its first opaque
    // neighbour's colour (left, right, above, below), the half-alpha red becomes opaque, and each
    // pixel next to a cleared one gives up 32 of alpha per cleared neighbour.
    const CSprite* k = Sprite_Data(key);
    ASSERT_TRUE(k && !k->bitmaps.empty());
    const std::vector<uint32_t>& px = k->bitmaps[0]->pixels;
    const uint32_t want[9] = {0xFF0000FFu, 0xDF00FF00u, 0x0000FF00u, 0xDF00FF00u, 0xBF0000FFu,
                              0xDF00FF00u, 0x0000FF00u, 0xDF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(px[static_cast<size_t>(i)], want[i]) << "pixel " << i << std::hex;
    // Drawn over the black room: the once half-clear red is full red, the softened centre darker.
    DrawProbe_Closure() = [&](CInstance* self) {
        Call(self, "draw_sprite", {Val(key), Val(0), Val(50), Val(20)});
    };
    h->RunFrames(1);
    DrawProbe_Closure() = nullptr;
    uint32_t corner = 0, centre = 0, cleared = 0;
    ASSERT_TRUE(h->Pixel(50, 20, &corner));
    ASSERT_TRUE(h->Pixel(51, 21, &centre));
    ASSERT_TRUE(h->Pixel(52, 20, &cleared));
    EXPECT_GE(corner & 0xFF, 0xFDu) << std::hex << corner;
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0xBF, 3) << std::hex << centre;
    EXPECT_EQ(cleared & 0xFFFFFFu, 0u) << std::hex << cleared;

    // The vector file was read at once and posts no Image Loaded event; the damaged PNG names its
    // format on the console and ends in status -5.
    EXPECT_EQ(g_loaded.count("shape.kks"), 0u);
    EXPECT_EQ(g_loaded["damaged.png"].first, -5);
    EXPECT_TRUE(h->ConsoleHas("sprite_add_ext() - couldn't decompress PNG")) << h->ConsoleText();
}

// A skeleton loaded at run time takes its box from its setup pose (the attachments' bounds, truncated)
// and its size from that box rounded; a setup pose whose default skin shows nothing takes the first
// skin that shows something.
TEST(SpriteRulesE2E, SkeletonSpritesTakeTheSetupPoseBox) {
    const std::string json = HeroFixture("hero.json"), atlas = HeroFixture("hero.atlas");
    const std::string body = R"("body": {"body": {"x": 8, "rotation": -90, "width": 8, "height": 16}},)";
    const std::string head = R"("head": {"head": {"x": 4, "rotation": -90, "width": 8, "height": 8}},)";
    const std::string sword = R"("weapon": {"weapon": {"path": "sword", "x": 2, "width": 4, "height": 16}},)";
    auto without = [](std::string text, const std::string& cut, const std::string& put) {
        const size_t at = text.find(cut);
        return at == std::string::npos ? std::string() : text.replace(at, cut.size(), put);
    };
    // Only the knight skin shows anything; and the same sword shown by the default skin.
    const std::string bare = without(without(json, body, ""), head, "");
    const std::string swordOnly = without(without(json, body, sword), head, "");
    ASSERT_FALSE(bare.empty());
    ASSERT_FALSE(swordOnly.empty());
    const std::vector<uint8_t> page = HeroPagePixels();
    std::vector<uint32_t> px(page.size() / 4);
    std::memcpy(px.data(), page.data(), page.size());
    E2EOptions o = FourFrameGame();
    o.files = {{"hero.png", Png("rules_hero.png", px, 32, 32)},
               {"hero.json", json},
               {"hero.atlas", atlas},
               {"bare.json", bare},
               {"bare.atlas", atlas},
               {"sword.json", swordOnly},
               {"sword.atlas", atlas}};
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    std::map<std::string, std::vector<int>> got;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        for (const char* file : {"hero.json", "bare.json", "sword.json"}) {
            const Val s = Call(self, "sprite_add", {Val(file), Val(1), Val(0), Val(0), Val(0), Val(0)});
            for (const char* f : {"sprite_get_bbox_left", "sprite_get_bbox_top", "sprite_get_bbox_right",
                                  "sprite_get_bbox_bottom", "sprite_get_width", "sprite_get_height"})
                got[file].push_back(static_cast<int>(Call(self, f, {s}).Real()));
        }
    }));
    // The hero stands y up from its root: body and head span x 6 to 14 and y 0 to 38, turned over
    // into a y-down box (edges truncated: 5.99... gives 5).
    EXPECT_EQ(got["hero.json"], (std::vector<int>{5, -38, 14, 0, 8, 38}));
    EXPECT_EQ(got["bare.json"], got["sword.json"]);
    EXPECT_GT(got["sword.json"][4], 1) << "the sword's box";
}

namespace {

// A game with a 6 x 4 tilemap "Tiles" of 8 x 8 cells over the room's top-left: tile 1 (fully solid)
// in cell (2, 2), tile 2 (solid in its left half) in cell (4, 2). The tileset's collision sprite
// "spr_tiles" (index 1) holds the three tiles side by side with a precise mask; "obj_other" shows
// "spr_square" (index 0), an 8 x 8 square with its origin at the centre that collides by its box.
E2EOptions TileGame() {
    StepProbe_Reset();
    g_loaded.clear();
    std::vector<uint8_t> px(32 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x >= 8 && x < 20) || x >= 24) std::memset(&px[static_cast<size_t>(y * 32 + x) * 4], 0xFF, 4);
    ProbeGameSetup setup;
    setup.displayName = "e2e tile collision";
    setup.roomWidth = 64;
    setup.roomHeight = 48;
    ObjectInfo other;
    other.name = "obj_other";
    other.sprite = 0;
    setup.moreObjects = {other};
    setup.texturePages = {ProbeGame_PixelPage(px, 32, 8)};
    setup.editRoom = [](RoomInfo& room) {
        LayerInfo tiles = ProbeGame_TileLayer("Tiles", 2, 100, 0, 6, 4);
        tiles.cells[2 * 6 + 2] = 1;
        tiles.cells[2 * 6 + 4] = 2;
        room.layers.push_back(tiles);
    };
    setup.moreChunks = [px](DataFileWriter& w) {
        const std::vector<size_t> at =
            Zvpack_WriteTPAG(w, {{24, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, {0, 0, 24, 8, 0, 0, 24, 8, 24, 8, 0}});
        SpriteInfo square;
        square.name = "spr_square";
        square.width = square.height = 8;
        square.originX = square.originY = 4;
        square.bboxRight = square.bboxBottom = 7;
        square.collisionKind = 0;
        square.frames = {{"TPAG", at[0]}};
        std::vector<uint8_t> solid(8 * 8 * 4, 0xFF);
        square.masks = {Zvpack_PackSpriteMask(solid.data(), 8, 8, 0, 0, 7, 7)};
        SpriteInfo tiles;
        tiles.name = "spr_tiles";
        tiles.width = 24;
        tiles.height = 8;
        tiles.bboxLeft = 8;
        tiles.bboxRight = 19;
        tiles.bboxBottom = 7;
        tiles.frames = {{"TPAG", at[1]}};
        std::vector<uint8_t> tileRgba(24 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            std::memcpy(&tileRgba[static_cast<size_t>(y) * 96], &px[static_cast<size_t>(y) * 128], 96);
        tiles.masks = {Zvpack_PackSpriteMask(tileRgba.data(), 24, 8, 8, 0, 19, 7)};
        Zvpack_WriteSPRT(w, {square, tiles});
        BackgroundInfo tileset;
        tileset.name = "ts_tiles";
        tileset.entry = {"TPAG", at[1]};
        tileset.tileWidth = tileset.tileHeight = 8;
        tileset.tileColumns = 3;
        tileset.tileCount = 3;
        tileset.collisionSprite = 1;
        Zvpack_WriteBGND(w, {tileset});
    };
    return ProbeGameOptions(RulesTable(), setup);
}

}  // namespace

// Tilemap queries through the sprites' tile tests. An instance's box only gates the test: a square
// turned 45 degrees whose box reaches a solid tile with its empty corner does not touch it. A box
// that holds no pixel centre still samples the pixel it lies in. Without masks the ellipse test
// takes whole-pixel points up to the ceiling of the overlap, so an ellipse reaching 0.1 px into a
// cell touches it. A line across the half-solid tile hits on its solid half only.
TEST(SpriteRulesE2E, TilemapCollisionSamplesThroughTheSpritesTileTests) {
    auto h = std::make_unique<E2EHarness>(TileGame());
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        const Val map = Call(self, "layer_tilemap_get_id", {Call(self, "layer_get_id", {Val("Tiles")})});
        Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(1)});
        CInstance* square = h->FirstInstance("obj_other");
        ASSERT_TRUE(square);
        square->SetImageAngle(45);
        auto place = [&](float x, float y) {
            return Call(square, "place_meeting", {Val(x), Val(y), map}).Real() != 0;
        };
        // The turned square's corner lies 8.4 px (along the axes) from the tile's corner at (16, 16),
        // while its box reaches 1.46 px into the tile.
        EXPECT_FALSE(place(11.8f, 11.8f));
        EXPECT_TRUE(place(14, 14));
        square->SetImageAngle(0);
        EXPECT_TRUE(place(13, 13)) << "unturned, its box is its shape";
        EXPECT_FALSE(place(12, 12));

        auto rect = [&](float x1, float y1, float x2, float y2, bool precise) {
            return Call(self, "collision_rectangle",
                        {Val(x1), Val(y1), Val(x2), Val(y2), map, Val(precise), Val(1)})
                       .Real() != -4;
        };
        EXPECT_TRUE(rect(16.6f, 16.6f, 16.9f, 16.9f, true)) << "inside a solid pixel, off its centre";
        EXPECT_FALSE(rect(36.6f, 16.6f, 36.9f, 16.9f, true)) << "inside a clear pixel of tile 2";
        EXPECT_TRUE(rect(36.6f, 16.6f, 36.9f, 16.9f, false)) << "without precision the cell decides";

        auto ellipse = [&](float x1, float y1, float x2, float y2, bool precise) {
            return Call(self, "collision_ellipse",
                        {Val(x1), Val(y1), Val(x2), Val(y2), map, Val(precise), Val(1)})
                       .Real() != -4;
        };
        EXPECT_TRUE(ellipse(23.9f, 16, 31.9f, 24, false));
        EXPECT_FALSE(ellipse(24.1f, 16, 31.9f, 24, false));
        EXPECT_FALSE(ellipse(36.5f, 16, 44, 24, true)) << "over tile 2's clear half and the empty cell";
        EXPECT_TRUE(ellipse(33, 16, 41, 24, true));

        auto line = [&](float x1, float y1, float x2, float y2) {
            return Call(self, "collision_line", {Val(x1), Val(y1), Val(x2), Val(y2), map, Val(1), Val(1)})
                       .Real() != -4;
        };
        EXPECT_FALSE(line(37, 20, 46, 20));
        EXPECT_TRUE(line(46, 20, 35, 18));
        EXPECT_TRUE(line(34, 10, 34, 30)) << "a vertical line through the solid half";
    }));
}

// A skeleton sprite of the data file that does not load is reported between two pairs of lines of
// 77 "!", and the report becomes the skeleton's error text. Once the data is loaded the game ends with
// an error naming how many such sprites there were and the last report.
TEST(SpriteRulesE2E, AnInvalidSkeletonIsReported) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e invalid skeleton";
    setup.moreChunks = [](DataFileWriter& w) {
        WriteHeroSprites(w, {}, HeroFixture("hero.json").substr(0, 120));
    };
    auto h = std::make_unique<E2EHarness>(ProbeGameOptions(RulesTable(), setup));
    ASSERT_TRUE(h->Start());
    const CSprite* s = Sprite_Data(0);
    ASSERT_TRUE(s && s->skeleton);
    const std::string& error = s->skeleton->error;
    EXPECT_EQ(error.rfind("Spine Error Detected: spr_hero - ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("Spine Error Detected: spr_hero - ").size()) << "the kit's reason";
    const std::vector<std::string>& lines = h->ConsoleLines();
    size_t at = 0;
    while (at < lines.size() && lines[at] != error) ++at;
    ASSERT_LT(at, lines.size()) << h->ConsoleText();
    ASSERT_GE(at, 2u);
    ASSERT_LT(at + 2, lines.size());
    for (size_t k : {at - 2, at - 1, at + 1, at + 2}) EXPECT_EQ(lines[k], std::string(77, '!'));

    EXPECT_TRUE(h->ConsoleHas("ERROR!!! :: Spine Errors Detected: 1 errors found - last error:"))
        << h->ConsoleText();
    const std::string text = h->ConsoleText();
    EXPECT_NE(text.find("last error:\n" + error + "\n see console output for further errors"),
              std::string::npos)
        << text;
    h->RunFrames(3);
    EXPECT_FALSE(h->Running()) << "the error ends the game";
}

// Played backwards while the walk mixes into itself anew, the walk being mixed out goes back in time
// too: one frame back (at the sprite's 30 frames a second) takes its hip, at 45 degrees past the
// setup pose half way through, back to 42, and the new walk (wrapped to its end, 87) takes a
// thirtieth of its mix: the hip turns back by about 1.5 degrees. Held still, the old walk would keep
// its 45 and the hip would turn on towards the new walk's 87.
TEST(SpriteRulesE2E, ASkeletonPlayedBackwardsRewindsTheAnimationItMixesFrom) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e skeleton mix";
    setup.probeX = 80;
    setup.probeY = 60;
    setup.probeSprite = 0;
    setup.moreChunks = [](DataFileWriter& w) { WriteHeroSprites(w); };
    auto h = std::make_unique<E2EHarness>(ProbeGameOptions(RulesTable(), setup));
    ASSERT_TRUE(h->Start());
    double map = -1;
    auto hipAngle = [&](CInstance* self) {
        Call(self, "skeleton_bone_state_get", {Val("hip"), Val(map)});
        return Call(self, "ds_map_find_value", {Val(map), Val("angle")}).Real();
    };
    ASSERT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        map = Call(self, "ds_map_create").Real();
        self->imageSpeed = 0;
        self->SetImageIndex(0);
        Call(self, "skeleton_animation_mix", {Val("walk"), Val("walk"), Val(1)});
    }));
    // Half the walk's length in one go: a step that long keeps no direction, so the step back below
    // is taken as one.
    ASSERT_TRUE(StepProbe_Run(*h, [&](CInstance* self) { self->SetImageIndex(15); }));
    double before = 0, after = 0;
    ASSERT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        before = hipAngle(self);
        Call(self, "skeleton_animation_set", {Val("walk")});
    }));
    ASSERT_TRUE(StepProbe_Run(*h, [&](CInstance* self) { self->SetImageIndex(14); }));
    ASSERT_TRUE(StepProbe_Run(*h, [&](CInstance* self) { after = hipAngle(self); }));
    const double held = 90 * (0.5 - 1.0 / 30), fresh = 90 * (1 - 1.0 / 30), mix = 1.0 / 30;
    EXPECT_NEAR(after - before, held + (fresh - held) * mix - 45, 0.3) << before << " -> " << after;
}

// A data file whose texture page is a raw image of 16-bit pixels (format word 1): reading one of its
// sprite's frames back, as sprite_duplicate must, names the page's format in the error.
TEST(SpriteRulesE2E, AFrameOnAPageOfAnotherFormatIsNotReadBack) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e raw page";
    TexturePageInfo page;
    page.width = page.height = 8;
    std::vector<uint8_t> raw(16 + 8 * 8 * 2, 0xFF);
    const uint32_t header[4] = {0x20574152u /* "RAW " */, 8, 8, 1};
    std::memcpy(raw.data(), header, sizeof header);
    page.data = raw;
    setup.texturePages = {page};
    setup.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
        SpriteInfo plain;
        plain.name = "spr_raw";
        plain.width = plain.height = 8;
        plain.bboxRight = plain.bboxBottom = 7;
        plain.frames = {{"TPAG", at[0]}};
        Zvpack_WriteSPRT(w, {plain});
    };
    auto h = std::make_unique<E2EHarness>(ProbeGameOptions(RulesTable(), setup));
    ASSERT_TRUE(h->Start());
    EXPECT_TRUE(StepProbe_Run(*h, [](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] { Call(self, "sprite_duplicate", {Val(0)}); }),
                  "GenerateBitmapDataForFrame() - can't use texture with format surface_rgba4unorm, must be "
                  "surface_rgba8unorm");
    }));
}

// Each size of the legacy firework has its own particle type (with its own gravity and the three
// alphas), so a large firework leaves a small one's particles as they were; a stretched particle of a
// skeleton sprite spreads the skeleton's first animation over its life.
TEST(SpriteRulesE2E, FireworksKeepTheirTypesAndSkeletonParticlesStretch) {
    const std::vector<uint8_t> page = HeroPagePixels();
    std::vector<uint32_t> px(page.size() / 4);
    std::memcpy(px.data(), page.data(), page.size());
    E2EOptions o = FourFrameGame();
    o.files = {{"hero.png", Png("rules_hero2.png", px, 32, 32)},
               {"hero.json", HeroFixture("hero.json")},
               {"hero.atlas", HeroFixture("hero.atlas")}};
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    int hero = -1, system = -1;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        Call(self, "effect_create_above", {Val(3), Val(20), Val(20), Val(0), Val(0xFFFFFF)});
        Call(self, "effect_create_above", {Val(3), Val(40), Val(20), Val(2), Val(0xFFFFFF)});
        hero = static_cast<int>(
            Call(self, "sprite_add", {Val("hero.json"), Val(1), Val(0), Val(0), Val(0), Val(0)}).Real());
        system = static_cast<int>(Call(self, "part_system_create", {}).Real());
        const Val type = Call(self, "part_type_create", {});
        Call(self, "part_type_sprite", {type, Val(hero), Val(1), Val(1), Val(0)});
        Call(self, "part_type_life", {type, Val(100), Val(100)});
        Call(self, "part_particles_create", {Val(system), Val(30), Val(30), type, Val(1)});
    }));
    const float e = Effect_SizeFactor();
    const ParticleSystem* effects = ParticleSystem_Get(Effect_SystemAbove());
    ASSERT_TRUE(effects);
    std::map<int32_t, int> types;
    for (const ParticleEmitter* em : effects->emitters)
        for (int32_t i = 0; em && i < em->count; ++i) ++types[em->particles[static_cast<size_t>(i)].type];
    ASSERT_EQ(types.size(), 2u);
    std::vector<float> gravity;
    for (const auto& [type, count] : types) {
        const ParticleType* t = ParticleType_Get(type);
        ASSERT_TRUE(t);
        gravity.push_back(t->gravAmount / e);
        EXPECT_EQ(std::vector<float>({t->alpha1, t->alpha2, t->alpha3}), (std::vector<float>{1, 0.7f, 0.4f}));
        EXPECT_TRUE(count == 75 || count == 250) << count;
    }
    std::sort(gravity.begin(), gravity.end());
    EXPECT_NEAR(gravity[0], 0.1f, 1e-5);
    EXPECT_NEAR(gravity[1], 0.17f, 1e-5);

    h->RunFrames(3);
    const CSprite* s = Sprite_Data(hero);
    ASSERT_TRUE(s && s->skeleton && s->skeleton->data && !s->skeleton->data->animations.empty());
    const float duration = s->skeleton->data->animations[0]->duration;
    ASSERT_GT(duration, 0);
    const ParticleSystem* ps = ParticleSystem_Get(system);
    ASSERT_TRUE(ps && !ps->emitters.empty() && ps->emitters[0]->count == 1);
    const Particle& p = ps->emitters[0]->particles[0];
    EXPECT_GT(p.age, 0);
    EXPECT_NEAR(p.subimage, static_cast<float>(p.age) * duration / 100 + static_cast<float>(p.subimageStart),
                1e-4);
}

}  // namespace e2e_sprite_rules
