// Fonts in a running game: a data file with a font rasterised by zvpack, a distance-field font and
// the distance-field shaders; the probe's Draw event writes a line with each and measures them, and
// the frame's pixels show the text where the measures say it is.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/font.h"

namespace e2e_fonts {

namespace {

using namespace zv;

constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

CompiledNameEntry v_width{"width", -1};
CompiledNameEntry v_height{"height", -1};
CompiledNameEntry v_sdf_width{"sdf_width", -1};
CompiledNameEntry v_sdf_on{"sdf_on", -1};
CompiledNameEntry v_name{"name", -1};
CompiledNameEntry v_added{"added", -1};
CompiledNameEntry v_added_width{"added_width", -1};
ScriptBuiltin f_draw_set_font("draw_set_font");
ScriptBuiltin f_draw_text("draw_text");
ScriptBuiltin f_string_width("string_width");
ScriptBuiltin f_string_height("string_height");
ScriptBuiltin f_font_get_sdf_enabled("font_get_sdf_enabled");
ScriptBuiltin f_font_get_name("font_get_name");
ScriptBuiltin f_font_add("font_add");
ScriptBuiltin f_font_enable_sdf("font_enable_sdf");
ScriptBuiltin f_draw_set_halign("draw_set_halign");

// Create: added = font_add("DejaVuSans-Bold.ttf", 16, false, false, 32, 127); font_enable_sdf(added, true);
void ProbeCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    self[v_added] = Call(f_font_add, "DejaVuSans-Bold.ttf", 16, false, false, 32, 127);
    Call(f_font_enable_sdf, self[v_added], true);
}

// Draw:
//   ...; draw_set_font(added); draw_set_halign(fa_right); draw_text(156, 90, "Run");
//   draw_set_halign(fa_left); added_width = string_width("Run"); draw_set_font(0); draw_text(4, 4, "Hello");
//   width = string_width("Hello"); height = string_height("Hello"); draw_set_font(1); draw_text(4, 50,
//   "Big"); sdf_width = string_width("Big"); sdf_on = font_get_sdf_enabled(1); name = font_get_name(0);
void ProbeDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_set_font, 0);
    Call(f_draw_text, 4, 4, "Hello");
    self[v_width] = Call(f_string_width, "Hello");
    self[v_height] = Call(f_string_height, "Hello");
    Line(2);
    Call(f_draw_set_font, 1);
    Call(f_draw_text, 4, 50, "Big");
    self[v_sdf_width] = Call(f_string_width, "Big");
    Line(3);
    self[v_sdf_on] = Call(f_font_get_sdf_enabled, 1);
    self[v_name] = Call(f_font_get_name, 0);
    Line(4);
    Call(f_draw_set_font, self[v_added]);
    Call(f_draw_set_halign, 2);
    Call(f_draw_text, 156, 90, "Run");
    Call(f_draw_set_halign, 0);
    self[v_added_width] = Call(f_string_width, "Run");
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Draw_0", AsCompiled(&ProbeDraw)},
                                     {"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)}};
CompiledNameEntry* const kFunctionNames[] = {&f_draw_set_font.entry,
                                             &f_draw_text.entry,
                                             &f_string_width.entry,
                                             &f_string_height.entry,
                                             &f_font_get_sdf_enabled.entry,
                                             &f_font_get_name.entry,
                                             &f_font_add.entry,
                                             &f_font_enable_sdf.entry,
                                             &f_draw_set_halign.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_width, &v_height, &v_sdf_width,   &v_sdf_on,
                                             &v_name,  &v_added,  &v_added_width, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 7, 7};

E2EOptions FontGame() {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e fonts";
    setup.probeEvents.resize(9);
    setup.probeEvents[0] = {{0, 1}};
    setup.probeEvents[8] = {{0, 0}};
    setup.moreChunks = [](DataFileWriter& w) {
        RasterisedFont plain, sdf, unused;
        std::string error;
        EXPECT_TRUE(Zvpack_RasteriseFont(kFace, 14, 32, 127, 0, &plain, &error)) << error;
        EXPECT_TRUE(Zvpack_RasteriseFont(kFace, 24, 32, 127, 6, &sdf, &error)) << error;
        EXPECT_TRUE(Zvpack_RasteriseFont(kFace, 10, 32, 127, 0, &unused, &error)) << error;
        std::vector<ShaderInfo> shaders;
        EXPECT_TRUE(Zvpack_SdfShaders(&shaders, &error)) << error;
        Zvpack_WriteSHDR(w, shaders);
        Zvpack_WriteTXTR(w, {Zvpack_FontPage(plain), Zvpack_FontPage(sdf), Zvpack_FontPage(unused)});
        const std::vector<size_t> entries = Zvpack_WriteTPAG(
            w,
            {Zvpack_FontPageEntry(plain, 0), Zvpack_FontPageEntry(sdf, 1), Zvpack_FontPageEntry(unused, 2)});
        plain.info.name = "fnt_plain";
        plain.info.entry = {"TPAG", entries[0]};
        sdf.info.name = "fnt_sdf";
        sdf.info.entry = {"TPAG", entries[1]};
        unused.info.name = "fnt_unused";
        unused.info.entry = {"TPAG", entries[2]};
        Zvpack_WriteFONT(w, 17, {plain.info, sdf.info, unused.info});
    };
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    return o;
}

// Lit pixels (any channel above the threshold) of a rectangle of the last frame.
int LitIn(const E2EHarness& h, int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = 0;
            if (h.Pixel(x, y, &p) && ((p & 0xFF) > 96 || ((p >> 8) & 0xFF) > 96 || ((p >> 16) & 0xFF) > 96))
                ++lit;
        }
    return lit;
}

// Whether the GPU texture of the page holding a data-file font's glyphs has been made.
bool FontPageMade(int32_t font) {
    const CFontZV* f = Font_Data(font);
    if (!f || !f->pageEntry) return false;
    const TexturePage* p = GR_Texture_Find(f->pageEntry->page);
    return p && p->texture && (p->texture->flags & kTexResident) != 0;
}

TEST(FontsE2E, DataFileFontAndDistanceFieldFontDrawWhereTheyMeasure) {
    auto h = std::make_unique<E2EHarness>(FontGame());
    ASSERT_TRUE(h->Start());
    // Pages that hold only font glyphs are made when first drawn, not at start-up.
    for (int32_t font = 0; font < 3; ++font) EXPECT_FALSE(FontPageMade(font)) << font;
    // The distance-field shader the game's font draws with is compiled at start-up, so that the first
    // distance-field draw does not wait for it; those of effects no font has are left for their first
    // use.
    const auto shader = [](const char* name) { return Shader_Peek(Shader_FindByName(name)); };
    ASSERT_NE(shader("__kk_sdf_shader"), nullptr);
    EXPECT_FALSE(shader("__kk_sdf_shader")->pending);
    EXPECT_GE(shader("__kk_sdf_shader")->compiled, 0);
    for (const char* name : {"__kk_sdf_effect_shader", "__kk_sdf_blur_shader"}) {
        ASSERT_NE(shader(name), nullptr) << name;
        EXPECT_TRUE(shader(name)->pending) << name;
    }
    ASSERT_EQ(h->RunFrames(2), 2);
    EXPECT_TRUE(FontPageMade(0));
    EXPECT_TRUE(FontPageMade(1));
    EXPECT_FALSE(FontPageMade(2));
    CInstance* probe = h->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const double width = h->InstanceReal(probe, "width"), height = h->InstanceReal(probe, "height");
    EXPECT_GT(width, 30);
    EXPECT_LT(width, 60);
    EXPECT_GT(height, 14);
    EXPECT_LT(height, 26);
    EXPECT_EQ(h->InstanceReal(probe, "sdf_on"), 1);
    EXPECT_EQ(h->InstanceString(probe, "name"), "fnt_plain");
    const int w = static_cast<int>(width), hh = static_cast<int>(height);
    // The plain line: ink inside its measured box, none beside or below it.
    EXPECT_GT(LitIn(*h, 4, 4, 4 + w, 4 + hh), 40);
    EXPECT_EQ(LitIn(*h, 4 + w + 2, 4, 4 + w + 20, 4 + hh), 0);
    EXPECT_EQ(LitIn(*h, 4, 4 + hh + 2, 4 + w, 48), 0);
    // The distance-field line, cut from its field by the shader: solid strokes, nothing past its width.
    const int sw = static_cast<int>(h->InstanceReal(probe, "sdf_width"));
    EXPECT_GT(sw, 30);
    EXPECT_GT(LitIn(*h, 4, 50, 4 + sw, 50 + 30), 100);
    EXPECT_EQ(LitIn(*h, 4 + sw + 3, 50, 4 + sw + 30, 80), 0);
    // The font added at run time from the system's fonts, as distance fields, right-aligned at x = 156.
    EXPECT_FALSE(h->ConsoleHas("unable to find font file"));
    const int aw = static_cast<int>(h->InstanceReal(probe, "added_width"));
    EXPECT_GT(aw, 20);
    EXPECT_GT(LitIn(*h, 156 - aw, 90, 156, 115), 60);
    EXPECT_EQ(LitIn(*h, 100, 90, 156 - aw - 3, 115), 0);
    EXPECT_EQ(LitIn(*h, 158, 90, 160, 115), 0);
}

}  // namespace

}  // namespace e2e_fonts
