// Layout stage 4: glyphs grouped into words by their bidi classes. Each word gets a record of the
// word grid; each glyph its x offset within its word and its animation index. Right-to-left words
// are laid out backwards so that their offsets still count from the word's left edge.
#include <cmath>

#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
// Glyph fields and word fields the stage uses.
constexpr int32_t G_BIDI = 1, G_X = 2, G_FONT_HEIGHT = 6, G_SEPARATION = 7, G_ANIMATION_INDEX = 19;
constexpr int32_t W_BIDI_RAW = 0, W_BIDI = 1, W_GLYPH_START = 2, W_GLYPH_END = 3, W_WIDTH = 4, W_HEIGHT = 5;
}  // namespace

RValue* zvl_Script___vevizuri_gen_4_build_words(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value state = Layout_GeneratorState(zvl_Script___vevizuri_gen_4_build_words);
    Line(1);
    const Value glyphs = state[v___glyph_grid];
    const Value words = state[v___word_grid];
    const int32_t glyphCount = state[v___glyph_count].Int();
    const bool perChar = static_cast<bool>(Of(state[v___element])[v___wrap_per_char]);
    int32_t wordCount = 0, start = 0;
    double width = 0;
    Value wordClass = state[v___overall_bidi];

    const auto open = [&](int32_t i, const Value& g) {
        width = 0;
        start = i;
        wordClass = g;
        Layout_GridReserve(words, wordCount + 1);
        Cell(words, wordCount, W_GLYPH_START) = i;
        Cell(words, wordCount, W_BIDI_RAW) = g;
        Cell(words, wordCount, W_BIDI) = (g == 2 || g == 3) ? Value(4) : g;
    };
    const auto close = [&](int32_t i) {
        const int32_t last = i - 1;
        if (wordClass == 7) {
            Call(f_ds_grid_add_region, glyphs, start, G_X, last, G_X, std::fabs(width));
            Call(f_ds_grid_set_region, glyphs, start, G_ANIMATION_INDEX, last, G_ANIMATION_INDEX, start);
            Cell(words, wordCount, W_BIDI) = 6;
        } else {
            if (wordClass == 5)
                Call(f_ds_grid_set_region, glyphs, start, G_ANIMATION_INDEX, last, G_ANIMATION_INDEX, start);
            if (wordClass == 6) Call(f_ds_grid_add_region, glyphs, start, G_X, last, G_X, std::fabs(width));
        }
        Cell(words, wordCount, W_GLYPH_END) = last;
        Cell(words, wordCount, W_WIDTH) = std::fabs(width);
        Cell(words, wordCount, W_HEIGHT) =
            Call(f_ds_grid_get_max, glyphs, start, G_FONT_HEIGHT, last, G_FONT_HEIGHT);
        ++wordCount;
    };
    const auto split = [&](int32_t i, const Value& g) {
        close(i);
        open(i, g);
    };
    const auto adopt = [&](const Value& g) {
        wordClass = g;
        Cell(words, wordCount, W_BIDI_RAW) = g;
        Cell(words, wordCount, W_BIDI) = g;
    };
    const auto place = [&](int32_t i) {
        if (wordClass < 6) {
            Cell(glyphs, i, G_X) += width;
            width += Cell(glyphs, i, G_SEPARATION).Real();
            Cell(glyphs, i, G_ANIMATION_INDEX) = i;
        } else {
            width -= Cell(glyphs, i, G_SEPARATION).Real();
            Cell(glyphs, i, G_X) += width;
            if (wordClass == 6) Cell(glyphs, i, G_ANIMATION_INDEX) = i;
        }
    };

    Line(2);
    if (glyphCount > 0) {
        open(0, Cell(glyphs, 0, G_BIDI).Get());
        place(0);
        for (int32_t i = 1; i < glyphCount; ++i) {
            Line(3);
            const Value g = Cell(glyphs, i, G_BIDI).Get();
            if (g == 0 || g == 2) {
                split(i, g);
            } else if (g == 3) {
                if (wordClass == 1)
                    adopt(g);
                else
                    split(i, g);
            } else if (g == 1) {
                if (wordClass == 0 || wordClass == 2) split(i, g);
            } else if (g == 4 || g == 5 || g == 6 || g == 7) {
                if (wordClass == 0) {
                    split(i, g);
                } else if (wordClass == 1) {
                    adopt(g);
                    if (g >= 6) {
                        width = 0;
                        for (int32_t j = start; j < i; ++j) {
                            Cell(glyphs, j, G_X) += width;
                            width -= Cell(glyphs, j, G_SEPARATION).Real();
                            Cell(glyphs, j, G_X) += width;
                        }
                    }
                } else if (perChar || g != wordClass) {
                    split(i, g);
                }
            }
            Line(4);
            place(i);
        }
        Line(5);
        close(glyphCount);
    }
    Layout_GridReserve(words, wordCount);
    Cell(words, wordCount, W_GLYPH_START) = glyphCount;
    Cell(words, wordCount, W_GLYPH_END) = glyphCount;
    Cell(words, wordCount, W_WIDTH) = 0;
    Cell(words, wordCount, W_HEIGHT) = 0;
    Cell(words, wordCount, W_BIDI_RAW) = 1;
    Cell(words, wordCount, W_BIDI) = 1;
    state[v___word_count] = wordCount;
    return Return(result, Value());
}
