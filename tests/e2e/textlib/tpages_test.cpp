// The last layout stages and the page in a running game: the glyph, word and line grids are filled
// here as the earlier stages leave them, a small model struct stands in for the model, and stages 7
// to 9 build its pages, place its glyphs and write its vertex buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "tests/graphics/textured_glsl.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/pages/pages.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/shdr.h"

namespace e2e_tpages {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;

namespace {

// Built-ins the library does not call, bound to the running game when made.
struct More {
    ScriptBuiltin vertex_get_number{"vertex_get_number"};
    ScriptBuiltin buffer_create_from_vertex_buffer{"buffer_create_from_vertex_buffer"};
};

constexpr int32_t kBufferF32 = 8;
constexpr int32_t kBufferU32 = 5;
constexpr int32_t kVertexBytes = 44;

int ConsoleCount(const E2EHarness& h, const std::string& text) {
    int n = 0;
    for (const std::string& line : h.ConsoleLines()) n += line.find(text) != std::string::npos;
    return n;
}

// A text shader over the 44-byte text vertex: texture times vertex colour, with the page's
// uniforms.
ShaderInfo TextShader(const std::string& name) {
    static const char* pixel = R"(#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
layout(std140, binding = 16) uniform PixelGlobals {
  vec2 u_vTexel;
  float u_fMSDFRange;
  float u_fMSDFThicknessOffset;
  float u_fSecondDraw;
};
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  o_colour = texture(zv_BaseTexture, v_uv) * v_colour;
  o_colour.rgb *= 1.0 + 0.0 * (u_vTexel.x + u_fMSDFRange + u_fMSDFThicknessOffset);
  if (u_fSecondDraw > 0.5) o_colour = vec4(0.0, 0.0, 1.0, 1.0);
}
)";
    ShaderInfo s;
    std::string error;
    EXPECT_TRUE(Zvpack_ShaderFromGlsl(name, kTexturedVertexGlsl, pixel, &s, &error)) << error;
    return s;
}

// Two white 16 x 16 texture pages; sprites on them: spr_a (page 0), spr_b (page 1), spr_anim (70
// frames, page 0), spr_trim (a frame stored at 4, 2 as 8 x 8 of its 16 x 16). Shaders 4 and 5 are
// the text shaders.
E2EOptions PagesGame() {
    std::vector<TexturePageInfo> pages;
    for (int i = 0; i < 2; ++i) {
        TexturePageInfo page;
        page.width = page.height = 16;
        std::vector<uint8_t> px(16 * 16 * 4, 255);
        page.data = Zvpack_EncodeQoif(px.data(), 16, 16, false);
        pages.push_back(page);
    }
    return TextlibProbe_Options(
        [](DataFileWriter& w) {
            std::vector<ShaderInfo> shaders;
            for (const char* name :
                 {"sh_text0", "sh_text1", "sh_text2", "sh_text3", "sh_text_msdf", "sh_text"})
                shaders.push_back(TextShader(name));
            Zvpack_WriteSHDR(w, shaders);
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
                                                                {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 1},
                                                                {0, 0, 8, 8, 4, 2, 8, 8, 16, 16, 0}});
            auto sprite = [&](const char* name, std::vector<ChunkPlace> frames) {
                SpriteInfo s;
                s.name = name;
                s.width = s.height = 16;
                s.bboxRight = s.bboxBottom = 15;
                s.collisionKind = 0;
                s.frames = std::move(frames);
                return s;
            };
            Zvpack_WriteSPRT(w, {sprite("spr_a", {{"TPAG", at[0]}}), sprite("spr_b", {{"TPAG", at[1]}}),
                                 sprite("spr_anim", std::vector<ChunkPlace>(70, ChunkPlace{"TPAG", at[0]})),
                                 sprite("spr_trim", {{"TPAG", at[2]}})});
        },
        pages);
}

// The model's two methods the stages call, as the model class provides them.
RValue* TestModel_NewPage(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("test_model.__new_page", s, o);
    Value me = SelfValue();
    Value page = New(zvl_Script___vevizuri_class_page, "__vevizuri_class_page");
    Call(f_array_push, me[v___pages_array], page);
    me[v___pages] += 1;
    return Return(result, page);
}

RValue* TestModel_Finalize(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("test_model.__finalize_vertex_buffers", s, o);
    Value me = SelfValue();
    const Value freeze = argc > 0 ? Value::Copy(args[0]) : Value();
    Value pages = me[v___pages_array];
    for (int32_t i = 0; i < me[v___pages].Int(); ++i) Invoke(pages[i], v___finalize_vertex_buffers, freeze);
    return Return(result, Value());
}

Value Asset(const char* name) {
    return Call(f_asset_get_index, name);
}

// One build's inputs: the generator state reset, an element, a model, and the grids to fill.
struct Build {
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    Value element = Value::Struct();
    Value model = Value::Struct();
    Value glyphs, words, lines, controls;
    Value texture = Call(f_sprite_get_texture, Asset("spr_a"), 0);

    Build() {
        Invoke(state, v___Reset);
        element[v___randomize_animation] = false;
        element[v___wrap_no_pages] = false;
        element[v___freeze] = false;
        state[v___element] = element;
        state[v___model_max_height] = 1000;
        state[v___model_max_width] = std::numeric_limits<double>::infinity();
        state[v___line_spacing_add] = 0;
        state[v___line_spacing_multiply] = 1;
        model[v___pages] = 0;
        model[v___pages_array] = Value::Array({});
        model[v___fit_scale] = 1;
        model[v___valign] = Value();
        model[v___width] = 0;
        model[v___uses_standard_font] = false;
        model[v___uses_msdf_font] = false;
        model[v___new_page] = MethodOf(TestModel_NewPage);
        model[v___finalize_vertex_buffers] = MethodOf(TestModel_Finalize);
        glyphs = state[v___glyph_grid];
        words = state[v___word_grid];
        lines = state[v___line_grid];
        controls = state[v___control_grid];
    }

    // A glyph 10 wide and 20 high at x within its word, animation index = its character index.
    void Glyph(int32_t i, double code, double x, int32_t controlCount, double animation, double w = 10,
               double h = 20) {
        Pages_GridReserve(glyphs, i + 1);
        const double row[] = {code, 4, x, 0, w, h, h, w, 0, 1};
        for (int32_t f = 0; f < 10; ++f) Pages_SetCell(glyphs, i, f, row[f]);
        Pages_SetCell(glyphs, i, GLYPH_TEXTURE, texture);
        Pages_SetCell(glyphs, i, GLYPH_TEX_U0, 0);
        Pages_SetCell(glyphs, i, GLYPH_TEX_U1, 1);
        Pages_SetCell(glyphs, i, GLYPH_TEX_V0, 0);
        Pages_SetCell(glyphs, i, GLYPH_TEX_V1, 1);
        for (int32_t f : {GLYPH_MSDF_RANGE, GLYPH_MSDF_THICKNESS_OFFSET, GLYPH_BILINEAR})
            Pages_SetCell(glyphs, i, f, Value());
        Pages_SetCell(glyphs, i, GLYPH_CONTROL_COUNT, controlCount);
        Pages_SetCell(glyphs, i, GLYPH_ANIMATION_INDEX, animation);
        state[v___glyph_count] = std::max(state[v___glyph_count].Int(), i + 1);
    }
    void Word(int32_t i, double bidiRaw, double bidi, int32_t first, int32_t last, double width) {
        Pages_GridReserve(words, i + 1);
        const double row[] = {bidiRaw, bidi, static_cast<double>(first), static_cast<double>(last),
                              width,   20};
        for (int32_t f = 0; f < 6; ++f) Pages_SetCell(words, i, f, row[f]);
        state[v___word_count] = std::max(state[v___word_count].Int(), i + 1);
    }
    void LineRow(int32_t i, int32_t wordStart, int32_t wordEnd, double width, double height,
                 double halign = 0, bool newPage = false) {
        Pages_GridReserve(lines, i + 1);
        const double row[] = {
            0, 0, static_cast<double>(wordStart), static_cast<double>(wordEnd), width, height, halign};
        for (int32_t f = 0; f < 7; ++f) Pages_SetCell(lines, i, f, row[f]);
        Pages_SetCell(lines, i, LINE_STARTS_NEW_PAGE, newPage);
        state[v___line_count] = std::max(state[v___line_count].Int(), i + 1);
    }
    void Control(int32_t i, double type, const Value& data) {
        Pages_GridReserve(controls, i + 1);
        Pages_SetCell(controls, i, 0, type);
        Pages_SetCell(controls, i, 1, data);
    }

    // Lines of one-glyph words 10 wide; each line's glyphs count characters from the text's start.
    void Text(const std::vector<int32_t>& wordsPerLine, double lineHeight = 20, double halign = 0) {
        int32_t g = 0;
        for (size_t l = 0; l < wordsPerLine.size(); ++l) {
            const int32_t first = g;
            for (int32_t k = 0; k < wordsPerLine[l]; ++k, ++g) {
                Glyph(g, 97 + k % 26, 0, 0, g);
                Word(g, 4, 4, g, g, 10);
            }
            LineRow(static_cast<int32_t>(l), first, g - 1, 10.0 * wordsPerLine[l], lineHeight, halign);
        }
    }

    void Stage(CompiledFunction stage) {
        With(model, [&] { Call(stage); });
    }
    void Run() {
        Stage(zvl_Script___vevizuri_gen_7_build_pages);
        Stage(zvl_Script___vevizuri_gen_8_position_glyphs);
        Stage(zvl_Script___vevizuri_gen_9_write_vbuffs);
    }

    Value Page(int32_t i) { return model[v___pages_array].Get()[i]; }
    double GlyphCell(int32_t i, int32_t f) { return Pages_Cell(glyphs, i, f).Real(); }
};

// The floats and words of a closed vertex buffer.
struct Vertices {
    std::vector<float> f;
    std::vector<uint32_t> u;
    int32_t count = 0;
    explicit Vertices(const Value& vb) {
        More more;
        count = Call(more.vertex_get_number, vb).Int();
        const Value b = Call(more.buffer_create_from_vertex_buffer, vb, 1, 1);
        for (int32_t i = 0; i < count * kVertexBytes / 4; ++i) {
            f.push_back(static_cast<float>(Call(f_buffer_peek, b, i * 4, kBufferF32).Real()));
            u.push_back(static_cast<uint32_t>(Call(f_buffer_peek, b, i * 4, kBufferU32).Real()));
        }
        Call(f_buffer_delete, b);
    }
    // Field k (in 4-byte words) of vertex v: 0-2 position, 3-5 normal, 6 colour, 7-8 uv, 9-10 extra.
    float F(int32_t v, int32_t k) const { return f[v * 11 + k]; }
    uint32_t U(int32_t v, int32_t k) const { return u[v * 11 + k]; }
};

Value Entries(Value page) {
    return page[v___vertex_buffer_array];
}
int32_t Length(const Value& array) {
    return Call(f_array_length, array).Int();
}

void InPagesGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
}

}  // namespace

TEST(TextPages, PagesBreakWhereALineReachesThePageHeight) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        // Five lines 10 high: a limit of 30 is reached by a third line's bottom, 30.5 is not.
        struct Case {
            double limit;
            std::vector<int32_t> linesPerPage;
        };
        for (const Case& c : {Case{30, {2, 2, 1}}, Case{30.5, {3, 2}}}) {
            SCOPED_TRACE(c.limit);
            Build b;
            b.Text({1, 2, 1, 1, 3}, 10);
            b.state[v___model_max_height] = c.limit;
            b.Run();
            ASSERT_EQ(b.model[v___pages].Int(), static_cast<int>(c.linesPerPage.size()));
            int32_t line = 0;
            for (size_t p = 0; p < c.linesPerPage.size(); ++p) {
                Value page = b.Page(static_cast<int32_t>(p));
                EXPECT_EQ(page[v___line_start].Int(), line);
                EXPECT_EQ(page[v___line_count].Int(), c.linesPerPage[p]);
                EXPECT_EQ(page[v___height].Real(), 10.0 * c.linesPerPage[p]);
                EXPECT_EQ(Pages_Cell(b.lines, line, LINE_Y).Real(), 0);
                // Character indexes restart at 0 on every page, then carry the line index.
                EXPECT_EQ(b.GlyphCell(page[v___glyph_start].Int(), GLYPH_ANIMATION_INDEX), 0);
                line += c.linesPerPage[p];
            }
            EXPECT_EQ(b.model[v___pages_array].Get()[0].Get()[v___glyph_count].Int(), c.limit == 30 ? 3 : 4);
        }

        // A marked page break starts a page however little the current one holds.
        Build marked;
        marked.Text({2, 2});
        Pages_SetCell(marked.lines, 1, LINE_STARTS_NEW_PAGE, true);
        marked.Stage(zvl_Script___vevizuri_gen_7_build_pages);
        EXPECT_EQ(marked.model[v___pages].Int(), 2);
        EXPECT_EQ(marked.model[v___height].Real(), 20);  // the tallest page, not the sum
        marked.Stage(zvl_Script___vevizuri_gen_8_position_glyphs);
        EXPECT_EQ(marked.GlyphCell(3, GLYPH_ANIMATION_INDEX), 1000 * 1);

        // Vertical alignment of a page 25 high, and the middle shift of one 101 high.
        struct Valign {
            Value valign;
            double height, minY, maxY;
        };
        for (const Valign& v : {Valign{Value(), 25, 0, 25}, Valign{Value(1), 25, -12, 12},
                                Valign{Value(2), 25, -25, 0}, Valign{Value(1), 101, -50, 50}}) {
            SCOPED_TRACE(v.height);
            Build b;
            b.Text({1}, v.height);
            b.model[v___valign] = v.valign;
            b.Run();
            Value page = b.Page(0);
            EXPECT_EQ(page[v___min_y].Real(), v.minY);
            EXPECT_EQ(page[v___max_y].Real(), v.maxY);
            // The glyph fills its line, so only the page's own offset moves it.
            EXPECT_EQ(b.GlyphCell(0, GLYPH_Y), v.minY + (20 - 20) / 2.0 + (v.height - 20) / 2.0);
        }
    });
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

TEST(TextPages, ALayoutWithoutLinesGivesOneEmptyPageAndAFrozenBuildFreezesItsPages) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        // No line at all, or the one empty line (no word, height 0) a pass that closed none leaves.
        for (bool emptyLine : {false, true}) {
            SCOPED_TRACE(emptyLine);
            Build b;
            b.Glyph(0, 97, 0, 0, 0);
            b.Glyph(1, 0, 0, 0, 1);
            b.Word(0, 4, 4, 0, 0, 10);
            b.Word(1, 2, 4, 1, 1, 0);
            if (emptyLine) b.LineRow(0, 0, -1, 0, 0);
            b.Run();
            ASSERT_EQ(b.model[v___pages].Int(), 1);
            Value page = b.Page(0);
            for (const CompiledNameEntry* m : {&v___glyph_count, &v___character_count, &v___width,
                                               &v___height, &v___min_x, &v___max_x, &v___min_y, &v___max_y})
                EXPECT_EQ(page[*m].Real(), 0) << m->name;
            EXPECT_EQ(page[v___line_count].Real(), emptyLine ? 1 : 0);
            EXPECT_EQ(Length(Entries(page)), 0);
            EXPECT_TRUE(static_cast<bool>(b.model[v___uses_standard_font]));
        }

        // An element that asks for frozen buffers gets its pages frozen as the build ends.
        Build frozen;
        frozen.element[v___freeze] = true;
        frozen.Text({2});
        frozen.Run();
        EXPECT_TRUE(static_cast<bool>(frozen.Page(0)[v___frozen]));
        EXPECT_EQ(Length(Entries(frozen.Page(0))), 1);
    });
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

TEST(TextPages, ShuffledAnimationGivesEachPageAPermutation) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        Build b;
        b.Text({6, 4}, 20);
        b.state[v___model_max_height] = 20;
        b.element[v___randomize_animation] = true;
        b.Stage(zvl_Script___vevizuri_gen_7_build_pages);
        ASSERT_EQ(b.model[v___pages].Int(), 2);
        for (auto [start, count] : {std::pair{0, 6}, std::pair{6, 4}}) {
            std::vector<int> seen;
            for (int i = 0; i < count; ++i)
                seen.push_back(static_cast<int>(b.GlyphCell(start + i, GLYPH_ANIMATION_INDEX)));
            std::sort(seen.begin(), seen.end());
            for (int i = 0; i < count; ++i) EXPECT_EQ(seen[i], i);
        }
    });
}

TEST(TextPages, LinesAlignAndTheirRunsGoInVisualOrder) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        // The first glyph's x for one line of width W under each alignment, alignment width 100.
        struct Case {
            double halign, width, bidi, x;
        };
        for (const Case& c :
             {Case{1, 7, 4, -3}, Case{1, 8, 4, -4}, Case{2, 7, 4, -7}, Case{4, 7, 4, 46}, Case{5, 30, 4, 70},
              Case{0, 30, 6, 70}, Case{3, 30, 6, 70}, Case{0, 30, 4, 0}}) {
            SCOPED_TRACE(testing::Message() << c.halign << " " << c.width << " " << c.bidi);
            Build b;
            b.state[v___model_max_width] = 100;
            b.state[v___overall_bidi] = Value(static_cast<int64_t>(c.bidi));
            b.Glyph(0, 97, 0, 0, 0, c.width);
            b.Word(0, 4, 4, 0, 0, c.width);
            b.LineRow(0, 0, 0, c.width, 20, c.halign);
            b.Glyph(1, 0, 0, 0, 1, 0);
            b.Word(1, 2, 4, 1, 1, 0);
            b.LineRow(1, 1, 1, 0, 20);  // the terminator's line, so that the first is not the last
            b.Run();
            EXPECT_EQ(b.GlyphCell(0, GLYPH_X), c.x);
        }

        // Five words with bidi 4, 4, 6, 6, 4 form three runs.
        for (int64_t paragraph : {4, 6}) {
            SCOPED_TRACE(paragraph);
            Build b;
            b.state[v___model_max_width] = 50;
            b.state[v___overall_bidi] = Value(paragraph);
            b.Text({5});
            for (int32_t w : {2, 3}) Pages_SetCell(b.words, w, WORD_BIDI, 6);
            b.Run();
            const std::vector<double> x = paragraph == 4 ? std::vector<double>{0, 10, 30, 20, 40}
                                                         : std::vector<double>{30, 40, 20, 10, 0};
            for (int32_t w = 0; w < 5; ++w) EXPECT_EQ(b.GlyphCell(w, GLYPH_X), x[w]) << w;
        }

        // Justified: every word of a line but the last is followed by an equal gap; the text's last
        // line is pinned left.
        Build j;
        j.state[v___model_max_width] = 100;
        j.Text({3, 2}, 20, 6);
        j.Run();
        for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(j.GlyphCell(w, GLYPH_X), w * 45.0) << w;
        EXPECT_EQ(j.GlyphCell(3, GLYPH_X), 0);
        EXPECT_EQ(j.GlyphCell(4, GLYPH_X), 10);

        // A glyph half as tall as its line sits in its middle; the model's bounds.
        Build v;
        v.Text({1});
        v.Glyph(0, 97, 0, 0, 0, 99, 10);
        v.Word(0, 4, 4, 0, 0, 99);
        v.LineRow(0, 0, 0, 99, 20);
        v.Run();
        EXPECT_EQ(v.GlyphCell(0, GLYPH_Y), 5);
        EXPECT_EQ(v.model[v___min_x].Real(), 0);
        EXPECT_EQ(v.model[v___max_x].Real(), 99);
        EXPECT_EQ(v.model[v___width].Real(), 100);
    });
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

TEST(TextPages, LongTextsGrowTheGridsAndPastLine999TheLineIndexStaysAt999) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        Build b;
        b.element[v___wrap_no_pages] = true;
        b.Text(std::vector<int32_t>(1003, 1), 1);
        b.Run();
        ASSERT_EQ(b.model[v___pages].Int(), 1);
        EXPECT_EQ(b.GlyphCell(998, GLYPH_ANIMATION_INDEX), 998 * 1000 + 998);
        EXPECT_EQ(b.GlyphCell(999, GLYPH_ANIMATION_INDEX), 999 * 1000 + 999);
        EXPECT_EQ(b.GlyphCell(1002, GLYPH_ANIMATION_INDEX), 1002 * 1000 + 999);
        // Every glyph got its quad: the grids grew with the text.
        EXPECT_EQ(Vertices(Entries(b.Page(0))[0].Get()[0]).count, 6 * 1003);

        // One line of 1500 glyphs 20 high in a line 30 high: every one is centred and placed.
        Build wide;
        wide.Text({1500}, 30);
        wide.Run();
        for (int32_t g : {0, 999, 1000, 1499}) {
            EXPECT_EQ(wide.GlyphCell(g, GLYPH_Y), 5) << g;
            EXPECT_EQ(wide.GlyphCell(g, GLYPH_X), 10.0 * g) << g;
        }
    });
    EXPECT_EQ(ConsoleCount(h, "Vevizuri: Pages hold at most 1000 line indexes"), 1) << Console(h);
}

TEST(TextPages, VisibleGlyphsBecomeSixVerticesInTheirTexturesBuffer) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        // "ab c\n" + terminator, b and the terminator's neighbours on page 1's texture.
        Build b;
        const Value texA = b.texture;
        const Value texB = Call(f_sprite_get_texture, Asset("spr_b"), 0);
        ASSERT_NE(Call(f_string, texA).Text(), Call(f_string, texB).Text());
        const double codes[] = {97, 98, 32, 160, 8203, 99, 10, 0};
        for (int32_t i = 0; i < 8; ++i) {
            b.Glyph(i, codes[i], 0, 0, i);
            b.Word(i, codes[i] == 32 ? 0 : 4, 4, i, i, 10);
        }
        b.LineRow(0, 0, 7, 80, 20);
        b.texture = texB;
        b.Glyph(0, 97, 0, 0, 0);
        b.Glyph(5, 99, 0, 0, 5);
        b.Glyph(1, 98, 0, 0, 1, 10, 10);
        Pages_SetCell(b.glyphs, 1, GLYPH_SCALE, 2);
        b.texture = texA;
        b.Glyph(1, 98, 0, 0, 1, 10, 10);
        Pages_SetCell(b.glyphs, 1, GLYPH_SCALE, 2);
        b.Run();
        Value entries = Entries(b.Page(0));
        ASSERT_EQ(Length(entries), 2);
        // In the order of first use: b's texture (glyph a) first, then the other.
        EXPECT_EQ(Call(f_string, entries[0].Get()[1]).Text(), Call(f_string, texB).Text());
        EXPECT_EQ(Call(f_string, entries[1].Get()[1]).Text(), Call(f_string, texA).Text());
        Vertices first(entries[0].Get()[0]);
        Vertices second(entries[1].Get()[0]);
        EXPECT_EQ(first.count, 12);  // a and c
        ASSERT_EQ(second.count, 6);  // b
        // b: 10 x 10 at x 10, centred in its 20-high line, scale 2, colour opaque white.
        const float left = 10, top = 5, right = 20, bottom = 15;
        const float corners[6][6] = {{left, top, 5, 0, 0, 5},     {right, bottom, -5, 1, 1, -5},
                                     {left, bottom, 5, 0, 1, -5}, {right, bottom, -5, 1, 1, -5},
                                     {left, top, 5, 0, 0, 5},     {right, top, -5, 1, 0, 5}};
        for (int32_t v = 0; v < 6; ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(second.F(v, 0), corners[v][0]);
            EXPECT_EQ(second.F(v, 1), corners[v][1]);
            EXPECT_EQ(second.F(v, 2), 1000 * 1);  // character 1 on line 0
            EXPECT_EQ(second.F(v, 3), corners[v][2]);
            EXPECT_EQ(second.F(v, 4), 0);
            EXPECT_EQ(second.F(v, 5), 0);
            EXPECT_EQ(second.U(v, 6), 0xFFFFFFFFu);
            EXPECT_EQ(second.F(v, 7), corners[v][3]);
            EXPECT_EQ(second.F(v, 8), corners[v][4]);
            EXPECT_EQ(second.F(v, 9), 2);
            EXPECT_EQ(second.F(v, 10), corners[v][5]);
        }
        EXPECT_TRUE(static_cast<bool>(b.model[v___uses_standard_font]));
        EXPECT_FALSE(static_cast<bool>(b.model[v___uses_msdf_font]));
    });
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

TEST(TextPages, InlineSpritesWriteAQuadPerFrameWithAWordExactInAFloat) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        struct Case {
            const char* sprite;
            double speed, firstFrame;
            int32_t quads;
            bool animated;
        };
        for (const Case& c : {Case{"spr_anim", 0.5, 0, 64, true}, Case{"spr_anim", 0, 0, 1, false},
                              Case{"spr_anim", 6, 0, 64, true}, Case{"spr_anim", -1, 0, 1, false},
                              Case{"spr_anim", 6, 3e7, 64, true}, Case{"spr_trim", 0, 0, 1, false}}) {
            SCOPED_TRACE(testing::Message() << c.sprite << " " << c.speed << " " << c.firstFrame);
            Build b;
            b.Glyph(0, -1, 0, 0, 0, 32, 32);
            Pages_SetCell(b.glyphs, 0, GLYPH_SPRITE_INDEX, Asset(c.sprite));
            Pages_SetCell(b.glyphs, 0, GLYPH_IMAGE_INDEX, c.firstFrame);
            Pages_SetCell(b.glyphs, 0, GLYPH_IMAGE_SPEED, c.speed);
            b.Word(0, 1, 4, 0, 0, 32);
            b.LineRow(0, 0, 0, 32, 32);
            b.Run();
            Value entries = Entries(b.Page(0));
            ASSERT_EQ(Length(entries), 1);
            Vertices q(entries[0].Get()[0]);
            ASSERT_EQ(q.count, 6 * c.quads);
            for (int32_t v = 0; v < q.count; ++v) {
                const float word = q.F(v, 4);
                ASSERT_LT(word, 16777216.0f);
                EXPECT_EQ(static_cast<int32_t>(word) & 63,
                          static_cast<int32_t>(std::fmod(c.firstFrame, 70) + v / 6) & 63);
                EXPECT_EQ(static_cast<int32_t>(q.F(v, 5)) & 1, c.animated ? 1 : 0);
            }
            if (std::strcmp(c.sprite, "spr_trim") == 0) {
                // The stored 8 x 8 frame sits at 4, 2 of the full 16 x 16, scaled to the glyph's 32 x 32.
                EXPECT_EQ(q.F(0, 0), 8);
                EXPECT_EQ(q.F(0, 1), 4);
                EXPECT_EQ(q.F(1, 0), 24);
                EXPECT_EQ(q.F(1, 1), 20);
            } else if (c.speed == 0.5) {
                EXPECT_EQ(q.F(0, 4), 4096 * 512 + 64 * 64);
            }
        }
    });
    EXPECT_EQ(ConsoleCount(h, "Vevizuri: In-line sprites cannot have more than 64 frames (spr_anim)"), 5)
        << Console(h);
    EXPECT_EQ(ConsoleCount(h, "Vevizuri: Image speed cannot be more than 4.0 (6)"), 2) << Console(h);
    EXPECT_EQ(ConsoleCount(h, "Vevizuri: Image speed cannot be less than 0.0 (-1)"), 1) << Console(h);
}

TEST(TextPages, EventsAreFiledByCharacterAndLineAndRegionsGetABoxPerLine) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        // Line 0 "abcdef\n", line 1 "gh" + terminator, page break before line 2 "ij" + terminator.
        Build b;
        Value events[4];
        for (Value& e : events) e = Value::Struct();
        b.Control(0, 0, events[0]);                   // before a
        b.Control(1, 5, "link"_k);                    // region opens at b
        b.Control(2, 0, events[1]);                   // before f
        b.Control(3, 2, Value(int64_t{0x80FF0000}));  // colour from g
        b.Control(4, 5, Value());                     // region ends before h
        b.Control(5, 5, "far"_k);                     // a region across the page break, opened at h
        b.Control(6, 0, events[2]);                   // after the last glyph
        const int32_t controlsBefore[] = {1, 2, 2, 2, 2, 3, 3, 4, 6, 6, 6, 6, 6};
        const double codes[] = {97, 98, 99, 100, 101, 102, 10, 103, 104, 0, 105, 106, 0};
        for (int32_t i = 0; i < 13; ++i) {
            b.Glyph(i, codes[i], 0, controlsBefore[i], i);
            b.Word(i, 4, 4, i, i, 10);
        }
        Pages_SetCell(b.glyphs, 12, GLYPH_CONTROL_COUNT, 7);
        for (int32_t i = 0; i < 10; ++i) Pages_SetCell(b.glyphs, i, GLYPH_ANIMATION_INDEX, i < 7 ? i : i - 7);
        Pages_SetCell(b.glyphs, 10, GLYPH_ANIMATION_INDEX, 0);
        Pages_SetCell(b.glyphs, 11, GLYPH_ANIMATION_INDEX, 1);
        Pages_SetCell(b.glyphs, 12, GLYPH_ANIMATION_INDEX, 2);
        b.LineRow(0, 0, 6, 60, 20);
        b.LineRow(1, 7, 9, 20, 20);
        b.LineRow(2, 10, 12, 20, 20, 0, true);
        b.Run();
        ASSERT_EQ(b.model[v___pages].Int(), 2);
        Value page0 = b.Page(0), page1 = b.Page(1);
        // a: position 0 on line 0 -> line index 0; f: position 5 on line 0 -> line index 1.
        EXPECT_EQ(events[0][v_position].Real(), 0);
        EXPECT_EQ(events[0][v_line_index].Real(), 0);
        EXPECT_EQ(events[1][v_character_index].Real(), 5);
        EXPECT_EQ(events[1][v_line_index].Real(), 1);
        // After the last glyph: filed with the terminator's place, character 2 of page 1.
        EXPECT_EQ(events[2][v_position].Real(), 2);
        EXPECT_EQ(Length(Call(f_variable_struct_get, page0[v___char_events], "5"_k)), 1);
        EXPECT_EQ(Length(Call(f_variable_struct_get, page0[v___line_events], "0"_k)), 1);
        EXPECT_EQ(Length(Call(f_variable_struct_get, page1[v___char_events], "2"_k)), 1);
        // The region over "\n": one record, a box per line, the first ending at the newline glyph.
        Value regions0 = page0[v___region_array];
        ASSERT_EQ(Length(regions0), 2);
        Value link = regions0[0];
        EXPECT_EQ(link[v___name].Text(), "link");
        EXPECT_EQ(link[v___start_glyph].Real(), 1);
        EXPECT_EQ(link[v___end_glyph].Real(), 7);
        Value boxes = link[v___bbox_array];
        ASSERT_EQ(Length(boxes), 2);
        EXPECT_EQ(boxes[0].Get()[v___x1].Real(), 10);
        EXPECT_EQ(boxes[0].Get()[v___x2].Real(), 70);
        EXPECT_EQ(boxes[1].Get()[v___y1].Real(), 20);
        EXPECT_EQ(boxes[1].Get()[v___x2].Real(), 10);
        // "far" goes on at the top of the next page.
        EXPECT_EQ(regions0[1].Get()[v___name].Text(), "far");
        ASSERT_EQ(Length(page1[v___region_array]), 1);
        EXPECT_EQ(page1[v___region_array].Get()[0].Get()[v___start_glyph].Real(), 0);
        // The colour from g on: half-transparent blue in the vertices of g and after.
        Vertices q(Entries(page0)[0].Get()[0]);
        ASSERT_EQ(q.count, 6 * 8);
        EXPECT_EQ(q.U(5 * 6, 6), 0xFFFFFFFFu);
        EXPECT_EQ(q.U(6 * 6, 6), 0x80FF0000u);
    });
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

TEST(TextPages, ACurveWithAZeroLengthSegmentGivesFiniteParameters) {
    E2EHarness h(PagesGame());
    InPagesGame(h, [&] {
        Build b;
        b.Text({4});
        Value lengths = Value::Array({});
        for (int32_t k = 0; k < 20; ++k)
            lengths[k] = k < 2 ? 10.0 * k : 10.0 * (k - 1);  // 0, 10, 10, 20, ...
        b.state[v___bezier_lengths_array] = lengths;
        b.Run();
        Vertices q(Entries(b.Page(0))[0].Get()[0]);
        ASSERT_EQ(q.count, 24);
        const float expected[] = {0.5f / 19, 2.5f / 19, 3.5f / 19, 4.5f / 19};
        for (int32_t g = 0; g < 4; ++g) {
            EXPECT_TRUE(std::isfinite(q.F(g * 6, 0)));
            EXPECT_FLOAT_EQ(q.F(g * 6, 0), expected[g]) << g;
            EXPECT_EQ(q.F(g * 6, 0), q.F(g * 6 + 5, 0));  // left and right corners alike
            EXPECT_EQ(q.F(g * 6, 1), 10);                 // the quad's centre y
        }
    });
}

TEST(TextPages, PagesSubmitFreezeFlushAndHandTheirBuffersToTheUpkeep) {
    E2EHarness h(PagesGame());
    double collectedBuffer = -1;
    InPagesGame(h, [&] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value refs = cache[v___gc_vbuff_refs], ids = cache[v___gc_vbuff_ids];
        const int32_t before = Length(ids);
        Value model = Value::Struct();
        model[v___uses_standard_font] = false;
        model[v___uses_msdf_font] = false;
        Value page = New(zvl_Script___vevizuri_class_page, "__vevizuri_class_page");
        const Value texA = Call(f_sprite_get_texture, Asset("spr_a"), 0);
        const Value texB = Call(f_sprite_get_texture, Asset("spr_b"), 0);
        const Value first = Invoke(page, v___get_vertex_buffer, texA, Value(), Value(), Value(), model);
        // The same texture gives the same buffer whatever the later glyph's own values.
        EXPECT_EQ(Invoke(page, v___get_vertex_buffer, texA, 4, 0.5, true, model).Real(), first.Real());
        const Value msdf = Invoke(page, v___get_vertex_buffer, texB, 4, 0.25, true, model);
        EXPECT_TRUE(static_cast<bool>(model[v___uses_standard_font]));
        EXPECT_TRUE(static_cast<bool>(model[v___uses_msdf_font]));
        Value entries = Entries(page);
        ASSERT_EQ(Length(entries), 2);
        EXPECT_EQ(entries[0].Get()[6].Real(), kShaderStandard);
        EXPECT_EQ(entries[1].Get()[6].Real(), kShaderMsdf);
        EXPECT_TRUE(entries[0].Get()[8].Get().IsUndefined());
        EXPECT_EQ(Length(ids), before + 2);
        EXPECT_EQ(Length(refs), Length(ids));
        // A quad in each; the MSDF one is drawn twice, the second time with u_fSecondDraw 1.
        for (const Value& vb : {first, msdf}) {
            const double corners[6][2] = {{0, 0}, {8, 8}, {0, 8}, {8, 8}, {0, 0}, {8, 0}};
            for (auto& c : corners) {
                Call(f_vertex_position_3d, vb, c[0] + (vb.Real() == msdf.Real() ? 8 : 0), c[1], 0);
                Call(f_vertex_normal, vb, 0, 0, 0);
                Call(f_vertex_argb, vb, Value(int64_t{0xFFFFFFFF}));
                Call(f_vertex_texcoord, vb, 0.5, 0.5);
                Call(f_vertex_float2, vb, 1, 0);
            }
        }
        Invoke(page, v___finalize_vertex_buffers);
        EXPECT_TRUE(page[v___frozen].Get().IsUndefined());
        const Value filterBefore = Call(f_gpu_get_tex_filter);
        Invoke(page, v___submit, 1, true);
        EXPECT_EQ(Call(f_gpu_get_tex_filter).Real(), filterBefore.Real());
        EXPECT_FALSE(static_cast<bool>(page[v___frozen]));   // made this frame: not frozen by a draw
        Call(f_variable_global_set, "tpages_kept"_k, page);  // held where the collector sees it

        // A flushed page leaves the clean-up lists; a page nobody holds is left to the upkeep.
        Value flushed = New(zvl_Script___vevizuri_class_page, "__vevizuri_class_page");
        Invoke(flushed, v___get_vertex_buffer, texA, Value(), Value(), Value(), model);
        Invoke(flushed, v___finalize_vertex_buffers, false);
        Invoke(flushed, v___flush);
        EXPECT_EQ(Length(ids), before + 2);
        EXPECT_EQ(Length(Entries(flushed)), 0);
        Value lost = New(zvl_Script___vevizuri_class_page, "__vevizuri_class_page");
        collectedBuffer = Invoke(lost, v___get_vertex_buffer, texA, Value(), Value(), Value(), model).Real();
        Invoke(lost, v___finalize_vertex_buffers, false);
        EXPECT_EQ(Length(ids), before + 3);
    });
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        // Drawn again in a later frame: frozen once.
        Value kept = Call(f_variable_global_get, "tpages_kept"_k);
        Invoke(kept, v___submit, 1, false);
        EXPECT_TRUE(static_cast<bool>(kept[v___frozen]));
        Call(f_gc_collect);
    }));
    h.RunFrames(30);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value ids = cache[v___gc_vbuff_ids];
        for (int32_t i = 0; i < Length(ids); ++i) EXPECT_NE(ids[i].Get().Real(), collectedBuffer);
        EXPECT_EQ(Length(cache[v___gc_vbuff_refs]), Length(ids));
        // The kept page's two buffers stay registered.
        EXPECT_EQ(Length(ids), 2);
    }));
    EXPECT_FALSE(h.ConsoleHas("ERROR")) << Console(h);
}

}  // namespace e2e_tpages
