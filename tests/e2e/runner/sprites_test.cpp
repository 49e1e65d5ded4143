// Sprites in the running runner: a sprite written by zvpack (page, entry, SPRT record with its mask)
// is drawn by an instance's Draw event through draw_self and draw_sprite_ext, places the instance's
// bounding box, and describes itself through sprite_get_info.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/support/script_toolkit.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/async/async_queue.h"
#include "runner/sprites/sprite.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_sprites {

namespace {

using namespace zv;

CompiledNameEntry v_info_width{"info_width", -1};
CompiledNameEntry v_info_frames{"info_frames", -1};
CompiledNameEntry v_info_mask{"info_mask", -1};
CompiledNameEntry v_width{"width", -1};
CompiledNameEntry v_num_subimages{"num_subimages", -1};
CompiledNameEntry v_use_mask{"use_mask", -1};
CompiledNameEntry v_copy{"copy", -1};
CompiledNameEntry v_copy_frames{"copy_frames", -1};
ScriptBuiltin f_draw_self("draw_self");
ScriptBuiltin f_draw_sprite_ext("draw_sprite_ext");
ScriptBuiltin f_draw_sprite_stretched("draw_sprite_stretched");
ScriptBuiltin f_sprite_get_info("sprite_get_info");
ScriptBuiltin f_sprite_duplicate("sprite_duplicate");
ScriptBuiltin f_sprite_merge("sprite_merge");
ScriptBuiltin f_draw_sprite("draw_sprite");

// Draw:
//   draw_self();
//   draw_sprite_ext(spr_box, 0, 40, 24, 2, 2, 180, c_white, 1);
//   draw_sprite_stretched(spr_box, 0, 0, 40, 16, 4);
//   draw_sprite_stretched(spr_panel, 0, 48, 0, 16, 8);   // nine-slice
void BoxDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_box_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_self);
    Line(2);
    Call(f_draw_sprite_ext, 0, 0, 40, 24, 2, 2, 180, 0xFFFFFF, 1);
    Line(3);
    Call(f_draw_sprite_stretched, 0, 0, 0, 40, 16, 4);
    Line(4);
    Call(f_draw_sprite_stretched, 1, 0, 48, 0, 16, 8);
    Line(5);
    Call(f_draw_sprite, self[v_copy], 1, 56, 40);
    Line(6);
    Call(f_draw_sprite, 2, 0, 2, 30);  // the vector sprite
}

// Create: copy = sprite_duplicate(spr_box); sprite_merge(copy, spr_box);
void BoxCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_box_Create_0", inSelf, inOther);
    Line(1);
    self[v_copy] = Call(f_sprite_duplicate, 0).Int();
    Line(2);
    Call(f_sprite_merge, self[v_copy], 0);
}

// Step: var info = sprite_get_info(spr_box); info_width = info.width; ...
void BoxStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_box_Step_0", inSelf, inOther);
    Line(1);
    Value info = Call(f_sprite_get_info, 0);
    Line(2);
    self[v_info_width] = info[v_width];
    self[v_info_frames] = info[v_num_subimages];
    self[v_info_mask] = info[v_use_mask];
    Line(3);
    self[v_copy_frames] = Call(f_sprite_get_info, self[v_copy])[v_num_subimages];
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_box_Draw_0", AsCompiled(&BoxDraw)},
                                     {"zvl_Object_obj_box_Step_0", AsCompiled(&BoxStep)},
                                     {"zvl_Object_obj_box_Create_0", AsCompiled(&BoxCreate)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_self.entry,
                                             &f_draw_sprite_ext.entry,
                                             &f_draw_sprite_stretched.entry,
                                             &f_sprite_get_info.entry,
                                             &f_sprite_duplicate.entry,
                                             &f_sprite_merge.entry,
                                             &f_draw_sprite.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_info_width, &v_info_frames,   &v_info_mask,
                                             &v_width,      &v_num_subimages, &v_use_mask,
                                             &v_copy,       &v_copy_frames,   nullptr};
const CompiledFunctionTable kTable{kDefs, 3, kFunctionNames, kVariableNames, 8, 8};

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kBlack = 0xFF000000u;  // 0xAABBGGRR

// An 8 x 8 sprite, its left half red and its right half blue, with its top-left 2 x 2 corner clear.
std::vector<uint8_t> BoxPixels() {
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x < 2 && y < 2) continue;
            const uint32_t c = x < 4 ? kRed : kBlue;
            std::memcpy(&px[static_cast<size_t>(y * 8 + x) * 4], &c, 4);
        }
    return px;
}

// The general chunk and the code of a one-room game.
void Begin(DataFileWriter& w, const char* displayName, const CompiledFunctionTable& table) {
    GeneralInfo g;
    g.displayName = displayName;
    g.roomOrder = {0};
    g.windowWidth = 64;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 48;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, table);
}

// The one object and a 64 x 48 black room holding one instance of it at (x, y).
std::vector<uint8_t> Finish(DataFileWriter& w, const ObjectInfo& obj, int32_t x, int32_t y) {
    Zvpack_WriteOBJT(w, 17, {obj});
    RoomInfo room;
    room.name = "rm_sprites";
    room.width = 64;
    room.height = 48;
    room.colour = 0;
    room.instances = {{x, y, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

std::vector<uint8_t> SpriteGame() {
    DataFileWriter w;
    Begin(w, "e2e sprites", kTable);
    const std::vector<uint8_t> px = BoxPixels();
    TexturePageInfo page;
    page.width = 8;
    page.height = 8;
    page.data = Zvpack_EncodeQoif(px.data(), 8, 8, false);
    Zvpack_WriteTXTR(w, {page});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    SpriteInfo box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.bboxRight = box.bboxBottom = 7;
    box.originX = box.originY = 4;
    box.frames = {{"TPAG", at[0]}};
    box.masks = {Zvpack_PackSpriteMask(px.data(), 8, 8, 0, 0, 7, 7)};
    SpriteInfo panel = box;
    panel.name = "spr_panel";
    panel.originX = panel.originY = 0;
    panel.nineSlice = SpriteNineSliceInfo{2, 2, 2, 2, true, {}};
    SpriteInfo shape;
    shape.name = "spr_shape";
    shape.kind = 1;
    shape.width = shape.height = 10;
    shape.bboxRight = shape.bboxBottom = 9;
    VectorPayloadInfo square;
    square.shapes = {{kRed, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{0, 1, 2}}, {{2, 3, 0}}}}};
    square.right = square.bottom = 10;
    shape.vectorPayload = Zvpack_VectorPayload(square);
    Zvpack_WriteSPRT(w, {box, panel, shape});
    ObjectInfo obj;
    obj.name = "obj_box";
    obj.sprite = 0;
    obj.events.resize(9);
    obj.events[0] = {{0, 2}};
    obj.events[3] = {{0, 1}};
    obj.events[8] = {{0, 0}};
    return Finish(w, obj, 16, 16);
}

TEST(SpritesE2E, AnInstanceDrawsItsZvpackSprite) {
    E2EOptions o;
    o.dataFile = SpriteGame();
    o.functions = &kTable;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    struct Probe {
        int x, y;
        uint32_t want;
        const char* what;
    };
    const Probe probes[] = {
        // draw_self at (16, 16) with origin (4, 4): x 12..19, y 12..19.
        {13, 15, kRed, "own sprite, left half"},
        {18, 15, kBlue, "own sprite, right half"},
        {12, 12, kBlack, "own sprite, clear corner"},
        {11, 15, kBlack, "left of the own sprite"},
        // draw_sprite_ext at (40, 24), scale 2, turned half a circle: x 32..47, y 16..31, halves swapped.
        {34, 20, kBlue, "turned copy, left half"},
        {45, 20, kRed, "turned copy, right half"},
        {46, 30, kBlack, "turned copy, clear corner now bottom-right"},
        // draw_sprite_stretched at (0, 40) to 16 x 4, origin ignored.
        {5, 42, kRed, "stretched, left half"},
        {12, 42, kBlue, "stretched, right half"},
        {5, 45, kBlack, "below the stretched copy"},
        // The nine-slice panel at (48, 0) stretched to 16 x 8: the centre's halves each 6 wide.
        {53, 4, kRed, "panel centre, left half"},
        {59, 4, kBlue, "panel centre, right half"},
        {48, 0, kBlack, "panel, clear corner kept at its size"},
        {50, 0, kRed, "panel, top edge"},
        // Frame 1 of the duplicate, the copy of the sprite merged into it, at (56, 40): x 52..59.
        {53, 38, kRed, "merged copy, left half"},
        {58, 38, kBlue, "merged copy, right half"},
        {52, 36, kBlack, "merged copy, clear corner"},
    };
    // The vector square at (2, 30), its colour through the white draw colour.
    uint32_t vector = 0;
    ASSERT_TRUE(h.Pixel(5, 35, &vector));
    EXPECT_GE(vector & 0xFF, 0xFCu) << std::hex << vector;
    EXPECT_EQ(vector & 0xFFFF00u, 0u) << std::hex << vector;
    for (const Probe& p : probes) {
        uint32_t got = 0;
        ASSERT_TRUE(h.Pixel(p.x, p.y, &got));
        EXPECT_EQ(got, p.want) << p.what << " at " << p.x << "," << p.y << ": 0x" << std::hex << got;
    }
    CInstance* box = h.FirstInstance("obj_box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(h.InstanceReal(box, "bbox_left"), 12);
    EXPECT_EQ(h.InstanceReal(box, "bbox_top"), 12);
    EXPECT_EQ(h.InstanceReal(box, "bbox_right"), 20);
    EXPECT_EQ(h.InstanceReal(box, "bbox_bottom"), 20);
    EXPECT_EQ(h.InstanceReal(box, "info_width"), 8);
    EXPECT_EQ(h.InstanceReal(box, "info_frames"), 1);
    EXPECT_EQ(h.InstanceReal(box, "info_mask"), 1);
    EXPECT_EQ(h.InstanceReal(box, "copy"), 3);
    EXPECT_EQ(h.InstanceReal(box, "copy_frames"), 2);
    EXPECT_EQ(h.InstanceReal(box, "image_number"), 1);
    EXPECT_EQ(h.InstanceReal(box, "sprite_width"), 8);
    EXPECT_EQ(h.InstanceReal(box, "sprite_yoffset"), 4);
    EXPECT_FALSE(h.ConsoleHas("Error attempting to draw sprite"));
}

// ---- run-time loading ----

CompiledNameEntry v_strip{"strip", -1};
CompiledNameEntry v_bad{"bad", -1};
CompiledNameEntry v_missing{"missing", -1};
CompiledNameEntry v_ext_bad{"ext_bad", -1};
CompiledNameEntry v_ext_missing{"ext_missing", -1};
CompiledNameEntry v_next{"next", -1};
CompiledNameEntry v_short{"short_raw", -1};
CompiledNameEntry v_faded{"faded", -1};
CompiledNameEntry v_shape{"shape", -1};
CompiledNameEntry v_bad_shape{"bad_shape", -1};
CompiledNameEntry v_events{"events", -1};
CompiledNameEntry v_bad_status{"bad_status", -1};
CompiledNameEntry v_bad_id{"bad_id", -1};
CompiledNameEntry v_missing_status{"missing_status", -1};
CompiledNameEntry v_missing_id{"missing_id", -1};
ScriptBuiltin f_sprite_add("sprite_add");
ScriptBuiltin f_sprite_add_ext("sprite_add_ext");
ScriptBuiltin f_ds_map_find_value("ds_map_find_value");
ScriptBuiltin f_sprite_set_alpha_from_sprite("sprite_set_alpha_from_sprite");

// Create:
//   strip = sprite_add("strip.png", 2, false, false, 0, 0);
//   bad = sprite_add("bad.png", 1, false, false, 0, 0); missing = sprite_add("nope.png", 1, ...);
//   next = sprite_add("strip.png", 1, ...);   // takes the slot the failures gave up
//   ext_bad = sprite_add_ext("bad.png", 1, 0, 0, false); ext_missing = sprite_add_ext("nope.png", ...);
void LoaderCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_loader_Create_0", inSelf, inOther);
    Line(1);
    // The answers are sprite references; kept here as their indices.
    self[v_strip] = Call(f_sprite_add, "strip.png", 2, false, false, 0, 0).Int();
    Line(2);
    self[v_bad] = Call(f_sprite_add, "bad.png", 1, false, false, 0, 0).Int();
    self[v_missing] = Call(f_sprite_add, "nope.png", 1, false, false, 0, 0).Int();
    Line(3);
    self[v_short] = Call(f_sprite_add, "short.raw", 1, false, false, 0, 0).Int();
    self[v_next] = Call(f_sprite_add, "strip.png", 1, false, false, 0, 0).Int();
    Line(4);
    self[v_ext_bad] = Call(f_sprite_add_ext, "bad.png", 1, 0, 0, false).Int();
    self[v_ext_missing] = Call(f_sprite_add_ext, "nope.png", 1, 0, 0, false).Int();
    self[v_events] = 0;
    Line(5);
    self[v_faded] = Call(f_sprite_duplicate, self[v_strip]).Int();
    Call(f_sprite_set_alpha_from_sprite, self[v_faded], self[v_strip]);
    Line(6);
    self[v_shape] = Call(f_sprite_add, "shape.kks", 1, false, false, 0, 0).Int();
    self[v_bad_shape] = Call(f_sprite_add, "cut.kks", 1, false, false, 0, 0).Int();
}

// Image Loaded (other event 60): events += 1; keep each file's status and id.
void LoaderImageLoaded(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_loader_Other_60", inSelf, inOther);
    Line(1);
    self[v_events] += 1;
    const Value file = Call(f_ds_map_find_value, g_AsyncLoadMap, "filename");
    const Value status = Call(f_ds_map_find_value, g_AsyncLoadMap, "status");
    const Value id = Call(f_ds_map_find_value, g_AsyncLoadMap, "id");
    Line(2);
    if (file.Text() == "bad.png") {
        self[v_bad_status] = status;
        self[v_bad_id] = id;
    } else {
        self[v_missing_status] = status;
        self[v_missing_id] = id;
    }
}

// Draw: draw_sprite(strip, 1, 30, 30);
void LoaderDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_loader_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_sprite, self[v_strip], 1, 30, 30);
    Call(f_draw_sprite, self[v_faded], 0, 50, 10);
    Call(f_draw_sprite, self[v_shape], 0, 4, 36);
}

const CompiledFunctionDef kLoaderDefs[] = {{"zvl_Object_obj_loader_Create_0", AsCompiled(&LoaderCreate)},
                                           {"zvl_Object_obj_loader_Other_60", AsCompiled(&LoaderImageLoaded)},
                                           {"zvl_Object_obj_loader_Draw_0", AsCompiled(&LoaderDraw)}};
CompiledNameEntry* const kLoaderFunctions[] = {&f_sprite_add.entry,
                                               &f_sprite_add_ext.entry,
                                               &f_draw_sprite.entry,
                                               &f_ds_map_find_value.entry,
                                               &f_sprite_duplicate.entry,
                                               &f_sprite_set_alpha_from_sprite.entry,
                                               nullptr};
CompiledNameEntry* const kLoaderVariables[] = {
    &v_strip,      &v_bad,    &v_missing,        &v_ext_bad,    &v_ext_missing, &v_next,  &v_events,
    &v_bad_status, &v_bad_id, &v_missing_status, &v_missing_id, &v_short,       &v_faded, &v_shape,
    &v_bad_shape,  nullptr};
const CompiledFunctionTable kLoaderTable{kLoaderDefs, 3, kLoaderFunctions, kLoaderVariables, 15, 15};

// A PNG strip of two 4 x 4 frames: red, then green.
std::string StripPng(const std::string& folder) {
    std::vector<uint32_t> px(8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 8) < 4 ? kRed : 0xFF00FF00u;
    const std::string path = folder + "/strip.png";
    if (!Image_WritePNGFile(path.c_str(), px.data(), 8, 4)) return {};
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    size_t n;
    while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    if (f) std::fclose(f);
    return bytes;
}

std::vector<uint8_t> LoaderGame() {
    DataFileWriter w;
    Begin(w, "e2e sprite loading", kLoaderTable);
    ObjectInfo obj;
    obj.name = "obj_loader";
    obj.events.resize(9);
    obj.events[0] = {{0, 0}};
    obj.events[7] = {{60, 1}};
    obj.events[8] = {{0, 2}};
    return Finish(w, obj, 0, 0);
}

TEST(SpritesE2E, SpriteAddLoadsStripsAndReportsBadFiles) {
    const std::string png = StripPng(::testing::TempDir());
    ASSERT_FALSE(png.empty());
    E2EOptions o;
    o.dataFile = LoaderGame();
    o.functions = &kLoaderTable;
    o.realGpu = true;
    // A raw texture block whose header promises 100 x 100 pixels it does not hold.
    std::string shortRaw("\x13\xAB\xA1\x5C\0\0\0\x64\0\0\x64\0\0\0\0\0", 16);
    VectorPayloadInfo square;
    square.shapes = {{0xFF00FF00u, {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{{0, 1, 2}}, {{2, 3, 0}}}}};
    square.right = square.bottom = 6;
    const std::vector<uint8_t> kks = Zvpack_VectorPayload(square);
    const std::string shape(kks.begin(), kks.end());
    o.files = {{"strip.png", png},
               {"bad.png", "this is no image"},
               {"short.raw", shortRaw},
               {"shape.kks", shape},
               {"cut.kks", shape.substr(0, shape.size() / 2)}};
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(3), 3);
    CInstance* loader = h.FirstInstance("obj_loader");
    ASSERT_NE(loader, nullptr);
    // sprite_add_ext reads and decodes on job workers: frames run until both reports arrived.
    ASSERT_TRUE(h.RunUntil([&] { return h.InstanceReal(loader, "events") == 2; }, 20000));
    EXPECT_EQ(h.InstanceReal(loader, "strip"), 0);
    EXPECT_EQ(h.InstanceReal(loader, "bad"), -1);
    EXPECT_EQ(h.InstanceReal(loader, "missing"), -1);
    EXPECT_EQ(h.InstanceReal(loader, "short_raw"), -1);
    // The failures gave their slot up: the next sprite takes index 1 again.
    EXPECT_EQ(h.InstanceReal(loader, "next"), 1);
    // sprite_add_ext of an undecodable file keeps its new sprite and reports a failure.
    EXPECT_EQ(h.InstanceReal(loader, "ext_bad"), 2);
    EXPECT_EQ(h.InstanceReal(loader, "ext_missing"), -1);
    EXPECT_EQ(h.InstanceReal(loader, "events"), 2);
    EXPECT_EQ(h.InstanceReal(loader, "bad_status"), -5);
    EXPECT_EQ(h.InstanceReal(loader, "bad_id"), 2);
    EXPECT_EQ(h.InstanceReal(loader, "missing_status"), -3);
    EXPECT_EQ(h.InstanceReal(loader, "missing_id"), -1);
    // Frame 1 of the strip is the green half.
    uint32_t got = 0;
    ASSERT_TRUE(h.Pixel(31, 31, &got));
    EXPECT_EQ(got, 0xFF00FF00u) << std::hex << got;
    ASSERT_TRUE(h.Pixel(35, 31, &got));
    EXPECT_EQ(got, kBlack) << std::hex << got;
    // The vector file's green square at (4, 36); the half file is refused and its slot given up.
    EXPECT_EQ(h.InstanceReal(loader, "bad_shape"), -1);
    ASSERT_TRUE(h.Pixel(6, 38, &got));
    EXPECT_GE((got >> 8) & 0xFF, 0xFCu) << std::hex << got;
    // The copy whose alpha became its own brightness: red at a third, over black.
    ASSERT_TRUE(h.Pixel(51, 11, &got));
    EXPECT_NEAR(static_cast<int>(got & 0xFF), 85, 2) << std::hex << got;
    EXPECT_EQ(got & 0xFFFF00u, 0u) << std::hex << got;
}

// ---- sprites of the content description ----

// Draw: draw_sprite(spr_pic, 0, 10, 10); draw_sprite(spr_pic, 1, 20, 10);
void PicDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_pic_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_sprite, 0, 0, 10, 10);
    Call(f_draw_sprite, 0, 1, 20, 10);
}

const CompiledFunctionDef kPicDefs[] = {{"zvl_Object_obj_pic_Draw_0", AsCompiled(&PicDraw)}};
CompiledNameEntry* const kPicFunctions[] = {&f_draw_sprite.entry, nullptr};
CompiledNameEntry* const kPicVariables[] = {nullptr};
const CompiledFunctionTable kPicTable{kPicDefs, 1, kPicFunctions, kPicVariables, 0, 0};

// The content game `json`, its pictures in `folder` and one compiled handler, started on the real GPU
// and run two frames.
void StartPictureGame(const std::string& json, const char* handler, const CompiledFunctionTable& table,
                      const std::string& folder, std::unique_ptr<E2EHarness>& h) {
    const char* const names[] = {handler};
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(json, ContentNames{names, 1}, &o.dataFile, &error, folder)) << error;
    o.functions = &table;
    o.realGpu = true;
    h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    ASSERT_EQ(h->RunFrames(2), 2);
}

TEST(SpritesE2E, ContentSpritesFromPngStripsAreDrawn) {
    // Two 4 x 4 frames: red, then green with its left column clear.
    std::vector<uint32_t> px(8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 8) < 4 ? kRed : (i % 8) == 4 ? 0u : 0xFF00FF00u;
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(Image_WritePNGFile((folder + "/pic.png").c_str(), px.data(), 8, 4));
    const std::string json = R"({
        "general": {"width": 32, "height": 32},
        "sprites": [{"name": "spr_pic", "file": "pic.png", "frames": 2, "xorigin": 2, "yorigin": 2}],
        "objects": [{"name": "obj_pic", "sprite": "spr_pic", "events": ["zvl_Object_obj_pic_Draw_0"]}],
        "rooms": [{"name": "rm_pic", "width": 32, "height": 32, "colour": "#000000",
                   "layers": [{"name": "Instances", "type": "instances",
                               "instances": [{"object": "obj_pic", "x": 5, "y": 5}]}]}]})";
    std::unique_ptr<E2EHarness> h;
    ASSERT_NO_FATAL_FAILURE(StartPictureGame(json, "zvl_Object_obj_pic_Draw_0", kPicTable, folder, h));
    uint32_t got = 0;
    ASSERT_TRUE(h->Pixel(9, 9, &got));  // frame 0 from (8, 8)
    EXPECT_EQ(got, kRed) << std::hex << got;
    ASSERT_TRUE(h->Pixel(18, 9, &got));  // frame 1's clear column
    EXPECT_EQ(got, kBlack) << std::hex << got;
    ASSERT_TRUE(h->Pixel(19, 9, &got));
    EXPECT_EQ(got, 0xFF00FF00u) << std::hex << got;
    CInstance* pic = h->FirstInstance("obj_pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(h->InstanceReal(pic, "sprite_width"), 4);
    EXPECT_EQ(h->InstanceReal(pic, "image_number"), 2);
    EXPECT_EQ(h->InstanceReal(pic, "bbox_left"), 3);  // column 0 is solid in frame 0
    EXPECT_EQ(h->InstanceReal(pic, "bbox_right"), 7);
}

}  // namespace

namespace {

// An instance whose object has no Draw event shows its sprite where it stands.
TEST(SpritesE2E, AnInstanceWithoutADrawEventShowsItsSprite) {
    DataFileWriter w;
    static const CompiledFunctionTable kNone{};
    Begin(w, "e2e default drawing", kNone);
    const std::vector<uint8_t> px = BoxPixels();
    TexturePageInfo page;
    page.width = page.height = 8;
    page.data = Zvpack_EncodeQoif(px.data(), 8, 8, false);
    Zvpack_WriteTXTR(w, {page});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    SpriteInfo box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.bboxRight = box.bboxBottom = 7;
    box.frames = {{"TPAG", at[0]}};
    box.masks = {Zvpack_PackSpriteMask(px.data(), 8, 8, 0, 0, 7, 7)};
    Zvpack_WriteSPRT(w, {box});
    ObjectInfo obj;
    obj.name = "obj_plain";
    obj.sprite = 0;
    E2EOptions o;
    o.dataFile = Finish(w, obj, 20, 10);
    o.functions = &kNone;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    uint32_t left = 0, right = 0, outside = 0;
    ASSERT_TRUE(h.Pixel(21, 14, &left));
    ASSERT_TRUE(h.Pixel(26, 14, &right));
    ASSERT_TRUE(h.Pixel(30, 14, &outside));
    EXPECT_EQ(left, kRed) << std::hex << left;
    EXPECT_EQ(right, kBlue) << std::hex << right;
    EXPECT_EQ(outside, kBlack) << std::hex << outside;
}

// Draw: every frame of spr_strip at 1:1, four frames side by side at (x, 4), then spr_same's.
void StripDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_strip_Draw_0", inSelf, inOther);
    Line(1);
    for (int32_t f = 0; f < 4; ++f) Call(f_draw_sprite, 0, f, 4 + 20 * f, 4);
    Call(f_draw_sprite, 1, 0, 84, 4);
}

const CompiledFunctionDef kStripDefs[] = {{"zvl_Object_obj_strip_Draw_0", AsCompiled(&StripDraw)}};
const CompiledFunctionTable kStripTable{kStripDefs, 1, kPicFunctions, kPicVariables, 0, 0};

// The frames of a strip, packed onto a shared page with their clear margins cut away, draw the very
// pixels of the strip: a frame inked to its edges, one with wide clear margins, a clear one, one with
// a single pixel in its corner, and a second sprite with the first frame's pixels (sharing its place).
TEST(SpritesE2E, PackedFramesDrawThePixelsOfTheirStrip) {
    constexpr int32_t kW = 16, kH = 12;
    std::vector<uint32_t> px(static_cast<size_t>(4 * kW * kH), 0);
    const auto set = [&](int32_t f, int32_t x, int32_t y, uint32_t c) {
        px[static_cast<size_t>(y * 4 * kW + f * kW + x)] = c;
    };
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            set(0, x, y, 0xFF000000u | static_cast<uint32_t>(x * 16) | static_cast<uint32_t>(y * 20) << 8);
            if (x >= 5 && x < 9 && y >= 3 && y < 10) set(1, x, y, 0xFF0080FFu + static_cast<uint32_t>(x + y));
        }
    set(3, kW - 1, kH - 1, 0xFFFFFFFFu);
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(Image_WritePNGFile((folder + "/strip.png").c_str(), px.data(), 4 * kW, kH));
    std::vector<uint32_t> first(static_cast<size_t>(kW * kH));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            first[static_cast<size_t>(y * kW + x)] = px[static_cast<size_t>(y * 4 * kW + x)];
    ASSERT_TRUE(Image_WritePNGFile((folder + "/same.png").c_str(), first.data(), kW, kH));
    const std::string json = R"({
        "general": {"width": 104, "height": 20},
        "sprites": [{"name": "spr_strip", "file": "strip.png", "frames": 4},
                    {"name": "spr_same", "file": "same.png"}],
        "objects": [{"name": "obj_strip", "events": ["zvl_Object_obj_strip_Draw_0"]}],
        "rooms": [{"name": "rm", "width": 104, "height": 20, "colour": "#000000",
                   "layers": [{"name": "Instances", "type": "instances", "instances": [{"object": "obj_strip"}]}]}]})";
    std::unique_ptr<E2EHarness> h;
    ASSERT_NO_FATAL_FAILURE(StartPictureGame(json, "zvl_Object_obj_strip_Draw_0", kStripTable, folder, h));
    for (int32_t f = 0; f < 5; ++f)
        for (int32_t y = -2; y < kH + 2; ++y)
            for (int32_t x = -2; x < kW + 2; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < kW && y < kH;
                const uint32_t want = inside ? px[static_cast<size_t>(y * 4 * kW + (f % 4) * kW + x)] : 0u;
                uint32_t got = 0;
                ASSERT_TRUE(h->Pixel(4 + 20 * f + x, 4 + y, &got));
                ASSERT_EQ(got, want >> 24 ? want : kBlack)
                    << std::hex << "frame " << f << " at " << std::dec << x << ", " << y;
            }
}

// Draw: spr_glow at (2, 2) once.
void GlowDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_glow_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_sprite, 0, 0, 2, 2);
}

const CompiledFunctionDef kGlowDefs[] = {{"zvl_Object_obj_glow_Draw_0", AsCompiled(&GlowDraw)}};
const CompiledFunctionTable kGlowTable{kGlowDefs, 1, kPicFunctions, kPicVariables, 0, 0};

// A page of white pixels that differ only in alpha (what glyph sheets are) is kept at one byte a
// texel, and still draws and reads back as white with its alpha.
TEST(SpritesE2E, AWhitePageKeepsOneByteATexelAndDrawsAsWhiteWithItsAlpha) {
    std::vector<uint32_t> px(8 * 2);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x00FFFFFFu | static_cast<uint32_t>(i * 17) << 24;
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(Image_WritePNGFile((folder + "/glow.png").c_str(), px.data(), 8, 2));
    const std::string json = R"({
        "general": {"width": 16, "height": 8},
        "sprites": [{"name": "spr_glow", "file": "glow.png"}],
        "objects": [{"name": "obj_glow", "events": ["zvl_Object_obj_glow_Draw_0"]}],
        "rooms": [{"name": "rm", "width": 16, "height": 8, "colour": "#000000",
                   "layers": [{"name": "Instances", "type": "instances", "instances": [{"object": "obj_glow"}]}]}]})";
    std::unique_ptr<E2EHarness> h;
    ASSERT_NO_FATAL_FAILURE(StartPictureGame(json, "zvl_Object_obj_glow_Draw_0", kGlowTable, folder, h));
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    const TPageEntry* e = sprite->frames[0];
    GPUTexture* texture = GR_Texture_GetD3DTexture(e->page);
    ASSERT_TRUE(texture && texture->objects);
    EXPECT_EQ(texture->objects->desc.format, GpuFormat::A8_White);
    for (int32_t i = 1; i < 16; ++i) {
        uint32_t got = 0;
        ASSERT_TRUE(h->Pixel(2 + i % 8, 2 + i / 8, &got));
        const uint32_t a = static_cast<uint32_t>(i * 17);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<int>((got >> (8 * c)) & 0xFF), static_cast<int>(a), 1) << i;
    }
    // Read back, the entry's texels are white with the strip's alpha (its clear first texel was cut).
    uint8_t* back = GR_D3D_ReadTexturePixels(texture, e->x, e->y, e->width, e->height);
    ASSERT_NE(back, nullptr);
    for (int32_t y = 0; y < e->height; ++y)
        for (int32_t x = 0; x < e->width; ++x) {
            uint32_t got = 0;
            std::memcpy(&got, back + (y * e->width + x) * 4, 4);
            EXPECT_EQ(got, px[static_cast<size_t>((y + e->yOffset) * 8 + x + e->xOffset)]) << x << ", " << y;
        }
    MemoryManager_Free(back, false);
}

}  // namespace

}  // namespace e2e_sprites
