// The text library in a running game: its start-up runs before the first room, every font asset
// becomes a library font, and its upkeep ticks once per frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/textlib_game.h"
#include "tools/zvpack/lib/font.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Console(const E2EHarness& h) {
    std::string all;
    for (const std::string& line : h.ConsoleLines()) all += line + "\n";
    return all;
}

}  // namespace

TEST(TextcoreE2E, StartUpRegistersEveryFontAndTicksOncePerFrame) {
    RasterisedFont small, large;
    std::string error;
    ASSERT_TRUE(Zvpack_RasteriseFont(kFace, 12, 32, 127, 0, &small, &error)) << error;
    ASSERT_TRUE(Zvpack_RasteriseFont(kFace, 20, 32, 90, 0, &large, &error)) << error;
    auto chunks = [&](DataFileWriter& w) {
        const std::vector<size_t> entries =
            Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(small, 0), Zvpack_FontPageEntry(large, 1)});
        FontInfo a = small.info, b = large.info;
        a.name = "fnt_small";
        a.entry = {"TPAG", entries[0]};
        b.name = "fnt_large";
        // A space as tall as the line, 16 pixels for a 20-point font: the loader scales it by 2.
        for (FontGlyphInfo& g : b.glyphs)
            if (g.ch == 32) g.h = 16;
        b.entry = {"TPAG", entries[1]};
        Zvpack_WriteFONT(w, 17, {a, b});
    };
    E2EHarness h(TextlibProbe_Options(chunks, {Zvpack_FontPage(small), Zvpack_FontPage(large)}));
    ASSERT_TRUE(h.Start()) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Welcome to Vevizuri")) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("This is version 8.7.0, 2023-03-13"));

    double framesBefore = 0, framesAfter = 0;
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        for (const char* name : {"fnt_small", "fnt_large"}) {
            SCOPED_TRACE(name);
            // fnt_small's space has no height: no factor, no scaling.
            const double scale = std::strcmp(name, "fnt_large") == 0 ? 2 : 1;
            Value record = Call(f_ds_map_find_value, map, name);
            ASSERT_FALSE(record.IsUndefined());
            Value info = Call(f_font_get_info, Call(f_asset_get_index, name));
            Value glyphs = info[v_glyphs];
            Value names = Call(f_variable_struct_get_names, glyphs);
            const int32_t n = Call(f_array_length, names).Int();
            EXPECT_EQ(Call(f_ds_grid_width, record[v___glyph_data_grid]).Int(), n);
            EXPECT_EQ(Call(f_ds_map_size, record[v___glyphs_map]).Int(), n);
            EXPECT_EQ(record[v___scale].Real(), scale);
            // Every glyph's advance and size as the engine's font reports them.
            for (int32_t i = 0; i < n; ++i) {
                Value g = Call(f_variable_struct_get, glyphs, names[i]);
                const Value column = Call(f_ds_map_find_value, record[v___glyphs_map], g[v_char]);
                ASSERT_FALSE(column.IsUndefined());
                EXPECT_EQ(Call(f_ds_grid_get, record[v___glyph_data_grid], column, 8).Real(), scale * g[v_shift].Real());
                EXPECT_EQ(Call(f_ds_grid_get, record[v___glyph_data_grid], column, 5).Real(), scale * g[v_w].Real());
            }
        }
        Value state = Call(zvl_Script___vevizuri_get_state);
        EXPECT_EQ(state[v___default_font].Text(), "vevizuri_fallback_font");
        framesBefore = state[v___frames].Real();
    }));
    h.RunFrames(120);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        Value state = Call(zvl_Script___vevizuri_get_state);
        framesAfter = state[v___frames].Real();
    }));
    EXPECT_EQ(framesAfter - framesBefore, 121) << Console(h);
}
