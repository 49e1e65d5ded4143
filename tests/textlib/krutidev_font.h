// A KrutiDev font for layout stage 3 inside a running library game (a script scope must be
// current), and stage 3 run on a text laid into the generator state as the parser leaves it.
#pragma once

#include <string>
#include <vector>

#include "tests/textlib/stages_build.h"

namespace zv::textlib {

// A KrutiDev font in the library's font data map: ASCII at its own codes, the font's codes 33 to 255
// stored at code + 65535 with class 5; every glyph 10 wide.
inline void KrutidevFont() {
    std::vector<int32_t> codes;
    for (int32_t c = 32; c < 127; ++c) codes.push_back(c);
    for (int32_t c = 33; c < 256; ++c) codes.push_back(c + 65535);
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "fnt_fixture",
                       static_cast<int32_t>(codes.size()), false);
    record[v___is_krutidev] = true;
    const Value grid = record[v___glyph_data_grid];
    const Value map = record[v___glyphs_map];
    for (int32_t slot = 0; slot < static_cast<int32_t>(codes.size()); ++slot) {
        const int32_t c = codes[slot];
        const double cells[] = {
            static_cast<double>(c), c == 32 ? 0.0 : c > 65535 ? 5.0 : 4.0, 0, 0, 10, 20, 20, 10, 0, 1};
        for (int32_t f = 0; f < 10; ++f) Call(f_ds_grid_set, grid, slot, f + 1, cells[f]);
        Call(f_ds_map_set, map, c, slot);
    }
}

// The glyph codes stage 3 leaves for the text, the terminator's 0 included.
inline std::vector<double> Krutidev(const std::u32string& text, bool devanagari = true,
                                    Build* out = nullptr) {
    Build b;
    b.model[v___has_devanagari] = devanagari;
    b.Text(text);
    b.End();
    b.Run({zvl_Script___vevizuri_gen_3_devanagari});
    std::vector<double> codes = b.Column(b.glyphs, b.state[v___glyph_count].Int(), 0);
    if (out) *out = b;
    return codes;
}

}  // namespace zv::textlib
