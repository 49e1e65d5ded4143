// Text elements meeting what a game can do to them, on the layout fixture's font (glyphs 10 x 20): an
// element whose page a model rebuilt with fewer pages no longer has moves to the last page, for
// measuring as for drawing, the box is never the old text's, and a hexadecimal colour that does not
// parse gives the library's error line and the starting colour.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/parse_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/parser/parser.h"
#include "textlib/support/library_script.h"

namespace e2e_text_faults {

using namespace zv;
using namespace zv::textlib;
using namespace textprobe;

namespace {

Value Element(const std::string& text) {
    return TextElement_Made(text, textfixture::kFont);
}

TEST(TextFaultsE2E, APagePastARebuiltModelMovesToItsLastPage) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        // "AB" on page 0, "CDE" on page 1; the second page is shown.
        Value e = Element("AB[/page]CDE");
        EXPECT_EQ(Invoke(e, v_get_page_count).Real(), 2);
        Invoke(e, v_page, 1);
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 31);
        // Rebuilt with one page of four glyphs: the element is on that page, and every measurement
        // reads it at once, not the old box.
        Invoke(e, v_overwrite, "WXYZ");
        EXPECT_EQ(Invoke(e, v_get_width).Real(), 41);
        EXPECT_EQ(Invoke(e, v_get_page).Real(), 0);
        EXPECT_TRUE(static_cast<bool>(Invoke(e, v_on_last_page)));
        EXPECT_EQ(Invoke(e, v_get_glyph_count).Real(), 4);
        EXPECT_EQ(Invoke(e, v_get_line_count).Real(), 1);
        EXPECT_TRUE(Call(f_is_array, Invoke(e, v_get_events, 0)));
        EXPECT_EQ(ErrorOf([&] { Invoke(e, v_region_detect, 0, 0, 5, 5); }), "");
        const Value box = Invoke(e, v_get_bbox);
        EXPECT_EQ(Member(box, "width").Real(), 41);
        // Drawing takes the same page.
        EXPECT_EQ(ErrorOf([&] { Invoke(e, v_draw, 0, 0); }), "");
    });
}

TEST(TextFaultsE2E, AHexColourThatDoesNotParseGivesTheErrorLineAndTheStartingColour) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value bad = Element("[#12ZZ]AB");
        EXPECT_EQ(Invoke(bad, v_get_width).Real(), 21);
        Value good = Element("[#FF0000]AB");
        EXPECT_EQ(Invoke(good, v_get_width).Real(), 21);
        // The colour the glyphs after the tag take, 0xAABBGGRR: red for "#FF0000"; after a tag that
        // does not parse, the starting colour (white), not the colour a tag before it set.
        const auto lastColour = [](const parseprobe::Parsed& p) {
            int64_t colour = -1;
            for (const auto& c : p.controls)
                if (c.first == PC_COLOUR) colour = c.second.Int64();
            return colour;
        };
        EXPECT_EQ(lastColour(parseprobe::Parse("[#FF0000]AB")), 0xFF0000FF);
        EXPECT_EQ(lastColour(parseprobe::Parse("[#00FF00]A[#12ZZ]B")), 0xFFFFFFFF);
    });
    EXPECT_EQ(CountLines(h, "Error! \"12ZZ\" could not be converted into a hexcode"), 2) << Console(h);
    EXPECT_EQ(CountLines(h, "could not be converted into a hexcode"), 2) << Console(h);
}

TEST(TextFaultsE2E, AHugeNbspCountIsCappedWithATrace) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        Value e = Element("A[nbsp,1e9]B");
        EXPECT_EQ(Invoke(e, v_get_glyph_count).Real(), 10002);
        Value few = Element("A[nbsp,3]B");
        EXPECT_EQ(Invoke(few, v_get_glyph_count).Real(), 5);
    });
    EXPECT_EQ(CountLines(h, "asks for more than 10000 spaces; 10000 are written"), 1) << Console(h);
}

// A range reaching billions past the last code point: the part outside is skipped with one line, so a
// copy never walks numbers no glyph can have.
TEST(TextFaultsE2E, ASuperfontCopyOverARangePastTheCodePointsSkipsThePartOutside) {
    E2EHarness h(TextFixture_Options());
    bool copiedA = false;
    InLibraryGame(h, [&] {
        Call(zvl_Script_vevizuri_super_create, "sf");
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", textfixture::kFont, false,
             Value::Array({1114100, 2147483648.0}), Value::Array({65, 66}));
        const Value glyphs = Member(Call(zvl_Script___vevizuri_get_font_data, "sf"), "__glyphs_map");
        copiedA = static_cast<bool>(Call(f_ds_map_exists, glyphs, 65));
    });
    EXPECT_EQ(CountLines(h,
                         "Code points 1114100.0000 to 2147483648.0000 reach outside 0 to 1114111; those "
                         "outside are skipped"),
              1)
        << Console(h);
    // The twelve code points inside the range are each reported missing.
    EXPECT_EQ(CountLines(h, "not found in source font"), 12) << Console(h);
    EXPECT_TRUE(copiedA);
}

// Each glyph a range copy does not find in the source is reported on a line of its own.
TEST(TextFaultsE2E, ASuperfontCopyReportsEachMissingGlyphOfARange) {
    E2EHarness h(TextFixture_Options());
    bool copiedA = false, copiedLast = false, copiedPastTheFont = true;
    InLibraryGame(h, [&] {
        Call(zvl_Script_vevizuri_super_create, "sf");
        // The fixture's font holds 32 to 126: of 120 to 130, four are missing.
        Call(zvl_Script_vevizuri_super_glyph_copy, "sf", textfixture::kFont, false, Value::Array({120, 130}));
        const Value glyphs = Member(Call(zvl_Script___vevizuri_get_font_data, "sf"), "__glyphs_map");
        copiedA = static_cast<bool>(Call(f_ds_map_exists, glyphs, 120));
        copiedLast = static_cast<bool>(Call(f_ds_map_exists, glyphs, 126));
        copiedPastTheFont = static_cast<bool>(Call(f_ds_map_exists, glyphs, 127));
    });
    for (int code = 127; code <= 130; ++code)
        EXPECT_EQ(CountLines(h, "Warning! Glyph " + std::to_string(code) + ".0000 ("), 1)
            << code << Console(h);
    EXPECT_EQ(CountLines(h, "not found in source font"), 4) << Console(h);
    EXPECT_TRUE(copiedA);
    EXPECT_TRUE(copiedLast);
    EXPECT_FALSE(copiedPastTheFont);
}

}  // namespace

}  // namespace e2e_text_faults
