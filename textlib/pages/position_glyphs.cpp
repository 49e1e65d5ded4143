// Layout stage 8: every glyph centred in its line and shifted by its page's vertical alignment,
// every line aligned and its direction runs laid out in visual order, the line index packed into
// the animation indexes, and the bounds of the pages and the model.
#include <algorithm>
#include <limits>

#include "textlib/pages/pages.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The line part of a packed animation index has three digits.
constexpr int32_t kLastLineIndex = 999;

// Stretch grid fields.
constexpr int32_t kRunFirstWord = 0;
constexpr int32_t kRunLastWord = 1;
constexpr int32_t kRunBidi = 2;

}  // namespace

RValue* zvl_Script___vevizuri_gen_8_position_glyphs(CInstance* s, CInstance* o, RValue* result, int,
                                                    RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_gen_8_position_glyphs);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once,
               [&] { statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state); });
    Value state = statics[v__generator_state];
    const Value glyphs = state[v___glyph_grid];
    const Value words = state[v___word_grid];
    const Value stretch = state[v___stretch_grid];
    const Value lines = state[v___line_grid];
    const Value temp = state[v___temp_grid];
    const int32_t lineCount = state[v___line_count].Int();
    const bool rightToLeft = state[v___overall_bidi] == 6;
    const Value maxWidth = state[v___model_max_width];
    const int32_t glyphCount = state[v___glyph_count].Int();
    Line(2);
    Call(f_ds_grid_clear, temp, 0);
    if (glyphCount > 0)
        Call(f_ds_grid_multiply_region, glyphs, 0, GLYPH_ANIMATION_INDEX, glyphCount - 1,
             GLYPH_ANIMATION_INDEX, 1000);
    Line(3);
    double modelMinX = kInfinity, modelMinY = kInfinity, modelMaxX = -kInfinity, modelMaxY = -kInfinity;
    bool tracedLineIndex = false;
    Line(4);
    Value pages = me[v___pages_array];
    const int32_t pageCount = me[v___pages].Int();
    for (int32_t p = 0; p < pageCount; ++p) {
        Value page = pages[p];
        Line(5);
        const double alignWidth = (maxWidth.Real() != kInfinity ? maxWidth.Real() : me[v___width].Real()) /
                                  me[v___fit_scale].Real();
        double pageMinX = kInfinity, pageMaxX = -kInfinity;
        const int32_t lineStart = page[v___line_start].Int();
        const int32_t lineEnd = page[v___line_end].Int();
        const Value pageMinY = page[v___min_y];
        for (int32_t L = lineStart; L <= lineEnd; ++L) {
            Line(6);
            const double lineX = Pages_Cell(lines, L, LINE_X).Real();
            const Value lineY = Pages_Cell(lines, L, LINE_Y);
            const int32_t wordStart = Pages_Cell(lines, L, LINE_WORD_START).Int();
            const int32_t wordEnd = Pages_Cell(lines, L, LINE_WORD_END).Int();
            if (wordEnd < wordStart) continue;  // the empty line of a pass that closed none
            const Value lineHeight = Pages_Cell(lines, L, LINE_HEIGHT);
            Value halign = Pages_Cell(lines, L, LINE_HALIGN);
            const int32_t firstGlyph = Pages_Cell(words, wordStart, WORD_GLYPH_START).Int();
            const int32_t lastGlyph = Pages_Cell(words, wordEnd, WORD_GLYPH_END).Int();
            const int32_t n = 1 + lastGlyph - firstGlyph;
            Line(7);
            int32_t lineIndex = L - lineStart;
            if (lineIndex > kLastLineIndex) {
                // Past 999 lines the index would run into the character part of the packed value.
                if (!tracedLineIndex)
                    Call(zvl_Script___vevizuri_trace,
                         "Pages hold at most 1000 line indexes: lines after 999 count as line 999"_k);
                tracedLineIndex = true;
                lineIndex = kLastLineIndex;
            }
            Call(f_ds_grid_add_region, glyphs, firstGlyph, GLYPH_ANIMATION_INDEX, lastGlyph,
                 GLYPH_ANIMATION_INDEX, lineIndex);
            Line(8);
            if (n > 0) {
                Pages_GridReserve(temp, n);
                Call(f_ds_grid_set_grid_region, temp, glyphs, firstGlyph, GLYPH_FONT_HEIGHT, lastGlyph,
                     GLYPH_FONT_HEIGHT, 0, 0);
                Call(f_ds_grid_multiply_region, temp, 0, 0, n - 1, 0, -0.5);
                Call(f_ds_grid_add_region, temp, 0, 0, n - 1, 0, 0.5 * lineHeight + lineY);
                Call(f_ds_grid_add_grid_region, glyphs, temp, 0, 0, n - 1, 0, firstGlyph, GLYPH_Y);
            }
            Line(9);
            if (pageMinY != 0)
                Call(f_ds_grid_add_region, glyphs, firstGlyph, GLYPH_Y, lastGlyph, GLYPH_Y, pageMinY);
            Line(10);
            int32_t runs = 0;
            Value runBidi = Pages_Cell(words, wordStart, WORD_BIDI);
            int32_t runStart = wordStart;
            auto writeRun = [&](int32_t lastWord) {
                Pages_GridReserve(stretch, runs + 1);
                Pages_SetCell(stretch, runs, kRunFirstWord, runStart);
                Pages_SetCell(stretch, runs, kRunLastWord, lastWord);
                Pages_SetCell(stretch, runs, kRunBidi, runBidi);
                ++runs;
            };
            int32_t k = wordStart;
            for (; k <= wordEnd; ++k) {
                const Value bidi = Pages_Cell(words, k, WORD_BIDI);
                if (bidi != runBidi) {
                    writeRun(k - 1);
                    runStart = k;
                    runBidi = bidi;
                }
            }
            if (k > 0) writeRun(k - 1);
            Line(11);
            if (halign == 6 && L >= lineCount - 1) halign = 3;
            Line(12);
            double gap = 0;
            double W = Pages_Cell(lines, L, LINE_WIDTH).Real();
            Line(13);
            if (halign != 0 && halign != 3 && wordEnd >= 1 &&
                Pages_Cell(words, wordEnd, WORD_BIDI_RAW) == 0 &&
                Pages_Cell(words, wordEnd - 1, WORD_BIDI_RAW) != 0) {
                W -= Pages_Cell(words, wordEnd, WORD_WIDTH).Real();
                Pages_SetCell(words, wordEnd, WORD_WIDTH, 0);
                const int32_t space = Pages_Cell(words, wordEnd, WORD_GLYPH_START).Int();
                Pages_SetCell(glyphs, space, GLYPH_WIDTH, 0);
                Pages_SetCell(glyphs, space, GLYPH_SEPARATION, 0);
            }
            Line(14);
            double offset = rightToLeft ? -lineX : lineX;
            Line(15);
            if (halign == 0 || halign == 3) {
                if (rightToLeft) offset += alignWidth - W;
            } else if (halign == 1) {
                offset -= static_cast<double>(static_cast<int64_t>(W) / 2);
            } else if (halign == 2) {
                offset -= W;
            } else if (halign == 4) {
                offset += static_cast<double>(static_cast<int64_t>(alignWidth - W) / 2);
            } else if (halign == 5) {
                offset += alignWidth - W;
            } else if (halign == 6) {
                const int32_t wordsOnLine = 1 + wordEnd - wordStart;
                if (L != lineEnd && wordsOnLine > 1) gap = (alignWidth - W) / (wordsOnLine - 1);
            }
            Line(16);
            // A justified line reaches past its words' width by its gaps; the box takes it whole.
            const double extent = W + std::max(0.0, gap * (wordEnd - wordStart));
            pageMinX = std::min(pageMinX, offset);
            pageMaxX = std::max(pageMaxX, offset + extent);
            modelMinX = std::min(modelMinX, offset);
            modelMaxX = std::max(modelMaxX, offset + extent);
            Line(17);
            for (int32_t r = 0; r < runs; ++r) {
                const int32_t run = rightToLeft ? runs - 1 - r : r;
                const int32_t first = Pages_Cell(stretch, run, kRunFirstWord).Int();
                const int32_t last = Pages_Cell(stretch, run, kRunLastWord).Int();
                const bool backwards = !(Pages_Cell(stretch, run, kRunBidi) < 6);
                for (int32_t w = 0; w <= last - first; ++w) {
                    const int32_t word = backwards ? last - w : first + w;
                    Call(f_ds_grid_add_region, glyphs, Pages_Cell(words, word, WORD_GLYPH_START), GLYPH_X,
                         Pages_Cell(words, word, WORD_GLYPH_END), GLYPH_X, offset);
                    offset += Pages_Cell(words, word, WORD_WIDTH).Real() + gap;
                }
            }
        }
        Line(18);
        if (pageMinX == kInfinity) pageMinX = 0;
        page[v___min_x] = pageMinX;
        page[v___max_x] = std::max(pageMinX, pageMaxX);
        Line(19);
        modelMinY = std::min(modelMinY, page[v___min_y].Real());
        modelMaxY = std::max(modelMaxY, page[v___max_y].Real());
    }
    Line(20);
    if (modelMinX == kInfinity) modelMinX = 0;
    Line(21);
    me[v___min_x] = modelMinX;
    me[v___min_y] = modelMinY;
    me[v___max_x] = std::max(modelMinX, modelMaxX);
    me[v___max_y] = modelMaxY;
    Line(22);
    me[v___width] = 1 + me[v___max_x] - me[v___min_x];
    me[v___height] = 1 + me[v___max_y] - me[v___min_y];
    return Return(result, Value());
}
