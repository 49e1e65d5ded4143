// Layout stage 7: the lines grouped into pages no taller than the page height, each page's ranges,
// size and vertical extent, the lines' y within their page, and the animation indexes per page.
#include <limits>

#include "textlib/pages/pages.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The shuffle's comparator: -1 or 1 at random on every call.
RValue* BuildPages_RandomOrder(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_gen_7_build_pages.shuffle", s, o);
    Line(1);
    return Return(result, Call(f_choose, -1, 1));
}

}  // namespace

RValue* zvl_Script___vevizuri_gen_7_build_pages(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_gen_7_build_pages);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state);
        statics[v__animation_randomize_array] = Value::Array({});
        statics[v__shuffle] = MethodOf(BuildPages_RandomOrder);
    });
    Value state = statics[v__generator_state];
    const Value glyphs = state[v___glyph_grid];
    const Value words = state[v___word_grid];
    const Value lines = state[v___line_grid];
    Value element = state[v___element];
    const int32_t lineCount = state[v___line_count].Int();
    const Value spacingAdd = state[v___line_spacing_add];
    const Value spacingMultiply = state[v___line_spacing_multiply];
    const Value valign = me[v___valign];
    const bool randomize = static_cast<bool>(element[v___randomize_animation]);
    Line(2);
    const Value limit = element[v___wrap_no_pages] ? Value(std::numeric_limits<double>::infinity())
                                                   : state[v___model_max_height] / me[v___fit_scale];
    Line(3);
    Value modelHeight = 0;
    Line(4);
    Value page = Invoke(me, v___new_page);
    page[v___line_start] = 0;
    // With no line at all the page is empty: it starts at glyph 0 and holds none.
    page[v___glyph_start] =
        lineCount > 0 ? Pages_Cell(words, Pages_Cell(lines, 0, LINE_WORD_START), WORD_GLYPH_START) : Value(0);
    int32_t firstLine = 0;
    Value lineY = 0;

    auto closePage = [&](int32_t last) {
        Line(20);
        page[v___line_end] = last;
        page[v___line_count] = 1 + last - firstLine;
        // No line, or only the empty line of a pass that closed none: the page holds no glyph.
        if (last < firstLine ||
            Pages_Cell(lines, last, LINE_WORD_END) < Pages_Cell(lines, firstLine, LINE_WORD_START)) {
            page[v___glyph_end] = page[v___glyph_start] - 1;
            page[v___glyph_count] = 0;
            page[v___width] = 0;
            page[v___height] = 0;
            page[v___min_y] = 0;
            page[v___max_y] = 0;
            page[v___character_count] = 0;
            return;
        }
        Line(21);
        const Value glyphStart = page[v___glyph_start];
        const Value glyphEnd = Pages_Cell(words, Pages_Cell(lines, last, LINE_WORD_END), WORD_GLYPH_END);
        page[v___glyph_end] = glyphEnd;
        page[v___glyph_count] = 1 + glyphEnd - glyphStart;
        Line(22);
        page[v___width] = Call(f_ds_grid_get_max, lines, firstLine, LINE_WIDTH, last, LINE_WIDTH);
        Line(23);
        page[v___height] = lineY;
        Line(24);
        const int64_t half = lineY.Int64() / 2;
        if (valign == 1) {
            page[v___min_y] = static_cast<double>(-half);
            page[v___max_y] = static_cast<double>(half);
        } else if (valign == 2) {
            page[v___min_y] = 0 - lineY;
            page[v___max_y] = 0;
        } else {
            page[v___min_y] = 0;
            page[v___max_y] = lineY;
        }
        Line(25);
        const Value first = Pages_Cell(glyphs, glyphStart, GLYPH_ANIMATION_INDEX);
        const Value lastIndex = Pages_Cell(glyphs, glyphEnd, GLYPH_ANIMATION_INDEX);
        const Value characters = 1 + lastIndex - first;
        page[v___character_count] = characters;
        Line(26);
        if (!randomize) {
            Call(f_ds_grid_add_region, glyphs, glyphStart, GLYPH_ANIMATION_INDEX, glyphEnd,
                 GLYPH_ANIMATION_INDEX, 0 - first);
        } else {
            Value order = statics[v__animation_randomize_array];
            const int32_t count = characters.Int();
            Call(f_array_resize, order, count);
            for (int32_t j = 0; j < count; ++j) order[j] = j;
            Call(f_array_sort, order, statics[v__shuffle]);
            const int32_t start = glyphStart.Int();
            for (int32_t j = 0; j < count; ++j)
                Pages_SetCell(glyphs, start + j, GLYPH_ANIMATION_INDEX, order[j]);
        }
    };

    Line(5);
    for (int32_t i = 0; i < lineCount; ++i) {
        const Value h = Pages_Cell(lines, i, LINE_HEIGHT);
        const bool newPage = static_cast<bool>(Pages_Cell(lines, i, LINE_STARTS_NEW_PAGE)) ||
                             (!(lineY + h < limit) && firstLine < i);
        if (newPage) {
            closePage(i - 1);
            Line(6);
            page = Invoke(me, v___new_page);
            page[v___line_start] = i;
            page[v___glyph_start] =
                Pages_Cell(words, Pages_Cell(lines, i, LINE_WORD_START), WORD_GLYPH_START);
            firstLine = i;
            Pages_SetCell(lines, i, LINE_Y, 0);
            if (h > modelHeight) modelHeight = h;
            lineY = spacingAdd + h * spacingMultiply;
        } else {
            Line(7);
            Pages_SetCell(lines, i, LINE_Y, lineY);
            if (lineY + h > modelHeight) modelHeight = lineY + h;
            lineY += h * spacingMultiply + spacingAdd;
        }
    }
    Line(8);
    closePage(lineCount - 1);
    me[v___height] = modelHeight;
    return Return(result, Value());
}
