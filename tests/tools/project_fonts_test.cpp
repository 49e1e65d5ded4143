// The project's fonts as zvpack makes them: installed faces found by family and style, whole-line
// glyph cells, glyph-strip sprites trimmed frame by frame, and the font lists of a content folder
// with their tags, MSDF descriptions and clear refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json-c/json.h>
#include <unistd.h>

#include "game/game_functions.h"
#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/font.h"

namespace test_tools_project_fonts {

namespace {

std::string ContentFolder() {
    if (const char* fixtures = std::getenv("ZV_FIXTURES")) return std::string(fixtures) + "/../../content";
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/content";
}

uint8_t Alpha(const RasterisedFont& f, int32_t x, int32_t y) {
    return f.rgba[(static_cast<size_t>(y) * f.width + x) * 4 + 3];
}

TEST(ProjectFonts, FamiliesResolveThroughFontconfigAndAMissingOneIsNamed) {
    struct Case {
        const char* family;
        const char* style;
        const char* file;  // the file's name ends so; null: not installed
    };
    const Case cases[] = {
        {"DejaVu Sans", "Bold", "/DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", "ExtraLight", "/DejaVuSans-ExtraLight.ttf"},
        {"dejavu sans", "", "/DejaVuSans.ttf"},
        {"WenQuanYi Micro Hei", "", "/wqy-microhei.ttc"},
        {"No Such Family Anywhere", "", nullptr},
        {"DejaVu Sans", "Wobbly", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.style);
        FontFaceRef face;
        std::string error;
        const bool found = Zvpack_FindFontFace(c.family, c.style, &face, &error);
        ASSERT_EQ(found, c.file != nullptr) << error;
        if (found) {
            EXPECT_TRUE(
                face.file.size() > std::strlen(c.file) &&
                face.file.compare(face.file.size() - std::strlen(c.file), std::string::npos, c.file) == 0)
                << face.file;
        } else {
            EXPECT_NE(error.find(c.family), std::string::npos) << error;
        }
    }
}

TEST(ProjectFonts, CellsSpanTheLineAndHoldTheSameInkAsTheShelfLayout) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    RasterisedFont cells, shelves;
    std::string error;
    std::vector<uint32_t> chars;
    for (uint32_t c = 'A'; c <= 'z'; ++c) chars.push_back(c);
    chars.push_back(0x4E00);  // not in the face: left out
    ASSERT_TRUE(Zvpack_RasteriseFontCells({file, 0}, 14, chars, &cells, &error)) << error;
    ASSERT_TRUE(Zvpack_RasteriseFont(file, 14, 32, 'z', 0, &shelves, &error)) << error;
    const int32_t line = cells.info.lineHeight;
    EXPECT_GT(line, 14);
    EXPECT_LT(cells.info.size, line) << "the loader's size over height stays below 1: no scaling";
    std::map<uint16_t, const FontGlyphInfo*> plain;
    for (const FontGlyphInfo& g : shelves.info.glyphs) plain[g.ch] = &g;
    ASSERT_EQ(cells.info.glyphs.size(), size_t{'z' - 'A' + 1 + 1});  // the space joins, U+4E00 does not
    for (const FontGlyphInfo& g : cells.info.glyphs) {
        SCOPED_TRACE(g.ch);
        EXPECT_EQ(g.h, line);
        ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= cells.width && g.y + g.h <= cells.height);
        const FontGlyphInfo& p = *plain.at(g.ch);
        EXPECT_EQ(g.shift, p.shift);
        if (g.ch == ' ') {
            // The space is a clear cell as wide as its advance, at the pen.
            EXPECT_EQ(g.w, g.shift);
            EXPECT_EQ(g.offset, 0);
            for (int32_t y = 0; y < g.h; ++y)
                for (int32_t x = 0; x < g.w; ++x) ASSERT_EQ(Alpha(cells, g.x + x, g.y + y), 0);
            continue;
        }
        ASSERT_EQ(g.w, p.w);
        EXPECT_EQ(g.offset, p.offset);
        for (int32_t y = 0; y < g.h; ++y)
            for (int32_t x = 0; x < g.w; ++x)
                ASSERT_EQ(Alpha(cells, g.x + x, g.y + y), y < p.h ? Alpha(shelves, p.x + x, p.y + y) : 0)
                    << x << ", " << y;
    }
}

TEST(ProjectFonts, GlyphStripFramesAreTrimmedToTheirInk) {
    GlyphStrip strip;
    std::string error;
    const std::vector<uint32_t> chars = {'1', 'i', ' ', '.', 'W'};
    ASSERT_TRUE(Zvpack_RasteriseGlyphStrip({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0},
                                           16, chars, &strip, &error))
        << error;
    ASSERT_EQ(strip.frames.size(), chars.size());
    const auto alpha = [&](int32_t x, int32_t y) {
        return strip.rgba[(static_cast<size_t>(y) * strip.pageWidth + x) * 4 + 3];
    };
    for (size_t k = 0; k < chars.size(); ++k) {
        SCOPED_TRACE(static_cast<char>(chars[k]));
        const GlyphStripFrame& f = strip.frames[k];
        ASSERT_TRUE(f.xoffset >= 0 && f.yoffset >= 0 && f.xoffset + f.w <= strip.width &&
                    f.yoffset + f.h <= strip.height);
        if (chars[k] == ' ') {
            EXPECT_EQ(f.w * f.h, 1);
            EXPECT_EQ(alpha(f.x, f.y), 0);
            continue;
        }
        EXPECT_LT(f.w * f.h, strip.width * strip.height);
        // Trimmed: ink on each of the four edges of the frame's image.
        bool left = false, right = false, top = false, bottom = false;
        for (int32_t y = 0; y < f.h; ++y) {
            left = left || alpha(f.x, f.y + y);
            right = right || alpha(f.x + f.w - 1, f.y + y);
        }
        for (int32_t x = 0; x < f.w; ++x) {
            top = top || alpha(f.x + x, f.y);
            bottom = bottom || alpha(f.x + x, f.y + f.h - 1);
        }
        EXPECT_TRUE(left && right && top && bottom);
    }
    // The baseline is shared: the dot sits lower in its cell than the top of the 1.
    EXPECT_GT(strip.frames[3].yoffset, strip.frames[0].yoffset + strip.frames[0].h / 2);
}

// ---- content ---------------------------------------------------------------------------------------

class FontContent : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("zv_fonts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "fonts");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    bool Build(const std::string& fontsJson, std::string* error) {
        Write("fonts/list.json", fontsJson);
        const std::string game =
            R"({"rooms": [{"name": "r", "layers": [{"name": "I", "type": "instances"}]}],
                "include": ["fonts/list.json"]})";
        return Zvpack_BuildContentText(game, ContentNames{}, &bytes_, error, folder_.string(), &side_);
    }
    std::map<std::string, GameDataChunk> Chunks() {
        std::map<std::string, GameDataChunk> out;
        GameData_ForEachChunk(bytes_.data(), bytes_.size(), [&](const GameDataChunk& c) {
            out.emplace(GameData_ChunkName(c.id), c);
            return true;
        });
        return out;
    }
    uint32_t Word(size_t at) const {
        uint32_t v = 0;
        if (at + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    std::string TextAt(size_t at) const { return reinterpret_cast<const char*>(bytes_.data() + Word(at)); }

    std::filesystem::path folder_;
    std::vector<uint8_t> bytes_;
    ContentSideFiles side_;
};

TEST_F(FontContent, ListsMakeFontsSpritesTagsAndTheMsdfDescription) {
    Write("texts.csv", "key,text\nhello,\xE4\xBD\xA0\xE5\xA5\xBD\n");  // 你好
    std::string error;
    ASSERT_TRUE(Build(R"({
      "fonts": [{"name": "fnt_cjk", "family": "WenQuanYi Micro Hei", "size": 12, "text_files": ["texts.csv"]},
                {"name": "fnt_skip", "family": "DejaVu Sans", "size": 9, "tags": ["Vevizuri SKIP"]},
                {"name": "fnt_kd", "family": "DejaVu Sans", "size": 9, "tags": ["vevizuri krutidev"]}],
      "msdf_fonts": [{"name": "spr_msdf", "family": "DejaVu Sans", "em": 16, "range": 2,
                      "ranges": [[65, 70]]}],
      "sprite_fonts": [{"name": "spr_digits", "family": "DejaVu Sans Mono", "characters": "0123"}]})",
                      &error))
        << error;
    std::map<std::string, GameDataChunk> chunks = Chunks();
    // FONT: three records in list order; the CJK one holds printable ASCII and the two characters.
    const size_t font = chunks.at("FONT").payloadOffset;
    ASSERT_EQ(Word(font), 3u);
    const size_t cjk = Word(font + 4);
    EXPECT_EQ(TextAt(cjk), "fnt_cjk");
    EXPECT_EQ(TextAt(Word(font + 12)), "fnt_kd");
    const size_t glyphCountAt = cjk + 4 * 8 + 4 * 2 + 4 * 4;  // name..entry, scales, four metric words
    EXPECT_EQ(Word(glyphCountAt), 95u + 2u);
    // SPRT: the atlas and the strip, one frame each per character.
    const size_t sprt = chunks.at("SPRT").payloadOffset;
    ASSERT_EQ(Word(sprt), 2u);
    EXPECT_EQ(TextAt(Word(sprt + 4)), "spr_msdf");
    EXPECT_EQ(TextAt(Word(sprt + 8)), "spr_digits");
    // TAGS: the tags as given, and the MSDF tag the atlas sprite takes by itself.
    const size_t tags = chunks.at("TAGS").payloadOffset;
    std::set<std::string> known;
    for (uint32_t i = 0; i < Word(tags + 4); ++i) known.insert(TextAt(tags + 8 + 4 * i));
    EXPECT_EQ(known, (std::set<std::string>{"Vevizuri SKIP", "vevizuri krutidev", "vevizuri msdf"}));
    // The description travels beside the data file, under the sprite's name.
    ASSERT_EQ(side_.count("spr_msdf.json"), 1u);
    EXPECT_NE(side_.at("spr_msdf.json").find("\"distanceRange\":2"), std::string::npos);
    EXPECT_NE(side_.at("spr_msdf.json").find("\"unicode\":70"), std::string::npos);
}

TEST_F(FontContent, WrongListsNameWhatIsWrong) {
    Write("bad.txt", "\xC3(");
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {R"({"fonts": [{"name": "f", "family": "No Such Family Anywhere"}]})",
         "fonts/list.json: fonts[0].family: the font family \"No Such Family Anywhere\" is not installed"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans"}, {"name": "f", "family": "DejaVu Sans"}]})",
         "fonts/list.json: fonts[1].name: \"f\" is already the name of a font"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_files": ["absent.csv"]}]})",
         "fonts/list.json: fonts[0].text_files[0]: cannot read the text file \"absent.csv\""},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_files": ["bad.txt"]}]})",
         "fonts/list.json: fonts[0].text_files[0]: \"bad.txt\" is not UTF-8 text"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "ranges": [[70, 65]]}]})", "fonts/list.json: fonts[0].ranges[0]: must lie"},
        {R"({"msdf_fonts": [{"name": "m", "family": "DejaVu Sans", "em": 1000}]})", "fonts/list.json: msdf_fonts[0].em: is 1000"},
        {R"({"sprite_fonts": [{"name": "s", "family": "DejaVu Sans"}]})", "fonts/list.json: sprite_fonts[0].characters: is missing"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "tags": [1]}]})", "fonts/list.json: fonts[0].tags[0]: must be a text"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Build(c.json, &error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A font that draws some languages takes the characters of their columns alone, and zvpack refuses
// it when its face lacks one of them, naming the character and the first text that holds it.
TEST_F(FontContent, TextColumnsTakeTheirLanguagesCharactersAndAFaceLackingOneIsRefused) {
    // 你好 and Ж (in the Russian column only); the language names stand in every column.
    Write("texts.csv",
          "key,en,zh,ru\n"
          "hello,Hi,\xE4\xBD\xA0\xE5\xA5\xBD,\xD0\x96\n"
          "lang_zh,\xE4\xB8\xAD\xE6\x96\x87,\xE4\xB8\xAD\xE6\x96\x87,\xE4\xB8\xAD\xE6\x96\x87\n");
    const auto glyphs = [&](const std::string& font) {
        std::string error;
        EXPECT_TRUE(Build(R"({"fonts": [)" + font + "]}", &error)) << error;
        const size_t record = Word(Chunks().at("FONT").payloadOffset + 4);
        return Word(record + 4 * 8 + 4 * 2 + 4 * 4);
    };
    // Printable ASCII, then each column's own: 你好中文 for Chinese, Ж for Russian, none for English
    // once its Chinese language name is left out.
    EXPECT_EQ(glyphs(R"({"name": "f", "family": "WenQuanYi Micro Hei", "text_files": ["texts.csv"],
                          "text_columns": ["zh"]})"),
              95u + 4u);
    EXPECT_EQ(glyphs(R"({"name": "f", "family": "DejaVu Sans", "text_files": ["texts.csv"],
                          "text_columns": ["ru", "en"], "except_keys": ["lang_zh"]})"),
              95u + 1u);
    const struct {
        std::string json;
        const char* says;
    } refused[] = {
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_files": ["texts.csv"], "text_columns": ["en"]}]})",
         "fonts/list.json: fonts[0]: DejaVu Sans lacks characters its texts hold: U+4E2D (the en text of "
         "\"lang_zh\"), U+6587 (the en text of \"lang_zh\")"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "style": "Bold", "text_files": ["texts.csv"],
                        "text_columns": ["zh"], "except_keys": ["lang_zh"]}]})",
         "fonts/list.json: fonts[0]: DejaVu Sans Bold lacks characters its texts hold: U+4F60 (the zh text of "
         "\"hello\"), U+597D (the zh text of \"hello\")"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_files": ["texts.csv"], "text_columns": ["de"]}]})",
         "fonts/list.json: fonts[0].text_files[0]: has no column \"de\""},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_columns": ["en"]}]})",
         "fonts/list.json: fonts[0].text_columns: needs \"text_files\" to take them from"},
        {R"({"fonts": [{"name": "f", "family": "DejaVu Sans", "text_files": ["texts.csv"], "except_keys": ["a"]}]})",
         "fonts/list.json: fonts[0].except_keys: needs \"text_columns\""},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(Build(c.json, &error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// The game draws each language with the fonts of its family (the "_Chinese", "_Russian" and "_JP"
// copies, the "_ref" ones and the unsuffixed body fonts for the Latin languages): each of those fonts
// takes, and so is checked against, exactly its languages' columns of the translation table; only the
// text library's fallback takes the whole table.
TEST(GameFonts, EachLanguagesFontsTakeThatLanguagesTexts) {
    const std::string folder = ContentFolder() + "/game/";
    json_object* root = json_object_from_file((folder + "fonts.json").c_str());
    ASSERT_NE(root, nullptr);
    json_object* fonts = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(root, "fonts", &fonts));
    const auto texts = [](json_object* font, const char* key) {
        std::vector<std::string> out;
        json_object* list = nullptr;
        if (json_object_object_get_ex(font, key, &list))
            for (size_t i = 0; i < json_object_array_length(list); ++i)
                out.emplace_back(json_object_get_string(json_object_array_get_idx(list, i)));
        return out;
    };
    const std::vector<std::string> latin = {"english", "french", "brazilian", "spanish", "italian"};
    std::set<std::string> served;
    for (size_t i = 0; i < json_object_array_length(fonts); ++i) {
        json_object* font = json_object_array_get_idx(fonts, i);
        const std::string name = json_object_get_string(json_object_object_get(font, "name"));
        SCOPED_TRACE(name);
        EXPECT_EQ(texts(font, "text_files"), std::vector<std::string>{"locale.csv"});
        std::vector<std::string> wanted = latin;
        if (name == "vevizuri_fallback_font")
            wanted = {};
        else if (name.find("_Chinese") != std::string::npos)
            wanted = {"schinese"};
        else if (name.find("_Russian") != std::string::npos)
            wanted = {"russian"};
        else if (name.find("_JP") != std::string::npos)
            wanted = {"japanese"};
        EXPECT_EQ(texts(font, "text_columns"), wanted);
        served.insert(wanted.begin(), wanted.end());
        // Only the language buttons' names are left out, each drawn in its own language alone, and the
        // record star from the light font, which no text names (its face has no star).
        for (const std::string& key : texts(font, "except_keys"))
            EXPECT_TRUE(key == "tr_b_cn" || key == "tr_b_ru" || key == "tr_b_jp" ||
                        (key == "tr_endrecap_newrecord" && name.rfind("MidFontLight", 0) == 0))
                << key;
    }
    json_object_put(root);
    EXPECT_EQ(served.size(), 8u);
}

// Every font the game names, by the tables of its font set-up, is in the default content.
TEST(DefaultContentFonts, EveryFontTheGameNamesIsThere) {
    std::vector<uint8_t> bytes;
    std::string error;
    ContentSideFiles side;
    const ContentNames names{kGameFunctionNames, sizeof kGameFunctionNames / sizeof kGameFunctionNames[0]};
    ASSERT_TRUE(Zvpack_BuildContentFolder(ContentFolder() + "/testgame", names, &bytes, &error, &side)) << error;
    std::set<std::string> fonts;
    GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        if (GameData_ChunkName(c.id) != "FONT") return true;
        uint32_t count = 0, record = 0, name = 0;
        std::memcpy(&count, bytes.data() + c.payloadOffset, 4);
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(&record, bytes.data() + c.payloadOffset + 4 + 4 * i, 4);
            std::memcpy(&name, bytes.data() + record, 4);
            fonts.insert(reinterpret_cast<const char*>(bytes.data() + name));
        }
        return true;
    });
    std::set<std::string> wanted = {"vevizuri_fallback_font"};
    for (const char* working :
         {"BigFont", "Font1", "Font2", "FontMax", "MidFont", "MidFontLight", "TitleFont"})
        for (const char* language : {"_ref", "_Chinese", "_Russian", "_JP"})
            wanted.insert(std::string(working) + language);
    for (const char* size : {"_Small", "_Medium", "_Big"})
        for (const char* language : {"_Chinese", "_Russian", "_JP", ""})
            for (const char* pair : {"B", "NB"}) wanted.insert(std::string(pair) + language + size);
    ASSERT_EQ(wanted.size(), 53u);
    for (const std::string& name : wanted) EXPECT_EQ(fonts.count(name), 1u) << name;
    EXPECT_EQ(side.count("spr_msdf_sans.json"), 1u);
}

}  // namespace

}  // namespace test_tools_project_fonts
