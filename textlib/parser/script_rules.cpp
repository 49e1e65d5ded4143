// What a printable character becomes before it is written: Arabic letters take their joined forms
// from their neighbours, Thai marks move to the shifted forms their base needs, Hebrew and
// Devanagari flag the model (Devanagari is left bare for its own stage).
#include "textlib/parser/parser.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

bool In(ParserRun& run, const CompiledNameEntry& map, int64_t c) {
    return static_cast<bool>(Call(f_ds_map_find_value, run.statics[map], static_cast<double>(c)));
}

bool IsHaraka(int64_t c) {
    return c >= 0x064B && c <= 0x0652;
}

bool IsLamForm(int64_t c) {
    return c == 0x0644 || (c >= 0xFEDD && c <= 0xFEE0);
}

// Answers the form to write; the join state follows the letter as read.
int64_t ArabicForm(ParserRun& run, int64_t c) {
    int64_t d = c;
    int64_t offset = run.position;
    int64_t next = run.PeekUnicode(offset);
    if (c == 0x0644 && (next == 0x0622 || next == 0x0623 || next == 0x0625 || next == 0x0627)) {
        c = d = next == 0x0622 ? 0xFEF5 : next == 0x0623 ? 0xFEF7 : next == 0x0625 ? 0xFEF9 : 0xFEFB;
        run.position += 2;
        offset += 2;
        next = run.PeekUnicode(offset);
    }
    while (IsHaraka(next)) {
        offset += 2;
        next = run.PeekUnicode(offset);
    }
    const bool joinsNext = In(run, v__arabic_join_prev_map, next);
    const CompiledNameEntry& formMap = run.arabicJoin
                                           ? (joinsNext ? v__arabic_medial_map : v__arabic_final_map)
                                           : (joinsNext ? v__arabic_initial_map : v__arabic_isolated_map);
    const Value form = Call(f_ds_map_find_value, run.statics[formMap], static_cast<double>(c));
    if (!form.IsUndefined()) c = form.Int64();
    if (!IsHaraka(d)) run.arabicJoin = In(run, v__arabic_join_next_map, d);
    return c;
}

void RaiseShadda(ParserRun& run) {
    if (run.last != 0x0651 || !IsLamForm(run.before) || run.glyphCount == 0) return;
    const int32_t x = run.glyphCount - 1;
    run.Glyph(x, PG_YOFFSET, run.GlyphField(x, PG_YOFFSET) - 0.17 * run.GlyphField(x, PG_FONT_HEIGHT));
}

int64_t ThaiForm(ParserRun& run, int64_t c) {
    if (In(run, v__thai_top_map, c) && run.glyphCount >= 1) {
        int64_t base = run.last;
        if (In(run, v__thai_lower_map, run.last) && run.glyphCount >= 2) base = run.before;
        if (!In(run, v__thai_base_map, base)) return c;
        const int64_t next = run.PeekUnicode(run.position);
        const bool am = next == 0x0E33 || next == 0x0E4D;
        const bool ascender = In(run, v__thai_base_ascender_map, base);
        if (ascender && am) {
            run.WriteGlyph(c + 0xE8CB);
            c = 0xF711;
            if (next == 0x0E33) {
                run.WriteGlyph(0xF711);
                c = 0x0E32;
            }
            run.position += 3;
            return c;
        }
        if (ascender) return c + 0xE8BD;
        if (!am) return c + 0xE8C2;
        return c;
    }
    if (In(run, v__thai_upper_map, c) && run.glyphCount > 0 && In(run, v__thai_base_ascender_map, run.last)) {
        switch (c) {
            case 0x0E31:
                return 0xF710;
            case 0x0E34:
                return 0xF701;
            case 0x0E35:
                return 0xF702;
            case 0x0E36:
                return 0xF703;
            case 0x0E37:
                return 0xF704;
            case 0x0E4D:
                return 0xF711;
            case 0x0E47:
                return 0xF712;
            default:
                return c;
        }
    }
    if (In(run, v__thai_lower_map, c) && run.glyphCount > 0 && In(run, v__thai_base_descender_map, run.last))
        return c + 0xE8E0;
    const int64_t next = run.PeekUnicode(run.position);
    if (c == 0x0E0D && In(run, v__thai_lower_map, next)) return 0xF70F;
    if (c == 0x0E10 && In(run, v__thai_lower_map, next)) return 0xF700;
    return c;
}

}  // namespace

namespace zv::textlib {

void Parser_WritePrintable(ParserRun& run, int64_t d) {
    if (d >= 0x0600 && d <= 0x06FF) {
        run.model[v___has_arabic] = true;
        run.WriteGlyph(ArabicForm(run, d));
        RaiseShadda(run);
        return;
    }
    run.arabicJoin = false;
    if (d >= 0x0900 && d <= 0x097F) {
        run.model[v___has_devanagari] = true;
        run.Glyph(run.glyphCount, PG_CODE, static_cast<double>(d));
        run.Glyph(run.glyphCount, PG_CONTROLS, run.controlCount);
        ++run.glyphCount;
        run.before = run.last;
        run.last = d;
        return;
    }
    int64_t c = d;
    if (d >= 0x0E00 && d <= 0x0E7F) {
        run.model[v___has_thai] = true;
        c = ThaiForm(run, d);
    } else if (d >= 0x0590 && d <= 0x05FF) {
        run.model[v___has_hebrew] = true;
    }
    run.WriteGlyph(c);
    // A written "[" is the first of an escaped pair: the second is dropped.
    if (d == '[') run.escape = true;
}

}  // namespace zv::textlib
