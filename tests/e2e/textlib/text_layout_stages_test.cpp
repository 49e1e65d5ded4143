// The layout stages 1, 3, 4, 5, 6 and 10 in a running library game: each test fills the generator
// state's grids as the markup parser leaves them (a fixture font of glyphs 10 wide and 20 high,
// spaces 5 wide), runs the stages with a model struct as self and reads the tables they write.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <unicode/ubidi.h>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/try_scope.h"
#include "tests/textlib/parse_probe.h"
#include "tests/textlib/krutidev_font.h"
#include "tests/textlib/stages_build.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"

namespace e2e_tstages {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs body as the probe's Step in a started library game.
void InLibraryGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
    // Every write and read stayed inside the grids.
    EXPECT_FALSE(h.ConsoleHas("index out of bounds")) << Console(h);
}

// The library's fatal error a call ends in, as its message; empty when it returns.
std::string FatalOf(const std::function<void()>& call) {
    ScriptTry guard;
    try {
        call();
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        return caught.Text();
    }
    return "";
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace

// ---- stage 1 ----------------------------------------------------------------------------------

TEST(TextLayoutStages, ModelLimitsFromTheElementsWrapPaddingHeightsAndSpacing) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        struct Case {
            double wrap, left, right;
            double width;
        } widths[] = {{300, 10, 20, 270}, {20, 15, 10, kInf}, {30, 10, 20, 0}, {-1, 0, 0, kInf}};
        for (const Case& c : widths) {
            Build b;
            b.element[v___wrap_max_width] = c.wrap;
            b.element[v___wrap_max_height] = c.wrap;
            b.element[v___padding_l] = c.left;
            b.element[v___padding_r] = c.right;
            b.element[v___padding_t] = c.left;
            b.element[v___padding_b] = c.right;
            b.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
            EXPECT_EQ(b.state[v___model_max_width].Real(), c.width) << c.wrap;
            EXPECT_EQ(b.state[v___model_max_height].Real(), c.width) << c.wrap;
            EXPECT_TRUE(b.state[v___bezier_lengths_array].Get().IsUndefined());
        }
        // The stage files' initialisers bound their scripts as global functions at game start.
        for (const char* bound :
             {"__vevizuri_gen_1_model_limits_and_bezier_curves", "__vevizuri_gen_3_devanagari",
              "__vevizuri_debug_krutidev", "__vevizuri_gen_4_build_words", "__vevizuri_gen_5_finalize_bidi",
              "__vevizuri_gen_6_build_lines", "__vevizuri_gen_10_set_padding_flags"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, bound)))) << bound;
        // Defaults: heights 1 and infinity, "100%" spacing; 0 stays 0.
        Build b;
        b.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        EXPECT_EQ(b.state[v___line_height_min].Real(), 1);
        EXPECT_EQ(b.state[v___line_height_max].Real(), kInf);
        EXPECT_EQ(b.state[v___line_spacing_add].Real(), 0);
        EXPECT_EQ(b.state[v___line_spacing_multiply].Real(), 1);
        b.element[v___line_height_min] = 0;
        b.element[v___line_spacing] = "150%";
        b.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        EXPECT_EQ(b.state[v___line_height_min].Real(), 0);
        EXPECT_EQ(b.state[v___line_spacing_multiply].Real(), 1.5);
        b.element[v___line_spacing] = 24;
        b.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        EXPECT_EQ(b.state[v___line_spacing_add].Real(), 24);
        EXPECT_EQ(b.state[v___line_spacing_multiply].Real(), 0);
        // Unreadable spacings are fatal and leave the limits of the reset.
        for (const char* bad : {"24", "abc%"}) {
            Build f;
            f.element[v___line_spacing] = bad;
            const std::string error =
                FatalOf([&] { f.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves}); });
            EXPECT_NE(error.find(std::string("Could not parse line spacing \"") + bad +
                                 "\"\nLine spacing must be number or percentage strings e.g. \"200%\""),
                      std::string::npos)
                << error;
            EXPECT_EQ(f.state[v___model_max_width].Real(), 0) << bad;
        }
    });
}

TEST(TextLayoutStages, BezierCurveLengthsReplaceTheWidthWithOneWarning) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        Build b;
        b.element[v___bezier_array] = Value::Array({0, 0, 0, 0, 300, 0});
        b.element[v___wrap_max_width] = 500;
        b.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        Value lengths = b.state[v___bezier_lengths_array];
        ASSERT_EQ(Call(f_array_length, lengths).Int(), 20);
        double t = 0;
        for (int32_t i = 0; i < 20; ++i) {
            EXPECT_NEAR(lengths[i].Real(), 300 * t * t * t, 1e-9) << i;
            t += 1.0 / 19.0;
        }
        EXPECT_NEAR(b.state[v___model_max_width].Real(), 300, 1e-9);
        EXPECT_EQ(b.state[v___model_max_width].Real(), lengths[19].Real());

        // P1 equal to P3: no curve at all.
        Build flat;
        flat.element[v___bezier_array] = Value::Array({100, 0, 50, 80, 100, 0});
        flat.element[v___wrap_max_width] = 200;
        flat.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        EXPECT_EQ(flat.state[v___model_max_width].Real(), 200);
        EXPECT_TRUE(flat.state[v___bezier_lengths_array].Get().IsUndefined());

        // The default wrap width: the curve's length, without the warning.
        Build quiet;
        quiet.element[v___bezier_array] = Value::Array({0, 0, 0, 0, 0, 40});
        quiet.Run({zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves});
        EXPECT_NEAR(quiet.state[v___model_max_width].Real(), 40, 1e-9);
    });
    int warnings = 0;
    for (const std::string& line : h.ConsoleLines())
        if (line.find("Warning! Maximum width (500) has been replaced with Bezier curve length (300") !=
                std::string::npos &&
            line.find("). Use -1 as the maximum width to turn off this warning") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1) << Console(h);
}

// ---- stage 10 ---------------------------------------------------------------------------------

TEST(TextLayoutStages, PaddingFlagsFollowTheAlignmentsInUse) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        struct Case {
            bool left, center, right;
            Value valign;
            bool l, t, r, b;  // t and b false when valign leaves them
        } cases[] = {
            {true, false, false, Value(0), false, false, true, true},
            {true, true, false, Value(1), true, true, true, true},
            {true, false, true, Value(2), true, true, true, false},
            {false, false, true, Value(-1), true, false, false, false},
            {false, false, false, Value(), false, false, true, false},
        };
        for (const Case& c : cases) {
            Build b;
            b.state[v___uses_halign_left] = c.left;
            b.state[v___uses_halign_center] = c.center;
            b.state[v___uses_halign_right] = c.right;
            b.model[v___valign] = c.valign;
            b.Run({zvl_Script___vevizuri_gen_10_set_padding_flags});
            SCOPED_TRACE(testing::Message() << c.left << c.center << c.right << " " << c.valign.Text());
            EXPECT_EQ(static_cast<bool>(b.model[v___pad_bbox_l]), c.l);
            EXPECT_EQ(static_cast<bool>(b.model[v___pad_bbox_t]), c.t);
            EXPECT_EQ(static_cast<bool>(b.model[v___pad_bbox_r]), c.r);
            EXPECT_EQ(static_cast<bool>(b.model[v___pad_bbox_b]), c.b);
        }
    });
}

// ---- stage 4 ----------------------------------------------------------------------------------

TEST(TextLayoutStages, WordsSplitByBidiClassWithTheirOffsetsAndAnimationIndexes) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        const auto words = [](const std::u32string& text, bool perChar = false) {
            Build b;
            b.element[v___wrap_per_char] = perChar;
            b.Text(text);
            b.End();
            b.Run({zvl_Script___vevizuri_gen_4_build_words});
            return b;
        };
        struct Case {
            std::u32string text;
            bool perChar;
            Pairs ranges;
            std::vector<double> raw, bidi;
        } cases[] = {
            {U"", false, {{0, 0}}, {4}, {4}},
            {U"a  b", false, {{0, 0}, {1, 1}, {2, 2}, {3, 4}}, {4, 0, 0, 4}, {4, 0, 0, 4}},
            {U"a\nb", false, {{0, 0}, {1, 1}, {2, 3}}, {4, 2, 4}, {4, 4, 4}},
            {U"(ab", false, {{0, 3}}, {4}, {4}},
            {U"(\u05D0\u05D1", false, {{0, 2}, {3, 3}}, {6, 4}, {6, 4}},
            {U"\u05D0\u05D1\u0633\u0644", false, {{0, 1}, {2, 3}, {4, 4}}, {6, 7, 4}, {6, 6, 4}},
            {U"ab.", true, {{0, 0}, {1, 2}, {3, 3}}, {4, 4, 4}, {4, 4, 4}},
            {U"\u4E00\u4E01", false, {{0, 0}, {1, 1}, {2, 2}}, {3, 3, 4}, {4, 4, 4}},
            {U"(\u4E00", false, {{0, 1}, {2, 2}}, {3, 4}, {3, 4}},
            // Chinese and Japanese marks are symbols: each joins the word before it, the opening
            // ones too; every ideograph and kana, small kana and the prolonged sound mark included,
            // opens a word of its own ("具「重」。", "パッシブ", "すごーい：").
            {U"\u5177\u300C\u91CD\u300D\u3002", false, {{0, 1}, {2, 4}, {5, 5}}, {3, 3, 4}, {4, 4, 4}},
            {U"\u30D1\u30C3\u30B7\u30D6",
             false,
             {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
             {3, 3, 3, 3, 4},
             {4, 4, 4, 4, 4}},
            {U"\u3059\u3054\u30FC\u3044\uFF1A",
             false,
             {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 5}},
             {3, 3, 3, 3, 4},
             {4, 4, 4, 4, 4}},
            // A no-break space is a symbol: it joins the word before it and the letters after it.
            {U"5\u00A0ab c", false, {{0, 3}, {4, 4}, {5, 6}}, {4, 0, 4}, {4, 0, 4}},
            // Latin quotation marks keep their word.
            {U"\u201Cab\u201D", false, {{0, 4}}, {4}, {4}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text.begin(), c.text.end()).size());
            Build b = words(c.text, c.perChar);
            EXPECT_EQ(b.WordGlyphs(), c.ranges);
            EXPECT_EQ(b.Column(b.words, b.WordCount(), 0), c.raw);
            EXPECT_EQ(b.Column(b.words, b.WordCount(), 1), c.bidi);
            // The sentinel after the last word.
            const int32_t n = b.WordCount();
            EXPECT_EQ(b.W(n, 2).Real(), b.glyphCount);
            EXPECT_EQ(b.W(n, 3).Real(), b.glyphCount);
            EXPECT_EQ(b.W(n, 0).Real(), 1);
            EXPECT_EQ(b.W(n, 1).Real(), 1);
            EXPECT_EQ(b.W(n, 4).Real(), 0);
        }

        // Left to right: offsets count the advances before each glyph; widths and heights per word.
        Build ltr = words(U"ab c");
        EXPECT_EQ(ltr.Column(ltr.glyphs, 5, 2), (std::vector<double>{0, 10, 0, 0, 10}));
        EXPECT_EQ(ltr.Column(ltr.words, 3, 4), (std::vector<double>{20, 5, 10}));
        EXPECT_EQ(ltr.Column(ltr.words, 3, 5), (std::vector<double>{20, 20, 20}));
        EXPECT_EQ(ltr.Column(ltr.glyphs, 5, 19), (std::vector<double>{0, 1, 2, 3, 4}));

        // Right to left: the first letter sits at the right end, a leading bracket re-placed with
        // the letters; the width is positive; Hebrew glyphs keep their own animation indexes.
        Build rtl = words(U"(\u05D0\u05D1");
        EXPECT_EQ(rtl.Column(rtl.glyphs, 3, 2), (std::vector<double>{20, 10, 0}));
        EXPECT_EQ(rtl.W(0, 4).Real(), 30);
        EXPECT_EQ(rtl.Column(rtl.glyphs, 3, 19), (std::vector<double>{0, 1, 2}));

        // Arabic and Devanagari words share their first glyph's animation index.
        Build arabic = words(U"a \u0633\u0644\u0645");
        EXPECT_EQ(arabic.Column(arabic.glyphs, 5, 19), (std::vector<double>{0, 1, 2, 2, 2}));
        EXPECT_EQ(arabic.Column(arabic.glyphs, 5, 2), (std::vector<double>{0, 0, 20, 10, 0}));
        Build deva = words(U"a \u0915\u093E");
        EXPECT_EQ(deva.Column(deva.glyphs, 4, 19), (std::vector<double>{0, 1, 2, 2}));

        // A sprite joins the word before it; after a space it opens a symbol word the letter adopts.
        for (bool spaced : {false, true}) {
            Build b;
            b.Text(spaced ? U"a " : U"a");
            b.Glyph(-1, 1, 16);
            b.Text(U"b");
            b.End();
            b.Run({zvl_Script___vevizuri_gen_4_build_words});
            EXPECT_EQ(b.WordGlyphs(), spaced ? (Pairs{{0, 0}, {1, 1}, {2, 4}}) : (Pairs{{0, 3}}));
            EXPECT_EQ(b.W(b.WordCount() - 1, 0).Real(), 4);
        }
    });
}

// ---- stage 5 ----------------------------------------------------------------------------------

TEST(TextLayoutStages, NeutralWordsTakeTheirNeighboursDirection) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        struct Case {
            double overall;
            std::vector<double> raw, bidi, resolved;
        } cases[] = {
            {4, {0}, {0}, {4}},
            {6, {1}, {1}, {6}},
            {4, {6, 0, 4}, {6, 0, 4}, {6, 4, 4}},
            {4, {6, 0, 6}, {6, 0, 6}, {6, 6, 6}},
            {6, {4, 0, 4}, {4, 0, 4}, {4, 4, 4}},
            {4, {0, 6, 6}, {0, 6, 6}, {6, 6, 6}},
            {4, {6, 0, 1, 0, 6}, {6, 0, 1, 0, 6}, {6, 6, 6, 6, 6}},
            {4, {7, 0, 7}, {6, 0, 6}, {6, 6, 6}},
            {4, {6, 0, 1, 4}, {6, 0, 1, 4}, {6, 6, 4, 4}},
        };
        for (const Case& c : cases) {
            for (bool r2l : {true, false}) {
                Build b;
                b.model[v___has_r2l] = r2l;
                b.state[v___overall_bidi] = Value(static_cast<int64_t>(c.overall));
                const int32_t n = static_cast<int32_t>(c.raw.size());
                for (int32_t w = 0; w < n; ++w) {
                    Call(f_ds_grid_set, b.words, w, 0, c.raw[w]);
                    Call(f_ds_grid_set, b.words, w, 1, c.bidi[w]);
                }
                b.state[v___word_count] = n;
                b.Run({zvl_Script___vevizuri_gen_5_finalize_bidi});
                EXPECT_EQ(b.Column(b.words, n, 1), r2l ? c.resolved : c.bidi) << c.overall << " " << n;
                EXPECT_EQ(b.Column(b.words, n, 0), c.raw);
            }
        }
        // From text: English and Hebrew words in a left-to-right paragraph.
        Build b;
        b.model[v___has_r2l] = true;
        b.Text(U"one two \u05D0\u05D1 \u05D2\u05D3 six");
        b.End();
        b.Run({zvl_Script___vevizuri_gen_4_build_words, zvl_Script___vevizuri_gen_5_finalize_bidi});
        EXPECT_EQ(b.Column(b.words, b.WordCount(), 1), (std::vector<double>{4, 4, 4, 4, 6, 6, 6, 4, 4}));
    });
}

// ---- stage 6 ----------------------------------------------------------------------------------

namespace {

// Stages 1 to 6 over text at a wrap width, the parser's glyphs written by the test.
Build LinesOf(const std::u32string& text, double wrap, const std::function<void(Build&)>& more = nullptr) {
    Build b;
    b.element[v___wrap_max_width] = wrap;
    if (more) more(b);
    b.Text(text);
    b.End();
    b.Lines();
    return b;
}

}  // namespace

TEST(TextLayoutStages, LinesFitSplitAndTrimAtTheWrapWidth) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        struct Case {
            std::u32string text;
            double wrap;
            Pairs words, lines;
            std::vector<double> widths;
        } cases[] = {
            // Fits; fits exactly; wraps before the word that does not fit.
            {U"aaa bbb", 70, {{0, 2}, {3, 3}, {4, 7}}, {{0, 2}}, {65}},
            {U"aaa bbb", 65, {{0, 2}, {3, 3}, {4, 7}}, {{0, 2}}, {65}},
            {U"aaa bbb", 64, {{0, 2}, {3, 3}, {4, 7}}, {{0, 1}, {2, 2}}, {35, 30}},
            // A space that does not fit ends its line, which the trim brings back to the wrap width.
            {U"aaa bbb", 32, {{0, 2}, {3, 3}, {4, 7}}, {{0, 1}, {2, 2}}, {32, 30}},
            // Over-wide words are cut; a glyph reaching the width exactly starts the next piece.
            {U"aaaaaaaaaa",
             35,
             {{0, 2}, {3, 5}, {6, 8}, {9, 10}},
             {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
             {30, 30, 30, 10}},
            {U"aaaaaaaaaa",
             30,
             {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 10}},
             {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
             {20, 20, 20, 20, 20}},
            // The words after a cut word follow its pieces.
            {U"aaaaaaaaaa b",
             35,
             {{0, 2}, {3, 5}, {6, 8}, {9, 9}, {10, 10}, {11, 12}},
             {{0, 0}, {1, 1}, {2, 2}, {3, 5}},
             {30, 30, 30, 25}},
            // A right-to-left word wider than a line stays whole and counts on the line it closes.
            {U"\u05D0\u05D1\u05D2\u05D3\u05D4 a", 30, {{0, 4}, {5, 5}, {6, 7}}, {{0, 0}, {1, 2}}, {50, 15}},
            // A line breaks before the first word that does not fit, whatever the words around it: a
            // number stays on the line it fits on and its unit goes to the next, an opening mark may
            // end a line, a closing mark stays with its glyph; no line is wider than the wrap width.
            // "1" fits on the first line; the word after it does not.
            {U"ab 1 aaaaaaaaaaa",
             120,
             {{0, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 16}},
             {{0, 3}, {4, 4}},
             {40, 110}},
            {U"Level 5 apples", 80, {{0, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 14}}, {{0, 3}, {4, 4}}, {70, 60}},
            // Joined by a no-break space, the number goes down with its unit.
            {U"Level 5\u00A0apples", 85, {{0, 4}, {5, 5}, {6, 14}}, {{0, 1}, {2, 2}}, {55, 80}},
            // A number before a kana stays on its line ("フルーツ2つで").
            {U"\u30D5\u30EB\u30FC\u30C42\u3064\u3067",
             55,
             {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}},
             {{0, 4}, {5, 7}},
             {50, 20}},
            // A glyph and its full stop may make the last line alone ("的目标。").
            {U"\u7684\u76EE\u6807\u3002", 35, {{0, 0}, {1, 1}, {2, 3}, {4, 4}}, {{0, 1}, {2, 3}}, {20, 20}},
            // An opening mark ends the line of the glyph before it ("的目「标").
            {U"\u7684\u76EE\u300C\u6807", 35, {{0, 0}, {1, 2}, {3, 3}, {4, 4}}, {{0, 1}, {2, 3}}, {30, 10}},
            // Newlines; a text ending with one has a last line of the terminator alone.
            {U"ab\ncd", -1, {{0, 1}, {2, 2}, {3, 5}}, {{0, 1}, {2, 2}}, {20, 20}},
            {U"ab\n", -1, {{0, 1}, {2, 2}, {3, 3}}, {{0, 1}, {2, 2}}, {20, 0}},
            {U"", -1, {{0, 0}}, {{0, 0}}, {0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << ", " << c.text.size() << " glyphs");
            Build b = LinesOf(c.text, c.wrap);
            EXPECT_EQ(b.WordGlyphs(), c.words);
            EXPECT_EQ(b.LineWords(), c.lines);
            EXPECT_EQ(b.Column(b.lines, b.LineCount(), 4), c.widths);
            EXPECT_EQ(b.model[v___width].Real(), *std::max_element(c.widths.begin(), c.widths.end()));
            EXPECT_EQ(static_cast<bool>(b.model[v___wrapped]), c.lines.size() > 1 && c.wrap > 0);
        }
        // The trim lowers the trailing space's own width and advance with the line's.
        Build trim = LinesOf(U"aaa bbb", 32);
        EXPECT_EQ(trim.W(1, 4).Real(), 2);
        EXPECT_EQ(trim.G(3, 4).Real(), 2);
        EXPECT_EQ(trim.G(3, 7).Real(), 2);
        // Each piece of a cut word starts at x 0.
        Build cut = LinesOf(U"aaaaaaaaaa", 35);
        EXPECT_EQ(cut.Column(cut.glyphs, 11, 2),
                  (std::vector<double>{0, 10, 20, 0, 10, 20, 0, 10, 20, 0, 10}));
        // Line heights: the font height of the tallest word; y is left to the page stage.
        EXPECT_EQ(cut.Column(cut.lines, 4, 5), (std::vector<double>{20, 20, 20, 20}));
    });
}

TEST(TextLayoutStages, LinesHonourPageBreaksControlsAndHeightBounds) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        // A page break ends its line; the next line starts a page unless only the terminator follows.
        for (bool more : {true, false}) {
            Build b;
            b.Text(U"ab");
            b.Glyph(0, 2, 0);
            if (more) b.Text(U"c");
            b.End();
            b.Lines();
            EXPECT_EQ(b.LineWords(), (Pairs{{0, 1}, {2, 2}}));
            EXPECT_FALSE(static_cast<bool>(b.L(0, 7)));
            EXPECT_TRUE(static_cast<bool>(b.L(1, 7)));
        }
        // Heights clamped keeping their parity: minimum 10 over 7 and 8, maximum 20 over 25 and 24.
        struct Clamp {
            double min, max, natural, height;
        } clamps[] = {{10, -1, 7, 11}, {10, -1, 8, 10}, {-1, 20, 25, 19}, {-1, 20, 24, 20}, {-1, -1, 13, 13}};
        for (const Clamp& c : clamps) {
            Build b;
            b.element[v___line_height_min] = c.min;
            b.element[v___line_height_max] = c.max;
            b.Glyph('a', 4, 10, c.natural);
            b.End();
            b.Lines();
            EXPECT_EQ(b.L(0, 5).Real(), c.height) << c.min << " " << c.max << " " << c.natural;
        }
        // Alignment controls: each line keeps the alignment in force when it opened; justified lines
        // set none of the three flags.
        Build aligned;
        aligned.element[v___wrap_max_width] = 25;
        aligned.Text(U"ab ");
        aligned.Control(1, 1);
        aligned.Text(U"cd ");
        aligned.Control(1, 6);
        aligned.Text(U"ef");
        aligned.End();
        aligned.Lines();
        EXPECT_EQ(aligned.LineWords(), (Pairs{{0, 1}, {2, 3}, {4, 4}}));
        EXPECT_EQ(aligned.Column(aligned.lines, 3, 6), (std::vector<double>{0, 1, 6}));
        EXPECT_TRUE(static_cast<bool>(aligned.state[v___uses_halign_left]));
        EXPECT_TRUE(static_cast<bool>(aligned.state[v___uses_halign_center]));
        EXPECT_FALSE(static_cast<bool>(aligned.state[v___uses_halign_right]));
        Build justified;
        justified.Control(1, 6);
        justified.Text(U"ab cd");
        justified.End();
        justified.Lines();
        EXPECT_EQ(justified.L(0, 6).Real(), 6);
        for (const CompiledNameEntry* flag :
             {&v___uses_halign_left, &v___uses_halign_center, &v___uses_halign_right})
            EXPECT_FALSE(static_cast<bool>(justified.state[*flag]));

        // An indent begins where its word begins and holds for the lines opened after it; a cut
        // word's pieces start at the indent.
        const auto indentedAt60 = [](const std::u32string& after) {
            Build b;
            b.element[v___wrap_max_width] = 60;
            b.Text(U"aa ");
            b.Control(7, Value());
            b.Text(after);
            b.End();
            b.Lines();
            return b;
        };
        Build indented = indentedAt60(U"bb cc");
        EXPECT_EQ(indented.LineWords(), (Pairs{{0, 3}, {4, 4}}));
        EXPECT_EQ(indented.Column(indented.lines, 2, 0), (std::vector<double>{0, 25}));
        EXPECT_EQ(indented.L(1, 4).Real(), 45);
        Build pieces = indentedAt60(U"bbbbbbbbbb");
        EXPECT_EQ(pieces.WordGlyphs(), (Pairs{{0, 1}, {2, 2}, {3, 5}, {6, 8}, {9, 11}, {12, 13}}));
        EXPECT_EQ(pieces.Column(pieces.words, 6, 4), (std::vector<double>{20, 5, 30, 30, 30, 10}));
        EXPECT_EQ(pieces.Column(pieces.lines, pieces.LineCount(), 0), (std::vector<double>{0, 25, 25, 25}));
        EXPECT_EQ(pieces.G(9, 2).Real(), 0);
        EXPECT_EQ(pieces.G(12, 2).Real(), 0);
    });
}

TEST(TextLayoutStages, FitToBoxSearchesTheLargestScaleThatFits) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        struct Case {
            std::u32string text;
            double wrap, height, maxScale, scale;
            bool wrapped;
        } cases[] = {
            {U"ab", 1000, 1000, 1, 1, false},             // fits at once
            {U"ab", 1000, 1000, 4, 4, false},             // 1, 2, 4
            {U"aaaaaaaaaa", 50, -1, 1, 0.5, true},        // halves, bisects, keeps the best fit
            {U"aaaaaaaaaa", 1, 1000, 1, 0.03125, true},   // 1 down to 0.03125, twice
            {U"ab\ncd\nef", 1000, 50, 1, 0.8125, false},  // the height decides
        };
        for (const Case& c : cases) {
            Build b;
            b.element[v___wrap_max_width] = c.wrap;
            b.element[v___wrap_max_height] = c.height;
            b.element[v___wrap_no_pages] = true;
            b.element[v___wrap_max_scale] = c.maxScale;
            b.Text(c.text);
            b.End();
            b.Lines();
            SCOPED_TRACE(testing::Message() << c.wrap << " " << c.height << " " << c.maxScale);
            EXPECT_EQ(b.model[v___fit_scale].Real(), c.scale);
            EXPECT_EQ(static_cast<bool>(b.model[v___wrapped]), c.wrapped);
            EXPECT_GE(b.LineCount(), 1);
        }
        // Every word fits the box at scale 1: the lines stay inside it at that scale.
        for (const char* shape : {"wrap", "fit"}) {
            Build fit;
            fit.element[v___wrap_max_width] = 120;
            fit.element[v___wrap_max_height] = 1000;
            fit.element[v___wrap_no_pages] = std::string(shape) == "fit";
            fit.Text(U"ab 1 aaaaaaaaaaa");
            fit.End();
            fit.Lines();
            SCOPED_TRACE(shape);
            EXPECT_EQ(fit.model[v___fit_scale].Real(), 1);
            EXPECT_EQ(fit.model[v___width].Real(), 110);
            EXPECT_EQ(fit.Column(fit.lines, fit.LineCount(), 4), (std::vector<double>{40, 110}));
        }
        // Fitting nowhere: the last pass ends at its first word and leaves one empty line.
        Build none;
        none.element[v___wrap_max_width] = 1;
        none.element[v___wrap_no_pages] = true;
        none.Text(U"aaaaaaaaaa");
        none.End();
        none.Lines();
        EXPECT_EQ(none.LineCount(), 1);
        EXPECT_EQ(none.L(0, 2).Real(), 0);
        EXPECT_EQ(none.L(0, 3).Real(), -1);
        EXPECT_EQ(none.L(0, 4).Real(), 0);
        EXPECT_EQ(none.L(0, 5).Real(), 0);
        EXPECT_EQ(none.model[v___width].Real(), 0);
    });
}

TEST(TextLayoutStages, LargeTextsGrowTheGridsAndKeepEveryRecord) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        // 1 200 lines: more lines and words than the grids' first 1 000 records.
        std::u32string many;
        for (int i = 0; i < 1200; ++i) many += U"a\n";
        Build tall = LinesOf(many, -1);
        EXPECT_EQ(tall.WordCount(), 2401);
        ASSERT_EQ(tall.LineCount(), 1201);
        EXPECT_EQ(tall.L(1199, 2).Real(), 2398);
        EXPECT_EQ(tall.L(1200, 2).Real(), 2400);
        EXPECT_EQ(tall.W(2400, 2).Real(), 2400);  // the terminator's word
        EXPECT_GE(Call(f_ds_grid_width, tall.lines).Int(), 1201);
        EXPECT_EQ(Call(f_ds_grid_height, tall.lines).Int(), 8);
        EXPECT_EQ(Call(f_ds_grid_height, tall.words).Int(), 6);

        // A 1 500-glyph line, whole, then cut at 600 into pieces of 59 glyphs.
        const std::u32string wide(1500, U'a');
        Build whole = LinesOf(wide, -1);
        EXPECT_EQ(whole.LineWords(), (Pairs{{0, 0}}));
        EXPECT_EQ(whole.L(0, 4).Real(), 15000);
        Build cut = LinesOf(wide, 600);
        ASSERT_EQ(cut.LineCount(), 26);
        EXPECT_EQ(cut.WordCount(), 26);
        int32_t next = 0;
        for (const auto& [first, last] : cut.WordGlyphs()) {
            EXPECT_EQ(first, next);
            next = last + 1;
        }
        EXPECT_EQ(next, 1501);
        for (double width : cut.Column(cut.lines, 26, 4)) EXPECT_LE(width, 600);
    });
}

// ---- stage 3 ----------------------------------------------------------------------------------

TEST(TextLayoutStages, DevanagariBecomesKrutidevCodesInVisualOrder) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        KrutidevFont();
        constexpr double K = 65535;
        struct Case {
            std::u32string text;
            std::vector<double> codes;  // the terminator's 0 included
        } cases[] = {
            // Straight quotes alternate opening and closing forms; a closing single quote stays one.
            {U"'ab'\"c\"", {K + 94, 97, 98, K + 42, K + 223, 99, K + 222, 0}},
            // Nukta letters decompose (and the pair is then looked up), every later glyph visited.
            {U"\u0958\u0959", {K + 0x64, K + 0x5B, K + 0x6B, 0}},
            // The short i moves before its consonant, over a nukta, but not over a conjunct's first half.
            {U"\u0915\u093F", {K + 102, K + 0x64, 0}},
            {U"\u0915\u093C\u093F", {K + 102, K + 0x64, 0}},
            {U"\u0915\u094D\u0937\u093F", {K + 0x44, K + 102, K + 0x22, K + 0x6B, 0}},
            // A short i after a lone virama at the very start goes to the front.
            {U"\u094D\u093F", {K + 102, K + 0x7E, 0}},
            // The reph moves behind its syllable; at the very end it stays where it is.
            {U"\u0930\u094D\u0915\u093E", {K + 0x64, K + 0x6B, K + 90, 0}},
            {U"\u0915\u0930\u094D", {K + 0x64, K + 0x6A, K + 0x7E, 0}},
            // A code the font lacks takes the question mark's glyph.
            {U"\u0A05", {63, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.size());
            EXPECT_EQ(Krutidev(c.text), c.codes);
        }
        // Without Devanagari the grid stays as the parser left it.
        EXPECT_EQ(Krutidev(U"'a\u0915'", false), (std::vector<double>{39, 97, 0x0915, 39, 0}));

        // Reloaded metrics; the terminator is a line break keeping the parser's control count, so a
        // control after the last glyph still takes effect.
        Build b;
        b.model[v___has_devanagari] = true;
        b.Text(U"\u0915\u093F");
        b.Control(0, "end event");
        b.End();
        b.Run({zvl_Script___vevizuri_gen_3_devanagari});
        EXPECT_EQ(b.state[v___glyph_count].Real(), 3);
        EXPECT_EQ(b.Column(b.glyphs, 3, 1), (std::vector<double>{5, 5, 2}));
        EXPECT_EQ(b.Column(b.glyphs, 3, 18), (std::vector<double>{3, 3, 4}));
        EXPECT_EQ(b.Column(b.glyphs, 3, 7), (std::vector<double>{10, 10, 0}));
        EXPECT_EQ(Call(zvl_Script___vevizuri_debug_krutidev, b.glyphs).Text(), "fd");
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Couldn't find glyph data for character code 2565 (")) << Console(h);
    EXPECT_FALSE(h.ConsoleHas("Devanagari parser extended beyond the end")) << Console(h);
}

// ---- against the Unicode bidirectional algorithm ----------------------------------------------

namespace {

// Each character's direction (true: right to left) and the visual order, as the word stages leave
// them: a word of class 6 runs right to left, any other takes the paragraph's side; runs reverse
// as the levels 1 (right to left) and 0 or 2 (left to right in either paragraph) make them.
struct Directions {
    std::vector<bool> rtl;
    std::vector<int32_t> visual;
};

std::vector<int32_t> ReorderByLevels(const std::vector<int32_t>& levels) {
    std::vector<int32_t> order(levels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    const int32_t top = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    for (int32_t level = top; level >= 1; --level) {
        for (size_t i = 0; i < order.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

Directions FromStages(const std::u32string& text, bool rtlParagraph) {
    Build b;
    b.model[v___has_r2l] = true;
    b.Text(text);
    b.End(rtlParagraph ? 6 : 4);
    b.Run({zvl_Script___vevizuri_gen_4_build_words, zvl_Script___vevizuri_gen_5_finalize_bidi});
    Directions d;
    std::vector<int32_t> levels(text.size());
    d.rtl.resize(text.size());
    const Pairs ranges = b.WordGlyphs();
    for (size_t w = 0; w < ranges.size(); ++w) {
        const bool rtl = b.W(static_cast<int32_t>(w), 1).Real() >= 6;
        for (int32_t g = ranges[w].first; g <= ranges[w].second && g < static_cast<int32_t>(text.size());
             ++g) {
            d.rtl[g] = rtl;
            levels[g] = rtl ? 1 : rtlParagraph ? 2 : 0;
        }
    }
    d.visual = ReorderByLevels(levels);
    return d;
}

Directions FromIcu(const std::u32string& text, bool rtlParagraph) {
    std::u16string utf16(text.begin(), text.end());  // the samples stay in the basic plane
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                  rtlParagraph ? 1 : 0, nullptr, &error);
    EXPECT_TRUE(U_SUCCESS(error));
    Directions d;
    for (int32_t i = 0; i < static_cast<int32_t>(utf16.size()); ++i)
        d.rtl.push_back(ubidi_getLevelAt(bidi, i) % 2);
    d.visual.resize(utf16.size());
    ubidi_getVisualMap(bidi, d.visual.data(), &error);
    EXPECT_TRUE(U_SUCCESS(error));
    ubidi_close(bidi);
    return d;
}

}  // namespace

TEST(TextLayoutStages, WordDirectionsAndOrderAgreeWithTheBidirectionalAlgorithm) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        const std::u32string samples[] = {
            U"abc def",
            U"\u05D0\u05D1 \u05D2\u05D3",
            U"one \u05D0\u05D1 \u05D2\u05D3 two",
            U"abc 123 def",
            U"12 34",
            U"\u05D0\u05D1 123 \u05D2\u05D3",
            U"\u05D0\u05D1 abc 456 \u05D2\u05D3",
            U"abc \u05D0\u05D1 12",
        };
        // The word model's known differences, all from digits: the algorithm counts numbers as right
        // to left when it resolves the spaces beside them (so "12 34" reads "34 12" in a right-to-left
        // paragraph, and digits join the Hebrew around them), while the stages treat digits as
        // left-to-right letters and give such spaces the paragraph's direction.
        const std::vector<std::string> known = {"4 rtl @2",    "4 rtl order", "5 ltr @2",   "5 ltr @6",
                                                "5 ltr order", "7 ltr @6",    "7 ltr order"};
        std::vector<std::string> differences;
        for (const std::u32string& text : samples) {
            for (bool rtl : {false, true}) {
                const Directions ours = FromStages(text, rtl), icu = FromIcu(text, rtl);
                std::string where = std::to_string(&text - samples) + (rtl ? " rtl" : " ltr");
                for (size_t i = 0; i < text.size(); ++i)
                    if (ours.rtl[i] != icu.rtl[i]) differences.push_back(where + " @" + std::to_string(i));
                if (ours.visual != icu.visual) differences.push_back(where + " order");
            }
        }
        EXPECT_EQ(differences, known);
    });
}

// ---- on parsed text ---------------------------------------------------------------------------

namespace {

// The parser's output on the fixture font, then stages 1 and 3 to 6 and 10 with the element given
// the wrap width; answers the model.
Value LaidOut(const std::string& text, double wrap) {
    Value model = parseprobe::RunParser(text);
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    Value element = state[v___element];
    LayoutDefaults(element, model);
    element[v___wrap_max_width] = wrap;
    With(model, [] {
        for (CompiledFunction stage :
             {zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves,
              zvl_Script___vevizuri_gen_3_devanagari, zvl_Script___vevizuri_gen_4_build_words,
              zvl_Script___vevizuri_gen_5_finalize_bidi, zvl_Script___vevizuri_gen_6_build_lines,
              zvl_Script___vevizuri_gen_10_set_padding_flags})
            Call(stage);
    });
    return model;
}

std::vector<double> LineColumn(int32_t field) {
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    std::vector<double> out;
    for (int32_t l = 0; l < state[v___line_count].Int(); ++l)
        out.push_back(Call(f_ds_grid_get, state[v___line_grid], l, field).Real());
    return out;
}

}  // namespace

TEST(TextLayoutStages, ParsedTextBreaksIntoLinesWithItsTagsAlignmentsAndDirection) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        // Words of the fixture's 10-wide glyphs and 5-wide spaces, wrapped at 100.
        Value model = LaidOut("Hello world, this is text.", 100);
        EXPECT_EQ(LineColumn(4), (std::vector<double>{55, 65, 70, 50}));
        EXPECT_EQ(LineColumn(5), (std::vector<double>{20, 20, 20, 20}));
        EXPECT_TRUE(static_cast<bool>(model[v___wrapped]));
        EXPECT_EQ(model[v___width].Real(), 70);
        EXPECT_FALSE(static_cast<bool>(model[v___pad_bbox_l]));
        EXPECT_TRUE(static_cast<bool>(model[v___pad_bbox_r]));

        // Alignment tags take effect on the lines they open; the padding flags follow them.
        model = LaidOut("[fa_center]ab\n[fa_right]cd\n[fa_justify]ef", -1);
        EXPECT_EQ(LineColumn(6), (std::vector<double>{1, 2, 6}));
        EXPECT_TRUE(static_cast<bool>(model[v___pad_bbox_l]));
        EXPECT_TRUE(static_cast<bool>(model[v___pad_bbox_r]));

        // A page break starts the next line on a new page; an indent holds from the next line on.
        LaidOut("ab[/page]cd", -1);
        EXPECT_EQ(LineColumn(7), (std::vector<double>{0, 1}));
        LaidOut("ab [indent]cd ef", 50);
        EXPECT_EQ(LineColumn(0), (std::vector<double>{0, 25}));

        // Hebrew: the parser finds a right-to-left paragraph; both words and the space between them
        // run right to left, each word's first letter at its right end.
        model = LaidOut("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", -1);
        Value state = Call(zvl_Script___vevizuri_get_generator_state);
        EXPECT_EQ(state[v___overall_bidi].Real(), 6);
        std::vector<double> classes, firstX;
        for (int32_t w = 0; w < state[v___word_count].Int(); ++w) {
            classes.push_back(Call(f_ds_grid_get, state[v___word_grid], w, 1).Real());
            firstX.push_back(
                Call(f_ds_grid_get, state[v___glyph_grid], Call(f_ds_grid_get, state[v___word_grid], w, 2), 2)
                    .Real());
        }
        EXPECT_EQ(classes, (std::vector<double>{6, 6, 6}));
        EXPECT_EQ(firstX[0], 30);
        EXPECT_EQ(firstX[2], 30);
    });
}

}  // namespace e2e_tstages
