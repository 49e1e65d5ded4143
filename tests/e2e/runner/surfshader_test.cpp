// Surfaces and shaders in a running game: the probe's Draw event draws into a surface, draws that
// surface through a GLSL shader from the data file whose uniform the handler sets, puts the result on
// the screen and saves it as a PNG file in the save area; the screen is saved too.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/window/game_window.h"
#include "runner/sprites/sprite.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_surfshader {

namespace {

using namespace zv;

ScriptBuiltin f_surface_create("surface_create");
ScriptBuiltin f_surface_exists("surface_exists");
ScriptBuiltin f_surface_set_target("surface_set_target");
ScriptBuiltin f_surface_reset_target("surface_reset_target");
ScriptBuiltin f_surface_save("surface_save");
ScriptBuiltin f_surface_getpixel("surface_getpixel");
ScriptBuiltin f_screen_save("screen_save");
ScriptBuiltin f_draw_getpixel("draw_getpixel");
ScriptBuiltin f_draw_getpixel_ext("draw_getpixel_ext");
ScriptBuiltin f_screen_save_part("screen_save_part");
ScriptBuiltin f_draw_clear("draw_clear");
ScriptBuiltin f_draw_surface("draw_surface");
ScriptBuiltin f_draw_surface_stretched("draw_surface_stretched");
ScriptBuiltin f_asset_get_index("asset_get_index");
ScriptBuiltin f_shader_set("shader_set");
ScriptBuiltin f_shader_reset("shader_reset");
ScriptBuiltin f_shader_get_uniform("shader_get_uniform");
ScriptBuiltin f_shader_set_uniform_f("shader_set_uniform_f");

struct DrawRun {
    Value art, shaded;
    int frames = 0;
    double shadedPixel = -1;
    double screenPixel = -1, screenPixelExt = -1;
};
std::unique_ptr<DrawRun> g_run;

// Draw:
//   if (!surface_exists(art)) { art = surface_create(16, 16); shaded = surface_create(32, 32); }
//   surface_set_target(art); draw_clear(c_white); surface_reset_target();
//   sh = asset_get_index("sh_tint"); shader_set(sh);
//   shader_set_uniform_f(shader_get_uniform(sh, "u_tint"), 0, 1, 0, 1);
//   surface_set_target(shaded); draw_clear(c_black); draw_surface_stretched(art, 8, 8, 16, 16);
//   surface_reset_target(); shader_reset();
//   draw_surface(shaded, 0, 0);
//   if (++frames == 2) { surface_save(shaded, "shots/shaded.png");
//                        screen_save_part("part.png", -10, 0, 100, 50);
//                        screen_save_part("wide.png", 0, 0, 4294967396, 50); screen_save("screen.png"); }
void ProbeDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    DrawRun& run = *g_run;
    Line(1);
    if (!Call(f_surface_exists, run.art)) {
        run.art = Call(f_surface_create, 16, 16);
        run.shaded = Call(f_surface_create, 32, 32);
    }
    Line(2);
    Call(f_surface_set_target, run.art);
    Call(f_draw_clear, 0xFFFFFF);
    Call(f_surface_reset_target);
    Line(3);
    Value sh = Call(f_asset_get_index, "sh_tint");
    Call(f_shader_set, sh);
    Line(4);
    Call(f_shader_set_uniform_f, Call(f_shader_get_uniform, sh, "u_tint"), 0, 1, 0, 1);
    Line(5);
    Call(f_surface_set_target, run.shaded);
    Call(f_draw_clear, 0x000000);
    Call(f_draw_surface_stretched, run.art, 8, 8, 16, 16);
    Call(f_surface_reset_target);
    Call(f_shader_reset);
    Line(6);
    Call(f_draw_surface, run.shaded, 0, 0);
    Line(7);
    if (++run.frames == 2) {
        Call(f_surface_save, run.shaded, "shots/shaded.png");
        Call(f_screen_save_part, "part.png", -10, 0, 100, 50);
        Call(f_screen_save_part, "wide.png", 0, 0, 4294967396.0, 50);
        Call(f_screen_save, "screen.png");
        run.shadedPixel = Call(f_surface_getpixel, run.shaded, 12, 12).Real();
        run.screenPixel = Call(f_draw_getpixel, 12, 12).Real();
        run.screenPixelExt = Call(f_draw_getpixel_ext, 12, 12).Real();
    }
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&ProbeDraw)}};
CompiledNameEntry* const kFunctionNames[] = {&f_surface_create.entry,
                                             &f_surface_exists.entry,
                                             &f_surface_set_target.entry,
                                             &f_surface_reset_target.entry,
                                             &f_surface_save.entry,
                                             &f_surface_getpixel.entry,
                                             &f_screen_save.entry,
                                             &f_draw_getpixel.entry,
                                             &f_draw_getpixel_ext.entry,
                                             &f_screen_save_part.entry,
                                             &f_draw_clear.entry,
                                             &f_draw_surface.entry,
                                             &f_draw_surface_stretched.entry,
                                             &f_asset_get_index.entry,
                                             &f_shader_set.entry,
                                             &f_shader_reset.entry,
                                             &f_shader_get_uniform.entry,
                                             &f_shader_set_uniform_f.entry,
                                             nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, nullptr, 0, 0};

const char kPixel[] = R"(#version 450 core
layout(std140, binding = 16) uniform PixelGlobals { vec4 u_tint; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = texture(zv_BaseTexture, v_uv) * v_colour * u_tint; }
)";

// The last frame's pixel at (x, y) is want (0xAABBGGRR).
void ExpectPixel(const E2EHarness& h, int x, int y, uint32_t want) {
    uint32_t got = 0;
    ASSERT_TRUE(h.Pixel(x, y, &got));
    EXPECT_EQ(got, want) << std::hex << got << " at " << std::dec << x << ", " << y;
}

// A saved PNG file's pixels (red, green, blue, alpha bytes); empty when it is missing or unreadable.
std::vector<uint32_t> ReadPng(const E2EHarness& h, const std::string& name, int32_t* w, int32_t* hgt) {
    std::string bytes;
    if (!h.ReadSavedFile(name, &bytes)) return {};
    void* px = Image_DecodePNG(bytes.data(), bytes.size(), w, hgt, false);
    if (px == nullptr) return {};
    std::vector<uint32_t> out(static_cast<size_t>(*w) * static_cast<size_t>(*hgt));
    std::memcpy(out.data(), px, out.size() * 4);
    ReadPNG_FreeImage(px);
    return out;
}

TEST(SurfShaderE2E, AShadedSurfaceIsDrawnAndSavedAsPng) {
    ShaderInfo tint;
    std::string error;
    if (!Zvpack_ShaderFromGlsl("sh_tint", kTexturedVertexGlsl, kPixel, &tint, &error)) GTEST_SKIP() << error;
    g_run = std::make_unique<DrawRun>();
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e surfaces and shaders";
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};  // Draw
    setup.moreChunks = [&](DataFileWriter& w) { Zvpack_WriteSHDR(w, {tint}); };
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    {
        E2EHarness h(o);
        ASSERT_TRUE(h.Start());
        ASSERT_EQ(h.RunFrames(3), 3);
        EXPECT_FALSE(h.ConsoleHas("Invalid shader"));
        EXPECT_EQ(g_run->shadedPixel, 0x00FF00);
        EXPECT_EQ(g_run->screenPixel, 0x00FF00);
        EXPECT_EQ(g_run->screenPixelExt, static_cast<double>(0xFF00FF00u));

        // On the screen: the white square through the green tint, black around it.
        ExpectPixel(h, 12, 12, 0xFF00FF00u);
        ExpectPixel(h, 4, 4, 0xFF000000u);

        // The saved surface, in a folder the save made.
        int32_t w = 0, hgt = 0;
        std::vector<uint32_t> shaded = ReadPng(h, "shots/shaded.png", &w, &hgt);
        ASSERT_EQ(w, 32);
        ASSERT_EQ(hgt, 32);
        EXPECT_EQ(shaded[12 * 32 + 12], 0xFF00FF00u) << std::hex << shaded[12 * 32 + 12];
        EXPECT_EQ(shaded[4 * 32 + 4], 0xFF000000u);
        EXPECT_EQ(shaded[30 * 32 + 30], 0xFF000000u);

        // The screen's part: its left edge clipped off, opaque.
        std::vector<uint32_t> part = ReadPng(h, "part.png", &w, &hgt);
        EXPECT_EQ(w, 90);
        EXPECT_EQ(hgt, 50);
        ASSERT_FALSE(part.empty());
        EXPECT_EQ(part[0] >> 24, 0xFFu);
        // A width past 2^32 is limited to the window's, not taken modulo 2^32 (which is 100).
        EXPECT_FALSE(ReadPng(h, "wide.png", &w, &hgt).empty());
        EXPECT_EQ(w, GR_Window_GetClientWidth());
        EXPECT_EQ(hgt, 50);
        std::vector<uint32_t> screen = ReadPng(h, "screen.png", &w, &hgt);
        // The whole application surface as the window shows it.
        EXPECT_EQ(w, GR_Window_GetClientWidth());
        EXPECT_EQ(hgt, GR_Window_GetClientHeight());
        EXPECT_FALSE(screen.empty());
    }
    g_run.reset();
}

// ---- sprites made from surfaces ----

ScriptBuiltin f_sprite_create_from_surface("sprite_create_from_surface");
ScriptBuiltin f_sprite_add_from_surface("sprite_add_from_surface");
ScriptBuiltin f_sprite_save("sprite_save");
ScriptBuiltin f_sprite_save_strip("sprite_save_strip");
ScriptBuiltin f_draw_sprite("draw_sprite");

struct SpriteRun {
    Value sprite;
    bool made = false;
};
std::unique_ptr<SpriteRun> g_sprites;

// Draw (once):
//   red = surface_create(16, 16); surface_set_target(red); draw_clear(c_red); surface_reset_target();
//   blue = surface_create(8, 8); surface_set_target(blue); draw_clear(c_blue); surface_reset_target();
//   spr = sprite_create_from_surface(red, 0, 0, 16, 16, false, false, 0, 0);
//   sprite_add_from_surface(spr, blue, 0, 0, 8, 8, false, false);
//   sprite_save(spr, 1, "frame1.png"); sprite_save(spr, 7, "none.png"); sprite_save_strip(spr, "strip.png");
// Draw (every frame): draw_sprite(spr, 0, 0, 0); draw_sprite(spr, 1, 20, 0);
void SpriteDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    SpriteRun& run = *g_sprites;
    if (!run.made) {
        run.made = true;
        Line(1);
        Value red = Call(f_surface_create, 16, 16);
        Call(f_surface_set_target, red);
        Call(f_draw_clear, 0x0000FF);
        Call(f_surface_reset_target);
        Line(2);
        Value blue = Call(f_surface_create, 8, 8);
        Call(f_surface_set_target, blue);
        Call(f_draw_clear, 0xFF0000);
        Call(f_surface_reset_target);
        Line(3);
        run.sprite = Call(f_sprite_create_from_surface, red, 0, 0, 16, 16, false, false, 0, 0);
        Line(4);
        Call(f_sprite_add_from_surface, run.sprite, blue, 0, 0, 8, 8, false, false);
        Line(5);
        Call(f_sprite_save, run.sprite, 1, "frame1.png");
        Call(f_sprite_save, run.sprite, 7, "none.png");
        Call(f_sprite_save_strip, run.sprite, "strip.png");
    }
    Line(6);
    Call(f_draw_sprite, run.sprite, 0, 0, 0);
    Call(f_draw_sprite, run.sprite, 1, 20, 0);
}

const CompiledFunctionDef kSpriteDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&SpriteDraw)}};
CompiledNameEntry* const kSpriteFunctionNames[] = {&f_surface_create.entry,
                                                   &f_surface_set_target.entry,
                                                   &f_surface_reset_target.entry,
                                                   &f_draw_clear.entry,
                                                   &f_sprite_create_from_surface.entry,
                                                   &f_sprite_add_from_surface.entry,
                                                   &f_sprite_save.entry,
                                                   &f_sprite_save_strip.entry,
                                                   &f_draw_sprite.entry,
                                                   nullptr};
const CompiledFunctionTable kSpriteTable{kSpriteDefs, 1, kSpriteFunctionNames, nullptr, 0, 0};

TEST(SurfShaderE2E, SpritesMadeFromSurfacesDrawAndSave) {
    g_sprites = std::make_unique<SpriteRun>();
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e sprites from surfaces";
    setup.probeEvents.resize(9);
    setup.probeEvents[8] = {{0, 0}};  // Draw
    E2EOptions o = ProbeGameOptions(kSpriteTable, setup);
    o.realGpu = true;
    {
        E2EHarness h(o);
        ASSERT_TRUE(h.Start());
        ASSERT_EQ(h.RunFrames(2), 2);
        const int32_t index = static_cast<int32_t>(g_sprites->sprite.raw()->bits & 0xFFFFFFFFu);
        CSprite* s = Sprite_Data(index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->index, index);
        EXPECT_STREQ(s->name, ("__newsprite" + std::to_string(index)).c_str());
        EXPECT_EQ(s->frameCount, 2);
        EXPECT_EQ(s->width, 16);
        EXPECT_TRUE(h.ConsoleHas("sprite_save() failed - no bitmap data available"));

        // Frame 0 red, frame 1 the blue square stretched to the sprite's 16 x 16.
        ExpectPixel(h, 8, 8, 0xFF0000FFu);
        ExpectPixel(h, 35, 15, 0xFFFF0000u);

        int32_t w = 0, hgt = 0;
        std::vector<uint32_t> frame = ReadPng(h, "frame1.png", &w, &hgt);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(hgt, 16);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame[15 * 16 + 15], 0xFFFF0000u);
        std::vector<uint32_t> strip = ReadPng(h, "strip.png", &w, &hgt);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(hgt, 16);
        ASSERT_FALSE(strip.empty());
        EXPECT_EQ(strip[0], 0xFF0000FFu);
        EXPECT_EQ(strip[16], 0xFFFF0000u);
        std::string none;
        EXPECT_FALSE(h.ReadSavedFile("none.png", &none));
    }
    g_sprites.reset();
}

}  // namespace

}  // namespace e2e_surfshader
