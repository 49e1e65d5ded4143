// The text library's markdown conversion and styles, its name tables (macros, colours, sound
// aliases), the default font and font queries, style families, kerning pairs and glyph fields, run
// as a game's scripts on fonts, a sprite and a sound made by the data-file builder.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/try_scope.h"
#include "runner/core/script/script.h"
#include "tests/core/exception/exception_message.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/sond.h"

namespace e2e_tmarkdown {

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The characters of the test fonts: printable ASCII and the no-break space.
std::vector<uint32_t> CellCharacters() {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c <= 126; ++c) chars.push_back(c);
    chars.push_back(160);
    return chars;
}

// fnt_cells and fnt_edit (the same glyphs; the glyph tests change fnt_edit), fnt_gaps (A, B, D),
// the sprite spr_bullet and the sound snd_click.
E2EOptions LibraryGame() {
    static RasterisedFont cells, gaps;
    std::string error;
    EXPECT_TRUE(Zvpack_RasteriseFontCells({kFace, 0}, 12, CellCharacters(), &cells, &error)) << error;
    EXPECT_TRUE(Zvpack_RasteriseFontCells({kFace, 0}, 12, {32, 65, 66, 68}, &gaps, &error)) << error;
    auto chunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(cells, 0),
                                                            Zvpack_FontPageEntry(gaps, 1),
                                                            {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1}});
        FontInfo a = cells.info, b = cells.info, c = gaps.info;
        a.name = "fnt_cells";
        b.name = "fnt_edit";
        c.name = "fnt_gaps";
        a.entry = b.entry = {"TPAG", at[0]};
        c.entry = {"TPAG", at[1]};
        Zvpack_WriteFONT(w, 17, {a, b, c});
        SpriteInfo bullet;
        bullet.name = "spr_bullet";
        bullet.width = bullet.height = 4;
        bullet.bboxRight = bullet.bboxBottom = 3;
        bullet.frames = {{"TPAG", at[2]}};
        Zvpack_WriteSPRT(w, {bullet});
        SoundInfo click;
        click.name = "snd_click";
        click.groupSlot = 0;
        Zvpack_WriteSOND(w, {click});
        SynthRecipe recipe;
        recipe.seconds = 0.02;
        Zvpack_WriteAUDO(w, {Zvpack_EncodeWav(Zvpack_SynthesisePcm(recipe), recipe.rate, 1)});
        Zvpack_WriteAGRP(w, {std::string("audiogroup_default")});
    };
    return TextlibProbe_Options(chunks, {Zvpack_FontPage(cells), Zvpack_FontPage(gaps)});
}

// One game for the suite; each test's body runs as the probe's Step.
class TextMarkdown : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        harness = new E2EHarness(LibraryGame());
        ASSERT_TRUE(harness->Start());
    }
    static void TearDownTestSuite() {
        delete harness;
        harness = nullptr;
    }
    void InGame(const std::function<void()>& body) {
        ASSERT_TRUE(harness && harness->Running());
        ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
            Script script("probe", self, self);
            body();
        }));
    }
    static E2EHarness* harness;
};
E2EHarness* TextMarkdown::harness = nullptr;

// The message of the library's fatal error the call raises, without the error box's frame, or
// "<no error>".
std::string LibraryError(const std::function<void()>& f) {
    ScriptTry guard;
    try {
        f();
    } catch (const KKZVLException& e) {
        LocalValue caught;
        guard.Catch(e, caught.get());
        const char* text = ExceptionMessage(caught.get());
        std::string message = text ? text : "<no message>";
        if (message.rfind("Vevizuri:\n", 0) == 0) message.erase(0, 10);
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\n ") == 0)
            message.erase(message.size() - 2);
        return message;
    }
    return "<no error>";
}

Value Struct(std::initializer_list<std::pair<const char*, Value>> members) {
    Value s = Value::Struct();
    for (const auto& [name, value] : members) Call(f_variable_struct_set, s, name, value);
    return s;
}

std::string Markdown(const std::string& text) {
    return Call(zvl_Script_vevizuri_markdown_format, text).Text();
}

}  // namespace

TEST_F(TextMarkdown, TheExamplesConvertWithTheDefaultStyles) {
    const std::string longTarget(3000, 't');
    const struct {
        std::string in, out;
    } cases[] = {
        {"# Title\nSome **bold** text\n> quoted",
         "[scale,1.60][bi]Title\n[/scale][/bi]Some [b]bold [/b]text\n[scale,0.90][d#15198183][i]  "
         "[indent]quoted"},
        {"## Sub", "[scale,1.40][b]Sub"},
        {"#### Deep", "[scale,1.20][i]Deep"},
        {"#tag", "#tag"},
        {"- one", "- [indent]one"},
        {"* one", "- [indent]one"},
        {"a\n- item\nb", "a\n- [indent]item[/indent]\nb"},
        {"  - deep", "  - [indent]deep"},
        {"1) first", "1) [indent]first"},
        {"1.5 kg", "1.5[indent] kg"},
        {"2024 was good", "2024 was good"},
        {"# T\n2024 was good", "[scale,1.60][bi]T\n[/scale][/bi]2024 was good"},
        {"1.", "1."},
        {"ab\n12)", "ab\n12)"},
        {"see [docs](page) now", "see [region,page][d#16752607][b]docs[/region] [/color][/b]now"},
        {"![alt](img)", "[region,img][d#16752607][b]alt[/region]"},
        {"[a](b", "[region,b][d#16752607][b]a[/region]"},
        {"[no link] here", "[no link] here"},
        {"_it_ ok", "[i]it [/i]ok"},
        {"snake_case_name", "snake_case_name"},
        {"x\n_it_ y", "x\n[i]it [/i]y"},
        {"- _it_ y", "- [indent][i]it [/i]y"},
        {"\\*no\\*", "*no*"},
        {"end\\", "end\\"},
        {"> a\n> b", "[scale,0.90][d#15198183][i]  [indent]a[/indent]\n[indent]  b"},
        {"**x** y", "[b]x [/b]y"},
        {"> a > b", "[scale,0.90][d#15198183][i]  [indent]a > b"},
        {"# \nnext", "\n[scale,1.60][bi]next"},
        {"# **T**", "[scale,1.60][bi]T"},
        {"***both*** x", "[bi]both [/bi]x"},
        {"*a **b** c*", "[i]a [bi]b [i]c"},
        {"**a *b* c**", "[b]a [bi]b [b]c"},
        {"", ""},
        // A target cannot close its region tag early.
        {"[x](a]b) y", "[region,ab][d#16752607][b]x[/region] [/color][/b]y"},
        // A target longer than the scratch buffers is kept whole.
        {"[x](" + longTarget + ")", "[region," + longTarget + "][d#16752607][b]x[/region]"},
        {"\xC3\xA9**\xC3\xA9**", "\xC3\xA9[b]\xC3\xA9"},
        // An escaped character stays whole: no markup between its bytes.
        {"**\\\xC3\xA9** x", "\xC3\xA9 x"},
    };
    InGame([&] {
        Call(zvl_Script_vevizuri_markdown_set_styles, Value::Struct());
        for (const auto& c : cases) EXPECT_EQ(Markdown(c.in), c.out) << c.in;
    });
}

TEST_F(TextMarkdown, AUserStyleReplacesItsDefaultWholeAndTheBulletComesFromTheUserSet) {
    InGame([&] {
        Value set = Struct({{"header1", Struct({{"font", "fnt_cells"}})},
                            {"header2", Value()},
                            {"quote", Struct({{"prefix", "<"}, {"suffix", ">"}})},
                            {"bullet_sprite", "spr_bullet"}});
        EXPECT_TRUE(static_cast<bool>(Call(zvl_Script_vevizuri_markdown_set_styles, set)));
        EXPECT_EQ(Markdown("# T\nx"), "[fnt_cells]T\n[/font]x");
        EXPECT_EQ(Markdown("## T"), "[scale,1.40][b]T");
        EXPECT_EQ(Markdown("> q\nb"), "<[indent]q[/indent]\n>b");
        EXPECT_EQ(Markdown("- a"), "[spr_bullet] [indent]a");
        // The set is the caller's struct: a later change reaches the next conversion unchecked.
        Call(f_variable_struct_set, set, "bullet_sprite", Call(f_asset_get_index, "spr_bullet"));
        EXPECT_EQ(Markdown("- a"), "[spr_bullet] [indent]a");
        Call(f_variable_struct_set, set, "header2", Struct({{"scale", 2}}));
        EXPECT_EQ(Markdown("## T"), "[scale,2]T");
        // fast: stored without a check.
        Value odd = Struct({{"anything", 1}});
        EXPECT_TRUE(static_cast<bool>(Call(zvl_Script_vevizuri_markdown_set_styles, odd, true)));
        Value state = Call(zvl_Script___vevizuri_get_state);
        EXPECT_TRUE(state[v___markdown_styles_struct] == odd);
        Call(zvl_Script_vevizuri_markdown_set_styles, Value::Struct());
        EXPECT_EQ(Markdown("- a"), "- [indent]a");
    });
}

TEST_F(TextMarkdown, AStyleSetThatFailsACheckEndsWithItsMessageAndIsNotStored) {
    InGame([&] {
        Value kept = Value::Struct();
        Call(zvl_Script_vevizuri_markdown_set_styles, kept);
        Value undefinedColour = Struct({{"colour", Value()}});
        const struct {
            Value set;
            const char* message;
        } cases[] = {
            {5, "Input was not a struct (datatype=number)"},
            {Struct({{"bullet", 1}}), "Root struct name \"bullet\" not permitted"},
            {Struct({{"bullet_sprite", 999}}), "<bullet_sprite> sprite999 does not exist"},
            {Struct({{"bullet_sprite", "obj_probe"}}),
             "<bullet_sprite> sprite \"obj_probe\" is not a sprite"},
            {Struct({{"bullet_sprite", Value::Array({1})}}),
             "<bullet_sprite> is the wrong datatype. It must be a sprite index or the name of a sprite "
             "(datatype=array)"},
            {Struct({{"header1", 3}}), "Child struct <header1> must be a struct (datatype=number)"},
            {Struct({{"header1", Struct({{"colour", 1}})}}),
             "Child struct property <colour> not permitted (style=header1)"},
            {Struct({{"header1", undefinedColour}}),
             "Child struct property <colour> not permitted (style=header1)"},
            {Struct({{"header1", Struct({{"font", 3}})}}),
             "Child struct property \"font\" must be the name of a font as a string (datatype=number, "
             "style=\"header1\")"},
            {Struct({{"header1", Struct({{"font", "no_such_font"}})}}),
             "\"font\" property \"no_such_font\" is not a font (style=\"header1\")"},
            {Struct({{"quote", Struct({{"scale", "big"}})}}),
             "Child struct property \"scale\" must be a number (datatype=string, style=\"quote\")"},
            {Struct({{"bold", Struct({{"bold", 1}})}}),
             "Child struct property \"bold\" must be <true> or <false> (datatype=number, style=\"bold\")"},
            {Struct({{"link", Struct({{"prefix", 2}})}}),
             "Child struct property \"prefix\" must be a string (datatype=number, style=\"link\")"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(LibraryError([&] { Call(zvl_Script_vevizuri_markdown_set_styles, c.set); }), c.message);
            Value state = Call(zvl_Script___vevizuri_get_state);
            EXPECT_TRUE(state[v___markdown_styles_struct] == kept) << c.message;
        }
        // Undefined members pass: a style, and a permitted property.
        Value passes = Struct({{"header1", Value()},
                               {"bullet_sprite", Value()},
                               {"body", Struct({{"font", Value()}, {"color", 255}, {"italic", false}})}});
        EXPECT_EQ(LibraryError([&] { Call(zvl_Script_vevizuri_markdown_set_styles, passes); }), "<no error>");
        EXPECT_EQ(Markdown("x"), "[d#255]x");
        Call(zvl_Script_vevizuri_markdown_set_styles, Value::Struct());
    });
}

TEST_F(TextMarkdown, MacrosColoursAndSoundAliasesRegisterWithTheirMessages) {
    InGame([&] {
        const Value script = Script_FindIndexByName("vevizuri_color_get");
        const Value method = Call(f_variable_global_get, "vevizuri_color_set");
        const Value sound = 0;  // snd_click, the only sound
        const struct {
            std::function<void()> call;
            const char* message;
        } errors[] = {
            {[] { Call(zvl_Script_vevizuri_add_macro, 5, "x"); },
             "Macro names should be strings.\n(Input to script was \"5\")"},
            {[] { Call(zvl_Script_vevizuri_add_macro, "m", "text"); },
             "Invalid function provided\n(Input datatype was \"string\")"},
            {[] { Call(zvl_Script_vevizuri_add_macro, "m", 99999); },
             "Script with asset index 99999 doesn't exist\n 0"},
            {[] { Call(zvl_Script_vevizuri_color_set, "c_mine", "red"); },
             "Colour values should be 24-bit BGR values"},
            {[] { Call(zvl_Script_vevizuri_external_sound_add, 12345, "beep"); },
             "Audio asset 12345 could not be found"},
        };
        for (const auto& e : errors) EXPECT_EQ(LibraryError(e.call), e.message);
        const Value macros = Call(zvl_Script___vevizuri_get_macros_map);
        EXPECT_EQ(Call(f_ds_map_size, macros).Int(), 0);

        // Names of colours, effects and typist events are refused with a warning.
        for (const char* taken : {"c_red", "SLANT", "pause"})
            Call(zvl_Script_vevizuri_add_macro, taken, script);
        EXPECT_EQ(Call(f_ds_map_size, macros).Int(), 0);
        Call(zvl_Script_vevizuri_add_macro, "m", script);
        Call(zvl_Script_vevizuri_add_macro, "m", method);
        Call(zvl_Script_vevizuri_add_macro, "m", script);
        EXPECT_TRUE(Call(f_ds_map_find_value, macros, "m") == script);

        // Colours: read, add, keep, delete.
        EXPECT_TRUE(Call(zvl_Script_vevizuri_color_get, "c_mine").IsUndefined());
        Call(zvl_Script_vevizuri_color_set, "c_mine", 0x123456);
        EXPECT_EQ(Call(zvl_Script_vevizuri_color_get, "c_mine").Real(), 0x123456);
        Call(zvl_Script_vevizuri_color_set, "c_flag", true);
        EXPECT_EQ(Call(zvl_Script_vevizuri_color_get, "c_flag").Kind(), static_cast<uint32_t>(VALUE_BOOL));
        Call(zvl_Script_vevizuri_color_set, "c_mine", Value());
        Call(zvl_Script_vevizuri_color_set, "c_never", Value());
        EXPECT_FALSE(static_cast<bool>(
            Call(f_variable_struct_exists, Call(zvl_Script___vevizuri_config_colours), "c_mine")));

        // Sound aliases.
        EXPECT_EQ(Call(zvl_Script_vevizuri_external_sound_exists, "beep").Real(), 0);
        Call(zvl_Script_vevizuri_external_sound_add, sound, "beep");
        EXPECT_EQ(Call(zvl_Script_vevizuri_external_sound_exists, "beep").Real(), 1);
        EXPECT_EQ(LibraryError([&] { Call(zvl_Script_vevizuri_external_sound_add, sound, "beep"); }),
                  "External sound alias \"beep\" already exists");
        Call(zvl_Script_vevizuri_external_sound_remove, "beep");
        Call(zvl_Script_vevizuri_external_sound_remove, "never");
        EXPECT_EQ(Call(zvl_Script_vevizuri_external_sound_exists, "beep").Real(), 0);
    });
    for (const char* line :
         {"Vevizuri: Warning! Macro name \"c_red\" has already been defined as a colour",
          "Vevizuri: Warning! Macro name \"SLANT\" has already been defined as an effect",
          "Vevizuri: Warning! Macro name \"pause\" has already been defined as a typist event",
          "Vevizuri: Warning! Overwriting event [m] tied to \"vevizuri_color_get\""})
        EXPECT_TRUE(harness->ConsoleHas(line)) << line;
}

namespace {

// The runs of consecutive code points among chars that the face maps, as FreeType reads its cmap.
std::vector<std::pair<uint32_t, uint32_t>> FaceRanges(const std::vector<uint32_t>& chars) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, kFace, 0, &face), 0);
    for (uint32_t c : chars) {
        if (FT_Get_Char_Index(face, c) == 0) continue;
        if (!ranges.empty() && ranges.back().second + 1 == c)
            ranges.back().second = c;
        else
            ranges.push_back({c, c});
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ranges;
}

RValue* StandInElement(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

std::string Hex(uint32_t c) {
    char text[17];
    std::snprintf(text, sizeof text, "%016X", c);
    return text;
}

}  // namespace

TEST_F(TextMarkdown, GlyphRangesFollowTheFacesCharacterMap) {
    const std::vector<std::pair<uint32_t, uint32_t>> expected = FaceRanges(CellCharacters());
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0], std::make_pair(32u, 126u));
    EXPECT_EQ(expected[1], std::make_pair(160u, 160u));
    InGame([&] {
        Value ranges = Call(zvl_Script_vevizuri_font_get_glyph_ranges, "fnt_cells");
        Value hex = Call(zvl_Script_vevizuri_font_get_glyph_ranges, "fnt_cells", true);
        ASSERT_EQ(Call(f_array_length, ranges).Int(), static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            Value range = ranges[static_cast<int32_t>(i)];
            Value text = hex[static_cast<int32_t>(i)];
            EXPECT_EQ(range[0].Get().Kind(), static_cast<uint32_t>(VALUE_REAL));
            EXPECT_EQ(range[0].Real(), expected[i].first);
            EXPECT_EQ(range[1].Real(), expected[i].second);
            EXPECT_EQ(text[0].Text(), Hex(expected[i].first));
            EXPECT_EQ(text[1].Text(), Hex(expected[i].second));
        }
        EXPECT_EQ(Value(hex[0])[0].Text(), "0000000000000020");
        // Gaps split ranges; a font without glyphs has none.
        Value gaps = Call(zvl_Script_vevizuri_font_get_glyph_ranges, "fnt_gaps");
        ASSERT_EQ(Call(f_array_length, gaps).Int(), 3);
        EXPECT_EQ(Value(gaps[1])[1].Real(), 66);
        EXPECT_EQ(Value(gaps[2])[0].Real(), 68);
        EXPECT_EQ(Value(gaps[2])[1].Real(), 68);
        New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "fnt_empty", 0, false);
        Value none = Call(zvl_Script_vevizuri_font_get_glyph_ranges, "fnt_empty");
        EXPECT_TRUE(static_cast<bool>(Call(f_is_array, none)));
        EXPECT_EQ(Call(f_array_length, none).Int(), 0);
        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_font_get_glyph_ranges, "nope"); }),
                  "Font \"nope\" not recognised");
        // Characters: the first of a string counts.
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_has_character, "fnt_cells", "A\xE2\x82\xAC").Real(), 1);
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_has_character, "fnt_cells",
                       "\xE2\x82\xAC"
                       "A")
                      .Real(),
                  0);
    });
}

TEST_F(TextMarkdown, TheDefaultFontAndTheTextElementTest) {
    InGame([&] {
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_get_default).Text(), "vevizuri_fallback_font");
        Call(zvl_Script_vevizuri_font_set_default, "no_such_font");
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_get_default).Text(), "no_such_font");
        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_font_set_default, 12); }),
                  "The default font should be defined using its name as a string.\n(Input was an invalid "
                  "datatype)");
        EXPECT_EQ(Call(zvl_Script_vevizuri_font_get_default).Text(), "no_such_font");
        Call(zvl_Script_vevizuri_font_set_default, "vevizuri_fallback_font");

        const Value record = Call(zvl_Script___vevizuri_get_font_data, "fnt_cells");
        for (const Value& v : {Value(), Value(3), Value("text"), Value::Array({}), Value::Struct(), record}) {
            const Value answer = Call(zvl_Script_vevizuri_is_text_element, v);
            EXPECT_EQ(answer.Kind(), static_cast<uint32_t>(VALUE_BOOL));
            EXPECT_FALSE(static_cast<bool>(answer));
        }
        // A struct whose constructor bears the element class's name (the class itself comes with the
        // text elements).
        Statics(StandInElement).raw()->obj->className = "__vevizuri_class_element";
        const Value element = NewInstanceOf(StandInElement, "__vevizuri_class_element");
        EXPECT_TRUE(static_cast<bool>(Call(zvl_Script_vevizuri_is_text_element, element)));
        // Each script file's initialiser bound its scripts as global functions.
        for (const char* bound :
             {"vevizuri_markdown_format", "vevizuri_markdown_set_styles", "vevizuri_add_macro",
              "vevizuri_color_get", "vevizuri_color_set", "vevizuri_external_sound_add",
              "vevizuri_external_sound_remove", "vevizuri_external_sound_exists", "vevizuri_font_get_default",
              "vevizuri_font_set_default", "vevizuri_font_get_glyph_ranges", "vevizuri_font_has_character",
              "vevizuri_is_text_element", "vevizuri_font_set_style_family", "vevizuri_kerning_pair_get",
              "vevizuri_kerning_pair_set", "vevizuri_glyph_get", "vevizuri_glyph_set"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, bound)))) << bound;
    });
}

TEST_F(TextMarkdown, KerningPairsUseSixteenBitKeys) {
    InGame([&] {
        Value record = Call(zvl_Script___vevizuri_get_font_data, "fnt_cells");
        const Value kerning = record[v___kerning_map];
        const Value unset = Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", "Q", "q");
        EXPECT_EQ(unset.Kind(), static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(unset.Real(), 0);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_set, "fnt_cells", "A", "V", -2).Real(), -2);
        EXPECT_EQ(Call(f_ds_map_find_value, kerning, Value(int64_t{86 * 65536 + 65})).Real(), -2);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", 65, 86).Real(), -2);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", "AB", "VX").Real(), -2);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", 65601, 86).Real(), -2);
        // The reverse order is another pair: the font's own amount for V then A stays.
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", "V", "A").Real(),
                  Call(f_ds_map_find_value, kerning, Value(int64_t{65 * 65536 + 86})).Real());
        EXPECT_NE(Call(zvl_Script_vevizuri_kerning_pair_get, "fnt_cells", "V", "A").Real(), -2);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_set, "fnt_cells", "B", "C", 3, true).Real(), 3);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_set, "fnt_cells", "B", "C", 3, true).Real(), 6);
        EXPECT_EQ(Call(zvl_Script_vevizuri_kerning_pair_set, "fnt_cells", "B", "C", 1).Real(), 1);
        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_kerning_pair_set, "nope", "A", "V", 1); }),
                  "Font \"nope\" not recognised");
    });
}

TEST_F(TextMarkdown, GlyphFieldsKeepTheSpaceAndTheLineHeightTogether) {
    InGame([&] {
        Value record = Call(zvl_Script___vevizuri_get_font_data, "fnt_edit");
        const Value grid = record[v___glyph_data_grid];
        const Value map = record[v___glyphs_map];
        const int32_t n = Call(f_ds_grid_width, grid).Int();
        auto cell = [&](const Value& code, int32_t row) {
            return Call(f_ds_grid_get, grid, Call(f_ds_map_find_value, map, code), row).Real();
        };
        const double widthA = cell(65, 5), advanceA = cell(65, 8);
        EXPECT_EQ(Call(zvl_Script_vevizuri_glyph_get, "fnt_edit", "A", 5).Real(), widthA);
        EXPECT_EQ(Call(zvl_Script_vevizuri_glyph_get, "fnt_edit", 65, 5).Real(), widthA);

        EXPECT_EQ(Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", " ", 8, 12).Real(), 12);
        EXPECT_EQ(cell(32, 5), 12);
        EXPECT_EQ(Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", " ", 8, 2, true).Real(), 14);
        EXPECT_EQ(cell(32, 5), 14);
        EXPECT_EQ(cell(65, 8), advanceA);

        Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", 32, 7, 30);
        EXPECT_EQ(cell(32, 6), 30);
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(Call(f_ds_grid_get, grid, i, 7).Real(), 30) << i;
        EXPECT_EQ(record[v___height].Real(), 30);
        Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", "A", 7, 33);
        EXPECT_EQ(cell(65, 7), 33);
        EXPECT_EQ(cell(66, 7), 30);
        EXPECT_EQ(record[v___height].Real(), 30);

        EXPECT_TRUE(Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", "all", 6, 20).IsUndefined());
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(Call(f_ds_grid_get, grid, i, 6).Real(), 20) << i;
            EXPECT_EQ(Call(f_ds_grid_get, grid, i, 7).Real(), 20) << i;
        }
        EXPECT_EQ(record[v___height].Real(), 20);
        EXPECT_EQ(cell(97, 6), 20);  // "all" is every glyph, not "a"
        Call(zvl_Script_vevizuri_glyph_set, "fnt_edit", -3, 8, 1, true);
        EXPECT_EQ(cell(65, 8), advanceA + 1);
        EXPECT_EQ(cell(32, 8), 15);
        EXPECT_EQ(cell(32, 5), 15);
        // The other font with the same glyphs keeps its own grid.
        EXPECT_EQ(Call(zvl_Script_vevizuri_glyph_get, "fnt_cells", "A", 8).Real(), advanceA);

        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_glyph_get, "fnt_edit", "\xE2\x82\xAC", 5); }),
                  "Character \"\xE2\x82\xAC\" not found for font \"fnt_edit\"");
        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_glyph_set, "fnt_gaps", "C", 5, 1); }),
                  "Character \"C\" not found for font \"fnt_gaps\"");
        Value spaceless =
            New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", "fnt_spaceless", 1, false);
        EXPECT_EQ(LibraryError([] { Call(zvl_Script_vevizuri_glyph_set, "fnt_spaceless", "all", 5, 1); }),
                  "Space character not found for font \"fnt_spaceless\"");
        EXPECT_EQ(Call(f_ds_grid_get, spaceless[v___glyph_data_grid], 0, 5).Real(), 1);
    });
}

TEST_F(TextMarkdown, AStyleFamilyIsWrittenIntoEveryRegisteredMember) {
    InGame([&] {
        for (const char* name : {"fam_r", "fam_b", "fam_i", "fam_bi"})
            New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, 0, false);
        auto styles = [](const char* font) {
            Value record = Call(zvl_Script___vevizuri_get_font_data, font);
            return std::vector<std::string>{record[v___style_regular].Text(), record[v___style_bold].Text(),
                                            record[v___style_italic].Text(),
                                            record[v___style_bold_italic].Text()};
        };
        Call(zvl_Script_vevizuri_font_set_style_family, "fam_r", "fam_b", "fam_i", "fam_bi");
        const std::vector<std::string> whole = {"fam_r", "fam_b", "fam_i", "fam_bi"};
        for (const char* name : {"fam_r", "fam_b", "fam_i", "fam_bi"}) EXPECT_EQ(styles(name), whole) << name;
        // A number counts as no font; missing arguments too; an unregistered name is recorded only.
        Call(zvl_Script_vevizuri_font_set_style_family, "fam_r", 5, "fam_later");
        const std::vector<std::string> partial = {"fam_r", "undefined", "fam_later", "undefined"};
        EXPECT_EQ(styles("fam_r"), partial);
        EXPECT_EQ(styles("fam_b"), whole);
        Call(zvl_Script_vevizuri_font_set_style_family, "ghost_a", "ghost_b");
        EXPECT_EQ(styles("fam_r"), partial);
    });
}

}  // namespace e2e_tmarkdown
