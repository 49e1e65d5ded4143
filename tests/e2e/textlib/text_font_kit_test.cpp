// The text library's font kit in a running game: fonts duplicated, deleted, renamed and filtered by
// name, superfonts assembled from loaded fonts, and fonts baked with outlines and shadows through the
// baking shaders on the real GL device.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/exception/try_scope.h"
#include "runner/core/function/function.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_grid.h"
#include "tests/core/exception/exception_message.h"
#include "tests/e2e/content_game.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_tfontkit {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A built-in the library's own name list does not hold, called by name.
template <Operand... A>
Value Builtin(const char* name, const A&... args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    std::array<Value, sizeof...(A)> values{AsValue(args)...};
    std::vector<RValue*> raw(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) raw[i] = values[i].raw();
    Value result;
    Function_CallByIndex(CurrentSelf(), CurrentOther(), *result.raw(), static_cast<int32_t>(values.size()),
                         id, raw.data());
    return result;
}

// The message of the library error (or runtime error) body raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& body) {
    ScriptTry guard;
    try {
        body();
    } catch (const KKZVLException& e) {
        LocalValue caught;
        guard.Catch(e, &caught);
        const char* text = ExceptionMessage(caught.get());
        return text ? text : "?";
    }
    return "";
}

Value Find(const Value& map, const Value& key) {
    return Call(f_ds_map_find_value, map, key);
}

// A font's record as the library hands it out (a project font's glyphs are read then).
Value Record(const char* name) {
    const Value record = Find(Call(zvl_Script___vevizuri_get_font_data_map), name);
    zv::textlib::Font_EnsureGlyphs(record);
    return record;
}

Value Cell(Value record, const Value& column, int32_t row) {
    return Call(f_ds_grid_get, record[v___glyph_data_grid], column, row);
}

// The glyph-map column of a code point.
Value Slot(Value record, int32_t code) {
    return Find(record[v___glyphs_map], code);
}

int32_t LiveMaps() {
    int32_t highest = 0, length = 0;
    return DsMap_Stats(&highest, &length);
}

int32_t LiveGrids() {
    int32_t highest = 0, length = 0;
    return DsTable_Stats(DsGridTable(), &highest, &length);
}

// A game with two fonts rasterised from one face as cells (every glyph as tall as the line): fnt_a
// (12 points, 32 to 127) and fnt_b (20 points, 32 to 90).
E2EOptions TwoFontGame() {
    static RasterisedFont small, large;
    static const bool made = [] {
        std::string error;
        std::vector<uint32_t> ascii, upper;
        for (uint32_t c = 32; c <= 127; ++c) (c <= 90 ? upper : ascii).push_back(c);
        ascii.insert(ascii.begin(), upper.begin(), upper.end());
        EXPECT_TRUE(Zvpack_RasteriseFontCells({kFace, 0}, 12, ascii, &small, &error)) << error;
        EXPECT_TRUE(Zvpack_RasteriseFontCells({kFace, 0}, 20, upper, &large, &error)) << error;
        return true;
    }();
    (void)made;
    return TextlibProbe_Options(
        [](DataFileWriter& w) {
            const std::vector<size_t> entries =
                Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(small, 0), Zvpack_FontPageEntry(large, 1)});
            FontInfo a = small.info, b = large.info;
            a.name = "fnt_a";
            a.entry = {"TPAG", entries[0]};
            b.name = "fnt_b";
            b.entry = {"TPAG", entries[1]};
            Zvpack_WriteFONT(w, 17, {a, b});
        },
        {Zvpack_FontPage(small), Zvpack_FontPage(large)});
}

// Runs body as the probe's Step in the started game.
void InGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
}

}  // namespace

TEST(TextFontKit, DuplicatesOutliveTheirSourceAndRenamedFontsDeleteWhole) {
    E2EHarness h(TwoFontGame());
    InGame(h, [] {
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "fnt_a").Real(), 1);
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "nope").Real(), 0);
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, 12).Real(), 0);
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        const int32_t fonts = Call(f_ds_map_size, map).Int();
        Call(zvl_Script_vevizuri_font_delete, "nope");
        EXPECT_EQ(Call(f_ds_map_size, map).Int(), fonts);

        // Duplicate, then delete the source: the copy keeps every cell, its own containers and flags.
        Value a = Record("fnt_a");
        a[v___style_bold] = "fnt_b";
        const int32_t width = Call(f_ds_grid_width, a[v___glyph_data_grid]).Int();
        std::vector<double> cells;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 1; y < 16; ++y)
                if (y != 11) cells.push_back(Cell(a, x, y).Real());
        const int32_t glyphs = Call(f_ds_map_size, a[v___glyphs_map]).Int();
        const int32_t kerning = Call(f_ds_map_size, a[v___kerning_map]).Int();
        ASSERT_GT(kerning, 0) << "the face kerns some pairs";
        Call(zvl_Script_vevizuri_font_duplicate, "fnt_a", "ui");
        Call(zvl_Script_vevizuri_font_delete, "fnt_a");
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "fnt_a").Real(), 0);
        Value ui = Record("ui");
        ASSERT_TRUE(Call(f_is_struct, ui));
        EXPECT_EQ(ui[v___name].Text(), "ui");
        EXPECT_TRUE(static_cast<bool>(ui[v___runtime]));
        EXPECT_EQ(ui[v___style_bold].Text(), "fnt_b");
        EXPECT_FALSE(static_cast<bool>(ui[v___msdf]));
        EXPECT_EQ(Call(f_ds_map_size, ui[v___glyphs_map]).Int(), glyphs);
        EXPECT_EQ(Call(f_ds_map_size, ui[v___kerning_map]).Int(), kerning);
        ASSERT_EQ(Call(f_ds_grid_width, ui[v___glyph_data_grid]).Int(), width);
        size_t at = 0;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 1; y < 16; ++y)
                if (y != 11) {
                    EXPECT_EQ(Cell(ui, x, y).Real(), cells[at++]) << x << ", " << y;
                }

        // Rename, then delete under the new name: no entry and no structure is left behind.
        const int32_t maps = LiveMaps(), grids = LiveGrids();
        Call(zvl_Script_vevizuri_font_duplicate, "ui", "ui_copy");
        Call(zvl_Script_vevizuri_font_rename, "ui_copy", "ui_renamed");
        Call(zvl_Script_vevizuri_font_delete, "ui_renamed");
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "ui_copy").Real(), 0);
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "ui_renamed").Real(), 0);
        EXPECT_EQ(LiveMaps(), maps);
        EXPECT_EQ(LiveGrids(), grids);

        // A duplicate of an MSDF font is one.
        Value m = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "m", 1, true);
        Call(zvl_Script_vevizuri_font_duplicate, "m", "m2");
        EXPECT_TRUE(static_cast<bool>(Record("m2")[v___msdf]));

        // Each file's initialiser bound its scripts as global functions.
        for (const char* bound :
             {"vevizuri_font_exists", "vevizuri_font_delete", "vevizuri_font_duplicate",
              "vevizuri_font_force_bilinear_filtering", "vevizuri_font_combine", "vevizuri_super_create",
              "__vevizuri_glyph_duplicate", "vevizuri_super_clear", "vevizuri_font_bake_shader",
              "vevizuri_font_bake_shadow"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, bound)))) << bound;
    });
}

TEST(TextFontKit, ForcedFilteringCoversEveryColumnOfTheGrid) {
    E2EHarness h(TwoFontGame());
    InGame(h, [] {
        // A superfont's mapped glyphs sit after its empty slot 0, and deleting leaves slots unmapped:
        // the columns past the glyph map's size are glyphs too.
        Call(zvl_Script_vevizuri_super_create, "sf");
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_a", false, "ABC");
        Call(zvl_Script_vevizuri_super_glyph_delete, "sf", "A");
        Value sf = Record("sf");
        for (const Value& state : {Value(true), Value(false), Value()}) {
            Call(zvl_Script_vevizuri_font_force_bilinear_filtering, "sf", state);
            for (int32_t x = 0; x < 4; ++x) {
                const Value cell = Cell(sf, x, 18);
                EXPECT_EQ(cell.Kind(), state.Kind()) << x;
                if (!state.IsUndefined()) {
                    EXPECT_EQ(static_cast<bool>(cell), static_cast<bool>(state)) << x;
                }
            }
        }
        Call(zvl_Script_vevizuri_font_force_bilinear_filtering, "fnt_b", true);
        Value b = Record("fnt_b");
        const int32_t width = Call(f_ds_grid_width, b[v___glyph_data_grid]).Int();
        for (int32_t x = 0; x < width; ++x) EXPECT_TRUE(static_cast<bool>(Cell(b, x, 18))) << x;
    });
}

TEST(TextFontKit, MisusedFontScriptsStopWithTheirMessages) {
    E2EHarness h(TwoFontGame());
    InGame(h, [] {
        Call(zvl_Script_vevizuri_super_create, "empty_super");
        New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "msdf_font", 1, true);
        const struct {
            std::function<void()> call;
            const char* message;
        } cases[] = {
            {[] { Call(zvl_Script_vevizuri_font_duplicate, "fnt_a", "fnt_b"); },
             "Font \"fnt_b\" already exists"},
            {[] { Call(zvl_Script_vevizuri_font_duplicate, "fnt_a", "fnt_a"); },
             "Font \"fnt_a\" already exists"},
            {[] { Call(zvl_Script_vevizuri_font_duplicate, "nope", "x"); }, "Font \"nope\" not recognised"},
            {[] { Call(zvl_Script_vevizuri_font_force_bilinear_filtering, "nope", true); },
             "Font \"nope\" not recognised"},
            {[] { Call(zvl_Script_vevizuri_font_add_all); },
             "vevizuri_font_add_all() has been fully deprecated - all standard fonts are automatically "
             "loaded "
             "on boot\nAdditionally, you can delete all .kk files from Included Files"},
            {[] { Call(zvl_Script_vevizuri_font_add, "fnt_a", 1, 2); },
             "vevizuri_font_add() has been fully deprecated"},
            {[] { Call(zvl_Script_vevizuri_font_add_from_sprite); },
             "vevizuri_font_add_from_sprite() has been fully deprecated\nPlease use ZV's native "
             "font_add_sprite_ext()\nSpace width can be customised with vevizuri_glyph_set() if required"},
            {[] { Call(zvl_Script_vevizuri_font_add_msdf); },
             "Please tag MSDF sprites with \"vevizuri msdf\" and rename your source JSON files to match the "
             "sprite's name"},
            {[] { Call(zvl_Script_vevizuri_font_combine); },
             "vevizuri_font_combine() has been removed. Please use the font collaging functions "
             "instead:\nvevizuri_super_create()\nvevizuri_super_copy_all()\netc."},
            {[] { Call(zvl_Script_vevizuri_font_bake_outline, "fnt_a"); },
             "This function has been deprecated\nPlease use vevizuri_font_bake_outline_4dir() or "
             "vevizuri_font_bake_outline_8dir()"},
            {[] { Call(zvl_Script_vevizuri_super_glyph_delete, "zz", "A"); }, "Font \"zz\" not found"},
            {[] { Call(zvl_Script_vevizuri_super_clear, "fnt_a"); }, "Cannot clear non-superfont fonts"},
            {[] { Call(zvl_Script_vevizuri_super_glyph_copy, "nope", "fnt_a", false, "A"); },
             "Font \"nope\" not recognised"},
            {[] { Call(zvl_Script_vevizuri_font_bake_shader, 3, "x", 0); },
             "Fonts should be specified using their name as a string.\n(Input was an invalid datatype)"},
            {[] { Call(zvl_Script_vevizuri_font_bake_shader, "fnt_a", Value(), 0); },
             "Fonts should be specified using their name as a string."},
            {[] { Call(zvl_Script_vevizuri_font_bake_shader, "ghost", "ghost", 0); },
             "Source font and new font cannot share the same name"},
            {[] { Call(zvl_Script_vevizuri_font_bake_shader, "ghost", "baked", 0); },
             "Source font \"ghost\" not found\n\"baked\" will not be available"},
            {[] { Call(zvl_Script_vevizuri_font_bake_shader, "msdf_font", "baked", 0); },
             "Source font cannot be an MSDF font"},
            {[] { Call(zvl_Script_vevizuri_font_bake_outline_4dir, "fnt_a", "baked", "c_nothing", false); },
             "Colour \"c_nothing\" not recognised"},
            {[] {
                 Call(zvl_Script_vevizuri_font_bake_shadow, "fnt_a", "baked", 1, 1, "c_nothing", 1, 0, false);
             },
             "Colour \"c_nothing\" not recognised"},
        };
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        const int32_t fonts = Call(f_ds_map_size, map).Int();
        for (const auto& c : cases) {
            const std::string message = ErrorOf(c.call);
            EXPECT_NE(message.find(c.message), std::string::npos)
                << "want: " << c.message << "\ngot: " << message;
        }
        EXPECT_EQ(Call(f_ds_map_size, map).Int(), fonts) << "no misuse leaves a font behind";
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "baked").Real(), 0);
    });
}

TEST(TextFontKit, AThousandLanguageSwitchesKeepTheDataStructureCountsFlat) {
    E2EHarness h(TwoFontGame());
    InGame(h, [] {
        // The game's flow: delete the name its texts use and duplicate the new language's variant
        // under it; the variants themselves stay.
        Call(zvl_Script_vevizuri_font_duplicate, "fnt_a", "ui");
        // The whole map holds every project font: the counts start after all are registered.
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        const int32_t maps = LiveMaps(), grids = LiveGrids();
        const int32_t fonts = Call(f_ds_map_size, map).Int();
        for (int i = 0; i < 1000; ++i) {
            Call(zvl_Script_vevizuri_font_delete, "ui");
            Call(zvl_Script_vevizuri_font_duplicate, i % 2 ? "fnt_a" : "fnt_b", "ui");
        }
        EXPECT_EQ(LiveMaps(), maps);
        EXPECT_EQ(LiveGrids(), grids);
        EXPECT_EQ(Call(f_ds_map_size, map).Int(), fonts);
        Value ui = Record("ui");
        EXPECT_EQ(Call(f_ds_grid_width, ui[v___glyph_data_grid]).Int(),
                  Call(f_ds_grid_width, Record("fnt_a")[v___glyph_data_grid]).Int());
    });
}

TEST(TextFontKit, SuperfontsCopyByValueIntoSlotsOfTheirOwn) {
    E2EHarness h(TwoFontGame());
    InGame(h, [&] {
        Value a = Record("fnt_a"), b = Record("fnt_b");
        const double heightA = a[v___height].Real(), heightB = b[v___height].Real();
        ASSERT_GT(heightB, heightA);

        Value work = Call(zvl_Script___vevizuri_prepare_super_work_array,
                          Value::Array({"AB", 67, Value::Array({68, 70}), Value::Struct()}));
        ASSERT_EQ(Call(f_array_length, work).Int(), 4);
        const double pairs[4][2] = {{65, 65}, {66, 66}, {67, 67}, {68, 70}};
        for (int32_t i = 0; i < 4; ++i) {
            Value pair = work[i];
            EXPECT_EQ(pair[0].Get().Real(), pairs[i][0]);
            EXPECT_EQ(pair[1].Get().Real(), pairs[i][1]);
        }

        Call(zvl_Script_vevizuri_super_create, "sf");
        Value sf = Record("sf");
        EXPECT_EQ(Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int(), 1);
        EXPECT_EQ(Call(f_ds_map_size, sf[v___glyphs_map]).Int(), 0);
        EXPECT_TRUE(sf[v___msdf].Get().IsUndefined());
        EXPECT_TRUE(static_cast<bool>(sf[v___superfont]) && static_cast<bool>(sf[v___runtime]));

        // "AB", 67, [68, 70] copy A to F into slots 1 to 6; [70, 65] copies nothing.
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_b", false, "AB", 67, Value::Array({68, 70}),
             Value::Array({70, 65}));
        EXPECT_EQ(Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int(), 7);
        for (int32_t code = 65; code <= 70; ++code) {
            EXPECT_EQ(Slot(sf, code).Real(), code - 64);
            for (int32_t row : {1, 5, 6, 8, 12, 13})
                EXPECT_EQ(Cell(sf, code - 64, row).Real(), Cell(b, Slot(b, code), row).Real()) << code;
        }
        EXPECT_FALSE(static_cast<bool>(sf[v___msdf]));
        EXPECT_EQ(sf[v___height].Real(), 0);
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(Cell(sf, x, 7).Real(), heightB);

        // Again without overwrite: nothing changes; with it, slot 1 is rewritten in place.
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_a", false, "A");
        EXPECT_EQ(Cell(sf, 1, 5).Real(), Cell(b, Slot(b, 65), 5).Real());
        EXPECT_EQ(Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int(), 7);
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(Cell(sf, x, 7).Real(), heightA) << "the later source's";
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_a", true, "A");
        EXPECT_EQ(Slot(sf, 65).Real(), 1);
        EXPECT_EQ(Cell(sf, 1, 5).Real(), Cell(a, Slot(a, 65), 5).Real());

        // A range the source partly lacks: the present glyphs, and one warning with the missing count.
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_b", false, Value::Array({89, 92}));
        EXPECT_EQ(Slot(sf, 90).Real(), 8);
        EXPECT_TRUE(Slot(sf, 91).IsUndefined());
        // Three arguments: no glyph, yet field 7 is rewritten.
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_b", false);
        EXPECT_EQ(Cell(sf, 3, 7).Real(), heightB);

        // Delete, then copy again: a new slot; the old one stays unmapped. Loaded fonts delete too.
        const int32_t width = Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int();
        Call(zvl_Script_vevizuri_super_glyph_delete, "sf", "B", Value::Array({67, 68}), 999);
        EXPECT_TRUE(Slot(sf, 66).IsUndefined());
        EXPECT_TRUE(Slot(sf, 68).IsUndefined());
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_a", false, "B");
        EXPECT_EQ(Slot(sf, 66).Real(), width);
        Call(zvl_Script_vevizuri_super_glyph_delete, "fnt_b", "Z");
        EXPECT_TRUE(Slot(b, 90).IsUndefined());

        // Clear: no glyphs, height 0, the kind undecided; the grid keeps its slots and later copies
        // go after them.
        const int32_t before = Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int();
        Call(zvl_Script_vevizuri_super_clear, "sf");
        EXPECT_EQ(Call(f_ds_map_size, sf[v___glyphs_map]).Int(), 0);
        EXPECT_EQ(Call(f_ds_grid_width, sf[v___glyph_data_grid]).Int(), before);
        EXPECT_TRUE(sf[v___msdf].Get().IsUndefined());
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", "fnt_a", false, "A");
        EXPECT_EQ(Slot(sf, 65).Real(), before);
        EXPECT_EQ(Call(f_ds_map_size, sf[v___kerning_map]).Int(), 0) << "kerning is never copied";

        // Copy-all: every glyph; the height is the larger one and every slot holds it.
        Call(zvl_Script_vevizuri_super_create, "all");
        Call(zvl_Script_vevizuri_super_glyph_copy_all, "all", "fnt_b", false);
        Call(zvl_Script_vevizuri_super_glyph_copy_all, "all", "fnt_a", false);
        Value all = Record("all");
        EXPECT_EQ(all[v___height].Real(), heightB);
        EXPECT_EQ(Call(f_ds_map_size, all[v___glyphs_map]).Int(),
                  Call(f_ds_map_size, a[v___glyphs_map]).Int());
        const int32_t allWidth = Call(f_ds_grid_width, all[v___glyph_data_grid]).Int();
        for (int32_t x = 0; x < allWidth; ++x) EXPECT_EQ(Cell(all, x, 7).Real(), heightB);

        // A superfont made over an existing name frees the old record's structures.
        const int32_t maps = LiveMaps(), grids = LiveGrids();
        Call(zvl_Script_vevizuri_super_create, "all");
        EXPECT_FALSE(Record("all") == all);
        EXPECT_EQ(LiveMaps(), maps);
        EXPECT_EQ(LiveGrids(), grids);
        EXPECT_EQ(Call(f_ds_map_size, Record("all")[v___glyphs_map]).Int(), 0);
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! Glyph 91.0000 ([) not found in source font")) << Console(h);
    EXPECT_TRUE(
        h.ConsoleHas("Vevizuri: Warning! A font for \"all\" has already been added. Destroying the old font "
                     "and creating a new one"));
}

TEST(TextFontKit, SuperfontsKeepStandardAndMsdfGlyphsApart) {
    E2EHarness h(TwoFontGame());
    InGame(h, [] {
        auto msdf = [](const char* name, const Value& range) {
            Value m = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, 2, true);
            m[v___msdf_pxrange] = range;
            Call(f_ds_map_set, m[v___glyphs_map], 65, 1);
        };
        msdf("m4", 4);
        msdf("m4b", 4);
        msdf("m8", 8);
        msdf("m_norange", Value());
        Call(zvl_Script_vevizuri_super_create, "empty");
        const struct {
            const char* first;    // filled from this first (none: a fresh superfont)
            const char* second;   // then copied from this
            const char* message;  // the error, or none
        } cases[] = {
            {nullptr, "empty",
             "Cannot determine if the source font is an MSDF font. Please add glyphs to it"},
            {"fnt_a", "m4", "Cannot mix standard/sprite fonts with MSDF fonts (target is not an MSDF font)"},
            {"m4", "fnt_a", "Cannot mix standard/sprite fonts with MSDF fonts (source is not an MSDF font)"},
            {"m4", "m_norange", "Source font's MSDF pxrange must be defined before copying glyphs"},
            {"m4", "m8", "MSDF font pxrange must match (target = 4 vs. source = 8)"},
            {"m4", "m4b", nullptr},
            {"fnt_a", "fnt_b", nullptr},
            {nullptr, "m_norange", nullptr},
        };
        int i = 0;
        for (const auto& c : cases) {
            const std::string name = "s" + std::to_string(i++);
            SCOPED_TRACE(name + " " + c.second);
            Call(zvl_Script_vevizuri_super_create, name);
            if (c.first) Call(zvl_Script_vevizuri_super_glyph_copy, name, c.first, false, "A");
            const std::string message =
                ErrorOf([&] { Call(zvl_Script_vevizuri_super_glyph_copy, name, c.second, false, "A"); });
            if (c.message) {
                EXPECT_NE(message.find(c.message), std::string::npos) << message;
            } else {
                EXPECT_EQ(message, "");
                Value s = Record(name.c_str());
                Value source = Record(c.second);
                EXPECT_TRUE(s[v___msdf] == source[v___msdf]);
                EXPECT_TRUE(s[v___msdf_pxrange] == source[v___msdf_pxrange]);
            }
        }
    });
}

// ---- baking on the real device ----------------------------------------------------------------------

namespace {

// A font drawn by hand: glyph masks on one page, so every baked pixel can be predicted.
struct HandGlyph {
    uint16_t code;
    int16_t x, w;
    std::vector<const char*> rows;  // '#' a glyph pixel; every glyph is 7 rows high
};
const std::vector<HandGlyph>& HandGlyphs() {
    static const std::vector<HandGlyph> glyphs = {
        {32, 12, 3, {"...", "...", "...", "...", "...", "...", "..."}},
        {46, 16, 1, {".", ".", ".", ".", ".", "#", "."}},
        {65, 0, 5, {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "....."}},
        {73, 8, 1, {"#", "#", "#", "#", "#", "#", "."}},
    };
    return glyphs;
}
constexpr int kHandHeight = 7;
constexpr int kSize = 64;  // the outline bakes' surface

std::string ShaderFile(const char* name) {
    std::ifstream in(ContentGame_Folder("shaders") + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The four baking shaders as the first four shaders of the game, from the project's GLSL files.
bool BakingShaders(std::vector<ShaderInfo>* out, std::string* error) {
    const std::pair<const char*, const char*> shaders[] = {
        {"shader_bake_outline_4dir", "vevizuri_bake_outline_4dir.frag"},
        {"shader_bake_outline_8dir_2px", "vevizuri_bake_outline_8dir_2px.frag"},
        {"shader_bake_outline_8dir", "vevizuri_bake_outline_8dir.frag"},
        {"shader_bake_shadow", "vevizuri_bake_shadow.frag"}};
    const std::string vertex = ShaderFile("vevizuri_bake.vert");
    for (const auto& [name, pixel] : shaders) {
        ShaderInfo info;
        if (!Zvpack_ShaderFromGlsl(name, vertex, ShaderFile(pixel), &info, error)) return false;
        out->push_back(std::move(info));
    }
    return true;
}

E2EOptions HandFontGame(const std::vector<ShaderInfo>& shaders) {
    TexturePageInfo page;
    page.width = 32;
    page.height = 8;
    std::vector<uint8_t> px(32 * 8 * 4, 0);
    for (const HandGlyph& g : HandGlyphs())
        for (int y = 0; y < kHandHeight; ++y)
            for (int x = 0; x < g.w; ++x) {
                uint8_t* p = &px[(y * 32 + g.x + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = g.rows[static_cast<size_t>(y)][x] == '#' ? 255 : 0;
            }
    page.data = Zvpack_EncodeQoif(px.data(), 32, 8, false);
    E2EOptions o = TextlibProbe_Options(
        [shaders](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 32, 8, 0, 0, 32, 8, 32, 8, 0}});
            FontInfo f;
            f.name = "fnt_hand";
            f.faceName = "Hand";
            f.size = kHandHeight;  // as tall as the space: the loader leaves it unscaled
            f.entry = {"TPAG", at[0]};
            for (const HandGlyph& g : HandGlyphs()) {
                FontGlyphInfo info;
                info.ch = g.code;
                info.x = g.x;
                info.w = g.w;
                info.h = kHandHeight;
                info.shift = static_cast<int16_t>(g.w + 1);
                f.glyphs.push_back(info);
            }
            Zvpack_WriteFONT(w, 17, {f});
            Zvpack_WriteSHDR(w, shaders);
        },
        {page});
    o.realGpu = true;
    return o;
}

// The top-left corner of a baked sprite (0xAABBGGRR), copied onto a surface and read back: every
// glyph cell of the hand-drawn font lies in it.
constexpr int kRegionW = 40, kRegionH = 16;
struct BakedImage {
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const {
        return x < 0 || y < 0 || x >= kRegionW || y >= kRegionH ? 0
                                                                : px[static_cast<size_t>(y * kRegionW + x)];
    }
};
BakedImage ReadBaked(Value record) {
    BakedImage image;
    const Value surface = Call(f_surface_create, kRegionW, kRegionH);
    Call(f_surface_set_target, surface);
    Call(f_draw_clear_alpha, 0, 0);
    Call(f_gpu_set_blendenable, false);
    Builtin("draw_sprite", record[v___source_sprite], 0, 0, 0);
    Call(f_gpu_set_blendenable, true);
    Call(f_surface_reset_target);
    for (int y = 0; y < kRegionH; ++y)
        for (int x = 0; x < kRegionW; ++x)
            image.px.push_back(static_cast<uint32_t>(Builtin("surface_getpixel_ext", surface, x, y).Int64()));
    Call(f_surface_free, surface);
    return image;
}

// Where a glyph's image starts in the baked sprite: its cell from the baked texture coordinates,
// then the left and top paddings.
std::pair<int, int> GlyphOrigin(Value record, int32_t code, int size, int left, int top) {
    Value uvs = Call(f_sprite_get_uvs, record[v___source_sprite], 0);
    const double su0 = uvs[0].Get().Real(), sv0 = uvs[1].Get().Real();
    const double su1 = uvs[2].Get().Real(), sv1 = uvs[3].Get().Real();
    const Value slot = Slot(record, code);
    const double u0 = Cell(record, slot, 12).Real(), v0 = Cell(record, slot, 14).Real();
    return {static_cast<int>(std::lround((u0 - su0) / (su1 - su0) * size)) + left,
            static_cast<int>(std::lround((v0 - sv0) / (sv1 - sv0) * size)) + top};
}

bool Opaque(uint32_t px) {
    return (px >> 24) >= 0xF0;
}
bool Clear(uint32_t px) {
    return (px >> 24) <= 0x0F;
}
// Colour channels (0xBBGGRR) within a step of want.
bool Near(uint32_t px, uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

}  // namespace

TEST(TextFontKit, BakedOutlinesAndShadowsSurroundEveryGlyphPixel) {
    std::vector<ShaderInfo> shaders;
    std::string error;
    if (!BakingShaders(&shaders, &error)) GTEST_SKIP() << error;
    E2EHarness h(HandFontGame(shaders));
    InGame(h, [&] {
        Value hand = Record("fnt_hand");
        ASSERT_TRUE(Call(f_is_struct, hand)) << "the hand-drawn font loads";
        const double handHeight = hand[v___height].Real();
        EXPECT_EQ(handHeight, kHandHeight);
        const int32_t width = Call(f_ds_grid_width, hand[v___glyph_data_grid]).Int();
        std::vector<double> before;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 1; y < 16; ++y)
                if (y != 11) before.push_back(Cell(hand, x, y).Real());

        const double target = Builtin("surface_get_target").Real();
        const struct {
            const char* name;
            std::function<void()> bake;
            int pad;          // left and top padding
            int reach;        // outline reach in pixels (0: the shadow)
            bool corners;     // the outline takes the diagonal neighbours too
            uint32_t colour;  // 0xBBGGRR
        } cases[] = {
            {"o4",
             [] { Call(zvl_Script_vevizuri_font_bake_outline_4dir, "fnt_hand", "o4", 255, false, kSize); }, 1,
             1, false, 0x0000FF},
            {"o8",
             [] {
                 Call(zvl_Script_vevizuri_font_bake_outline_8dir, "fnt_hand", "o8", "c_lime", false, kSize);
             },
             1, 1, true, 0x00FF00},
            {"o8x2",
             [] {
                 Call(zvl_Script_vevizuri_font_bake_outline_8dir_2px, "fnt_hand", "o8x2", 0xFF0000, false,
                      kSize);
             },
             2, 2, true, 0xFF0000},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.bake();
            // The bake leaves no shader set and the render target as it was.
            EXPECT_EQ(Builtin("shader_current").Real(), -1);
            EXPECT_EQ(Builtin("surface_get_target").Real(), target);
            Value baked = Record(c.name);
            ASSERT_TRUE(Call(f_is_struct, baked));
            const BakedImage image = ReadBaked(baked);
            for (const HandGlyph& g : HandGlyphs()) {
                const auto [gx, gy] = GlyphOrigin(baked, g.code, kSize, c.pad, c.pad);
                auto ink = [&](int x, int y) {
                    return x >= 0 && y >= 0 && x < g.w && y < kHandHeight &&
                           g.rows[static_cast<size_t>(y)][x] == '#';
                };
                // Every pixel of the glyph's cell: ink stays white, a pixel within reach of ink (by the
                // four edge directions, or all eight) takes the outline colour, the rest stays clear.
                for (int y = -c.pad; y < kHandHeight + c.pad; ++y)
                    for (int x = -c.pad; x < g.w + c.pad; ++x) {
                        const uint32_t px = image.At(gx + x, gy + y);
                        bool near = false;
                        for (int dy = -c.reach; dy <= c.reach; ++dy)
                            for (int dx = -c.reach; dx <= c.reach; ++dx) {
                                const bool straight = dx == 0 || dy == 0;
                                const bool diagonal = std::abs(dx) == std::abs(dy);
                                if ((c.corners ? (straight || diagonal) : straight) && ink(x + dx, y + dy))
                                    near = true;
                            }
                        if (ink(x, y))
                            EXPECT_TRUE(Opaque(px) && Near(px, 0xFFFFFF))
                                << g.code << " ink " << x << "," << y << " " << std::hex << px;
                        else if (near)
                            EXPECT_TRUE(Opaque(px) && Near(px, c.colour))
                                << g.code << " outline " << x << "," << y << " " << std::hex << px;
                        else
                            EXPECT_TRUE(Clear(px))
                                << g.code << " clear " << x << "," << y << " " << std::hex << px;
                    }
            }
            // The glyphs' metrics grew by the paddings; the font keeps the source's height.
            for (const HandGlyph& g : HandGlyphs()) {
                const Value src = Slot(hand, g.code), dst = Slot(baked, g.code);
                EXPECT_EQ(Cell(baked, dst, 5).Real(), Cell(hand, src, 5).Real() + 2 * c.pad);
                EXPECT_EQ(Cell(baked, dst, 6).Real(), Cell(hand, src, 6).Real() + 2 * c.pad);
                EXPECT_EQ(Cell(baked, dst, 7).Real(), Cell(hand, src, 7).Real() + 2 * c.pad);
                EXPECT_EQ(Cell(baked, dst, 3).Real(), Cell(hand, src, 3).Real() - c.pad);
                EXPECT_EQ(Cell(baked, dst, 4).Real(), Cell(hand, src, 4).Real() - c.pad);
                EXPECT_EQ(Cell(baked, dst, 8).Real(), Cell(hand, src, 8).Real() + c.pad);
            }
            EXPECT_EQ(baked[v___height].Real(), handHeight);
            EXPECT_FALSE(static_cast<bool>(baked[v___msdf]));
            EXPECT_TRUE(static_cast<bool>(baked[v___runtime]));
            EXPECT_TRUE(baked[v___style_bold].Get().IsUndefined());
        }

        // The shadow: each ink pixel casts one (2, 3) pixels away, in the shadow's colour and alpha,
        // on a sprite of the default size.
        Call(zvl_Script_vevizuri_font_bake_shadow, "fnt_hand", "shadowed", 2, 3, 0x000000, 1, 4, false);
        Value shadowed = Record("shadowed");
        EXPECT_EQ(Call(f_sprite_get_width, shadowed[v___source_sprite]).Real(), 2048);
        const BakedImage image = ReadBaked(shadowed);
        for (const HandGlyph& g : HandGlyphs()) {
            const auto [gx, gy] = GlyphOrigin(shadowed, g.code, 2048, 0, 0);
            auto ink = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < g.w && y < kHandHeight &&
                       g.rows[static_cast<size_t>(y)][x] == '#';
            };
            for (int y = 0; y < kHandHeight + 3; ++y)
                for (int x = 0; x < g.w + 2; ++x) {
                    const uint32_t px = image.At(gx + x, gy + y);
                    if (ink(x, y))
                        EXPECT_TRUE(Opaque(px) && Near(px, 0xFFFFFF)) << g.code << " ink " << x << "," << y;
                    else if (ink(x - 2, y - 3))
                        EXPECT_TRUE(Opaque(px) && Near(px, 0))
                            << g.code << " shadow " << x << "," << y << " " << std::hex << px;
                    else
                        EXPECT_TRUE(Clear(px))
                            << g.code << " clear " << x << "," << y << " " << std::hex << px;
                }
            const Value src = Slot(hand, g.code), dst = Slot(shadowed, g.code);
            EXPECT_EQ(Cell(shadowed, dst, 5).Real(), Cell(hand, src, 5).Real() + 2);
            EXPECT_EQ(Cell(shadowed, dst, 6).Real(), Cell(hand, src, 6).Real() + 3);
            EXPECT_EQ(Cell(shadowed, dst, 3).Real(), Cell(hand, src, 3).Real());
            EXPECT_EQ(Cell(shadowed, dst, 8).Real(), Cell(hand, src, 8).Real() + 4);
        }

        // A duplicate of a baked font keeps drawing from the sprite after the baked font is deleted.
        Call(zvl_Script_vevizuri_font_duplicate, "o8", "o8_copy");
        const Value sprite = Record("o8")[v___source_sprite];
        Call(zvl_Script_vevizuri_font_delete, "o8");
        EXPECT_TRUE(static_cast<bool>(Builtin("sprite_exists", sprite)));
        Call(zvl_Script_vevizuri_font_delete, "o8_copy");
        EXPECT_FALSE(static_cast<bool>(Builtin("sprite_exists", sprite)));

        // A shader argument that is no shader stops the bake before anything is made or pushed.
        EXPECT_NE(ErrorOf([] {
                      Call(zvl_Script_vevizuri_font_bake_shader, "fnt_hand", "unshaded", 99, 2, 1, 1, 1, 1, 1,
                           false, kSize);
                  }).find("Illegal shader handle"),
                  std::string::npos);
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "unshaded").Real(), 0);
        EXPECT_EQ(Builtin("surface_get_target").Real(), target);

        // Baking again under a taken name replaces the old font and frees its structures.
        const int32_t maps = LiveMaps(), grids = LiveGrids();
        Call(zvl_Script_vevizuri_font_bake_outline_4dir, "fnt_hand", "o4", 255, false, kSize);
        EXPECT_EQ(LiveMaps(), maps);
        EXPECT_EQ(LiveGrids(), grids);

        // A bake that cannot fit leaves no font and no structure behind.
        const std::string message = ErrorOf(
            [] { Call(zvl_Script_vevizuri_font_bake_outline_4dir, "fnt_hand", "tiny", 255, false, 12); });
        EXPECT_NE(
            message.find("No space left on 12x12 texture page\nPlease increase the size of the texture page"),
            std::string::npos)
            << message;
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "tiny").Real(), 0);
        EXPECT_EQ(LiveMaps(), maps);
        EXPECT_EQ(LiveGrids(), grids);
        // Cells 13 high (4 pixels above each glyph) whose widths add up to 18: a cell that would end at
        // the right edge opens a row, and that row is where it must fit, so no glyph is drawn below
        // the surface; one ending at the bottom edge does not fit; the default size is 2048.
        const struct {
            Value size, top;
            const char* message;  // nullptr: the bake fits
        } fits[] = {{19, 4, nullptr},
                    {18, 4, "No space left on 18x18 texture page"},
                    {13, 4, "No space left on 13x13 texture page"},
                    {Value(), 2040, "No space left on 2048x2048 texture page"}};
        for (const auto& c : fits) {
            SCOPED_TRACE(c.message ? c.message : "fits");
            const std::string error = ErrorOf([&] {
                Call(zvl_Script_vevizuri_font_bake_shader, "fnt_hand", "cells", 0, 2, 0, c.top, 0, 0, 0,
                     false, c.size);
            });
            if (!c.message) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "cells").Real(), 1);
                for (const HandGlyph& g : HandGlyphs())
                    EXPECT_EQ(GlyphOrigin(Record("cells"), g.code, 19, 0, 4).second, 4) << g.code;
                Call(zvl_Script_vevizuri_font_delete, "cells");
            } else {
                EXPECT_NE(error.find(c.message), std::string::npos) << error;
                EXPECT_EQ(Call(zvl_Script_vevizuri_font_exists, "cells").Real(), 0);
            }
        }

        // The source is unchanged by every bake.
        size_t at = 0;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 1; y < 16; ++y)
                if (y != 11) {
                    EXPECT_EQ(Cell(hand, x, y).Real(), before[at++]) << x << ", " << y;
                }
    });
}

}  // namespace e2e_tfontkit
