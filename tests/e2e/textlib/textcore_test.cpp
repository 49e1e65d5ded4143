// The text library in a running game: its start-up runs before the first room, every font asset
// becomes a library font, and its upkeep ticks once per frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_functions.h"
#include "platform/dialog/dialog.h"
#include "game/game_table.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/script/script.h"
#include "tests/e2e/content_game.h"
#include "tools/zvpack/lib/content.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/tags.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"

namespace e2e_textcore {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::InLibraryGame;

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The record under name as the library hands it out (a project font's glyphs are read then).
Value HandedOut(const Value& map, const char* name) {
    const Value record = Call(f_ds_map_find_value, map, name);
    Font_EnsureGlyphs(record);
    return record;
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
        // Two fonts of one name: the later one replaces the earlier.
        FontInfo twinA = small.info, twinB = large.info;
        twinA.name = twinB.name = "fnt_twin";
        twinA.entry = {"TPAG", entries[0]};
        twinB.entry = {"TPAG", entries[1]};
        Zvpack_WriteFONT(w, 17, {a, b, twinA, twinB});
    };
    E2EHarness h(TextlibProbe_Options(chunks, {Zvpack_FontPage(small), Zvpack_FontPage(large)}));
    ASSERT_TRUE(h.Start()) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Welcome to Vevizuri")) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("This is version 8.7.0, 2023-03-13"));
    // The start registered every font before the first room: the warnings are out already.
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! Font \"fnt_large\" may have been scaled during compilation "
                             "(font size = 20"))
        << Console(h);
    EXPECT_EQ(textprobe::CountLines(h, "Vevizuri: Warning! A font for \"fnt_twin\" has already been added. "
                                       "Destroying the old font and creating a new one"),
              1)
        << Console(h);

    double framesBefore = 0, framesAfter = 0;
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        // The map as the start left it, read before anything of the library runs: every font is in.
        Value getter = Statics(zvl_Script___vevizuri_get_font_data_map);
        const Value map = getter[v__map];
        ASSERT_FALSE(map.IsUndefined());
        EXPECT_EQ(Call(f_ds_map_size, map).Int(), 3);
        for (const char* name : {"fnt_small", "fnt_large", "fnt_twin"})
            EXPECT_TRUE(Call(f_ds_map_exists, map, name)) << name;
        EXPECT_TRUE(Call(zvl_Script___vevizuri_get_font_data_map) == map);
        // The twin holds the later font's glyphs.
        const Value twin = HandedOut(map, "fnt_twin");
        EXPECT_EQ(Call(f_ds_grid_width, twin[v___glyph_data_grid]).Int(),
                  Call(f_ds_grid_width, HandedOut(map, "fnt_large")[v___glyph_data_grid]).Int());
        for (const char* name : {"fnt_small", "fnt_large"}) {
            SCOPED_TRACE(name);
            // fnt_small's space has no height: no factor, no scaling.
            const double scale = std::strcmp(name, "fnt_large") == 0 ? 2 : 1;
            Value record = HandedOut(map, name);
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
                EXPECT_EQ(Call(f_ds_grid_get, record[v___glyph_data_grid], column, 8).Real(),
                          scale * g[v_shift].Real());
                EXPECT_EQ(Call(f_ds_grid_get, record[v___glyph_data_grid], column, 5).Real(),
                          scale * g[v_w].Real());
            }
        }
        // Registering a font again replaces its record with one that holds the same, cell for cell.
        for (const char* name : {"fnt_small", "fnt_large"}) {
            SCOPED_TRACE(name);
            const Value first = HandedOut(map, name);
            const int32_t width = Call(f_ds_grid_width, first[v___glyph_data_grid]).Int();
            std::vector<Value> cells;
            for (int32_t x = 0; x < width; ++x)
                for (int32_t y = 0; y < 19; ++y)
                    cells.push_back(Call(f_ds_grid_get, first[v___glyph_data_grid], x, y));
            const double scale = first[v___scale].Real(), height = first[v___height].Real();
            Call(zvl_Script___vevizuri_font_add_from_project, Call(f_asset_get_index, name));
            const Value again = HandedOut(map, name);
            ASSERT_FALSE(again == first);
            ASSERT_EQ(Call(f_ds_grid_width, again[v___glyph_data_grid]).Int(), width);
            for (int32_t x = 0; x < width; ++x)
                for (int32_t y = 0; y < 19; ++y)
                    EXPECT_TRUE(Call(f_ds_grid_get, again[v___glyph_data_grid], x, y) ==
                                cells[static_cast<size_t>(x * 19 + y)])
                        << x << ", " << y;
            EXPECT_EQ(again[v___scale].Real(), scale);
            EXPECT_EQ(again[v___height].Real(), height);
        }
        Value state = Call(zvl_Script___vevizuri_get_state);
        EXPECT_EQ(state[v___default_font].Text(), "vevizuri_fallback_font");
        // Each script file's initialiser bound its scripts as global functions.
        for (const char* bound :
             {"__vevizuri_trace", "__vevizuri_matrix_inverse", "__vevizuri_tick", "vevizuri_font_scale",
              "__vevizuri_font_add_sprite_ext", "vevizuri_anim_reset"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, bound)))) << bound;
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

namespace {

Value Find(const Value& map, const Value& key) {
    return Call(f_ds_map_find_value, map, key);
}

// A 256 x 256 atlas sprite "spr_msdf" tagged for MSDF use, and its description beside the game.
E2EOptions MsdfGame(const std::string& description) {
    TexturePageInfo page;
    page.width = page.height = 256;
    std::vector<uint8_t> px(256 * 256 * 4, 0);
    page.data = Zvpack_EncodeQoif(px.data(), 256, 256, false);
    E2EOptions o = TextlibProbe_Options(
        [](DataFileWriter& w) {
            const std::vector<size_t> at =
                Zvpack_WriteTPAG(w, {{0, 0, 256, 256, 0, 0, 256, 256, 256, 256, 0}});
            SpriteInfo atlas;
            atlas.name = "spr_msdf";
            atlas.width = atlas.height = 256;
            atlas.bboxRight = atlas.bboxBottom = 255;
            atlas.collisionKind = 0;
            atlas.frames = {{"TPAG", at[0]}};
            Zvpack_WriteSPRT(w, {atlas});
            Zvpack_WriteTAGS(w, {{1, 0, {"vevizuri msdf"}}});
        },
        {page});
    o.files["spr_msdf.json"] = description;
    return o;
}

}  // namespace

TEST(TextcoreE2E, AnMsdfDescriptionBecomesAFontWithTheWorkedNumbers) {
    E2EHarness h(MsdfGame(R"({"atlas": {"size": 32, "distanceRange": 4, "width": 256, "height": 256},
        "metrics": {"lineHeight": 1.2},
        "glyphs": [{"unicode": 65, "advance": 0.55,
                    "planeBounds": {"left": -0.05, "top": 0.8, "right": 0.5, "bottom": 0},
                    "atlasBounds": {"left": 10, "top": 130, "right": 30, "bottom": 100}}],
        "kerning": [{"unicode1": 65, "unicode2": 86, "advance": -0.05},
                    {"unicode1": 65, "unicode2": 87, "advance": 0.078125},
                    {"unicode1": 65, "unicode2": 88, "advance": 0.01}]})"));
    InLibraryGame(h, [] {
        Value record = Call(zvl_Script___vevizuri_get_font_data, "spr_msdf");
        ASSERT_FALSE(record.IsUndefined());
        const Value grid = record[v___glyph_data_grid];
        auto cell = [&](int column, int row) { return Call(f_ds_grid_get, grid, column, row).Real(); };
        EXPECT_TRUE(static_cast<bool>(record[v___msdf]));
        EXPECT_EQ(record[v___msdf_pxrange].Real(), 4);
        // Glyph A: L 38.4, x -1.6, y 6.4, advance 18, left offset 0.6; bounds 11, 127, 29, 155.
        EXPECT_NEAR(cell(0, 3), -1.6, 1e-9);
        EXPECT_NEAR(cell(0, 4), 6.4, 1e-9);
        EXPECT_EQ(cell(0, 5), 18);
        EXPECT_EQ(cell(0, 6), 28);
        EXPECT_NEAR(cell(0, 7), 38.4, 1e-9);
        EXPECT_EQ(cell(0, 8), 18);
        EXPECT_NEAR(cell(0, 9), 0.6, 1e-9);
        EXPECT_NEAR(cell(0, 12), 11.0 / 256, 1e-9);
        EXPECT_NEAR(cell(0, 13), 29.0 / 256, 1e-9);
        EXPECT_NEAR(cell(0, 14), 127.0 / 256, 1e-9);
        EXPECT_NEAR(cell(0, 15), 155.0 / 256, 1e-9);
        EXPECT_EQ(cell(0, 16), 4);
        EXPECT_TRUE(static_cast<bool>(Value(Call(f_ds_grid_get, grid, 0, 18))));
        // The space was added: column 1, advance and width L / 2, height L, no texture coordinates.
        EXPECT_EQ(Find(record[v___glyphs_map], 32).Real(), 1);
        EXPECT_NEAR(cell(1, 5), 19.2, 1e-9);
        EXPECT_NEAR(cell(1, 8), 19.2, 1e-9);
        EXPECT_NEAR(cell(1, 6), 38.4, 1e-9);
        EXPECT_EQ(cell(1, 12), 0);
        EXPECT_TRUE(Value(Call(f_ds_grid_get, grid, 1, 16)).IsUndefined());
        EXPECT_NEAR(record[v___height].Real(), 38.4, 1e-9);
        // Kerning: A then V is -2 under 5636161; 2.5 rounds to even; 0.32 rounds to 0 and is left out.
        const Value kerning = record[v___kerning_map];
        EXPECT_EQ(Find(kerning, Value(int64_t{5636161})).Real(), -2);
        EXPECT_EQ(Find(kerning, Value(int64_t{(87 << 16) | 65})).Real(), 2);
        EXPECT_FALSE(static_cast<bool>(Call(f_ds_map_exists, kerning, Value(int64_t{(88 << 16) | 65}))));
    });
    EXPECT_TRUE(h.ConsoleHas(
        "Vevizuri: Warning! Space character not found in character set for MSDF font \"spr_msdf\""));
}

// Loading an MSDF font again first lets the old font of that name go, warned; a description that
// cannot be found then leaves no font under the name, and the error says which file it looked for.
TEST(TextcoreE2E, AnMsdfFontLoadedAgainReplacesTheOldOneBeforeItsDescriptionIsRead) {
    E2EHarness h(MsdfGame(R"({"atlas": {"size": 32, "distanceRange": 4}, "metrics": {"lineHeight": 1},
        "glyphs": [{"unicode": 32, "advance": 0.25}], "kerning": []})"));
    InLibraryGame(h, [&] {
        const Value fonts = Call(zvl_Script___vevizuri_get_font_data_map);
        ASSERT_TRUE(static_cast<bool>(Call(f_ds_map_exists, fonts, "spr_msdf")));
        ASSERT_EQ(std::remove((h.GameFolder() + "/spr_msdf.json").c_str()), 0);
        const std::string error = textprobe::ErrorOf([] {
            Call(zvl_Script___vevizuri_font_add_msdf_from_project, Call(f_asset_get_index, "spr_msdf"));
        });
        EXPECT_NE(
            error.find("Could not find \"spr_msdf.json\"\nPlease add it to the project's Included Files"),
            std::string::npos)
            << error;
        EXPECT_FALSE(static_cast<bool>(Call(f_ds_map_exists, fonts, "spr_msdf")));
    });
    EXPECT_TRUE(
        h.ConsoleHas("Vevizuri: Warning! An MSDF font for \"spr_msdf\" has already been added. "
                     "Destroying the old MSDF font and creating a new one"))
        << Console(h);
}

// A damaged description ends the game with the library's error naming the file and the key; nothing
// is read past the damage. The game's end ends the process, so each case runs in a child.
TEST(TextcoreE2EDeathTest, ADamagedMsdfDescriptionIsTheLibrarysErrorNamingFileAndKey) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* description;
        const char* key;
    } cases[] = {
        {R"({"atlas": {"size": 32, "distanceRange": 4}, "metrics": {"lineHeight": 1.2},
            "glyphs": [{"unicode": 65, "advance": 0.5, "atlasBounds": {"left": 10, "top": 300, "right": 30, "bottom": 0}}],
            "kerning": []})",
         "glyphs\\[0\\]\\.atlasBounds\\.top"},
        {R"({"atlas": {"size": "big", "distanceRange": 4}, "metrics": {"lineHeight": 1.2}, "glyphs": [], "kerning": []})",
         "atlas\\.size"},
        {R"({"atlas": {"size": 32, "distanceRange": 4}, "glyphs": [], "kerning": []})", "metrics"},
        {R"({"atlas": {"size": 32, "distanceRange": 4}, "metrics": {"lineHeight": 1.2},
            "glyphs": [{"unicode": 1e999, "advance": 0.5}], "kerning": []})",
         "glyphs\\[0\\]\\.unicode"},
        // A kerning code point is range-checked like a glyph's: no cast of 1e300 into a key.
        {R"({"atlas": {"size": 32, "distanceRange": 4}, "metrics": {"lineHeight": 1.2},
            "glyphs": [{"unicode": 65, "advance": 0.5}],
            "kerning": [{"unicode1": 1e300, "unicode2": 65, "advance": 0.1}]})",
         "kerning\\[0\\]\\.unicode1"},
        {"not json at all", "atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const E2EOptions options = MsdfGame(c.description);
        EXPECT_EXIT(
            {
                // The console goes to standard output; the check reads standard error.
                dup2(2, 1);
                E2EHarness h(options);
                h.Start();
            },
            ::testing::ExitedWithCode(1),
            std::string("The MSDF font description \"spr_msdf\\.json\" is damaged at key \"") + c.key + "\"");
    }
}

// A project font without a space, and an MSDF tag on a font asset: the library's fatal errors.
TEST(TextcoreE2EDeathTest, FontsTheLibraryCannotTakeEndTheGameWithItsError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TexturePageInfo page;
    page.width = page.height = 16;
    std::vector<uint8_t> px(16 * 16 * 4, 0);
    page.data = Zvpack_EncodeQoif(px.data(), 16, 16, false);
    auto game = [&](bool space, const char* tag) {
        return TextlibProbe_Options(
            [=](DataFileWriter& w) {
                const std::vector<size_t> at =
                    Zvpack_WriteTPAG(w, {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}});
                FontInfo f;
                f.name = "fnt_only";
                f.faceName = "Test";
                f.entry = {"TPAG", at[0]};
                FontGlyphInfo a;
                a.ch = 65;
                a.w = a.h = 8;
                f.glyphs = {a};
                if (space) {
                    a.ch = 32;
                    f.glyphs.insert(f.glyphs.begin(), a);
                }
                Zvpack_WriteFONT(w, 17, {f});
                Zvpack_WriteTAGS(w, {{6, 0, {tag}}});
            },
            {page});
    };
    // The font is read at the start: the game ends there, before its first room, whatever it draws.
    const E2EOptions noSpace = game(false, "plain");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            E2EHarness h(noSpace);
            h.Start();
        },
        ::testing::ExitedWithCode(1), "There was an error whilst reading \"fnt_only\"");
    const E2EOptions tagged = game(true, "vevizuri msdf");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            E2EHarness h(tagged);
            h.Start();
        },
        ::testing::ExitedWithCode(1), "\"vevizuri msdf\" tag should only be applied to sprite assets");
}

// A project font's glyphs are read when the library first hands its record out: an engine font
// deleted before then leaves nothing to read, and the library's error names it.
TEST(TextcoreE2EDeathTest, AFontDeletedBeforeItsGlyphsAreReadIsTheLibrarysError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RasterisedFont small;
    std::string error;
    ASSERT_TRUE(Zvpack_RasteriseFont(kFace, 12, 32, 90, 0, &small, &error)) << error;
    auto chunks = [&](DataFileWriter& w) {
        const std::vector<size_t> entries = Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(small, 0)});
        FontInfo a = small.info;
        a.name = "fnt_gone";
        a.entry = {"TPAG", entries[0]};
        Zvpack_WriteFONT(w, 17, {a});
    };
    const E2EOptions options = TextlibProbe_Options(chunks, {Zvpack_FontPage(small)});
    EXPECT_EXIT(
        {
            dup2(2, 1);
            E2EHarness h(options);
            InLibraryGame(h, [] {
                const ScriptBuiltin fontDelete("font_delete");
                Call(fontDelete, Call(f_asset_get_index, "fnt_gone"));
                Call(zvl_Script___vevizuri_get_font_data, "fnt_gone");
            });
        },
        ::testing::ExitedWithCode(1), "Font \"fnt_gone\" was deleted or replaced before its glyphs were read");
}

// A sprite font's glyph structs hold no rectangles: the project loader reads such a font through
// font_get_info's structs, fails at the glyph loop (line 5) on the members they lack, and says so.
TEST(TextcoreE2E, ASpriteFontGivenToTheProjectLoaderIsItsReadingError) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame")));
    ASSERT_TRUE(h.Start()) << Console(h);
    Script scope("probe", nullptr, nullptr);
    const Value sprite = Call(f_asset_get_index, "spr_font_digits");
    const Value font = Call(f_font_add_sprite_ext, sprite, "0123456789+-", true, 1);
    const std::string name = Call(f_font_get_name, font).Text();
    EXPECT_ANY_THROW(Call(zvl_Script___vevizuri_font_add_from_project, font));
    EXPECT_TRUE(h.ConsoleHas("STRING argument is unset")) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("zvl_Script___vevizuri_font_add_from_project (line 5)")) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("There was an error whilst reading \"" + name + "\"")) << Console(h);
}

TEST(TextcoreE2E, TheFixedTablesHoldTheirEntries) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [] {
        Value data = Call(zvl_Script___vevizuri_get_glyph_data);
        const Value bidi = data[v___bidi_map];
        EXPECT_EQ(Call(f_ds_map_size, bidi).Int(), 1385);
        const struct {
            int32_t code;
            int bidiClass;
        } classes[] = {{0x0A, 2},   {0x09, 1},   {0x0D, 1},   {0x20, 0},   {0xA0, 1},
                       {-1, 1},     {-2, 1},     {0x200E, 4}, {0x200F, 6}, {0x060C, 1},
                       {0x066B, 6}, {0x066C, 6}, {0x0660, 7}, {0x06FF, 7}, {0x05D0, 6},
                       {0x0915, 5}, {0xFB50, 7}, {0xFDFF, 7}, {0xFE70, 7}, {0xFEFF, 7}};
        for (const auto& c : classes) EXPECT_EQ(Find(bidi, c.code).Real(), c.bidiClass) << c.code;
        for (int32_t code : {0x41, 0x30, 0x2B, 0xFE00, 0xFE6F})
            EXPECT_TRUE(Find(bidi, code).IsUndefined()) << code;
        EXPECT_EQ(Find(data[v___mirror_map], 0x28).Real(), 0x29);
        EXPECT_EQ(Find(data[v___mirror_map], 0x29).Real(), 0x28);
        EXPECT_EQ(Call(f_ds_map_size, data[v___arabic_isolated_map]).Int(), 45);
        EXPECT_EQ(Find(data[v___arabic_medial_map], 0x0627).Real(), 0xFE8E);
        EXPECT_EQ(Find(data[v___arabic_initial_map], 0x0628).Real(), 0xFE91);
        EXPECT_EQ(Find(data[v___arabic_initial_map], 0xFEF8).Real(), 0xFEF7);
        EXPECT_TRUE(static_cast<bool>(Find(data[v___arabic_join_prev_map], 0x0627)));
        EXPECT_FALSE(static_cast<bool>(Find(data[v___arabic_join_next_map], 0x0627)));
        EXPECT_FALSE(static_cast<bool>(Find(data[v___arabic_join_prev_map], 0x0621)));
        EXPECT_TRUE(static_cast<bool>(Find(data[v___arabic_join_next_map], 0x0640)));
        EXPECT_TRUE(Find(data[v___arabic_isolated_map], 0x067E).IsUndefined());
        EXPECT_EQ(Call(f_ds_map_size, data[v___thai_base_map]).Int(), 50);
        EXPECT_TRUE(Find(data[v___thai_base_map], 0x0E32).IsUndefined());
        // KrutiDev: 168 rows, 14 signs; a key above 2^53 is found exactly.
        const Value lookup = Call(zvl_Script___vevizuri_get_krutidev_lookup_map);
        EXPECT_EQ(Call(f_ds_map_size, lookup).Int(), 168);
        EXPECT_EQ(Call(f_ds_map_size, Call(zvl_Script___vevizuri_get_krutidev_matra_lookup_map)).Int(), 14);
        Value tta = Find(lookup, Value(int64_t{0x094D0924094D0924}));
        ASSERT_EQ(Call(f_array_length, tta).Int(), 1);
        EXPECT_EQ(tta[0].Real(), 0xD9);
        EXPECT_TRUE(Find(lookup, Value(int64_t{0x094D0924094D0925})).IsUndefined());
        Value ksha = Find(lookup, Value(int64_t{0x0937094D0915}));
        EXPECT_EQ(Call(f_array_length, ksha).Int(), 2);
        EXPECT_EQ(ksha[1].Real(), 0x6B);
        // The effect and typist maps, the colours.
        EXPECT_EQ(Find(Call(zvl_Script___vevizuri_get_effects_map), "SLANT").Real(), 10);
        EXPECT_EQ(Find(Call(zvl_Script___vevizuri_get_effects_slash_map), "/wave").Real(), 1);
        EXPECT_TRUE(Find(Call(zvl_Script___vevizuri_get_effects_map), "Wave").IsUndefined());
        const Value events = Call(zvl_Script___vevizuri_get_typewriter_events_map);
        EXPECT_EQ(Call(f_ds_map_size, events).Int(), 5);
        for (const char* name : {"pause", "delay", "sync", "speed", "/speed"}) {
            EXPECT_TRUE(static_cast<bool>(Call(f_ds_map_exists, events, name))) << name;
            EXPECT_TRUE(Find(events, name).IsUndefined()) << name;
        }
        Value colours = Call(zvl_Script___vevizuri_config_colours);
        // The seven colours given by RGB, as the table holds them (blue, green, red).
        const struct {
            const char* name;
            double value;
        } kNamed[] = {{"c_coquelicot", 14591},   {"c_smaragdine", 7718992}, {"c_xanadu", 7898739},
                      {"c_amaranth", 5254117},   {"c_gold", 4247551},       {"c_lightred", 3539105},
                      {"c_lightgreen", 11206432}};
        for (const auto& c : kNamed)
            EXPECT_EQ(Call(f_variable_struct_get, colours, c.name).Real(), c.value) << c.name;
        // The library's own table: the 22 engine colours and these seven, nothing more.
        EXPECT_EQ(Call(f_array_length, Call(f_variable_struct_get_names, colours)).Int(), 29);
        EXPECT_FALSE(static_cast<bool>(Call(f_variable_struct_exists, colours, "c_pink")));
        EXPECT_EQ(Call(zvl_Script_vevizuri_rgb_to_bgr, 0x12345678).Real(), 0x12785634);
        EXPECT_EQ(Call(zvl_Script___vevizuri_process_colour, "c_white").Real(), 16777215);
        // The animation defaults after start-up, and a setter that changes nothing.
        Value anim = Call(zvl_Script___vevizuri_get_anim_properties);
        EXPECT_EQ(anim[20].Real(), 0.25);
        Value state = Call(zvl_Script___vevizuri_get_state);
        state[v___standard_anim_desync] = false;
        Call(zvl_Script_vevizuri_anim_wave, 4, 50, 0.2);
        EXPECT_FALSE(static_cast<bool>(state[v___standard_anim_desync]));
        Call(zvl_Script_vevizuri_anim_wheel, 2, 0.5, 0.2);
        EXPECT_EQ(anim[11].Real(), 2);
        EXPECT_TRUE(static_cast<bool>(state[v___standard_anim_desync]));
    });
}

TEST(TextcoreE2E, UtilitiesAnswerAsTheirReferencesDo) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [] {
        // UTF-8 bytes as Python's codecs give them, written and read back.
        const struct {
            int32_t code;
            std::vector<int> bytes;
        } utf8[] = {{65, {65}},
                    {233, {195, 169}},
                    {3635, {224, 184, 179}},
                    {128512, {240, 159, 152, 128}},
                    {2047, {223, 191}},
                    {2048, {224, 160, 128}},
                    {65535, {239, 191, 191}},
                    {65536, {240, 144, 128, 128}},
                    {1114111, {244, 143, 191, 191}}};
        const Value buffer = Call(f_buffer_create, 16, 1, 1);
        for (const auto& c : utf8) {
            SCOPED_TRACE(c.code);
            Call(f_buffer_seek, buffer, 0, 0);
            Call(zvl_Script___vevizuri_buffer_write_unicode, buffer, c.code);
            for (size_t k = 0; k < c.bytes.size(); ++k)
                EXPECT_EQ(Call(f_buffer_peek, buffer, static_cast<int32_t>(k), 1).Real(), c.bytes[k]);
            EXPECT_EQ(Call(zvl_Script___vevizuri_buffer_peek_unicode, buffer, 0).Real(), c.code);
            Call(f_buffer_seek, buffer, 0, 0);
            EXPECT_EQ(Call(zvl_Script___vevizuri_buffer_read_unicode, buffer).Real(), c.code);
            EXPECT_EQ(Call(f_buffer_tell, buffer).Real(), c.bytes.size());
        }
        // Past the buffer's end neither decoder answers: peeking finds no first byte to test, reading
        // reads outside the buffer.
        EXPECT_EQ(textprobe::ErrorOf([&] { Call(zvl_Script___vevizuri_buffer_peek_unicode, buffer, 16); }),
                  "I64 argument is undefined");
        Call(f_buffer_seek, buffer, 0, 16);
        EXPECT_NE(textprobe::ErrorOf([&] { Call(zvl_Script___vevizuri_buffer_read_unicode, buffer); }), "");
        // Bytes that are no UTF-8 sequence's: a lone continuation byte is its own code point, one byte
        // read; a lead byte takes the low bits of whatever follows it.
        const struct {
            std::vector<int> bytes;
            double code, length;
        } stray[] = {{{0x80}, 128, 1}, {{0xA9}, 169, 1}, {{0xFF}, 255, 1}, {{0xC3, 0x29}, 233, 2}};
        for (const auto& c : stray) {
            SCOPED_TRACE(c.code);
            for (size_t k = 0; k < c.bytes.size(); ++k)
                Call(f_buffer_poke, buffer, static_cast<int32_t>(k), 1, c.bytes[k]);
            EXPECT_EQ(Call(zvl_Script___vevizuri_buffer_peek_unicode, buffer, 0).Real(), c.code);
            Call(f_buffer_seek, buffer, 0, 0);
            EXPECT_EQ(Call(zvl_Script___vevizuri_buffer_read_unicode, buffer).Real(), c.code);
            EXPECT_EQ(Call(f_buffer_tell, buffer).Real(), c.length);
        }
        Call(f_buffer_delete, buffer);
        // The inverse against exact rational elimination; a singular matrix answers itself.
        Value m = Value::Array({2, 0, 1, 3, 1, 3, 0, 0.5, 0, 1, 4, 1, 0.25, 0, 1, 2});
        const double expected[16] = {
            0.6394052044609665,   -0.02973977695167286, 0.08921933085501858,    -0.9962825278810409,
            -0.19330855018587362, 0.3345724907063197,   -0.0037174721189591076, 0.20817843866171004,
            0.07806691449814127,  -0.09665427509293681, 0.2899628252788104,     -0.2379182156133829,
            -0.11895910780669144, 0.05204460966542751,  -0.15613382899628253,   0.7434944237918215};
        Value inverse = Call(zvl_Script___vevizuri_matrix_inverse, m);
        ASSERT_EQ(Call(f_array_length, inverse).Int(), 16);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(inverse[i].Real(), expected[i], 1e-12) << i;
        Value tiny = Value::Array({0.000001, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        EXPECT_TRUE(Call(zvl_Script___vevizuri_matrix_inverse, tiny) == tiny);
        // Array search and the random step.
        Value a = Value::Array({3, 4, 3});
        EXPECT_EQ(Call(zvl_Script___vevizuri_array_find_index, a, 4).Real(), 1);
        EXPECT_EQ(Call(zvl_Script___vevizuri_array_find_index, 5, 5).Real(), -1);
        // From a state of 1 the Lehmer step: 48271, then 48271 squared modulo 2^31 - 1.
        Value random = Statics(zvl_Script___vevizuri_random);
        random[v__once] = true;
        random[v__lcg] = 1;
        EXPECT_EQ(Call(zvl_Script___vevizuri_random).Real(), 48271.0 / 2147483648.0);
        EXPECT_EQ(Call(zvl_Script___vevizuri_random).Real(), 182605794.0 / 2147483648.0);
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! Determinant of the matrix is zero"));
}

// The KrutiDev tag in its three spellings and no other, and a sprite's speed as images per game frame,
// read from sprites of the game's own data (the game runs at 60 frames a second).
TEST(TextcoreE2E, TheKrutidevTagAndSpriteSpeedsAreReadFromTheAssets) {
    const struct {
        const char* name;
        std::vector<std::string> tags;
        float speed;
        int32_t speedType;  // 0 images a second, 1 images a game frame
        bool krutidev;
        double perFrame;
    } sprites[] = {
        {"spr_capital", {"Vevizuri Krutidev"}, 15, 0, true, 0.25},
        {"spr_lower", {"ui", "vevizuri krutidev"}, 0.5f, 1, true, 0.5},
        {"spr_mixed", {"Vevizuri krutidev"}, 30, 0, true, 0.5},
        {"spr_shouted", {"VEVIZURI KRUTIDEV"}, 60, 0, false, 1},
        {"spr_near", {"vevizuri krutiDev", "krutidev"}, 2, 1, false, 2},
        {"spr_untagged", {}, 0, 0, false, 0},
    };
    TexturePageInfo page;
    page.width = page.height = 4;
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    page.data = Zvpack_EncodeQoif(white.data(), 4, 4, false);
    E2EHarness h(TextlibProbe_Options(
        [&](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}});
            std::vector<std::optional<SpriteInfo>> list;
            std::vector<AssetTagsInfo> tags;
            for (const auto& c : sprites) {
                SpriteInfo sprite;
                sprite.name = c.name;
                sprite.width = sprite.height = 4;
                sprite.bboxRight = sprite.bboxBottom = 3;
                sprite.collisionKind = 0;
                sprite.playbackSpeed = c.speed;
                sprite.playbackSpeedType = c.speedType;
                sprite.frames = {{"TPAG", at[0]}};
                if (!c.tags.empty()) tags.push_back({1, static_cast<int32_t>(list.size()), c.tags});
                list.push_back(sprite);
            }
            Zvpack_WriteSPRT(w, list);
            Zvpack_WriteTAGS(w, tags);
        },
        {page}));
    InLibraryGame(h, [&] {
        for (const auto& c : sprites) {
            SCOPED_TRACE(c.name);
            const Value sprite = Call(f_asset_get_index, c.name);
            ASSERT_GE(sprite.Real(), 0);
            EXPECT_EQ(static_cast<bool>(Call(zvl_Script___vevizuri_asset_is_krutidev, sprite, 1)),
                      c.krutidev);
            EXPECT_EQ(Call(zvl_Script___vevizuri_image_speed_get, sprite).Real(), c.perFrame);
        }
        // An asset that is not there has no tags.
        EXPECT_FALSE(static_cast<bool>(Call(zvl_Script___vevizuri_asset_is_krutidev, 99, 1)));
    });
}

// The loud notice is a modal box: asked on the game's own thread before the call returns, even
// where a person must answer it, with the text the trace would print behind a line break.
TEST(TextcoreE2E, TheLoudNoticeWaitsForItsBoxToClose) {
    static std::vector<std::pair<std::string, std::thread::id>> asked;
    asked.clear();
    static const DialogDriver person = [] {
        DialogDriver d{"person",
                       [](const std::string&, const std::string&, const char* const*, int) { return -1; }};
        d.ask = [](const DialogRequest& request, DialogAnswer*) {
            asked.emplace_back(request.text, std::this_thread::get_id());
            return true;
        };
        d.waitsForPerson = true;
        return d;
    }();
    E2EHarness h(TextlibProbe_Options());
    size_t askedDuringCall = 0;
    InLibraryGame(h, [&] {
        Dialog_SetDriver(&person);
        Call(zvl_Script___vevizuri_loud, "look", 1);
        askedDuringCall = asked.size();
        Dialog_SetDriver(nullptr);
    });
    ASSERT_EQ(askedDuringCall, 1u);
    EXPECT_EQ(asked[0].first, "Vevizuri:\nlook1.0000");
    EXPECT_EQ(asked[0].second, std::this_thread::get_id());
    EXPECT_TRUE(h.ConsoleHas("Vevizuri:")) << Console(h);
}

TEST(TextcoreE2E, FontRecordsCopyRenameScaleAndDestroy) {
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [] {
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        Value a = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "fa", 2, false);
        EXPECT_EQ(Call(f_instanceof, a).Text(), "__vevizuri_class_font");
        EXPECT_EQ(Call(f_ds_grid_height, a[v___glyph_data_grid]).Int(), 19);
        Call(f_ds_map_set, a[v___glyphs_map], 32, 1);
        Call(f_ds_grid_set, a[v___glyph_data_grid], 1, 6, 20);
        Call(f_ds_grid_set, a[v___glyph_data_grid], 1, 12, 0.5);
        Call(f_ds_map_set, a[v___kerning_map], 65, -1);
        a[v___style_bold] = "fa_bold";
        // Scale: metric rows only, cumulative, height recomputed.
        Call(zvl_Script_vevizuri_font_scale, "fa", 1.5);
        EXPECT_EQ(a[v___height].Real(), 30);
        EXPECT_EQ(a[v___scale].Real(), 1.5);
        EXPECT_EQ(Call(f_ds_grid_get, a[v___glyph_data_grid], 1, 12).Real(), 0.5);
        // Copy: own containers for the target, styles only when asked.
        Value b = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "fb", 5, false);
        Invoke(a, v___copy_to, b, false);
        EXPECT_EQ(Call(f_ds_grid_width, b[v___glyph_data_grid]).Int(), 2);
        EXPECT_TRUE(b[v___style_bold].Get().IsUndefined());
        EXPECT_EQ(b[v___name].Text(), "fb");
        EXPECT_FALSE(b[v___kerning_map] == a[v___kerning_map]);
        EXPECT_EQ(Find(b[v___kerning_map], 65).Real(), -1);
        // Rename: the same name changes nothing; another moves the entry and the default font.
        Value state = Call(zvl_Script___vevizuri_get_state);
        state[v___default_font] = "fa";
        Call(zvl_Script_vevizuri_font_rename, "fa", "fa");
        EXPECT_TRUE(Find(map, "fa") == a);
        Call(zvl_Script_vevizuri_font_rename, "fa", "fz");
        EXPECT_TRUE(Find(map, "fa").IsUndefined());
        EXPECT_TRUE(Find(map, "fz") == a);
        EXPECT_EQ(state[v___default_font].Text(), "fz");
        EXPECT_EQ(a[v___name].Text(), "fa");
        // Destroy removes every key naming the record, the renamed one too.
        Call(f_ds_map_set, map, "__newfont7", a);
        Invoke(a, v___destroy);
        EXPECT_TRUE(Find(map, "fz").IsUndefined());
        EXPECT_TRUE(Find(map, "__newfont7").IsUndefined());
        EXPECT_TRUE(Find(map, "fb") == b);
    });
}

TEST(TextcoreE2E, UpkeepDropsAnUndrawnElementElevenTicksAfterItsLastDraw) {
    E2EHarness h(TextlibProbe_Options());
    // The elements are globals as well, so that only the cache's hold is in question.
    InLibraryGame(h, [&] {
        Value state = Call(zvl_Script___vevizuri_get_state);
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        for (const char* name : {"drawn", "undrawn"}) {
            Value element = Value::Struct();
            element[v___last_drawn] = state[v___frames];
            element[v___cache_name] = std::string(name) + ":default";
            Call(f_array_push, cache[v___ecache_array], element);
            Call(f_variable_struct_set, cache[v___ecache_dict], element[v___cache_name],
                 Call(f_weak_ref_create, element));
            Call(f_variable_global_set, name, element);
        }
    });
    auto inCache = [&](const char* name) {
        bool found = false;
        StepProbe_Run(h, [&](CInstance* self) {
            Script script("probe", self, self);
            Value cache = Call(zvl_Script___vevizuri_get_cache_state);
            Value state = Call(zvl_Script___vevizuri_get_state);
            Value drawn = Call(f_variable_global_get, "drawn");
            drawn[v___last_drawn] = state[v___frames];
            found = !Call(f_variable_struct_get, cache[v___ecache_dict], name).IsUndefined();
        });
        return found;
    };
    // The probe's Step runs before the frame's time sources: frames reaches D + 11 in the 11th tick.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(inCache("undrawn:default")) << i;
    EXPECT_FALSE(inCache("undrawn:default"));
    EXPECT_TRUE(inCache("drawn:default"));
}

namespace {

FontGlyphInfo Glyph(uint16_t ch, int16_t w, int16_t h, int16_t shift, int16_t offset,
                    std::vector<std::pair<uint16_t, int16_t>> kerning = {}) {
    FontGlyphInfo g;
    g.ch = ch;
    g.x = 2;
    g.y = 4;
    g.w = w;
    g.h = h;
    g.shift = shift;
    g.offset = offset;
    g.kerning = std::move(kerning);
    return g;
}

// Fonts in table order: a plain one with a kerning list, one tagged skip in mixed case, two whose
// names test the "__newfont" prefix, a KrutiDev one, a gap, and one after the gap.
E2EOptions LoaderGame() {
    TexturePageInfo page;
    page.width = page.height = 64;
    std::vector<uint8_t> px(64 * 64 * 4, 0);
    page.data = Zvpack_EncodeQoif(px.data(), 64, 64, false);
    return TextlibProbe_Options(
        [](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0}});
            auto font = [&](const char* name) {
                FontInfo f;
                f.name = name;
                f.faceName = "Test";
                f.size = 12;
                f.entry = {"TPAG", at[0]};
                f.glyphs = {Glyph(32, 4, 16, 5, 0), Glyph(65, 8, 12, 9, 1),
                            Glyph(66, 7, 12, 8, -1, {{0, 5}, {65, -2}}), Glyph(100, 6, 12, 7, 0)};
                return std::optional<FontInfo>(f);
            };
            Zvpack_WriteFONT(w, 17,
                             {font("fnt_plain"), font("fnt_skip"), font("__newfont3"), font("__newfon"),
                              font("fnt_kruti"), std::nullopt, font("fnt_after")});
            Zvpack_WriteTAGS(w, {{6, 1, {"VeViZuRi SkIp"}}, {6, 4, {"Vevizuri Krutidev"}}});
        },
        {page});
}

}  // namespace

TEST(TextcoreE2E, TheProjectFontLoaderFollowsTagsNamesAndGaps) {
    E2EHarness h(LoaderGame());
    InLibraryGame(h, [] {
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        for (const char* name : {"fnt_plain", "__newfon", "fnt_kruti"})
            EXPECT_FALSE(Find(map, name).IsUndefined()) << name;
        for (const char* name : {"fnt_skip", "__newfont3", "fnt_after"})
            EXPECT_TRUE(Find(map, name).IsUndefined()) << name;
        Value plain = HandedOut(map, "fnt_plain");
        const Value grid = plain[v___glyph_data_grid];
        const Value b = Find(plain[v___glyphs_map], 66);
        ASSERT_FALSE(b.IsUndefined());
        auto cell = [&](const Value& column, int row) {
            return Value(Call(f_ds_grid_get, grid, column, row));
        };
        // B: offset -1, no y offset, 7 x 12, advance 8, left offset 1, texture coordinates on the page.
        EXPECT_EQ(cell(b, 0).Text(), "B");
        EXPECT_EQ(cell(b, 2).Real(), 4);
        EXPECT_EQ(cell(b, 3).Real(), -1);
        EXPECT_EQ(cell(b, 4).Real(), 0);
        EXPECT_EQ(cell(b, 7).Real(), 12);
        EXPECT_EQ(cell(b, 9).Real(), 1);
        EXPECT_NEAR(cell(b, 12).Real(), 2.0 / 64, 1e-9);
        EXPECT_NEAR(cell(b, 13).Real(), 9.0 / 64, 1e-9);
        EXPECT_NEAR(cell(b, 15).Real(), 16.0 / 64, 1e-9);
        EXPECT_TRUE(cell(b, 16).IsUndefined());
        // Kerning [0, 5, 65, -2]: one entry, for A before B; the pair naming 0 is left out.
        const Value kerning = plain[v___kerning_map];
        EXPECT_EQ(Call(f_ds_map_size, kerning).Int(), 1);
        EXPECT_EQ(Find(kerning, Value(int64_t{(66 << 16) | 65})).Real(), -2);
        // Size 12 over a 16-pixel space: no scaling.
        EXPECT_EQ(plain[v___scale].Real(), 1);
        EXPECT_EQ(plain[v___height].Real(), 16);
        // KrutiDev: every glyph but the space moves up by 0xFFFF with the Devanagari class.
        Value kruti = Find(map, "fnt_kruti");
        EXPECT_TRUE(static_cast<bool>(kruti[v___is_krutidev]));
        const Value d = Find(kruti[v___glyphs_map], 100 + 0xFFFF);
        ASSERT_FALSE(d.IsUndefined());
        EXPECT_EQ(Call(f_ds_grid_get, kruti[v___glyph_data_grid], d, 2).Real(), 5);
        EXPECT_TRUE(Find(kruti[v___glyphs_map], 100).IsUndefined());
        const Value space = Find(kruti[v___glyphs_map], 32);
        ASSERT_FALSE(space.IsUndefined());
        EXPECT_EQ(Call(f_ds_grid_get, kruti[v___glyph_data_grid], space, 2).Real(), 0);
    });
}

TEST(TextcoreE2E, ASpriteFontIsALibraryFontUnderBothNames) {
    TexturePageInfo page;
    page.width = page.height = 64;
    std::vector<uint8_t> px(64 * 64 * 4, 0);
    page.data = Zvpack_EncodeQoif(px.data(), 64, 64, false);
    E2EHarness h(TextlibProbe_Options(
        [](DataFileWriter& w) {
            // Two frames trimmed to 10 x 14 with 3 pixels off the left and 1 off the top.
            const std::vector<size_t> at = Zvpack_WriteTPAG(
                w, {{0, 0, 10, 14, 3, 1, 10, 14, 16, 16, 0}, {16, 0, 10, 14, 3, 1, 10, 14, 16, 16, 0}});
            SpriteInfo letters;
            letters.name = "spr_letters";
            letters.width = letters.height = 16;
            letters.bboxLeft = 2;
            letters.bboxRight = 9;
            letters.bboxBottom = 15;
            letters.collisionKind = 0;
            letters.frames = {{"TPAG", at[0]}, {"TPAG", at[1]}};
            Zvpack_WriteSPRT(w, {letters});
        },
        {page}));
    InLibraryGame(h, [] {
        const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
        const Value font = Call(zvl_Script___vevizuri_font_add_sprite, 0, 65, true, 2);
        Value record = Find(map, "spr_letters");
        ASSERT_FALSE(record.IsUndefined());
        EXPECT_TRUE(Find(map, Call(f_font_get_name, font)) == record);
        const Value grid = record[v___glyph_data_grid];
        const Value a = Find(record[v___glyphs_map], 65);
        ASSERT_FALSE(a.IsUndefined());
        const double proportional[] = {0, 1, 10, 14, 16, 12, 0};
        for (int row = 3; row <= 9; ++row)
            EXPECT_EQ(Call(f_ds_grid_get, grid, a, row).Real(), proportional[row - 3]) << row;
        // The engine's appended space lies beyond the frames: bounding box 2..9 plus one, plus 1.
        const Value space = Find(record[v___glyphs_map], 32);
        ASSERT_FALSE(space.IsUndefined());
        EXPECT_EQ(Call(f_ds_grid_get, grid, space, 5).Real(), 10);
        EXPECT_EQ(record[v___height].Real(), 16);
        // Monospaced, made again: the warning, the record replaced, the new engine name mapped.
        const Value mono = Call(zvl_Script___vevizuri_font_add_sprite, 0, 65, false, 2);
        Value again = Find(map, "spr_letters");
        EXPECT_FALSE(again == record);
        EXPECT_TRUE(Find(map, Call(f_font_get_name, mono)) == again);
        EXPECT_TRUE(Find(map, Call(f_font_get_name, font)).IsUndefined());
        const Value a2 = Find(again[v___glyphs_map], 65);
        EXPECT_EQ(Call(f_ds_grid_get, again[v___glyph_data_grid], a2, 3).Real(), 3);
        EXPECT_EQ(Call(f_ds_grid_get, again[v___glyph_data_grid], a2, 8).Real(), 18);
        EXPECT_EQ(Call(f_ds_grid_get, again[v___glyph_data_grid], a2, 9).Real(), -3);
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! A spritefont for \"spr_letters\" has already been added."));
}

namespace {

// Unicode's own data: the single-letter presentation forms of Arabic Presentation Forms-B by
// letter and form, and each letter's joining type.
struct UnicodeArabic {
    std::map<int32_t, std::map<std::string, int32_t>> forms;
    std::map<int32_t, std::pair<int32_t, int32_t>> ligatures;  // ligature -> (isolated, final) of its pair
    std::map<int32_t, char> joining;
};

UnicodeArabic ReadUnicodeArabic() {
    UnicodeArabic u;
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    std::string line;
    std::map<std::string, std::map<std::string, int32_t>> ligatureForms;
    while (std::getline(data, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, ';');) fields.push_back(f);
        if (fields.size() < 6) continue;
        const int32_t code = static_cast<int32_t>(std::stol(fields[0], nullptr, 16));
        if (code < 0xFE70 || code > 0xFEFF || fields[5].empty() || fields[5][0] != '<') continue;
        const size_t close = fields[5].find('>');
        const std::string form = fields[5].substr(1, close - 1);
        const std::string rest = fields[5].substr(close + 2);
        if (rest.find(' ') == std::string::npos)
            u.forms[static_cast<int32_t>(std::stol(rest, nullptr, 16))][form] = code;
        else if (rest.rfind("0644 ", 0) == 0)
            ligatureForms[rest][form] = code;
    }
    for (auto& [letters, f] : ligatureForms)
        for (const auto& [form, code] : f) u.ligatures[code] = {f["isolated"], f["final"]};
    std::ifstream shaping("/usr/share/unicode/ArabicShaping.txt");
    while (std::getline(shaping, line)) {
        if (line.empty() || line[0] == '#') continue;
        const int32_t code = static_cast<int32_t>(std::stol(line.substr(0, line.find(';')), nullptr, 16));
        const size_t second = line.find(';', line.find(';') + 1);
        u.joining[code] = line[second + 2];
    }
    return u;
}

}  // namespace

TEST(TextcoreE2E, ArabicFormsAndJoiningFollowUnicodeWithTheFillRules) {
    const UnicodeArabic unicode = ReadUnicodeArabic();
    ASSERT_GT(unicode.forms.size(), 30u) << "UnicodeData.txt (unicode-data) is needed";
    ASSERT_EQ(unicode.ligatures.size(), 8u);
    E2EHarness h(TextlibProbe_Options());
    InLibraryGame(h, [&] {
        Value data = Call(zvl_Script___vevizuri_get_glyph_data);
        auto form = [&](const CompiledNameEntry& table, int32_t code) { return Find(data[table], code); };
        int32_t keys = 0;
        for (int32_t letter = 0x0600; letter <= 0x06FF; ++letter) {
            SCOPED_TRACE(letter);
            const auto found = unicode.forms.find(letter);
            const bool expected = found != unicode.forms.end() || letter == 0x0640;
            const Value isolated = form(v___arabic_isolated_map, letter);
            ASSERT_EQ(!isolated.IsUndefined(), expected);
            if (!expected) continue;
            ++keys;
            // Missing forms: initial from isolated, final from isolated, medial from final;
            // a letter with no forms at all stands for itself.
            std::map<std::string, int32_t> f =
                found != unicode.forms.end() ? found->second : std::map<std::string, int32_t>{};
            const int32_t iso = f.count("isolated") ? f["isolated"] : letter;
            const int32_t fin = f.count("final") ? f["final"] : iso;
            const int32_t ini = f.count("initial") ? f["initial"] : iso;
            const int32_t med = f.count("medial") ? f["medial"] : fin;
            EXPECT_EQ(isolated.Real(), iso);
            EXPECT_EQ(form(v___arabic_initial_map, letter).Real(), ini);
            EXPECT_EQ(form(v___arabic_medial_map, letter).Real(), med);
            EXPECT_EQ(form(v___arabic_final_map, letter).Real(), fin);
            // Joining from ArabicShaping.txt, as far as Forms-B can show it: a dual-joining letter
            // without an initial form there (alef maksura) joins only to the letter before.
            const char type = unicode.joining.at(letter);
            const bool dual = type == 'C' || (type == 'D' && f.count("initial"));
            EXPECT_EQ(static_cast<bool>(form(v___arabic_join_prev_map, letter)),
                      type == 'D' || type == 'C' || type == 'R');
            EXPECT_EQ(static_cast<bool>(form(v___arabic_join_next_map, letter)), dual);
        }
        for (const auto& [ligature, pair] : unicode.ligatures) {
            SCOPED_TRACE(ligature);
            ++keys;
            EXPECT_EQ(form(v___arabic_isolated_map, ligature).Real(), pair.first);
            EXPECT_EQ(form(v___arabic_initial_map, ligature).Real(), pair.first);
            EXPECT_EQ(form(v___arabic_medial_map, ligature).Real(), pair.second);
            EXPECT_EQ(form(v___arabic_final_map, ligature).Real(), pair.second);
            EXPECT_TRUE(static_cast<bool>(form(v___arabic_join_prev_map, ligature)));
            EXPECT_FALSE(static_cast<bool>(form(v___arabic_join_next_map, ligature)));
        }
        EXPECT_EQ(keys, 45);
        // Thai sets by name.
        const struct {
            const CompiledNameEntry* table;
            std::vector<int32_t> members;
        } thai[] = {{&v___thai_base_descender_map, {0x0E0E, 0x0E0F}},
                    {&v___thai_base_ascender_map, {0x0E1B, 0x0E1D, 0x0E1F, 0x0E2C}},
                    {&v___thai_top_map, {0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C}},
                    {&v___thai_lower_map, {0x0E38, 0x0E39, 0x0E3A}},
                    {&v___thai_upper_map, {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E47, 0x0E4D}}};
        for (const auto& set : thai) {
            EXPECT_EQ(Call(f_ds_map_size, data[*set.table]).Int(), static_cast<int32_t>(set.members.size()));
            for (int32_t code : set.members) EXPECT_TRUE(static_cast<bool>(form(*set.table, code))) << code;
        }
    });
}

namespace {

// Cached elements that expired long ago, named e0, e1, ...
void AddExpiredElements(int count) {
    Value cache = Call(zvl_Script___vevizuri_get_cache_state);
    for (int i = 0; i < count; ++i) {
        Value element = Value::Struct();
        element[v___last_drawn] = -100;
        element[v___cache_name] = "e" + std::to_string(i);
        Call(f_array_push, cache[v___ecache_array], element);
    }
}

int CachedElements() {
    Value cache = Call(zvl_Script___vevizuri_get_cache_state);
    return Call(f_array_length, cache[v___ecache_array]).Int();
}

}  // namespace

TEST(TextcoreE2E, EachUpkeepTickVisitsTheSquareRootOfTheListAtLeastThreeTimes) {
    E2EHarness h(TextlibProbe_Options());
    auto step = [&](const std::function<void()>& body) {
        ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
            Script script("probe", self, self);
            body();
        }));
    };
    ASSERT_TRUE(h.Start());
    // 100 expired elements: one tick drops 10; then 90 drop ceil(sqrt(90)) = 10 again.
    step([] { AddExpiredElements(100); });
    step([] { EXPECT_EQ(CachedElements(), 90); });
    step([] { EXPECT_EQ(CachedElements(), 80); });
    step([] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Call(f_array_delete, cache[v___ecache_array], 0, CachedElements());
    });
    // Five entries from a fresh walk down from the end: indices 4, 3, 2 go first.
    step([] { AddExpiredElements(5); });
    step([] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value left = cache[v___ecache_array];
        ASSERT_EQ(CachedElements(), 2);
        EXPECT_EQ(Value(left[0])[v___cache_name].Text(), "e0");
        EXPECT_EQ(Value(left[1])[v___cache_name].Text(), "e1");
    });
    step([] { EXPECT_EQ(CachedElements(), 0); });
    // A vertex buffer goes once its page is collected, and only then (the kept page is a global's).
    step([&] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        Value kept = Value::Struct();
        Value dropped = Value::Struct();
        Call(f_variable_global_set, "kept_page", kept);
        for (Value* page : {&kept, &dropped}) {
            Call(f_array_push, cache[v___gc_vbuff_refs], Call(f_weak_ref_create, *page));
            Call(f_array_push, cache[v___gc_vbuff_ids], Call(f_vertex_create_buffer));
        }
    });
    step([] { Call(f_gc_collect); });
    step([] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        EXPECT_EQ(Call(f_array_length, cache[v___gc_vbuff_refs]).Int(), 1);
        EXPECT_EQ(Call(f_array_length, cache[v___gc_vbuff_ids]).Int(), 1);
    });
}

// The test game, built by zvpack from content/testgame with the joined table: every font asset not tagged
// "vevizuri skip" is a library font before the first room, and the library's constructor is a
// constructor script.
TEST(TextcoreE2E, TheDefaultGameStartsTheLibraryWithItsFonts) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame")));
    ASSERT_TRUE(h.Start()) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Welcome to Vevizuri")) << Console(h);
    const CScript* constructor = Script_FindByFunction(zvl_Script___vevizuri_class_font);
    ASSERT_NE(constructor, nullptr);
    EXPECT_TRUE(constructor->codeIndex & CODE_FLAG_CONSTRUCTOR);
    Script scope("probe", nullptr, nullptr);
    const Value map = Call(zvl_Script___vevizuri_get_font_data_map);
    int fonts = 0;
    for (int32_t i = 0; Call(f_font_exists, i); ++i, ++fonts) {
        const Value name = Call(f_font_get_name, i);
        Value tags = Call(f_asset_get_tags, i, 6);
        bool skip = false;
        for (int32_t t = 0; t < Call(f_array_length, tags).Int(); ++t)
            skip = skip || Call(f_string_lower, tags[t]) == "vevizuri skip";
        EXPECT_EQ(Find(map, name).IsUndefined(), skip) << name.Text();
    }
    EXPECT_GT(fonts, 0);
}

}  // namespace e2e_textcore
