// Vector sprite fills in the running runner, on sprites written by zvpack: gradient and bitmap fills
// that take their image from one of the sprite's texture-page frames, bitmap fills that repeat or
// clamp by their kind, solid fills textured from the first page frame under a user shader, and
// subshapes with more vertices than a 16-bit index reaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_vector_fills {

namespace {

using namespace zv;

ScriptBuiltin f_draw_sprite("draw_sprite");
ScriptBuiltin f_shader_set("shader_set");
ScriptBuiltin f_shader_reset("shader_reset");
ScriptBuiltin f_asset_get_index("asset_get_index");

constexpr int32_t kFills = 0, kMany = 1, kPaged = 2, kUnpaged = 3;

// Draw:
//   draw_sprite(spr_fills, 0, 0, 0);
//   draw_sprite(spr_many, 0, 0, 40);
//   shader_set(asset_get_index("sh_page")); draw_sprite(spr_paged, 0, 40, 34);
//   shader_set(asset_get_index("sh_swap")); draw_sprite(spr_unpaged, 0, 52, 34);
//   shader_reset();
//   draw_sprite(spr_paged, 0, 40, 50);
void Draw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_sprite, kFills, 0, 0, 0);
    Line(2);
    Call(f_draw_sprite, kMany, 0, 0, 40);
    Line(3);
    Call(f_shader_set, Call(f_asset_get_index, "sh_page"));
    Line(4);
    Call(f_draw_sprite, kPaged, 0, 40, 34);
    Call(f_shader_set, Call(f_asset_get_index, "sh_swap"));
    Call(f_draw_sprite, kUnpaged, 0, 52, 34);
    Line(5);
    Call(f_shader_reset);
    Line(6);
    Call(f_draw_sprite, kPaged, 0, 40, 50);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&Draw)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_sprite.entry, &f_shader_set.entry, &f_shader_reset.entry,
                                             &f_asset_get_index.entry, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, nullptr, 0, 0};

// Colours as 0xAABBGGRR.
constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu, kCyan = 0xFFFFFF00u,
                   kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;

// The vertex colour's channels turned round (red shows blue); the texture is read but not shown.
const char kSwapPixel[] = R"(#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = vec4(v_colour.gbr, v_colour.a) + texture(zv_BaseTexture, v_uv) * 0.0; }
)";

// A page of vertical bands: columns [0, until[0]) colour[0], then up to until[1] colour[1], ...
TexturePageInfo BandedPage(int16_t width, int16_t height, std::vector<std::pair<int, uint32_t>> bands) {
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t b = 0;
            while (b + 1 < bands.size() && x >= bands[b].first) ++b;
            px[size_t(y) * size_t(width) + size_t(x)] = bands[b].second;
        }
    TexturePageInfo page;
    page.width = width;
    page.height = height;
    page.data = Zvpack_EncodeQoif(px.data(), width, height, false);
    return page;
}

VectorSolidShape Box(uint32_t colour, float right, float bottom) {
    VectorSolidShape s;
    s.colour = colour;
    s.vertices = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    s.triangles = {{0, 1, 2}, {2, 3, 0}};
    return s;
}

SpriteInfo VectorSprite(const char* name, const VectorPayloadInfo& payload, std::vector<ChunkPlace> frames) {
    SpriteInfo s;
    s.name = name;
    s.kind = 1;
    s.width = s.height = 32;
    s.bboxRight = s.bboxBottom = 31;
    s.frames = std::move(frames);
    s.vectorVersion = payload.version;
    s.vectorPayload = Zvpack_VectorPayload(payload);
    return s;
}

// spr_fills, one frame of three 8-pixel rows, all from page frames:
//   y 0..8:   a bitmap fill of kind 0 over x 0..16 of the 8 x 8 page A (red x 0..4, blue 4..8), one
//             bitmap pixel per screen pixel: it repeats;
//   y 20..28: a linear gradient over x 0..32 whose square spans x 0..16, its texture the page frame
//             at x 8 of page B (yellow x 8..12, cyan 12..16; red x 0..8 outside the frame);
//   y 10..18: the bitmap again with kind 1: it clamps. Drawn after the repeating fill and the
//             gradient, so each fill's own addressing is the one in force.
VectorPayloadInfo FillsPayload() {
    VectorPayloadInfo p;
    p.bitmaps = {VectorInlineBitmap{0, 8, 8, {}, {}, {}, 1}};
    VectorSolidShape repeat = Box(kWhite, 16, 8);
    repeat.fillType = 3;
    repeat.fillKind = 0;
    repeat.bitmap = 0;
    repeat.fillMatrix = {1.0f / 20, 0, 0, 0, 1.0f / 20, 0};  // twips to bitmap pixels
    VectorSolidShape clamp = repeat;
    clamp.fillKind = 1;
    VectorSolidShape gradient = Box(kWhite, 32, 8);
    gradient.fillType = 2;
    gradient.gradientFrame = 0;
    gradient.fillMatrix = {32768.0f / 320, 0, -16384, 0, 1, 0};  // x 0..16 pixels across the square
    p.shapes = {repeat, clamp, gradient};
    p.frameObjects = {{{0, 1}, {2, 2, 0, 0, 20}, {1, 3, 0, 0, 10}}};
    p.right = 32;
    p.bottom = 28;
    return p;
}

// spr_many: a red fill with a green outline whose subshape has 65537 fill vertices (x 0..10), and a
// blue fill (x 20..24) beside a white outline that lists 70000 vertices, the first four making its
// box (x 25..30).
VectorPayloadInfo ManyPayload() {
    VectorPayloadInfo p;
    VectorSolidShape tooMany = Box(kRed, 10, 10);
    tooMany.vertices.resize(65537, {5, 5});
    tooMany.lineColour = kGreen;
    tooMany.lineVertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    tooMany.lineTriangles = {{0, 1, 2}, {2, 3, 0}};
    VectorSolidShape longOutline = Box(kBlue, 4, 4);
    longOutline.lineColour = kWhite;
    longOutline.lineVertices = {{5, 0}, {10, 0}, {10, 10}, {5, 10}};
    longOutline.lineVertices.resize(70000, {5, 5});
    longOutline.lineTriangles = {{0, 1, 2}, {2, 3, 0}};
    p.shapes = {tooMany, longOutline};
    p.frameObjects = {{{0, 1}, {1, 2, 0, 20, 0}}};
    p.right = 30;
    p.bottom = 10;
    return p;
}

// A 10 x 10 box: white with page frames (version 8), red without (version 6).
VectorPayloadInfo PlainBox(int32_t version) {
    VectorPayloadInfo p;
    p.version = version;
    p.shapes = {Box(version >= 8 ? kWhite : kRed, 10, 10)};
    p.right = p.bottom = 10;
    return p;
}

class VectorFillsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        if (!Zvpack_ShaderFromGlsl("sh_page", kTexturedVertexGlsl, kTexturedPixelGlsl, &page_, &error) ||
            !Zvpack_ShaderFromGlsl("sh_swap", kTexturedVertexGlsl, kSwapPixel, &swap_, &error))
            GTEST_SKIP() << error;
        ProbeGameSetup setup;
        setup.displayName = "e2e vector fills";
        setup.roomWidth = 64;
        setup.roomHeight = 64;
        setup.windowFitsRoom = true;
        setup.probeEvents.resize(9);
        setup.probeEvents[8] = {{0, 0}};
        setup.texturePages = {BandedPage(8, 8, {{4, kRed}, {8, kBlue}}),
                              BandedPage(16, 8, {{8, kRed}, {12, kYellow}, {16, kCyan}})};
        setup.moreChunks = [this](DataFileWriter& w) {
            // Entry 0: x 8..16 of page B; entry 1: the whole of page A.
            const std::vector<size_t> at = Zvpack_WriteTPAG(
                w, {{8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1}, {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
            const std::vector<ChunkPlace> frames = {{"TPAG", at[0]}, {"TPAG", at[1]}};
            Zvpack_WriteSPRT(w, {VectorSprite("spr_fills", FillsPayload(), frames),
                                 VectorSprite("spr_many", ManyPayload(), {}),
                                 VectorSprite("spr_paged", PlainBox(8), frames),
                                 VectorSprite("spr_unpaged", PlainBox(6), {})});
            Zvpack_WriteSHDR(w, {page_, swap_});
        };
        E2EOptions o = ProbeGameOptions(kTable, setup);
        o.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start());
        ASSERT_EQ(harness_->RunFrames(2), 2);
    }
    // The colour channels of a pixel (0xBBGGRR), within the rounding of the device.
    void ExpectShows(int x, int y, uint32_t rgb, const char* what) {
        uint32_t got = 0;
        ASSERT_TRUE(harness_->Pixel(x, y, &got)) << x << ", " << y;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((got >> (8 * c)) & 0xFF) - int((rgb >> (8 * c)) & 0xFF)) > 3) {
                ADD_FAILURE() << what << " at " << x << ", " << y << std::hex << ": 0x" << (got & 0xFFFFFF)
                              << " for 0x" << (rgb & 0xFFFFFF);
                return;
            }
    }
    ShaderInfo page_, swap_;
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(VectorFillsE2E, BitmapAndGradientFillsDrawFromPageFrames) {
    struct Probe {
        int x, y;
        uint32_t want;
        const char* what;
    };
    const Probe probes[] = {
        {1, 4, kRed, "repeating bitmap, first copy"},
        {5, 4, kBlue, "repeating bitmap, first copy's right half"},
        {9, 4, kRed, "repeating bitmap, second copy"},
        {13, 4, kBlue, "repeating bitmap, second copy's right half"},
        {1, 14, kRed, "clamped bitmap"},
        {5, 14, kBlue, "clamped bitmap's right half"},
        {9, 14, kBlue, "clamped bitmap stretches its right edge"},
        {13, 14, kBlue, "clamped bitmap stretches its right edge"},
        {2, 24, kYellow, "gradient frame's left half, not the page's own left"},
        {14, 24, kCyan, "gradient frame's right half"},
        {28, 24, kCyan, "past the gradient's square the frame's last texel stays (clamped)"},
        {20, 4, 0, "nothing past the repeating fill"},
    };
    for (const Probe& p : probes) ExpectShows(p.x, p.y, p.want, p.what);
}

TEST_F(VectorFillsE2E, SolidFillsUnderAUserShaderSampleTheFirstPageFrame) {
    // The paged box under the shader: the texel at its first frame's corner (page B, x 8), yellow.
    ExpectShows(45, 39, kYellow, "solid fill through the shader");
    // Without page frames the red fill still reaches a shader that takes texture coordinates.
    EXPECT_FALSE(harness_->ConsoleHas("invalid input layout"));
    ExpectShows(57, 39, kBlue, "solid fill without page frames, channels turned by the shader");
    // The same paged box after the shader is reset: its own white.
    ExpectShows(45, 55, kWhite, "solid fill without a shader");
}

TEST_F(VectorFillsE2E, SubshapesPastSixteenBitIndicesAreRefusedWhole) {
    // Said once for the shape, however many frames draw it.
    ASSERT_EQ(harness_->RunFrames(2), 2);
    int said = 0;
    for (const std::string& line : harness_->ConsoleLines())
        said += line.find("SWF subshape has too many verts!!") != std::string::npos;
    EXPECT_EQ(said, 1);
    // The 65537-vertex fill draws neither itself nor its outline.
    ExpectShows(5, 45, 0, "the refused fill");
    ExpectShows(1, 41, 0, "the refused fill's outline");
    // The 70000-vertex outline is drawn from the vertices its indices reach, beside its fill.
    ExpectShows(28, 45, kWhite, "the long outline");
    ExpectShows(22, 42, kBlue, "the long outline's fill");
}

}  // namespace

}  // namespace e2e_vector_fills
