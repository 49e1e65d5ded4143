// Layout stage 5: every neutral word (whitespace or symbols) takes the direction of its neighbours,
// or the paragraph's where they disagree. Only text holding right-to-left script needs it.
#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script___vevizuri_gen_5_finalize_bidi(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value state = Layout_GeneratorState(zvl_Script___vevizuri_gen_5_finalize_bidi);
    Line(1);
    if (SelfValue()[v___has_r2l] != true) return Return(result, Value());
    Line(2);
    const Value words = state[v___word_grid];
    const int32_t wordCount = state[v___word_count].Int();
    const Value overall = state[v___overall_bidi];
    Line(3);
    for (int32_t w = 0; w < wordCount; ++w) {
        if (Cell(words, w, 0) > 1) continue;
        Value previous = w > 0 ? Cell(words, w - 1, 1).Get() : Value(1);
        Value next = w < wordCount - 1 ? Cell(words, w + 1, 1).Get() : Value(1);
        if (previous <= 1) previous = next;
        if (next <= 1) next = previous;
        // With no strong word on either side the paragraph's direction holds.
        Value resolved = (previous > 1 && previous != overall && next != overall) ? previous : overall;
        if (resolved <= 1) resolved = 4;
        Cell(words, w, 1) = resolved;
    }
    return Return(result, Value());
}
