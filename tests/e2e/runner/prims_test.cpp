// Shapes in a running game: the probe's Draw event draws with the shape and draw-state built-ins by
// name, as compiled code does, and the frame's pixels show them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/page/texture_page.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_prims {

namespace {

using namespace zv;

ScriptBuiltin f_draw_set_colour("draw_set_colour");
ScriptBuiltin f_draw_set_alpha("draw_set_alpha");
ScriptBuiltin f_draw_rectangle("draw_rectangle");
ScriptBuiltin f_draw_circle_colour("draw_circle_colour");
ScriptBuiltin f_draw_triangle("draw_triangle");
ScriptBuiltin f_draw_line_width("draw_line_width");
ScriptBuiltin f_draw_primitive_begin("draw_primitive_begin");
ScriptBuiltin f_draw_vertex("draw_vertex");
ScriptBuiltin f_draw_primitive_end("draw_primitive_end");
ScriptBuiltin f_gpu_set_blendmode("gpu_set_blendmode");
ScriptBuiltin f_make_colour_rgb("make_colour_rgb");
ScriptBuiltin f_merge_colour("merge_colour");
ScriptBuiltin f_draw_primitive_begin_texture("draw_primitive_begin_texture");
ScriptBuiltin f_draw_vertex_texture("draw_vertex_texture");
ScriptBuiltin f_matrix_set("matrix_set");
ScriptBuiltin f_matrix_build("matrix_build");
ScriptBuiltin f_matrix_build_identity("matrix_build_identity");
ScriptBuiltin f_draw_light_define_direction("draw_light_define_direction");
ScriptBuiltin f_draw_light_enable("draw_light_enable");

// Draw:
//   draw_set_colour(make_colour_rgb(255, 0, 0)); draw_rectangle(4, 4, 23, 23, false);
//   draw_circle_colour(48, 16, 10, merge_colour(c_lime, c_lime, 0.5), c_lime, false);
//   draw_set_colour(c_blue); draw_triangle(4, 40, 30, 40, 4, 60, 0);
//   draw_primitive_begin(pr_trianglestrip); draw_vertex(40, 40) ... (60, 60); draw_primitive_end();
//   gpu_set_blendmode(bm_add); draw_set_alpha(1); draw_set_colour(c_red); draw_rectangle(44, 44, 47, 47,
//   false); gpu_set_blendmode(bm_normal); draw_set_colour(c_white); draw_line_width(0, 70, 80, 70, 3);
void ProbeDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_set_colour, Call(f_make_colour_rgb, 255, 0, 0));
    Call(f_draw_rectangle, 4, 4, 23, 23, false);
    Line(2);
    Call(f_draw_circle_colour, 48, 16, 10, Call(f_merge_colour, 0x00FF00, 0x00FF00, 0.5), 0x00FF00, false);
    Line(3);
    Call(f_draw_set_colour, 0xFF0000);
    Call(f_draw_triangle, 4, 40, 30, 40, 4, 60, 0);
    Line(4);
    Call(f_draw_primitive_begin, 5);
    Call(f_draw_vertex, 40, 40);
    Call(f_draw_vertex, 60, 40);
    Call(f_draw_vertex, 40, 60);
    Call(f_draw_vertex, 60, 60);
    Call(f_draw_primitive_end);
    Line(5);
    Call(f_gpu_set_blendmode, 1);
    Call(f_draw_set_alpha, 1);
    Call(f_draw_set_colour, 0x0000FF);
    Call(f_draw_rectangle, 44, 44, 47, 47, false);
    Line(6);
    Call(f_gpu_set_blendmode, 0);
    Call(f_draw_set_colour, 0xFFFFFF);
    Call(f_draw_line_width, 0, 70, 80, 70, 3);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&ProbeDraw)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_set_colour.entry,
                                             &f_draw_set_alpha.entry,
                                             &f_draw_rectangle.entry,
                                             &f_draw_circle_colour.entry,
                                             &f_draw_triangle.entry,
                                             &f_draw_line_width.entry,
                                             &f_draw_primitive_begin.entry,
                                             &f_draw_vertex.entry,
                                             &f_draw_primitive_end.entry,
                                             &f_gpu_set_blendmode.entry,
                                             &f_make_colour_rgb.entry,
                                             &f_merge_colour.entry,
                                             nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, nullptr, 0, 0};

TEST(PrimsE2E, ADrawEventDrawsShapesWithTheDrawColourAndBlendMode) {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e prims";
    setup.roomWidth = 80;
    setup.roomHeight = 80;
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};  // Draw
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    ASSERT_EQ(h->RunFrames(2), 2);
    struct Probe {
        int x, y;
        uint32_t want;
        const char* what;
    } probes[] = {
        {4, 4, 0xFF0000FFu, "rectangle's first corner"},
        {23, 23, 0xFF0000FFu, "rectangle's far corner (inclusive)"},
        {48, 16, 0xFF00FF00u, "circle"},
        {8, 44, 0xFFFF0000u, "triangle"},
        {55, 55, 0xFFFF0000u, "user triangle strip"},
        {45, 45, 0xFFFF00FFu, "red added over blue"},
        {40, 71, 0xFFFFFFFFu, "thick line"},
    };
    for (const Probe& p : probes) {
        uint32_t got = 0;
        ASSERT_TRUE(h->Pixel(p.x, p.y, &got));
        EXPECT_EQ(got, p.want) << p.what << " 0x" << std::hex << got;
    }
    uint32_t background = 0, gap = 0;
    ASSERT_TRUE(h->Pixel(30, 10, &gap));
    ASSERT_TRUE(h->Pixel(75, 30, &background));
    EXPECT_EQ(gap, background) << "nothing drawn between the shapes";
}

// The texture pages of the data file, as the test found them after start-up.
int32_t g_gifPage = -1, g_jpegPage = -1, g_ddsPage = -1;

// A textured square of the page at (x, y), 20 pixels wide.
void TexturedSquare(int32_t page, double x, double y) {
    Call(f_draw_primitive_begin_texture, 5, page);
    Call(f_draw_vertex_texture, x, y, 0, 0);
    Call(f_draw_vertex_texture, x + 20, y, 1, 0);
    Call(f_draw_vertex_texture, x, y + 20, 0, 1);
    Call(f_draw_vertex_texture, x + 20, y + 20, 1, 1);
    Call(f_draw_primitive_end);
}

// Draw:
//   a square of the GIF page at (0, 0), of the JPEG page at (30, 0) and of the DDS page at (58, 0);
//   matrix_set(matrix_world, matrix_build(50, 0, 0, 0, 0, 0, 1, 1, 1)); draw_rectangle(0, 40, 9, 49, false);
//   matrix_set(matrix_world, matrix_build_identity());
//   draw_light_define_direction(1, 0, 0, 0, c_white); draw_light_enable(1, true);
void PagesDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_set_colour, 0xFFFFFF);
    TexturedSquare(g_gifPage, 0, 0);
    TexturedSquare(g_jpegPage, 30, 0);
    TexturedSquare(g_ddsPage, 58, 0);
    Line(2);
    Call(f_matrix_set, 2, Call(f_matrix_build, 50, 0, 0, 0, 0, 0, 1, 1, 1));
    Call(f_draw_rectangle, 0, 40, 9, 49, false);
    Line(3);
    Call(f_matrix_set, 2, Call(f_matrix_build_identity));
    Line(4);
    Call(f_draw_light_define_direction, 1, 0, 0, 0, 0xFFFFFF);
    Call(f_draw_light_enable, 1, true);
}

const CompiledFunctionDef kPagesDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&PagesDraw)}};
CompiledNameEntry* const kPagesNames[] = {&f_draw_set_colour.entry,
                                          &f_draw_rectangle.entry,
                                          &f_draw_primitive_begin_texture.entry,
                                          &f_draw_vertex_texture.entry,
                                          &f_draw_primitive_end.entry,
                                          &f_matrix_set.entry,
                                          &f_matrix_build.entry,
                                          &f_matrix_build_identity.entry,
                                          &f_draw_light_define_direction.entry,
                                          &f_draw_light_enable.entry,
                                          nullptr};
const CompiledFunctionTable kPagesTable{kPagesDefs, 1, kPagesNames, nullptr, 0, 0};

// An image file made by ImageMagick; empty when the tool is missing.
std::vector<uint8_t> Made(const std::string& args, const char* name) {
    const std::string path = std::string("/tmp/zv_prims_e2e_") + std::to_string(getpid()) + name;
    std::vector<uint8_t> bytes;
    if (std::system(("convert " + args + " '" + path + "' 2>/dev/null").c_str()) == 0) {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    std::remove(path.c_str());
    return bytes;
}

TEST(PrimsE2E, GifJpegAndDdsPagesOfTheDataFileDrawThroughTheUserPrimitive) {
    std::vector<uint8_t> gif = Made("-size 8x8 xc:'#0000FF'", ".gif");
    std::vector<uint8_t> jpeg = Made("-size 8x8 xc:'#00FF00' -quality 100", ".jpg");
    // Half-transparent, so that the tool keeps the block format asked for.
    std::vector<uint8_t> dds =
        Made("-size 8x8 xc:'rgba(255,0,0,0.5)' -define dds:compression=dxt5 -define dds:mipmaps=0", ".dds");
    if (gif.empty() || jpeg.empty() || dds.empty()) GTEST_SKIP() << "ImageMagick is not available";
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e image pages";
    setup.roomWidth = 80;
    setup.roomHeight = 60;
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};
    TexturePageInfo gifPage, jpegPage, ddsPage;
    gifPage.width = jpegPage.width = ddsPage.width = 8;
    gifPage.height = jpegPage.height = ddsPage.height = 8;
    gifPage.data = gif;
    jpegPage.data = jpeg;
    ddsPage.data = dds;
    setup.texturePages = {gifPage, jpegPage, ddsPage};
    E2EOptions o = ProbeGameOptions(kPagesTable, setup);
    o.realGpu = true;
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) {
        const TexturePage* p = GR_Texture_Find(id);
        if (p && p->fileIndex == 0) g_gifPage = id;
        if (p && p->fileIndex == 1) g_jpegPage = id;
        if (p && p->fileIndex == 2) g_ddsPage = id;
    }
    ASSERT_GE(g_gifPage, 0);
    ASSERT_GE(g_jpegPage, 0);
    ASSERT_GE(g_ddsPage, 0);
    ASSERT_EQ(h->RunFrames(2), 2);
    EXPECT_FALSE(h->ConsoleHas("Illegal texture supplied."));
    uint32_t gifPixel = 0, jpegPixel = 0, moved = 0, left = 0, ddsPixel = 0;
    ASSERT_TRUE(h->Pixel(68, 10, &ddsPixel));
    // Red at half alpha over the room: red well above green and blue.
    EXPECT_GT(static_cast<int>(ddsPixel & 0xFF), static_cast<int>((ddsPixel >> 8) & 0xFF) + 60)
        << std::hex << ddsPixel;
    ASSERT_TRUE(h->Pixel(10, 10, &gifPixel));
    ASSERT_TRUE(h->Pixel(40, 10, &jpegPixel));
    ASSERT_TRUE(h->Pixel(55, 45, &moved));
    ASSERT_TRUE(h->Pixel(5, 45, &left));
    EXPECT_EQ(gifPixel, 0xFFFF0000u) << std::hex << gifPixel;
    EXPECT_NEAR(static_cast<int>((jpegPixel >> 8) & 0xFF), 255, 3) << std::hex << jpegPixel;
    EXPECT_LT(static_cast<int>(jpegPixel & 0xFF), 8) << std::hex << jpegPixel;
    EXPECT_EQ(moved, 0xFFFFFFFFu) << "the world matrix moved the rectangle right by 50";
    EXPECT_NE(left, 0xFFFFFFFFu);
    // A light without a direction reaches the shader uniforms as zeros, not NaN.
    EXPECT_EQ(g_GRStateCache.lights[1].enabled, 1);
    EXPECT_EQ(g_GRStateCache.lights[1].x, 0.0f);
    EXPECT_EQ(g_GRStateCache.lights[1].z, 0.0f);
}

// Draw: draw_rectangle(10, 10, 29, 29, false) with whatever draw colour the game starts with.
void DefaultColourDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_rectangle, 10, 10, 29, 29, false);
}

const CompiledFunctionDef kDefaultDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&DefaultColourDraw)}};
CompiledNameEntry* const kDefaultNames[] = {&f_draw_rectangle.entry, nullptr};
const CompiledFunctionTable kDefaultTable{kDefaultDefs, 1, kDefaultNames, nullptr, 0, 0};

TEST(PrimsE2E, WithoutADrawColourOptionShapesDrawOpaqueWhite) {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e default colour";
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};
    E2EOptions o = ProbeGameOptions(kDefaultTable, setup);
    o.realGpu = true;
    auto h = std::make_unique<E2EHarness>(o);
    ASSERT_TRUE(h->Start());
    ASSERT_EQ(h->RunFrames(2), 2);
    uint32_t inside = 0;
    ASSERT_TRUE(h->Pixel(20, 20, &inside));
    EXPECT_EQ(inside, 0xFFFFFFFFu) << std::hex << inside;
}

}  // namespace

}  // namespace e2e_prims
