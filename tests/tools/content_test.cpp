// The test game built from content/testgame against the game's compiled-function names, read back
// with the runner's own readers, and the clear refusals of descriptions that are wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/game_functions.h"
#include "runner/core/code/code.h"
#include "runner/graphics/image/image.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/game_names.h"
#include "tests/tools/page_entries.h"
#include "tools/zvpack/lib/content.h"

namespace test_tools_content {

namespace {

using namespace test_page_entries;

std::string ContentFolder() {
    if (const char* fixtures = std::getenv("ZV_FIXTURES")) return std::string(fixtures) + "/../../content";
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/content";
}

const ContentNames kGameNames = Zvpack_GameContentNames();

int32_t CodeIndex(const char* name) {
    for (size_t i = 0; i < kGameNames.count; ++i)
        if (std::strcmp(kGameNames.names[i], name) == 0) return static_cast<int32_t>(i);
    return -1;
}

// The chunks of a built file by id.
std::map<std::string, GameDataChunk> Chunks(std::vector<uint8_t>& bytes) {
    std::map<std::string, GameDataChunk> out;
    EXPECT_TRUE(GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        out.emplace(GameData_ChunkName(c.id), c);
        return true;
    }));
    return out;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    EXPECT_LE(at + 4, bytes.size());
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class DefaultContent : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Zvpack_BuildContentFolder(ContentFolder() + "/testgame", kGameNames, &bytes, &error))
            << error;
        chunks = Chunks(bytes);
    }
    void TearDown() override {
        Object_FreeAll();
        Code_ClearChunk();
    }
    std::vector<uint8_t> bytes;
    std::map<std::string, GameDataChunk> chunks;
};

TEST_F(DefaultContent, CodeScriptsAndGlobalInitComeFromTheNamesList) {
    const GameDataChunk& code = chunks.at("CODE");
    ASSERT_TRUE(Code_SetChunk(bytes.data(), bytes.size(), code.payloadOffset, code.length, 17));
    ASSERT_EQ(g_CodeChunk.count, kGameNames.count);
    for (uint32_t i = 0; i < g_CodeChunk.count; ++i) {
        CodeEntry entry;
        ASSERT_TRUE(Code_ReadEntry(&g_CodeChunk, i, &entry));
        EXPECT_STREQ(entry.name, kGameNames.names[i]);
    }

    // SCPT: one script per zvl_Script_ name (the game's first, then the text library's), named
    // without the prefix, pointing at its code entry; GLOB likewise for zvl_GlobalScript_ names.
    uint32_t scripts = 0, globals = 0;
    for (size_t i = 0; i < kGameNames.count; ++i) {
        scripts += std::strncmp(kGameNames.names[i], "zvl_Script_", 11) == 0;
        globals += std::strncmp(kGameNames.names[i], "zvl_GlobalScript_", 17) == 0;
    }
    const size_t scpt = chunks.at("SCPT").payloadOffset;
    ASSERT_EQ(Word(bytes, scpt), scripts);
    const size_t record = Word(bytes, scpt + 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + Word(bytes, record)), "save_progress");
    EXPECT_EQ(static_cast<int32_t>(Word(bytes, record + 4)), CodeIndex("zvl_Script_save_progress"));

    const size_t glob = chunks.at("GLOB").payloadOffset;
    ASSERT_EQ(Word(bytes, glob), globals);
    EXPECT_EQ(static_cast<int32_t>(Word(bytes, glob + 4)), CodeIndex("zvl_GlobalScript_init_counters"));
}

TEST_F(DefaultContent, ObjectsHaveTheirParentsAndHandlersByEvent) {
    const GameDataChunk& objt = chunks.at("OBJT");
    Object_CreateTable();
    ASSERT_TRUE(Object_LoadChunk(ByteView{bytes.data(), bytes.size()}, objt.payloadOffset, objt.length, 17));
    Object_FinishLoad();
    const int32_t base = Object_FindByName("obj_base");
    const int32_t counter = Object_FindByName("obj_counter");
    ASSERT_GE(base, 0);
    ASSERT_GE(counter, 0);
    const CObject* c = Object_Get(counter);
    EXPECT_EQ(c->parentIndex, base);

    struct Case {
        const char* object;
        int32_t type, subtype;
        const char* handler;
    };
    const Case cases[] = {
        {"obj_base", EVENT_CREATE, 0, "zvl_Object_obj_base_Create_0"},
        {"obj_counter", EVENT_CREATE, 0, "zvl_Object_obj_counter_Create_0"},
        {"obj_counter", EVENT_KEYPRESS, 32, "zvl_Object_obj_counter_KeyPress_32"},
        {"obj_counter", EVENT_KEYPRESS, 78, "zvl_Object_obj_counter_KeyPress_78"},
        {"obj_counter", EVENT_DRAW, 0, "zvl_Object_obj_counter_Draw_0"},
        {"obj_spark", EVENT_DESTROY, 0, "zvl_Object_obj_spark_Destroy_0"},
        {"obj_goal", EVENT_STEP, 0, "zvl_Object_obj_goal_Step_0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.handler);
        const CObject* o = Object_Get(Object_FindByName(k.object));
        ASSERT_NE(o, nullptr);
        const CEvent* e = o->GetEvent(k.type, k.subtype);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->code, nullptr);
        EXPECT_EQ(e->code->codeIndex, CodeIndex(k.handler));
    }
    EXPECT_EQ(Object_Get(Object_FindByName("obj_spark"))->depth, -1);
}

TEST_F(DefaultContent, RoomOrderAndTheDrawnTexturePage) {
    GameDataHeader header;
    ASSERT_TRUE(General_Parse(chunks.at("GEN8"), &header));
    EXPECT_EQ(header.roomOrder, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(header.windowWidth, 320);

    ASSERT_EQ(chunks.count("FONT"), 1u);
    const uint32_t fonts = Word(bytes, chunks.at("FONT").payloadOffset);
    EXPECT_EQ(fonts, 2u + 54u);  // the test game's two, then those of fonts/fonts.json
    // The drawn art, the gem's frame, the two sprites made from fonts (an MSDF atlas, a glyph strip)
    // and the fonts' glyph sheets share a few pages.
    EXPECT_LT(PageCount(bytes), 20u);
    ASSERT_EQ(chunks.count("SHDR"), 1u);
    EXPECT_EQ(Word(bytes, chunks.at("SHDR").payloadOffset), 6u + 3u)
        << "the text library's six shaders, then those the distance-field font brings";
    const EntryPicture art = ReadEntryPicture(bytes, 0);  // the art's first entry: its top-left quarter
    ASSERT_EQ(art.width, 16);
    ASSERT_EQ(art.height, 16);
    const auto rgb = [&](int x, int y) { return art.rgbaAt(x, y) >> 8; };
    // A checkerboard of 8-pixel cells in the two colours, framed in the second.
    EXPECT_EQ(rgb(1, 1), 0xFFD040u);
    EXPECT_EQ(rgb(9, 1), 0x8030E0u);
    EXPECT_EQ(rgb(9, 9), 0xFFD040u);
    EXPECT_EQ(rgb(0, 5), 0x8030E0u);

    // Two art entries, the gem's frame, the atlas, a frame per character of the glyph strip, one per
    // font.
    EXPECT_EQ(Word(bytes, chunks.at("TPAG").payloadOffset), 2u + 1u + 1u + 12u + fonts);
}

// The arena's piece is drawn here: a disc whose colour fades from the centre, clear outside it.
TEST(ArenaContent, ThePieceSpriteIsADrawnDisc) {
    std::string folder = ContentFolder() + "/benchmark_arena";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentFolder(folder, kGameNames, &bytes, &error)) << error;
    const EntryPicture piece = ReadEntryPicture(bytes, 0);  // the sprite's frame comes first
    ASSERT_EQ(piece.width, 128);
    ASSERT_EQ(piece.height, 128);
    const auto rgba = [&](int x, int y) { return piece.rgbaAt(x, y); };
    EXPECT_EQ(rgba(64, 64), 0xFFFE80FFu);             // red 1, green 1 - d / 128 (d under a pixel), blue 0.5
    EXPECT_EQ(rgba(64 + 50, 64) >> 16 & 0xFF, 154u);  // 50.5 pixels out: green 1 - 50.5 / 128
    EXPECT_EQ(rgba(64 + 63, 64) & 0xFF, 0u);          // outside radius 63
    EXPECT_EQ(rgba(0, 0) & 0xFF, 0u);
}

// ---- refusals -------------------------------------------------------------------------------------

const char* const kSmallNames[] = {"zvl_Object_a_Create_0", "zvl_Object_b_Step_0",
                                   "zvl_Object_a_Create_0_extra"};

std::string SmallGame(const std::string& objects, const std::string& rooms) {
    return R"({"general": {"width": 64, "height": 32}, "objects": )" + objects + R"(, "rooms": )" + rooms +
           "}";
}
const std::string kObjects =
    R"([{"name": "a", "events": ["zvl_Object_a_Create_0"]}, {"name": "b", "parent": "a"}])";
const std::string kRooms =
    R"([{"name": "r", "layers": [{"name": "I", "type": "instances", "instances": [{"object": "b"}]}]}])";

// A two-frame sprite with its own sequence (and any keys after it).
std::string SpriteWithSequence(const std::string& sequence) {
    return R"({"sprites": [{"name": "s", "width": 4, "height": 4, "frames": [{"shapes": []}, {"shapes": []}],
               "sequence": )" +
           sequence + R"(}], "rooms": [], "objects": []})";
}

TEST(ContentRefusals, WrongDescriptionsNameWhatIsWrong) {
    const ContentNames names{kSmallNames, 2};
    struct Case {
        std::string json;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"rooms\": [", "game.json: is not JSON"},
        {"[1, 2]", "game.json: must be one JSON object"},
        {SmallGame(kObjects, "[]"), "game.json: the game has no rooms"},
        {SmallGame(R"([{"name": "a", "events": ["zvl_Object_a_Step_0"]}])", kRooms),
         "game.json: objects[0].events[0]: handler zvl_Object_a_Step_0 is not a compiled function"},
        {SmallGame(R"([{"name": "a", "events": ["zvl_Object_b_Step_0"]}, {"name": "b"}])", kRooms),
         "game.json: objects[0].events[0]: zvl_Object_b_Step_0 is not a handler name of this object"},
        {SmallGame(R"([{"name": "a", "events": ["zvl_Object_a_Create_0", "zvl_Object_a_Create_0"]}])",
                   kRooms),
         "game.json: objects[0].events[1]: zvl_Object_a_Create_0 is given twice"},
        {SmallGame(R"([{"name": "a", "parent": "z"}])", kRooms),
         "game.json: objects[0].parent: \"z\" is not an object"},
        {SmallGame(R"([{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}])", kRooms),
         "game.json: objects[0].parent: its parents form a loop"},
        {SmallGame(R"([{"name": "a"}, {"name": "a"}])", kRooms),
         "game.json: objects[1].name: \"a\" is already the name of an object (game.json: objects[0])"},
        {SmallGame(kObjects, R"([{"name": "r", "layers": [{"name": "I", "type": "instances",
                                  "instances": [{"object": "c"}]}]}])"),
         "game.json: rooms[0].layers[0].instances[0].object: \"c\" is not an object"},
        {SmallGame(kObjects,
                   R"([{"name": "r", "colour": "red", "layers": [{"name": "B", "type": "background"}]}])"),
         "game.json: rooms[0].colour: colour \"red\" is not #RRGGBB"},
        {SmallGame(kObjects, R"([{"name": "r", "layers": [{"name": "T", "type": "tiles"}]}])"),
         "game.json: rooms[0].layers[0].type: \"tiles\" is not one of: instances, background, tilemap, "
         "assets, "
         "effect"},
        {SmallGame(kObjects,
                   R"([{"name": "r", "width": 0, "layers": [{"name": "B", "type": "background"}]}])"),
         "game.json: rooms[0].width: is 0, outside 1 to 1048576"},
        {R"({"sprites": [{"name": "s", "draw": {"shape": "star", "size": 8}}], "rooms": [], "objects": []})",
         "game.json: sprites[0].draw.shape: \"star\" is not one of: disc"},
        {SmallGame(kObjects, R"([{"name": "r", "physics": {"gravity": [1]}, "layers": [{"name": "B",
                                  "type": "background"}]}])"),
         "game.json: rooms[0].physics.gravity: must hold 2 numbers"},
        {R"({"texture_pages": [{"width": 8, "height": 8, "pattern": "stripes", "entries": []}], "rooms": [],
            "objects": []})",
         "game.json: texture_pages[0].pattern: \"stripes\" is not one of: checker"},
        {R"({"texture_pages": [{"width": 8, "height": 8, "pattern": "checker", "colours": ["#000000", "#FFFFFF"],
            "entries": [{"x": 4, "width": 5}]}], "rooms": [], "objects": []})",
         "game.json: texture_pages[0].entries[0].width: is 5, outside 1 to 4"},
        {SpriteWithSequence(R"({"tracks": [{"type": "frames", "keys": [{"image": 2}]}]})"),
         "game.json: sprites[0].sequence.tracks[0].keys[0].image: is 2, outside 0 to 1"},
        {SpriteWithSequence(R"({"tracks": [{"type": "group", "tracks": [{"type": "frames"}]}]})"),
         "game.json: sprites[0].sequence.tracks[0].tracks[0].type: a frames track stands at the root of a "
         "sprite's own sequence only"},
        {SpriteWithSequence(R"({"tracks": [{"type": "frames"}, {"type": "frames"}]})"),
         "game.json: sprites[0].sequence.tracks: a sprite's sequence holds one frames track"},
        {SpriteWithSequence(R"({"tracks": []}, "speed": 2)"),
         "game.json: sprites[0].speed: a sprite with its own sequence plays at the sequence's speed"},
        {R"({"sequences": [{"name": "q", "tracks": [{"type": "frames"}]}], "objects": )" + kObjects +
             R"(, "rooms": )" + kRooms + "}",
         "game.json: sequences[0].tracks[0].type: a frames track stands at the root of a sprite's own "
         "sequence "
         "only"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        std::vector<uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentText(k.json, names, &out, &error));
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));  // nothing written on a refusal
    }
}

// Files of the content folder that are not what the description takes them for: each refusal names
// the file, and for a table the line.
TEST(ContentRefusals, FilesThatAreNotWhatTheyClaimAreRefusedNamingTheFileAndLine) {
    const ContentNames names{kSmallNames, 2};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zv-content-files-" + std::to_string(::getpid()));
    const std::string root = folder.string();
    const std::string withTable = SmallGame(kObjects, kRooms).insert(1, R"("files": ["locale.csv"], )");
    const std::string header = "key,english,french\n";
    const struct {
        const char* what;
        std::string gameJson;  // empty: game.json is a folder
        std::string table;
        std::string expected;
    } cases[] = {
        {"game.json is a folder", "", "", root + "/game.json is a folder, not a file"},
        {"binary table", withTable, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         root + "/locale.csv: line 1: is not UTF-8 text"},
        {"control bytes", withTable, header + "a,b,c\nb,\x01\x02,c\n",
         root + "/locale.csv: line 3: is not text (it holds the byte 0x01)"},
        {"short row", withTable, header + "a,b,c\n\nb,\"x,\ny\"\nc,d,e\n",
         root + "/locale.csv: line 4: 2 fields, the first row has 3"},
        {"open quote", withTable, header + "a,\"b,c\n",
         root + "/locale.csv: line 2: a quoted field is never closed"},
        {"open quote before a quoted cell", withTable, header + "a,\"b,c\nd,e,f\ng,\"h\",i\n",
         root + "/locale.csv: line 2: a quoted field is never closed"},
        {"more rows than any", withTable,
         [&] {
             std::string rows = header;
             for (int i = 0; i <= 20000; ++i) rows += "r" + std::to_string(i) + ",b,c\n";
             return rows;
         }(),
         root + "/locale.csv: holds 20001 rows of texts, more than the 20000 a translation table may hold"},
        {"table is a folder", withTable, "", "\"locale.csv\" is a folder, not a file"},
        {"only the names of the columns", withTable, header,
         root + "/locale.csv: holds no row under its first (the columns' names)"},
        {"a zero byte in a cell", withTable, header + std::string("a,b\0b,c\n", 9),
         root + "/locale.csv: line 2: is not text (it holds the byte 0x00)"},
        {"a row of only its key", withTable, header + "a,b,c\nalone\n",
         root + "/locale.csv: line 3: 1 fields, the first row has 3"},
        {"a text over the bound", withTable, header + "a,b," + std::string(4097, 'x') + "\n",
         root +
             "/locale.csv: line 2: the french text of \"a\" holds 4097 bytes, more than the 4096 a text may "
             "hold"},
        {"a table over the bound", withTable, header + "a,b,c\n" + std::string((size_t{16} << 20) - 24, 'x'),
         root + "/locale.csv: holds 16777217 bytes, more than the 16777216 a translation table may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.gameJson.empty())
            std::filesystem::create_directory(folder / "game.json");
        else
            std::ofstream(folder / "game.json") << c.gameJson;
        if (c.table.empty())
            std::filesystem::create_directory(folder / "locale.csv");
        else
            std::ofstream(folder / "locale.csv", std::ios::binary) << c.table;
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentFolder(root, names, &out, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // The same table, whole, is taken as it stands.
    std::filesystem::remove_all(folder / "locale.csv");
    std::ofstream(folder / "locale.csv", std::ios::binary) << header + "a,\"b,\nc\",d\r\n";
    std::vector<uint8_t> out;
    std::string error;
    ContentSideFiles sideFiles;
    EXPECT_TRUE(Zvpack_BuildContentFolder(root, names, &out, &error, &sideFiles)) << error;
    EXPECT_EQ(sideFiles["locale.csv"], header + "a,\"b,\nc\",d\r\n");
    // Empty texts are built, and said; a row of nothing but empty texts is a label that shows nothing
    // when its key is no text's, and is said when it is a text's ("tr_").
    std::ofstream(folder / "locale.csv", std::ios::binary) << header + "a,b,\nc,,\nd,,x\ntr_e,,\n";
    ContentIds ids;
    EXPECT_TRUE(Zvpack_BuildContentFolder(root, names, &out, &error, &sideFiles, &ids)) << error;
    ASSERT_EQ(ids.notes.size(), 2u);
    EXPECT_EQ(ids.notes[0],
              root +
                  "/locale.csv: 2 texts are empty (the first: line 2, the french text of \"a\"); "
                  "the game shows the first language's text in their places, or the key");
    EXPECT_EQ(ids.notes[1], root + "/locale.csv: 1 row has no text in any language (the first: line 5, "
                                   "\"tr_e\"); the game shows its key");
    std::filesystem::remove_all(folder);
}

TEST(ContentRefusals, TheNamesListItselfMustBeUsable) {
    const char* const twice[] = {"zvl_Object_a_Create_0", "zvl_Object_a_Create_0"};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(Zvpack_BuildContentText(SmallGame(kObjects, kRooms), ContentNames{twice, 2}, &out, &error));
    EXPECT_NE(error.find("listed twice"), std::string::npos) << error;

    const ContentNames names{kSmallNames, 2};
    EXPECT_TRUE(Zvpack_BuildContentText(SmallGame(kObjects, kRooms), names, &out, &error)) << error;
    EXPECT_FALSE(Zvpack_BuildContentFolder("/nonexistent-folder", names, &out, &error));
    EXPECT_NE(error.find("cannot read /nonexistent-folder/game.json"), std::string::npos) << error;
}

}  // namespace

}  // namespace test_tools_content
