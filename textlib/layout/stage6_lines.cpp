// Layout stage 6: words broken into lines no wider than the wrap width. A word wider than a whole
// line is cut into pieces at glyph boundaries; newline and page-break glyphs end lines; alignment
// and indent controls apply where the parser placed them; each line's height is clamped to the
// element's bounds. In fit-to-box mode the pass repeats while a scale is searched for.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kMaxPasses = 7;
constexpr int32_t G_CODE = 0, G_X = 2, G_WIDTH = 4, G_SEPARATION = 7, G_LEFT_OFFSET = 8, G_CONTROL_COUNT = 18;
constexpr int32_t W_BIDI_RAW = 0, W_BIDI = 1, W_GLYPH_START = 2, W_GLYPH_END = 3, W_WIDTH = 4, W_HEIGHT = 5;
constexpr int32_t L_X = 0, L_WORD_START = 2, L_WORD_END = 3, L_WIDTH = 4, L_HEIGHT = 5, L_HALIGN = 6,
                  L_NEW_PAGE = 7;
constexpr int32_t C_ALIGN = 1, C_INDENT = 7, C_INDENT_END = 8;

// Even as the line height's parity test reads it: half of x equals half of x truncated to an
// integer; a number with a fraction (or none at all) is never even.
bool Even(double x) {
    if (!std::isfinite(x) || std::fabs(x) > 9.0e18) return false;
    return Layout_Equal(x / 2, static_cast<double>(static_cast<int64_t>(x) / 2));
}

// The height a line takes: the natural one clamped to the bounds, keeping its parity so that a
// centred line stays on whole pixels.
double ClampHeight(double natural, double least, double most) {
    if (Layout_Less(natural, least)) return Even(least) == Even(natural) ? least : least + 1;
    if (Layout_Greater(natural, most)) return Even(most) == Even(natural) ? most : most - 1;
    return natural;
}

// One run of the stage over an element: its grids and limits, read once, and the working values.
struct LineBuilder {
    Value state, me;
    const Value glyphs = state[v___glyph_grid];
    const Value words = state[v___word_grid];
    const Value lines = state[v___line_grid];
    const Value controls = state[v___control_grid];
    const Value temp = state[v___temp_grid];
    Value element = state[v___element];
    int32_t wordCount = state[v___word_count].Int();
    const double lineHeightMin = state[v___line_height_min].Real();
    const double lineHeightMax = state[v___line_height_max].Real();
    const double spacingAdd = state[v___line_spacing_add].Real();
    const double spacingMultiply = state[v___line_spacing_multiply].Real();
    const bool wrapApply = static_cast<bool>(element[v___wrap_apply]);
    const bool noPages = static_cast<bool>(element[v___wrap_no_pages]);
    const double wrapLimit = wrapApply ? state[v___model_max_width].Real() : kInfinity;
    const double heightLimit = wrapApply ? state[v___model_max_height].Real() : kInfinity;

    // One pass's working values.
    double fitScale = me[v___fit_scale].Real();
    double wrapWidth = 0, wrapHeight = 0, deepest = 0, runWidth = 0, lineY = 0, indent = 0, wordWidth = 0;
    int32_t lineCount = 0, lineFirst = 0, cursor = 0;
    Value align = 0;
    bool tooWide = false, wrapped = false, usesLeft = false, usesCenter = false, usesRight = false;

    // The members above read the state in their order of declaration.
    LineBuilder(Value generatorState, Value self) : state(std::move(generatorState)), me(std::move(self)) {}

    bool RightToLeft(int32_t w) const { return Cell(words, w, W_BIDI) >= 6; }

    void ApplyControls(int32_t glyph, bool indents) {
        const int32_t count = Cell(glyphs, glyph, G_CONTROL_COUNT).Int();
        for (; cursor < count; ++cursor) {
            const Value kind = Cell(controls, cursor, 0);
            if (kind == C_ALIGN)
                align = Cell(controls, cursor, 1);
            else if (indents && kind == C_INDENT)
                indent = runWidth;
            else if (indents && kind == C_INDENT_END)
                indent = 0;
        }
    }

    void OpenLine(int32_t first, bool offsets) {
        Layout_GridReserve(lines, lineCount);
        Cell(lines, lineCount, L_X) = indent;
        Cell(lines, lineCount, L_WORD_START) = first;
        Cell(lines, lineCount, L_HALIGN) = align;
        Cell(lines, lineCount, L_NEW_PAGE) = false;
        // The sentinel word after the last opens a line that is never closed: nothing to read.
        if (offsets && first < wordCount && !RightToLeft(first)) {
            const Value offset = Cell(glyphs, Cell(words, first, W_GLYPH_START).Int(), G_LEFT_OFFSET);
            if (offset > 0) wordWidth += offset.Real();
        }
        runWidth = indent;
        lineFirst = first;
    }

    void CloseLine(int32_t last) {
        const double natural = Call(f_ds_grid_get_max, words, lineFirst, W_HEIGHT, last, W_HEIGHT).Real();
        const double height = ClampHeight(natural, lineHeightMin, lineHeightMax);
        Cell(lines, lineCount, L_WORD_END) = last;
        Cell(lines, lineCount, L_WIDTH) = runWidth;
        Cell(lines, lineCount, L_HEIGHT) = height;
        ++lineCount;
        if (Layout_Greater(lineY + height, deepest)) deepest = lineY + height;
        lineY += spacingAdd + height * spacingMultiply;
    }

    void WritePiece(int32_t w, const Value& raw, const Value& bidi, int32_t first, int32_t last, double width,
                    const Value& height) {
        Layout_GridReserve(words, w);
        Cell(words, w, W_BIDI_RAW) = raw;
        Cell(words, w, W_BIDI) = bidi;
        Cell(words, w, W_GLYPH_START) = first;
        Cell(words, w, W_GLYPH_END) = last;
        Cell(words, w, W_WIDTH) = width;
        Cell(words, w, W_HEIGHT) = height;
    }

    // Cuts word `at` into pieces, each a word record of its own; answers the last piece's index.
    int32_t Split(int32_t at) {
        const int32_t saved = wordCount - (at + 1);
        Layout_GridReserve(temp, saved);
        Call(f_ds_grid_set_grid_region, temp, words, at + 1, 0, wordCount, 5, 0, 0);
        const Value raw = Cell(words, at, W_BIDI_RAW), bidi = Cell(words, at, W_BIDI);
        const Value height = Cell(words, at, W_HEIGHT);
        const int32_t first = Cell(words, at, W_GLYPH_START).Int(), last = Cell(words, at, W_GLYPH_END).Int();
        double pieceX = runWidth;
        int32_t pieceFirst = first, glyph = first;
        double advance = Cell(glyphs, glyph, G_SEPARATION).Real();
        if (Layout_GreaterEqual(runWidth + advance, wrapWidth) && lineFirst < at) {
            CloseLine(at - 1);
            OpenLine(at, false);
            pieceX = indent;
        }
        runWidth += advance;
        ++glyph;
        for (int32_t k = 0; k < last - first; ++k, ++glyph) {
            advance = Cell(glyphs, glyph, G_SEPARATION).Real();
            if (Layout_GreaterEqual(runWidth + advance, wrapWidth)) {
                WritePiece(at, raw, bidi, pieceFirst, glyph - 1, runWidth - pieceX, height);
                Call(f_ds_grid_add_region, glyphs, glyph, G_X, last, G_X, -(runWidth - pieceX));
                CloseLine(at);
                OpenLine(at + 1, false);
                pieceX = indent;
                pieceFirst = glyph;
                ++at;
                ++wordCount;
            }
            runWidth += advance;
        }
        WritePiece(at, raw, bidi, pieceFirst, last, runWidth - pieceX, height);
        Layout_GridReserve(words, at + 1 + saved);
        Call(f_ds_grid_set_grid_region, words, temp, 0, 0, saved, 5, at + 1, 0);
        wordWidth = 0;
        return at;
    }

    // Words into lines at the current scale.
    void LinePass() {
        align = 0;
        cursor = 0;
        runWidth = lineY = indent = 0;
        ApplyControls(0, false);
        int32_t word = 0;
        wordWidth = 0;
        OpenLine(0, true);
        for (; word < wordCount; ++word) {
            wordWidth = Cell(words, word, W_WIDTH).Real();
            const int32_t firstGlyph = Cell(words, word, W_GLYPH_START).Int();
            ApplyControls(firstGlyph, true);
            usesLeft = usesLeft || align == 0;
            usesCenter = usesCenter || align == 1;
            usesRight = usesRight || align == 2;
            if (Layout_Greater(runWidth + wordWidth, wrapWidth)) {
                wrapped = true;
                if (Layout_GreaterEqual(wordWidth, wrapWidth)) {
                    tooWide = true;
                    if (noPages) break;
                    if (RightToLeft(word)) {
                        // Kept whole, and counted on the line it closes.
                        runWidth += wordWidth;
                        CloseLine(word);
                        OpenLine(word + 1, true);
                        wordWidth = 0;
                    } else {
                        word = Split(word);
                    }
                } else if (Cell(words, word, W_BIDI_RAW) == 0) {
                    // A space that does not fit stays at the end of the line it closes.
                    runWidth += wordWidth;
                    CloseLine(word);
                    OpenLine(word + 1, true);
                    wordWidth = 0;
                } else {
                    CloseLine(word - 1);
                    OpenLine(word, true);
                }
            } else {
                const Value code = Cell(glyphs, firstGlyph, G_CODE);
                if (code == 10) {
                    CloseLine(word);
                    OpenLine(word + 1, true);
                } else if (code == 0) {
                    CloseLine(word);
                    lineY = 0;
                    OpenLine(word + 1, true);
                    if (word < wordCount - 1) Cell(lines, lineCount, L_NEW_PAGE) = true;
                }
            }
            runWidth += wordWidth;
        }
        if (word - 1 >= lineFirst) CloseLine(word - 1);
    }

    // The passes: one, or in fit-to-box mode as many as the search for a scale takes.
    void Fit() {
        int32_t passes = 0;
        std::optional<double> lower, upper;
        const double maxScale = noPages ? element[v___wrap_max_scale].Real() : 1;
        for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
            deepest = 0;
            wrapWidth = wrapLimit / fitScale;
            wrapHeight = heightLimit / fitScale;
            lineCount = 0;
            tooWide = false;
            if (wordCount > 0) LinePass();
            if (!noPages) break;
            ++passes;
            if (Layout_Less(deepest, wrapHeight) && !tooWide) {
                if (Layout_GreaterEqual(fitScale, maxScale)) break;
                lower = fitScale;
            } else {
                upper = fitScale;
            }
            if (passes >= 6) {
                if (lower && Layout_Equal(fitScale, *lower)) break;
                fitScale = lower ? *lower : *upper;
            } else if (!lower) {
                fitScale *= 0.5;
            } else if (upper) {
                fitScale = *lower + 0.5 * (*upper - *lower);
            } else {
                fitScale = std::min(maxScale, 2 * fitScale);
            }
        }
    }

    // Each line's first word moved right by its first glyph's left offset.
    void ShiftLeftOffsets() {
        for (int32_t l = 0; l < lineCount; ++l) {
            const int32_t word = Cell(lines, l, L_WORD_START).Int();
            if (RightToLeft(word)) continue;
            const int32_t first = Cell(words, word, W_GLYPH_START).Int();
            const Value offset = Cell(glyphs, first, G_LEFT_OFFSET);
            if (!(offset > 0)) continue;
            Call(f_ds_grid_add_region, glyphs, first, G_X, Cell(words, word, W_GLYPH_END), G_X, offset);
            Cell(words, word, W_WIDTH) += offset;
        }
    }

    // A wrapped line's last word widened to the wrap width, where wrapping applies.
    void StretchToWrapWidth() {
        if (wrapApply) {
            for (int32_t l = 0; l < lineCount; ++l) {
                const int32_t word = Cell(lines, l, L_WORD_END).Int();
                const double width = Cell(lines, l, L_WIDTH).Real();
                if (Cell(words, word, W_BIDI_RAW) != 0 || !Layout_Greater(width, wrapWidth)) continue;
                const double d = wrapWidth - width;
                Cell(lines, l, L_WIDTH) = wrapWidth;
                Cell(words, word, W_WIDTH) += d;
                const int32_t glyph = Cell(words, word, W_GLYPH_START).Int();
                Cell(glyphs, glyph, G_WIDTH) += d;
                Cell(glyphs, glyph, G_SEPARATION) += d;
            }
        }
    }

    void KeepOneLine() {
        // A pass that closed no line (a first word wider than the box at every scale tried) still
        // leaves one line, empty, for the later stages to read.
        if (lineCount == 0) {
            Layout_GridReserve(lines, 0);
            Cell(lines, 0, L_X) = 0;
            Cell(lines, 0, L_WORD_START) = 0;
            Cell(lines, 0, L_WORD_END) = -1;
            Cell(lines, 0, L_WIDTH) = 0;
            Cell(lines, 0, L_HEIGHT) = 0;
            Cell(lines, 0, L_HALIGN) = align;
            Cell(lines, 0, L_NEW_PAGE) = false;
            lineCount = 1;
        }
    }

    // What the later stages read.
    void Store() {
        if (wrapped) me[v___wrapped] = true;
        me[v___fit_scale] = fitScale;
        me[v___width] = Call(f_ds_grid_get_max, lines, 0, L_WIDTH, lineCount - 1, L_WIDTH);
        if (usesLeft) state[v___uses_halign_left] = true;
        if (usesCenter) state[v___uses_halign_center] = true;
        if (usesRight) state[v___uses_halign_right] = true;
        state[v___word_count] = wordCount;
        state[v___line_count] = lineCount;
    }
};

}  // namespace

RValue* zvl_Script___vevizuri_gen_6_build_lines(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    LineBuilder builder(Layout_GeneratorState(zvl_Script___vevizuri_gen_6_build_lines), SelfValue());
    Line(2);
    builder.Fit();
    Line(3);
    builder.ShiftLeftOffsets();
    Line(4);
    builder.StretchToWrapWidth();
    builder.KeepOneLine();
    Line(5);
    builder.Store();
    return Return(result, Value());
}
