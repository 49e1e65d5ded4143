// The default game's data as ./run.sh builds it from content/, its fonts seen by a running runner:
// every font of the font list is a font record whose glyphs all stand as high as its space (the
// line) while the test game's own fonts carry the skip tag, the MSDF atlas is a sprite under its tag with its
// description beside the data file, the KrutiDev stand-in carries its tag, and the glyph strip makes a sprite
// font of trimmed frames.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_functions.h"
#include "game/game_table.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_textfonts {

namespace {

// A value the test owns.
struct Val {
    RValue v;
    Val() {
        v.flags = 0;
        v.bits = 0;
        v.kind = VALUE_UNDEFINED;
    }
    explicit Val(double d) : Val() { ConstructValueReal(&v, d); }
    explicit Val(const char* text) : Val() { RValue_InitString(&v, text); }
    Val(const Val& o) : Val() { ConstructValueCopy(&v, &o.v); }
    Val& operator=(const Val&) = delete;
    ~Val() { FreeValueIfCounted(&v); }
    double Real() const {
        const uint32_t kind = RValue_Kind(&v);
        return kind == VALUE_INT64                        ? static_cast<double>(v.i64)
               : kind == VALUE_REAL || kind == VALUE_BOOL ? v.real
                                                          : NAN;
    }
    std::string Text() const {
        const char* t = RValue_Kind(&v) == VALUE_STRING ? RValue_StringText(&v) : nullptr;
        return t ? t : "";
    }
};

// A built-in called as compiled code calls it.
Val Call(const char* name, std::vector<const Val*> args = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    std::vector<RValue> copies(args.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        copies[i].flags = 0;
        copies[i].kind = VALUE_UNDEFINED;
        ConstructValueCopy(&copies[i], &args[i]->v);
        pointers.push_back(&copies[i]);
    }
    Val result;
    Function_CallByIndex(nullptr, nullptr, result.v, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& c : copies) FreeValueIfCounted(&c);
    return result;
}

Val Member(const Val& s, const char* key) {
    const Val k(key);
    return Call("variable_struct_get", {&s, &k});
}

std::vector<std::string> MemberNames(const Val& s) {
    const Val names = Call("variable_struct_get_names", {&s});
    std::vector<std::string> out;
    const double n = Call("array_length", {&names}).Real();
    for (int i = 0; i < n; ++i) {
        const Val at(static_cast<double>(i));
        out.push_back(Call("array_get", {&names, &at}).Text());
    }
    return out;
}

// One start for the suite: building the default game and starting it are the slow part.
class DefaultGameFonts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        harness = new E2EHarness(ContentGame_Options(ContentGame_Folder("testgame")));
        ASSERT_TRUE(harness->Start());
    }
    static void TearDownTestSuite() {
        delete harness;
        harness = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(harness && harness->Running()); }
    static E2EHarness* harness;
};
E2EHarness* DefaultGameFonts::harness = nullptr;

TEST_F(DefaultGameFonts, EveryListedFontIsARecordWhoseGlyphsStandAsHighAsItsSpace) {
    std::set<std::string> seen;
    for (int i = 0;; ++i) {
        const Val index(static_cast<double>(i));
        if (Call("font_exists", {&index}).Real() != 1) break;
        const std::string name = Call("font_get_name", {&index}).Text();
        seen.insert(name);
        SCOPED_TRACE(name);
        const Val fontType(6.0);
        const Val tags = Call("asset_get_tags", {&index, &fontType});
        if (Call("array_length", {&tags}).Real() == 1) {
            // The test game's own fonts, laid out on shelves (a space without height), stay out of
            // the text library.
            const Val first(0.0);
            EXPECT_EQ(Call("array_get", {&tags, &first}).Text(),
                      name == "fnt_krutidev_sample" ? "vevizuri krutidev" : "vevizuri skip");
            if (name != "fnt_krutidev_sample") continue;
        }
        const Val info = Call("font_get_info", {&index});
        const Val glyphs = Member(info, "glyphs");
        const Val space = Member(glyphs, " ");
        const double height = Member(space, "h").Real();
        ASSERT_GT(height, 0) << "the space's height is the line's";
        EXPECT_LT(Member(info, "size").Real(), height) << "no scaling at registration";
        const std::vector<std::string> chars = MemberNames(glyphs);
        EXPECT_GE(chars.size(), 95u);
        for (const std::string& c : chars)
            EXPECT_EQ(Member(Member(glyphs, c.c_str()), "h").Real(), height) << c;
    }
    EXPECT_EQ(seen.size(), 2u + 54u);
    for (const char* name :
         {"vevizuri_fallback_font", "Font1_Chinese", "TitleFont_JP", "NB_Russian_Big", "B_Small"})
        EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST_F(DefaultGameFonts, EachLanguagesFontsHoldTheTranslationTablesCharacters) {
    const struct {
        const char* font;
        const char* text;  // UTF-8 characters of content/testgame/locale.csv, and ASCII
    } cases[] = {
        {"Font1_JP",
         "\xE6\x96\xB0\xE3\x83\x8B\xE8\xA8\xAD"
         "A"},  // 新ニ設A
        {"B_Chinese_Big",
         "\xE9\x80\x80\xEF\xBC\x9A"
         "z"},  // 退：z
        {"NB_Russian_Medium",
         "\xD0\x9D\xD1\x91"
         "1"},  // Нё1
        {"TitleFont_ref",
         "\xC3\xA8\xC3\xA7"
         "?"},  // èç?
    };
    for (const auto& c : cases) {
        const Val name(c.font);
        const Val index = Call("asset_get_index", {&name});
        const Val glyphs = Member(Call("font_get_info", {&index}), "glyphs");
        const std::string text = c.text;
        for (size_t at = 0; at < text.size();) {
            size_t n = 1;
            while (at + n < text.size() && (static_cast<uint8_t>(text[at + n]) & 0xC0) == 0x80) ++n;
            const Val glyph = Member(glyphs, text.substr(at, n).c_str());
            EXPECT_EQ(RValue_Kind(&glyph.v), VALUE_OBJECT) << c.font << " " << text.substr(at, n);
            at += n;
        }
    }
}

TEST_F(DefaultGameFonts, TheMsdfAtlasIsATaggedSpriteWithItsDescriptionBesideTheData) {
    const Val tag("vevizuri msdf");
    const Val tagged = Call("tag_get_assets", {&tag});
    ASSERT_EQ(Call("array_length", {&tagged}).Real(), 1);
    const Val first(0.0);
    EXPECT_EQ(Call("array_get", {&tagged, &first}).Text(), "spr_msdf_sans");
    const Val spriteName("spr_msdf_sans");
    const Val sprite = Call("asset_get_index", {&spriteName});
    const double width = Call("sprite_get_width", {&sprite}).Real();
    const double height = Call("sprite_get_height", {&sprite}).Real();

    // The runner finds the description by the game's file rules; it names the atlas's size.
    const Val file("spr_msdf_sans.json");
    EXPECT_EQ(Call("file_exists", {&file}).Real(), 1);
    std::ifstream in(harness->GameFolder() + "/spr_msdf_sans.json");
    std::stringstream text;
    text << in.rdbuf();
    json_object* root = json_tokener_parse(text.str().c_str());
    ASSERT_NE(root, nullptr);
    json_object *atlas = nullptr, *w = nullptr, *h = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(root, "atlas", &atlas));
    ASSERT_TRUE(json_object_object_get_ex(atlas, "width", &w) &&
                json_object_object_get_ex(atlas, "height", &h));
    EXPECT_EQ(json_object_get_int(w), width);
    EXPECT_EQ(json_object_get_int(h), height);
    json_object_put(root);

    const Val font("fnt_krutidev_sample"), fontType(6.0);
    const Val tags = Call("asset_get_tags", {&font, &fontType});
    ASSERT_EQ(Call("array_length", {&tags}).Real(), 1);
    EXPECT_EQ(Call("array_get", {&tags, &first}).Text(), "vevizuri krutidev");
}

TEST_F(DefaultGameFonts, TheGlyphStripMakesASpriteFontOfTrimmedFrames) {
    const Val spriteName("spr_font_digits");
    const Val sprite = Call("asset_get_index", {&spriteName});
    const Val map("0123456789+-"), proportional(1.0), separation(1.0);
    const Val font = Call("font_add_sprite_ext", {&sprite, &map, &proportional, &separation});
    ASSERT_EQ(Call("font_exists", {&font}).Real(), 1);
    EXPECT_EQ(MemberNames(Member(Call("font_get_info", {&font}), "glyphs")).size(), 12u + 1u);  // and a space
    const Val frames = Member(Call("sprite_get_info", {&sprite}), "frames");
    ASSERT_EQ(Call("array_length", {&frames}).Real(), 12);
    const double cellWidth = Call("sprite_get_width", {&sprite}).Real();
    const double cellHeight = Call("sprite_get_height", {&sprite}).Real();
    for (int k = 0; k < 12; ++k) {
        const Val at(static_cast<double>(k));
        const Val frame = Call("array_get", {&frames, &at});
        EXPECT_LT(Member(frame, "crop_width").Real(), cellWidth) << k;
        EXPECT_LT(Member(frame, "crop_height").Real(), cellHeight) << k;
        EXPECT_GT(Member(frame, "y_offset").Real(), 0) << k;
    }
    // The suite shares one game: the font made here is not one of the game's listed fonts.
    Call("font_delete", {&font});
}

}  // namespace

}  // namespace e2e_textfonts
