// The markup parser in a running game: strings on the layout fixture become glyph records and
// controls in the generator state, with the direction and model flags the later stages read.
#include <gtest/gtest.h>

#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/fuzz/parser_fuzz_body.h"
#include "tests/textlib/parse_probe.h"
#include "tests/textlib/library_probe.h"
#include "textlib/support/library_script.h"

namespace e2e_tparse {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using namespace parseprobe;

namespace {

void InFixtureGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
}

// Macros of the tests: text with a colour tag, the first argument, one that names itself, and one
// that builds a text inside the build.
RValue* MacroColoured(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return Return(result, Value("x[c_red]y"));
}
RValue* MacroEcho(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    return Return(result, argc > 0 ? Value::Copy(args[0]) : Value("none"));
}
RValue* MacroLoop(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return Return(result, Value("l[loop]"));
}
RValue* MacroBuilds(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("MacroBuilds", s, o);
    Call(zvl_Script___vevizuri_gen_2_parser);
    return Return(result, Value(""));
}

// A macro that draws inside a try, as a game may: the inner build resets the generator state and
// its parse is refused; the error is caught.
RValue* MacroBuildsInTry(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("MacroBuildsInTry", s, o);
    Value state = Call(zvl_Script___vevizuri_get_generator_state);
    Invoke(state, v___Reset);
    state[v___element] = Value::Struct();
    ScriptTry guard;
    try {
        Call(zvl_Script___vevizuri_gen_2_parser);
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
    }
    return Return(result, Value("m"));
}

void AddMacros() {
    const Value macros = Call(zvl_Script___vevizuri_get_macros_map);
    Call(f_ds_map_set, macros, "coloured", MethodOf(MacroColoured));
    Call(f_ds_map_set, macros, "echo", MethodOf(MacroEcho));
    Call(f_ds_map_set, macros, "loop", MethodOf(MacroLoop));
    Call(f_ds_map_set, macros, "builds", MethodOf(MacroBuilds));
    Call(f_ds_map_set, macros, "buildsInTry", MethodOf(MacroBuildsInTry));
    // Names the rules before macros take first, and one a macro takes from the fonts.
    Call(f_ds_map_set, macros, "wave", MethodOf(MacroEcho));
    Call(f_ds_map_set, macros, textfixture::kBoldFont, MethodOf(MacroColoured));
}

constexpr int64_t kWhite = 0xFFFFFFFF;

}  // namespace

TEST(TextMarkup, TheFixtureFontsAndSpriteLoadWithTheirRoundNumbers) {
    using namespace textfixture;
    E2EHarness h(TextFixture_Options(nullptr, {.bold = true}));
    InFixtureGame(h, [] {
        for (const auto& [name, width, space] : {std::tuple{kFont, kGlyphWidth, kSpaceWidth},
                                                 std::tuple{kBoldFont, kBoldGlyphWidth, kBoldSpaceWidth}}) {
            SCOPED_TRACE(name);
            Value record = Call(zvl_Script___vevizuri_get_font_data, name);
            ASSERT_FALSE(record.IsUndefined());
            EXPECT_EQ(record[v___scale].Real(), 1);
            const Value grid = record[v___glyph_data_grid];
            const Value glyphs = record[v___glyphs_map];
            auto cell = [&](int code, int row) {
                return Call(f_ds_grid_get, grid, Call(f_ds_map_find_value, glyphs, code), row).Real();
            };
            EXPECT_EQ(cell(32, 5), space);
            EXPECT_EQ(cell(32, 8), space);
            EXPECT_EQ(cell(32, 7), kGlyphHeight);
            for (int code : {int{'?'}, int{'a'}, 0x05D0, 0xFEFB}) {
                EXPECT_EQ(cell(code, 5), width) << code;
                EXPECT_EQ(cell(code, 8), width) << code;
                EXPECT_EQ(cell(code, 6), kGlyphHeight) << code;
            }
            EXPECT_FALSE(static_cast<bool>(Call(f_ds_map_exists, glyphs, static_cast<int32_t>(kMissing))));
            EXPECT_EQ(Call(f_ds_map_find_value, record[v___kerning_map],
                           Value(int64_t{(kKernSecond << 16) | kKernFirst}))
                          .Real(),
                      kKernAmount);
        }
        const Value sprite = Call(f_asset_get_index, kSprite);
        EXPECT_EQ(Call(f_sprite_get_number, sprite).Int(), kSpriteFrames);
        EXPECT_EQ(Call(f_sprite_get_width, sprite).Int(), kSpriteWidth);
        EXPECT_EQ(Call(f_sprite_get_height, sprite).Int(), kSpriteHeight);
    });
}

TEST(TextMarkup, TheEventRecordHoldsNameAndDataUntilLayoutPlacesIt) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        Value made =
            New(zvl_Script___vevizuri_class_event, "__vevizuri_class_event", "pause", Value::Array({1}));
        EXPECT_EQ(Value(made[v_name]).Text(), "pause");
        EXPECT_EQ(Value(made[v_data]).Text(), "[ 1 ]");
        Value bare = New(zvl_Script___vevizuri_class_event, "__vevizuri_class_event");
        for (Value* record : {&made, &bare})
            for (const CompiledNameEntry* member : {&v_position, &v_character_index, &v_line_index})
                EXPECT_TRUE(Value((*record)[*member]).IsUndefined());
        EXPECT_TRUE(Value(bare[v_name]).IsUndefined());
        EXPECT_TRUE(Value(bare[v_data]).IsUndefined());
        // The files' initialisers bound both scripts as global functions.
        for (const char* bound : {"__vevizuri_class_event", "__vevizuri_gen_2_parser"})
            EXPECT_TRUE(static_cast<bool>(Call(f_is_method, Call(f_variable_global_get, bound)))) << bound;
    });
}

TEST(TextMarkup, StringsBecomeGlyphRecordsAndControls) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        const struct {
            const char* text;
            bool ignoreTags;
            std::vector<double> codes;
        } cases[] = {
            {"", false, {0}},
            {"a b", false, {'a', ' ', 'b', 0}},
            {"a[[b", false, {'a', '[', 'b', 0}},
            {"[[[[", false, {'[', '[', 0}},
            {"[b]", true, {'[', 'b', ']', 0}},
            {"a\r\nb", false, {'a', 10, 'b', 0}},
            {"a\xC3", false, {'a', 0xC0, 0}},
            {"\xA9", false, {169, 0}},
            {"ab[c,d", false, {'a', 'b', 0}},
            {"\t\xC2\xA0\xE2\x80\x8B", false, {9, 160, 8203, 0}},
            {"[nbsp][&nbsp;][nbsp,3][nbsp,3,4][nbsp,0]", false, {160, 160, 160, 160, 160, 160, 0}},
            {"[zwsp][r2l][l2r][/page]", false, {8203, 8207, 8206, 0, 0}},
            {"\x01\x1F!", false, {'!', 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            ElementSetup setup;
            setup.ignoreTags = c.ignoreTags;
            Parsed p = Parse(c.text, setup);
            EXPECT_EQ(p.Codes(), c.codes);
            // Every parse starts with the font, the alignment and the colour; the terminator counts them.
            ASSERT_GE(p.controls.size(), 3u);
            EXPECT_EQ((std::vector<int>{p.controls[0].first, p.controls[1].first, p.controls[2].first}),
                      (std::vector<int>{6, 1, 2}));
            EXPECT_EQ(p.controls[0].second.Text(), textfixture::kFont);
            EXPECT_EQ(p.controls[2].second.Int64(), kWhite);
            const int32_t end = static_cast<int32_t>(p.glyphs.size()) - 1;
            EXPECT_EQ(p.Field(end, 1), 4);
            EXPECT_EQ(p.Field(end, 18), static_cast<double>(p.controls.size()));
        }
        // The space is the font's: 5 wide and advancing 5, as tall as the line; a letter is the font's glyph.
        Parsed spaced = Parse("a b");
        EXPECT_EQ(spaced.Field(1, 4), 5);
        EXPECT_EQ(spaced.Field(1, 7), 5);
        EXPECT_EQ(spaced.Field(1, 6), 20);
        EXPECT_EQ(spaced.Field(0, 4), 10);
        EXPECT_EQ(spaced.Field(0, 7), 10);
        EXPECT_EQ(spaced.Field(0, 9), 1);
        EXPECT_EQ(spaced.Field(0, 18), 3);
        Parsed tab = Parse("\t");
        EXPECT_EQ(tab.Field(0, 4), 20);
        // Kerning: A then V moves the V closer by shortening the A's advance.
        Parsed kerned = Parse("AVA");
        EXPECT_EQ(kerned.Field(0, 7), 8);
        EXPECT_EQ(kerned.Field(1, 7), 10);
    });
}

TEST(TextMarkup, AMissingCharacterIsTracedAndDrawnAsTheQuestionMark) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        // U+4E00 then V: the "?" keeps the code read for kerning (no A-V pair) and for the last code.
        Parsed p = Parse("\xE4\xB8\x80V");
        EXPECT_EQ(p.Codes(), (std::vector<double>{'?', 'V', 0}));
        EXPECT_EQ(p.Field(0, 7), 10);
    });
    EXPECT_TRUE(
        h.ConsoleHas("Vevizuri: Couldn't find glyph data for character code 19968 (\xE4\xB8\x80) in font "
                     "\"fnt_fixture\""))
        << Console(h);
}

TEST(TextMarkup, TagsWriteTheirControlsAndRecords) {
    E2EHarness h(TextFixture_Options(nullptr, {.bold = true}));
    InFixtureGame(h, [] {
        // An alignment change after text starts a new line; after a line break it joins that break.
        Parsed centred = Parse("abc[fa_center]d");
        EXPECT_EQ(centred.Codes(), (std::vector<double>{'a', 'b', 'c', 10, 'd', 0}));
        EXPECT_EQ(centred.ControlKinds(), (std::vector<int>{6, 1, 2, 1}));
        EXPECT_EQ(centred.controls[3].second.Real(), 1);
        EXPECT_EQ(centred.Field(3, 18), 4);
        Parsed afterBreak = Parse("abc\n[fa_center]d");
        EXPECT_EQ(afterBreak.Codes(), (std::vector<double>{'a', 'b', 'c', 10, 'd', 0}));
        EXPECT_EQ(afterBreak.Field(3, 18), 4);
        EXPECT_EQ(Parse("[fa_center][fa_center]a").ControlKinds(), (std::vector<int>{6, 1, 2, 1}));
        EXPECT_EQ(Parse("[fa_left]a").ControlKinds(), (std::vector<int>{6, 1, 2}));

        Parsed cycle = Parse("[cycle,10,20]a[/cycle]");
        EXPECT_EQ(cycle.ControlKinds(), (std::vector<int>{6, 1, 2, 3, 4, 3, 4}));
        EXPECT_EQ(cycle.controls[3].second.Int64(), int64_t{1} << 7);
        EXPECT_EQ(cycle.controls[4].second.Int64(), 10 + 20 * 256);
        EXPECT_EQ(cycle.controls[5].second.Int64(), 0);
        EXPECT_TRUE(cycle.controls[6].second.IsUndefined());
        EXPECT_TRUE(static_cast<bool>(Value(cycle.model[v___has_animation])));
        EXPECT_EQ(Parse("[cycle]").controls[4].second.Int64(), 0);

        // Colours keep the alpha; a hexadecimal colour is red-green-blue, stored blue-green-red.
        const struct {
            const char* text;
            int64_t colour;
        } colours[] = {{"[#FF0000]", 0xFF0000FF},
                       {"[$00FF00]", 0xFF00FF00},
                       {"[d#255]", 0xFF0000FF},
                       {"[c_red]", 0xFF0000FF},
                       {"[alpha,0.5][c_red]", 0x7F0000FF},
                       {"[alpha,2]", 0xFFFFFFFF},
                       {"[alpha,-1]", 0x00FFFFFF},
                       {"[alpha,0][/alpha]", 0xFFFFFFFF},
                       {"[c_red][alpha,0][/c]", 0x00FFFFFF},
                       {"[d#zz]", 0xFFFFFFFF}};
        for (const auto& c : colours) {
            SCOPED_TRACE(c.text);
            Parsed p = Parse(c.text);
            EXPECT_EQ(p.controls.back().first, 2);
            EXPECT_EQ(p.controls.back().second.Int64(), c.colour);
        }
        EXPECT_EQ(Parse("[#FF00FF00]").controls.size(), 3u);

        // Scale runs multiply the metrics of their records once, when they close.
        Parsed scaled = Parse("a[scale,2]b[/scale]c[scale]");
        EXPECT_EQ(scaled.Field(0, 7), 10);
        EXPECT_EQ(scaled.Field(1, 7), 20);
        EXPECT_EQ(scaled.Field(1, 5), 40);
        EXPECT_EQ(scaled.Field(1, 9), 2);
        EXPECT_EQ(scaled.Field(2, 7), 10);
        ElementSetup half;
        half.preScale = 0.5;
        Parsed stacked = Parse("a[scaleStack,4]b", half);
        EXPECT_EQ(stacked.Field(0, 7), 5);
        EXPECT_EQ(stacked.Field(1, 7), 20);

        // Fonts, styles and the reset.
        Value regular = Call(zvl_Script___vevizuri_get_font_data, textfixture::kFont);
        Value boldRecord = Call(zvl_Script___vevizuri_get_font_data, textfixture::kBoldFont);
        regular[v___style_bold] = textfixture::kBoldFont;
        boldRecord[v___style_regular] = textfixture::kFont;
        Parsed bold = Parse("[b]a b[/b]a[b][]a");
        EXPECT_EQ(bold.Field(0, 7), 12);
        EXPECT_EQ(bold.Field(1, 7), 6);
        EXPECT_EQ(bold.Field(3, 7), 10);
        EXPECT_EQ(bold.Field(4, 7), 10);
        regular[v___style_bold] = Value();
        boldRecord[v___style_regular] = Value();
        // A style that is not set leaves the font as it is.
        EXPECT_EQ(Parse("[i]a").Field(0, 7), 10);

        Parsed marks = Parse("[region,r1]a[/region][indent]b[/indent]");
        EXPECT_EQ(marks.ControlKinds(), (std::vector<int>{6, 1, 2, 5, 5, 7, 8}));
        EXPECT_EQ(marks.controls[3].second.Text(), "r1");
        EXPECT_EQ(marks.Field(0, 18), 4);

        Parsed events = Parse("[pause][delay,200][typistSound,s,0,1,2][typistSoundPerChar,s,1,2]");
        ASSERT_EQ(events.ControlKinds(), (std::vector<int>{6, 1, 2, 0, 0, 0, 0}));
        Value delay = events.controls[4].second;
        EXPECT_EQ(Value(delay[v_name]).Text(), "delay");
        EXPECT_EQ(Value(delay[v_data]).Text(), "[ \"200\" ]");
        EXPECT_TRUE(Value(delay[v_position]).IsUndefined());
        EXPECT_EQ(Value(events.controls[5].second[v_name]).Text(), "__vevizuri_typist_sound__");
        EXPECT_EQ(Value(events.controls[6].second[v_name]).Text(), "__vevizuri_typist_sound_per_char__");

        // A sprite in the text: its size, frame and speed; two frames and a speed animate the model.
        Parsed sprite = Parse("[spr_fixture,1,0.5]");
        EXPECT_EQ(sprite.Codes(), (std::vector<double>{-1, 0}));
        EXPECT_EQ(sprite.Field(0, 4), textfixture::kSpriteWidth);
        EXPECT_EQ(sprite.Field(0, 5), textfixture::kSpriteHeight);
        EXPECT_EQ(sprite.Field(0, 21), 1);
        EXPECT_EQ(sprite.Field(0, 22), 0.5);
        EXPECT_TRUE(static_cast<bool>(Value(sprite.model[v___has_animation])));
        EXPECT_FALSE(static_cast<bool>(Value(Parse("[spr_fixture,1]").model[v___has_animation])));

        // A surface in the text: its size, its texture and the whole of it.
        static ScriptBuiltin surfaceCreate("surface_create");
        static ScriptBuiltin surfaceGetTexture("surface_get_texture");
        const Value surface = Call(surfaceCreate, 8, 6);
        Parsed surfaced = Parse("[surface," + std::to_string(surface.Int()) + "]");
        EXPECT_EQ(surfaced.Codes(), (std::vector<double>{-2, 0}));
        EXPECT_EQ(surfaced.Field(0, 4), 8);
        EXPECT_EQ(surfaced.Field(0, 5), 6);
        EXPECT_EQ(surfaced.Field(0, 7), 8);
        EXPECT_EQ(Call(f_string, Call(f_ds_grid_get, surfaced.glyphGrid, 0, 10)).Text(),
                  Call(f_string, Call(surfaceGetTexture, surface)).Text());
        EXPECT_EQ((std::vector<double>{surfaced.Field(0, 9), surfaced.Field(0, 11), surfaced.Field(0, 12),
                                       surfaced.Field(0, 13), surfaced.Field(0, 14)}),
                  (std::vector<double>{1, 0, 1, 0, 1}));

        Parsed valign = Parse("[fa_middle]a[fa_middle]");
        EXPECT_EQ(Value(valign.model[v___valign]).Real(), 1);
        EXPECT_EQ(Value(Parse("a").model[v___valign]).Real(), 0);
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Error! \"zz\" could not be converted into a decimal")) << Console(h);
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! Unrecognised command tag [#FF00FF00]"));
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Italic style not set for font \"fnt_fixture\""));
}

TEST(TextMarkup, NamesResolveInOrderAndMacrosSpliceTheirText) {
    E2EHarness h(TextFixture_Options(nullptr, {.bold = true}));
    InFixtureGame(h, [] {
        AddMacros();
        // "wave" is an effect before it is a macro; the bold font's name is a macro before a font.
        Parsed wave = Parse("[wave]a[/wave]");
        EXPECT_EQ(wave.Codes(), (std::vector<double>{'a', 0}));
        EXPECT_EQ(wave.ControlKinds(), (std::vector<int>{6, 1, 2, 3, 3}));
        EXPECT_EQ(wave.controls[3].second.Int64(), 2);
        EXPECT_EQ(wave.controls[4].second.Int64(), 0);
        EXPECT_EQ(Parse("[fnt_fixture_bold]").Codes(), (std::vector<double>{'x', 'y', 0}));

        Parsed spliced = Parse("a[coloured]z");
        EXPECT_EQ(spliced.Codes(), (std::vector<double>{'a', 'x', 'y', 'z', 0}));
        EXPECT_EQ(spliced.ControlKinds(), (std::vector<int>{6, 1, 2, 2}));
        EXPECT_EQ(spliced.Field(2, 18), 4);
        EXPECT_EQ(Parse("[echo,b[[c]d").Codes(), (std::vector<double>{'b', '[', 'c', 'd', 0}));
        EXPECT_EQ(Parse("[echo]").Codes(), (std::vector<double>{'n', 'o', 'n', 'e', 0}));
        // Expansions one after another are not nested: a long text of macros parses whole.
        std::string many;
        for (int i = 0; i < 300; ++i) many += "[echo,ab]";
        EXPECT_EQ(Parse(many).glyphs.size(), 601u);

        // A sound alias plays the sound it stands for.
        Call(f_ds_map_set, Call(zvl_Script___vevizuri_get_external_sound_map), "snd_alias", "snd_real");
        Parsed alias = Parse("[snd_alias]");
        ASSERT_EQ(alias.ControlKinds(), (std::vector<int>{6, 1, 2, 0}));
        EXPECT_EQ(Value(alias.controls[3].second[v_name]).Text(), "__vevizuri_audio_playback__");
        EXPECT_EQ(Value(alias.controls[3].second[v_data]).Text(), "[ \"snd_real\" ]");

        // A build refused inside this one leaves this build's state as it was.
        Parsed outer = Parse("\xD7\x90[buildsInTry]b");
        EXPECT_EQ(outer.Codes(), (std::vector<double>{0x05D0, 'm', 'b', 0}));
        EXPECT_EQ(outer.direction, 6);
        Value state = Call(zvl_Script___vevizuri_get_generator_state);
        EXPECT_EQ(Value(Value(state[v___element])[v___text]).Text(), "\xD7\x90[buildsInTry]b");

        Parsed zzz = Parse("[zzz,1,2]q");
        EXPECT_EQ(zzz.Codes(), (std::vector<double>{'q', 0}));
    });
    EXPECT_TRUE(h.ConsoleHas("Vevizuri: Warning! Unrecognised command tag [zzz,1,2]")) << Console(h);
}

TEST(TextMarkup, DirectionAndScriptFlags) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        const struct {
            const char* text;
            int64_t direction;
        } cases[] = {{"abc", 4},         {"", 4},           {"123", 4},          {"12 !\xD7\x90", 6},
                     {"[b]\xD7\x90", 6}, {"[[\xD7\x90", 6}, {"\xD8\xA8 abc", 6}, {"a \xD7\x90", 4}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            Parsed p = Parse(c.text);
            EXPECT_EQ(p.direction, c.direction);
            EXPECT_EQ(p.Field(static_cast<int32_t>(p.glyphs.size()) - 1, 1),
                      static_cast<double>(c.direction));
        }
        ElementSetup rtl;
        rtl.hint = Value(int64_t{6});
        EXPECT_EQ(Parse("abc", rtl).direction, 6);

        Parsed hebrew = Parse("\xD7\x90");
        EXPECT_TRUE(static_cast<bool>(Value(hebrew.model[v___has_hebrew])));
        EXPECT_TRUE(static_cast<bool>(Value(hebrew.model[v___has_r2l])));
        Parsed deva = Parse(
            "\xE0\xA4\x95"
            "a");
        EXPECT_TRUE(static_cast<bool>(Value(deva.model[v___has_devanagari])));
        EXPECT_EQ(deva.Codes(), (std::vector<double>{0x0915, 'a', 0}));
        EXPECT_EQ(deva.Field(0, 18), 3);
        Parsed thai = Parse("\xE0\xB8\x81");
        EXPECT_TRUE(static_cast<bool>(Value(thai.model[v___has_thai])));
        EXPECT_FALSE(static_cast<bool>(Value(thai.model[v___has_r2l])));
    });
}

TEST(TextMarkup, ArabicLettersJoinAndThaiMarksShift) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        const struct {
            const char* text;
            std::vector<double> codes;
        } cases[] = {
            // Lam-alef is one glyph; the alef is not read again.
            {"\xD9\x84\xD8\xA7", {0xFEFB, 0}},
            // A lone beh between spaces is isolated; beh beh is initial then final.
            {" \xD8\xA8 ", {' ', 0xFE8F, ' ', 0}},
            {"\xD8\xA8\xD8\xA8", {0xFE91, 0xFE90, 0}},
            // A haraka between them does not break the joining.
            {"\xD8\xA8\xD9\x8E\xD8\xA8", {0xFE91, 0x064E, 0xFE90, 0}},
            // Thai: ko kai (no ascender) + mai ek; po pla (ascender) + mai ek.
            {"\xE0\xB8\x81\xE0\xB9\x88", {0x0E01, 0xF70A, 0}},
            {"\xE0\xB8\x9B\xE0\xB9\x88", {0x0E1B, 0xF705, 0}},
            // po pla + mai ek + sara am: four glyphs, the sara am consumed.
            {"\xE0\xB8\x9B\xE0\xB9\x88\xE0\xB8\xB3", {0x0E1B, 0xF713, 0xF711, 0x0E32, 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(Parse(c.text).Codes(), c.codes);
        }
        // Lam then shadda: the shadda rises by 0.17 of its font height.
        Parsed shadda = Parse("\xD9\x84\xD9\x91");
        EXPECT_NEAR(shadda.Field(1, 3), -0.17 * 20, 1e-9);
        EXPECT_TRUE(static_cast<bool>(Value(shadda.model[v___has_arabic])));
        EXPECT_TRUE(static_cast<bool>(Value(shadda.model[v___has_r2l])));
    });
}

// Words of letters only, shaped by ICU from their logical order, take the same presentation forms.
TEST(TextMarkup, ArabicWordsTakeTheFormsOfAnOutsideShaper) {
    static const char16_t kLetters[] = {0x0627, 0x0628, 0x0629, 0x062A, 0x062C, 0x062D, 0x062F, 0x0630,
                                        0x0631, 0x0633, 0x0634, 0x0635, 0x0639, 0x063A, 0x0641, 0x0642,
                                        0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A};
    constexpr size_t kCount = sizeof(kLetters) / sizeof(kLetters[0]);
    std::vector<std::u16string> words;
    uint32_t seed = 12345;
    while (words.size() < 200) {
        std::u16string word;
        const size_t length = 1 + words.size() % 6;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            const char16_t letter = kLetters[(seed >> 16) % kCount];
            // Lam then alef is the library's own ligature.
            if (!word.empty() && word.back() == 0x0644 && letter >= 0x0622 && letter <= 0x0627) continue;
            word += letter;
        }
        words.push_back(word);
    }
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [&] {
        for (const std::u16string& word : words) {
            UErrorCode status = U_ZERO_ERROR;
            char16_t shaped[32];
            const int32_t n =
                u_shapeArabic(reinterpret_cast<const UChar*>(word.data()), static_cast<int32_t>(word.size()),
                              reinterpret_cast<UChar*>(shaped), 32,
                              U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            std::vector<double> expected(shaped, shaped + n);
            expected.push_back(0);
            char utf8[128];
            int32_t bytes = 0;
            u_strToUTF8(utf8, sizeof(utf8), &bytes, reinterpret_cast<const UChar*>(word.data()),
                        static_cast<int32_t>(word.size()), &status);
            ASSERT_TRUE(U_SUCCESS(status));
            EXPECT_EQ(Parse(std::string(utf8, static_cast<size_t>(bytes))).Codes(), expected);
        }
    });
}

TEST(TextMarkup, LongTextsKeepEveryRecordAndTheTerminator) {
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [] {
        const std::string thousand(1000, 'a');
        Parsed p = Parse(thousand + "[nbsp,2000]b");
        ASSERT_EQ(p.glyphs.size(), 3002u);
        EXPECT_EQ(p.glyphs[999][0], 'a');
        EXPECT_EQ(p.glyphs[2999][0], 160);
        EXPECT_EQ(p.glyphs[3000][0], 'b');
        EXPECT_EQ(p.glyphs[3001][0], 0);
        EXPECT_EQ(p.Field(3001, 18), 3);
        // The grid that grew keeps its width for the next build; a text of exactly 1000 keeps its end.
        Parsed exact = Parse(thousand);
        EXPECT_EQ(exact.glyphs.size(), 1001u);
        EXPECT_EQ(exact.glyphs.back()[0], 0);
        std::string controls;
        for (int i = 0; i < 1200; ++i) controls += "[c_red]";
        EXPECT_EQ(Parse(controls).controls.size(), 1203u);
    });
}

// Every file of the parser's fuzz corpus parses whole or ends in a caught error, and leaves the
// library able to parse again.
TEST(TextMarkup, TheFuzzCorpusParsesOrIsRefusedCleanly) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "parser";
    E2EHarness h(TextFixture_Options());
    InFixtureGame(h, [&] {
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
            EXPECT_TRUE(ParserFuzz_OneInput(bytes.data(), bytes.size())) << entry.path();
            ++files;
        }
        EXPECT_GE(files, 10u);
        EXPECT_EQ(Parse("ok").Codes(), (std::vector<double>{'o', 'k', 0}));
    });
}

// The library's fatal errors end the game; each case runs in a child. The fonts' own: no starting
// font, one without a space, one without the "?" that stands in for a missing character (each a
// superfont of the fixture's glyphs listed).
TEST(TparseE2EDeathTest, MisusedTagsRunawayMacrosAndIncompleteFontsAreTheLibrarysError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* text;
        const char* message;
        std::vector<const char*> glyphs = {};  // of the starting font "sf"; none: the fixture's font
        bool noFont = false;                   // no starting font at all
    } cases[] = {
        {"[region]", "\\[region\\] tags must contain a name"},
        {"[typistSound,a]", "\\[typistSound\\] tags must use the same arguments as .sound\\(\\)"},
        {"[typistSoundPerChar,a,b]", "\\[typistSoundPerChar\\] tags must use the same arguments"},
        {"[fa_middle][fa_bottom]", "In-line vertical alignment cannot be set more than once"},
        {"[echo,1,2,3,4,5,6,7,8,9]", "Macro argument count 10 unsupported"},
        {"[loop]", "Macro expansion too deep"},
        {"[builds]", "Text cannot be built while another text is being built"},
        {"[scale,x]", "unable to convert"},
        {"a", "The default font has not been set", {}, true},
        {"A", "The space character is missing from font definition for \"sf\"", {"A"}},
        {"AB",
         "Couldn't find \"missing character\" glyph data, character code 63 \\(\\?\\) in font \"sf\"",
         {" ", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const E2EOptions options = TextFixture_Options();
        EXPECT_EXIT(
            {
                dup2(2, 1);
                E2EHarness h(options);
                InFixtureGame(h, [&] {
                    AddMacros();
                    ElementSetup setup;
                    if (c.noFont) setup.startingFont = Value();
                    if (!c.glyphs.empty()) {
                        Call(zvl_Script_vevizuri_super_create, "sf");
                        for (const char* g : c.glyphs)
                            Call(zvl_Script_vevizuri_super_glyph_copy, "sf", textfixture::kFont, false, g);
                        setup.startingFont = "sf";
                    }
                    Parse(c.text, setup);
                });
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace e2e_tparse
