// Layout stage 3: Devanagari in logical order becomes KrutiDev codes in visual order. The fonts
// that draw it are legacy ones whose glyphs sit on Latin codes, so nukta letters are decomposed,
// quotes made typographic, the short i moved before its consonant and the reph after its syllable,
// sequences replaced through the lookup map, and every changed glyph's metrics reloaded.
#include <algorithm>

#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kGlyphFields = 23;
constexpr int32_t kOffset = 65535;  // a KrutiDev code k is stored as k + 65535
constexpr int32_t kSentinel = 65535;
constexpr int32_t kVirama = 2381, kNukta = 2364, kSignI = 2367, kRa = 2352;
constexpr int32_t kSignIStored = 65637, kRephStored = 65625;
constexpr int32_t G_CODE = 0, G_CONTROL_COUNT = 18;

// The nukta letters and their bases (canonical decomposition).
int32_t NuktaBase(int32_t code) {
    switch (code) {
        case 0x0929:
            return 0x0928;
        case 0x0931:
            return 0x0930;
        case 0x0958:
            return 0x0915;
        case 0x0959:
            return 0x0916;
        case 0x095A:
            return 0x0917;
        case 0x095B:
            return 0x091C;
        case 0x095C:
            return 0x0921;
        case 0x095D:
            return 0x0922;
        case 0x095E:
            return 0x092B;
        case 0x095F:
            return 0x092F;
        default:
            return 0;
    }
}

}  // namespace

RValue* zvl_Script___vevizuri_gen_3_devanagari(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value state = Layout_GeneratorState(zvl_Script___vevizuri_gen_3_devanagari);
    Value statics = Statics(zvl_Script___vevizuri_gen_3_devanagari);
    if (statics[v__krutidev_lookup_map].Get().IsUndefined()) {
        statics[v__krutidev_lookup_map] = Call(zvl_Script___vevizuri_get_krutidev_lookup_map);
        statics[v__krutidev_matra_lookup_map] = Call(zvl_Script___vevizuri_get_krutidev_matra_lookup_map);
    }
    Line(1);
    if (SelfValue()[v___has_devanagari] != true) return Return(result, Value());
    Line(2);
    const Value lookupMap = statics[v__krutidev_lookup_map];
    const Value matraMap = statics[v__krutidev_matra_lookup_map];
    const Value glyphs = state[v___glyph_grid];
    const Value controls = state[v___control_grid];
    const Value temp2 = state[v___temp2_grid];
    int32_t n = state[v___glyph_count].Int() - 1;
    // The terminator's own count: controls after the last glyph (an event, a region's end) stay.
    const Value endControls = Cell(glyphs, n, G_CONTROL_COUNT);
    const auto code = [&](int32_t i) { return Cell(glyphs, i, G_CODE).Int(); };
    const auto setCode = [&](int32_t i, int32_t c) { Cell(glyphs, i, G_CODE) = c; };
    const auto move = [&](int32_t first, int32_t last, int32_t to) {
        Layout_MoveRecords(glyphs, temp2, first, last, to, kGlyphFields);
    };
    Layout_GridReserve(glyphs, n + 3);
    for (int32_t k = 0; k < 4; ++k) setCode(n + k, kSentinel);

    Line(3);
    bool single = false, dual = false;
    for (int32_t i = 0, visited = 0, present = n; visited < present; ++i, ++visited) {
        const int32_t c = code(i);
        if (c == 39) {
            single = !single;
            setCode(i, kOffset + (single ? 94 : 42));
        } else if (c == 34) {
            dual = !dual;
            setCode(i, kOffset + (dual ? 223 : 222));
        } else if (const int32_t base = NuktaBase(c)) {
            setCode(i, base);
            move(i + 1, n + 3, i + 2);
            ++i;
            ++n;
            setCode(i, kNukta);
            Cell(glyphs, i, G_CONTROL_COUNT) = Cell(glyphs, i - 1, G_CONTROL_COUNT);
        }
    }

    Line(4);
    for (int32_t i = 1; i < n; ++i) {
        if (code(i) != kSignI) continue;
        int32_t j = i - 1;
        while (j >= 0) {
            if (code(j) == kVirama)
                j -= 2;
            else if (code(j) == kNukta)
                j -= 1;
            else
                break;
        }
        // A sign whose marks run back past the first glyph goes to the front.
        j = std::max(j, 0);
        move(j, i - 1, j + 1);
        setCode(j, kSignIStored);
        Cell(glyphs, j, G_CONTROL_COUNT) = Cell(glyphs, j + 1, G_CONTROL_COUNT);
    }

    Line(5);
    for (int32_t i = 0; i < n; ++i) {
        // A reph needs a consonant inside the text after it: at the very end it stays as it is.
        if (code(i) != kRa || code(i + 1) != kVirama || i + 2 >= n) continue;
        int32_t j = i + 2;
        while (Call(f_ds_map_exists, matraMap, Cell(glyphs, j + 1, G_CODE))) ++j;
        const int32_t k = j - i - 1;
        move(i + 2, j, i);
        setCode(i + k, kRephStored);
        Cell(glyphs, i + k, G_CONTROL_COUNT) = Cell(glyphs, i + k - 1, G_CONTROL_COUNT);
        move(j + 1, n + 3, i + k + 1);
        --n;
    }

    Line(6);
    for (int32_t i = 0; i < n; ++i) {
        // A glyph already in the font's codes (a quote, the i sign, a reph) is not Unicode any more:
        // its low bits could spell a key of the map.
        if (code(i) >= kOffset) continue;
        int64_t keys[4];
        int64_t key = 0;
        for (int32_t d = 0; d < 4; ++d) {
            key += static_cast<int64_t>(code(i + d) & 0xFFFF) << (16 * d);
            keys[d] = key;
        }
        int32_t matched = 0;
        Value replacement;
        for (int32_t length = 4; length >= 1 && matched == 0; --length) {
            const Value found = Call(f_ds_map_find_value, lookupMap, Value(keys[length - 1]));
            if (found.IsUndefined()) continue;
            matched = length;
            replacement = found;
        }
        if (matched == 0) continue;
        const int32_t r = Call(f_array_length, replacement).Int();
        if (matched == 1 && r == 1) {
            setCode(i, replacement[0].Int() + kOffset);
            continue;
        }
        const int32_t m = std::min(matched, r);
        for (int32_t d = 0; d < m; ++d) setCode(i + d, replacement[d].Int() + kOffset);
        if (matched > r) {
            move(i + matched, n, i + m);
        } else if (matched < r) {
            const int32_t extra = r - matched;
            if (extra > 2)
                Call(zvl_Script___vevizuri_error,
                     "Devanagari substring insertion length > 2. Please report this error"_k);
            move(i + m, n, i + m + extra);
            const Value controlCount = Cell(glyphs, i + m - 1, G_CONTROL_COUNT);
            for (int32_t d = 0; d < extra; ++d) {
                setCode(i + m + d, replacement[r - extra + d].Int() + kOffset);
                Cell(glyphs, i + m + d, G_CONTROL_COUNT) = controlCount;
            }
        }
        i += r - 1;
        n += r - matched;
    }

    Line(7);
    int32_t control = 0;
    Value fontName, fontGrid, fontMap;
    const auto missing = [&](int32_t c) {
        Call(zvl_Script___vevizuri_trace, "Couldn't find glyph data for character code "_k, Call(f_string, c),
             " ("_k, Call(f_chr, c), ") in font "_k, "\""_k, fontName, "\""_k);
    };
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = Cell(glyphs, i, G_CONTROL_COUNT).Int();
        for (; control < count; ++control) {
            if (Cell(controls, control, 0) != 6) continue;
            fontName = Cell(controls, control, 1);
            Value record = Call(zvl_Script___vevizuri_get_font_data, fontName);
            fontGrid = record[v___glyph_data_grid];
            fontMap = record[v___glyphs_map];
        }
        const int32_t c = code(i);
        if (c == kSentinel) {
            Call(zvl_Script___vevizuri_trace,
                 "Warning! Devanagari parser extended beyond the end of the available characters"_k);
            continue;
        }
        if (c < 32) continue;
        Value slot = Call(f_ds_map_find_value, fontMap, c);
        if (slot.IsUndefined()) {
            missing(c);
            slot = Call(f_ds_map_find_value, fontMap, 63);
            if (slot.IsUndefined()) {
                missing(63);
                continue;
            }
        }
        if (Cell(fontGrid, slot.Int(), 2) != 0)
            Call(f_ds_grid_set_grid_region, glyphs, fontGrid, slot, 1, slot, 18, i, 0);
    }

    Line(8);
    Layout_GridReserve(glyphs, n);
    setCode(n, 0);
    Cell(glyphs, n, 1) = 2;
    Call(f_ds_grid_set_region, glyphs, n, 2, n, 7, 0);
    Cell(glyphs, n, G_CONTROL_COUNT) = endControls;
    state[v___glyph_count] = n + 1;
    return Return(result, Value());
}

// The text a glyph grid spells, KrutiDev codes shown as their font codes; for debugging only.
RValue* zvl_Script___vevizuri_debug_krutidev(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    const Value grid = Value::Copy(arguments[0]);
    Line(1);
    Value text = ""_k;
    for (int32_t i = 0;; ++i) {
        Line(2);
        Value c = Cell(grid, i, G_CODE);
        if (c <= 0) break;
        if (c >= kOffset) c -= kOffset;
        text += Call(f_chr, c);
    }
    return Return(result, text);
}
