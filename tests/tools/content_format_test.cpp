// The content format as a whole: every refusal names its file, place and reason; asset ids follow the
// documented numbering across included files and pins, the header and manifest agree with the data
// file; objects' physics bodies and the options reach the runner's readers as written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/core/extension/extension_chunk.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/script/script.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "tools/zvpack/lib/content.h"

namespace test_tools_content_format {

namespace {

const char* const kNames[] = {"zvl_Object_obj_a_Create_0", "zvl_Script_scr_tool", "zvl_Object_obj_b_Step_0"};
const ContentNames kFunctions{kNames, 3};

const std::string kRoom = R"({"name": "rm", "layers": [{"name": "I", "type": "instances"}]})";

// A game.json with the given lists after one room.
std::string Game(const std::string& rest, const std::string& rooms = "[" + kRoom + "]") {
    return R"({"rooms": )" + rooms + (rest.empty() ? "" : ", " + rest) + "}";
}

class ContentFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("zv_format_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        Object_FreeAll();
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    std::string Folder() const { return folder_.string(); }
    std::filesystem::path folder_;
};

std::map<std::string, GameDataChunk> Chunks(std::vector<uint8_t>& bytes) {
    std::map<std::string, GameDataChunk> out;
    GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        out.emplace(GameData_ChunkName(c.id), c);
        return true;
    });
    return out;
}

TEST(ContentFormat, EveryRefusalNamesTheFileThePlaceAndWhatIsWrong) {
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {Game(R"("sprite": [])"), "game.json: sprite: unknown key (known here: general, options, include,"},
        {Game(R"("general": {"widht": 3})"),
         "game.json: general.widht: unknown key (known here: name, caption,"},
        {Game(R"("objects": [{"name": "obj_a", "soild": true}])"),
         "game.json: objects[0].soild: unknown key"},
        {Game(
             "",
             R"([{"name": "rm", "layers": [{"name": "I", "type": "instances", "instances": [{"object": "obj_a",
              "xx": 1}]}]}])"),
         "game.json: rooms[0].layers[0].instances[0].xx: unknown key"},
        {Game("", R"([{"name": "rm", "layers": [{"name": "B", "type": "background", "instances": []}]}])"),
         "game.json: rooms[0].layers[0].instances: unknown key (known here: name, type, depth, visible, x, "
         "y, hspeed, "
         "vspeed, effect, colour, sprite,"},
        {Game(R"("objects": [{"name": "2fast"}])"),
         "game.json: objects[0].name: \"2fast\" is not a usable name"},
        {Game(R"("objects": [{"name": "rm"}])"),
         "game.json: rooms[0].name: \"rm\" is already the name of an object (game.json: objects[0])"},
        {Game(R"("sounds": [{"name": "scr_tool"}])"),
         "game.json: sounds[0].name: \"scr_tool\" is already the name of a script (compiled function "
         "zvl_Script_scr_tool)"},
        {Game(R"("sounds": [{"name": "snd_a"}], "objects": [{"name": "obj_a", "sprite": "snd_a"}])"),
         "game.json: objects[0].sprite: \"snd_a\" is a sound, not a sprite"},
        {Game(R"("objects": [{"name": "obj_a", "index": 1}])"),
         "game.json: objects[0].index: is 1, but there are only 1 objects (indices 0 to 0)"},
        {Game(R"("objects": [{"name": "obj_a", "index": 0}, {"name": "obj_b", "index": 0}])"),
         "game.json: objects[1].index: 0 is pinned already by game.json: objects[0]"},
        {Game(R"("include": ["absent.json"])"), "game.json: include[0]: cannot read \"absent.json\""},
        {Game(R"("objects": [{"name": "obj_a", "physics": {"shape": "polygon", "points": [[0, 0], [10, 0],
              [5, 2], [10, 10], [0, 10]]}}])"),
         "game.json: objects[0].physics.points: the outline is not convex"},
        {Game(
             R"("objects": [{"name": "obj_a", "physics": {"shape": "box", "points": [[0, 0], [1, 0], [1, 1]]}}])"),
         "game.json: objects[0].physics.points: a box has 4 points, not 3"},
        {Game(R"("objects": [{"name": "obj_a", "physics": {"shape": "circle"}}])"),
         "game.json: objects[0].physics.radius: is missing"},
        {Game("", R"([{"name": "rm", "views": [{}, {}, {}, {}, {}, {}, {}, {}, {}], "layers": [{"name": "I",
              "type": "instances"}]}])"),
         "game.json: rooms[0].views: a room has at most 8 views"},
        {Game(
             "",
             R"([{"name": "rm", "views": [{"follow": "obj_z"}], "layers": [{"name": "I", "type": "instances"}]}])"),
         "game.json: rooms[0].views[0].follow: \"obj_z\" is not an object"},
        {Game("", R"([{"name": "rm", "layers": [{"name": "E", "type": "effect"}]}])"),
         "game.json: rooms[0].layers[0].effect: an effect layer needs its effect"},
        {Game("", R"([{"name": "rm", "layers": [{"name": "B", "type": "background", "tile_x": true}]}])"),
         "game.json: rooms[0].layers[0].tile_x: needs a \"sprite\""},
        {Game(
             "",
             R"([{"name": "rm", "layers": [{"name": "I", "type": "instances"}, {"name": "I", "type": "assets"}]}])"),
         "game.json: rooms[0].layers[1].name: \"I\" names another layer of this room too"},
        {Game(
             "",
             R"([{"name": "rm", "creation_code": "zvl_nothing", "layers": [{"name": "I", "type": "instances"}]}])"),
         "game.json: rooms[0].creation_code: zvl_nothing is not a compiled function of the game"},
        {Game(
             R"("sprites": [{"name": "s", "draw": {"shape": "disc", "size": 8}, "nine_slice": {"left": 5, "right": 4}}])"),
         "game.json: sprites[0].nine_slice.right: left and right overlap (8 pixels wide)"},
        {Game(R"("sprites": [{"name": "s", "width": 8, "height": 8,
                              "frames": [{"shapes": []}, {"shapes": [{"type": "circle", "radius": -3}]}]}])"),
         "game.json: sprites[0].frames[1].shapes[0].radius: is -3, outside 0 to 100000"},
        {Game(R"("particle_systems": [{"name": "ps"}])"),
         "game.json: particle_systems[0].emitters: is missing"},
        {Game(R"("particle_systems": [{"name": "ps", "emitters": [{"life": [9, 3]}]}])"),
         "game.json: particle_systems[0].emitters[0].life: the minimum 9 is above the maximum 3"},
        {Game(R"("particle_systems": [{"name": "ps", "emitters": [{"death": {"emitter": "smoke"}}]}])"),
         "game.json: particle_systems[0].emitters[0].death.emitter: \"smoke\" is not an emitter"},
        {Game(
             R"("particle_systems": [{"name": "ps", "emitters": [{"name": "e", "step": {"emitter": "e"}}]}])"),
         "game.json: particle_systems[0].emitters[0].step.emitter: a particle cannot make particles of its "
         "own "
         "type each step"},
        {Game(R"("particle_systems": [{"name": "ps", "emitters": [{"name": "e", "death": {"emitter": "e"}},
                                                                  {"name": "e"}]}])"),
         "game.json: particle_systems[0].emitters[0].death.emitter: \"e\" names more than one emitter"},
        {Game(R"("bytecode_scripts": [{"name": "bc", "code": "push.i 1\nfly.v"}])"),
         "game.json: bytecode_scripts[0].code: line 2"},
        {Game(R"("bytecode_scripts": [{"name": "bc"}])"),
         "game.json: bytecode_scripts[0]: a bytecode script has its \"code\" or a \"file\""},
        {Game(R"("extensions": [{"name": "x", "files": [{"file": "x.so", "functions": [{"name": "f",
              "arguments": ["real"]}]}]}])"),
         "game.json: extensions[0].files[0].functions[0].arguments[0]: must be \"number\" or \"text\""},
        {Game(R"("extensions": [{"name": "x", "options": [{"name": "o", "value": [1]}]}])"),
         "game.json: extensions[0].options[0].value: must be a bool, a number or a text"},
        {Game(R"("timelines": [{"name": "tl", "moments": [{"time": 5}, {"time": 5}]}])"),
         "game.json: timelines[0].moments[1].time: 5 does not come after the moment before (5)"},
        {Game(R"("animation_curves": [{"name": "ac", "channels": [{"points": [[0, 1], [1.5, 0]]}]}])"),
         "game.json: animation_curves[0].channels[0].points[1]: x is 1.5, outside 0 to 1"},
        {Game(R"("effects": [{"name": "_filter_tint", "definition": {"type": "filter"}}])"),
         "game.json: effects[0].name: \"_filter_tint\" is already a project filter"},
        {Game(
             R"("sequences": [{"name": "sq", "tracks": [{"type": "group", "tracks": [{"type": "moment"}]}]}])"),
         "game.json: sequences[0].tracks[0].tracks[0].type: a moment track stands at the sequence's root "
         "only"},
        {Game(
             R"("sequences": [{"name": "sq", "tracks": [{"type": "moment", "keys": [{"script": "obj_z"}]}]}])"),
         "game.json: sequences[0].tracks[0].keys[0].script: \"obj_z\" is not a script"},
        {Game(R"("sequences": [{"name": "sq", "tracks": [{"type": "message", "keys": [{"frame": 3}]}]}])"),
         "game.json: sequences[0].tracks[0].keys[0].message: is missing"},
        {Game("",
              R"([{"name": "rm", "layers": [{"name": "A", "type": "assets", "sequences": [{"x": 3}]}]}])"),
         "game.json: rooms[0].layers[0].sequences[0].sequence: is missing"},
        {Game(R"("options": {"window_colour": "white"})"),
         "game.json: options.window_colour: colour \"white\" is not #RRGGBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentText(c.json, kFunctions, &out, &error));
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(ContentFolder, AnIncludedFileIsNamedInItsErrors) {
    Write("objects.json", R"({"objects": [{"name": "obj_a"}, {"name": "obj_b", "parent": "obj_q"}]})");
    Write("game.json", Game(R"("include": ["objects.json"])"));
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &out, &error));
    EXPECT_EQ(error, Folder() + "/objects.json: objects[1].parent: \"obj_q\" is not an object");
    Write("objects.json", R"({"general": {}})");
    EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &out, &error));
    EXPECT_EQ(error.rfind(Folder() + "/objects.json: general: unknown key", 0), 0u) << error;
}

// Listing order across files (game.json, then the included files in order), pinned indices kept, the
// others filling the free ones; the header, the manifest and the data file agree.
TEST_F(ContentFolder, IdsFollowTheListingOrderAndThePinsInHeaderManifestAndDataFile) {
    Write("more.json", R"({"objects": [{"name": "obj_c"}, {"name": "obj_d", "index": 0}],
                           "sounds": [{"name": "snd_b", "seconds": 0.01}]})");
    Write("game.json",
          Game(R"("include": ["more.json"], "objects": [{"name": "obj_a"}, {"name": "obj_b", "index": 3}],
        "sounds": [{"name": "snd_a", "seconds": 0.01, "index": 1}],
        "texture_pages": [{"width": 8, "height": 8, "pattern": "checker", "colours": ["#000000", "#FFFFFF"],
                           "entries": [{"width": 4}, {"name": "tpe_half", "x": 4}]}])"));
    ContentIds ids;
    std::string error;
    ASSERT_TRUE(Zvpack_ContentIdsFolder(Folder(), kFunctions, "ids", &ids, &error)) << error;
    for (const char* line :
         {"namespace ids {", "constexpr int32_t obj_d = 0;", "constexpr int32_t obj_a = 1;",
          "constexpr int32_t obj_c = 2;", "constexpr int32_t obj_b = 3;", "constexpr int32_t snd_b = 0;",
          "constexpr int32_t snd_a = 1;", "constexpr int32_t rm = 0;", "constexpr int32_t scr_tool = 0;",
          "constexpr int32_t tpe_half = 1;"})
        EXPECT_NE(ids.header.find(line), std::string::npos) << line << "\n" << ids.header;
    EXPECT_NE(ids.manifest.find(R"("objects": {"obj_d": 0, "obj_a": 1, "obj_c": 2, "obj_b": 3})"),
              std::string::npos)
        << ids.manifest;

    std::vector<uint8_t> bytes;
    ContentIds built;
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error, nullptr, &built)) << error;
    EXPECT_EQ(built.manifest, ids.manifest);
    GameDataHeader header;
    ASSERT_TRUE(General_Parse(Chunks(bytes).at("GEN8"), &header));
    EXPECT_EQ(header.releaseFlag, 1)
        << "the debugger-off byte is set unless the content asks for the debugger";
    const GameDataChunk objt = Chunks(bytes).at("OBJT");
    Object_CreateTable();
    ASSERT_TRUE(Object_LoadChunk(ByteView{bytes.data(), bytes.size()}, objt.payloadOffset, objt.length, 17));
    const char* const expected[] = {"obj_d", "obj_a", "obj_c", "obj_b"};
    for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(Object_Get(i)->name, expected[i]);
}

// general.keep_aspect: the window shows the game at its own shape, a flag of the general chunk.
TEST_F(ContentFolder, KeepAspectSetsTheWindowFlag) {
    for (const bool keep : {false, true}) {
        Write("game.json",
              Game(std::string(R"("general": {"keep_aspect": )") + (keep ? "true" : "false") + "}"));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error)) << error;
        GameDataHeader header;
        ASSERT_TRUE(General_Parse(Chunks(bytes).at("GEN8"), &header));
        EXPECT_EQ((header.windowFlags & kGameFlagKeepAspect) != 0, keep);
    }
}

// general.object_order "name": objects by case-insensitive name across files, whatever their listing;
// a pinned object is an anchor the order must meet, so adding an object that sorts before it fails;
// other kinds keep listing order and their pins.
TEST_F(ContentFolder, ObjectsInNameOrderKeepTheirAnchors) {
    Write("more.json", R"({"objects": [{"name": "Zeta"}, {"name": "beta", "index": 1}],
                           "sprites": [{"name": "spr_z", "draw": {"shape": "disc", "size": 4}},
                                       {"name": "spr_a", "draw": {"shape": "disc", "size": 4}, "index": 0}]})");
    const std::string objects = R"([{"name": "Alpha"}, {"name": "gamma"}, {"name": "Delta", "index": 2}])";
    Write("game.json",
          Game(R"("general": {"object_order": "name"}, "include": ["more.json"], "objects": )" + objects));
    ContentIds ids;
    std::string error;
    ASSERT_TRUE(Zvpack_ContentIdsFolder(Folder(), kFunctions, "ids", &ids, &error)) << error;
    EXPECT_NE(ids.manifest.find(R"("objects": {"Alpha": 0, "beta": 1, "Delta": 2, "gamma": 3, "Zeta": 4})"),
              std::string::npos)
        << ids.manifest;
    EXPECT_NE(ids.manifest.find(R"("sprites": {"spr_a": 0, "spr_z": 1})"), std::string::npos) << ids.manifest;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error)) << error;
    const GameDataChunk objt = Chunks(bytes).at("OBJT");
    Object_CreateTable();
    ASSERT_TRUE(Object_LoadChunk(ByteView{bytes.data(), bytes.size()}, objt.payloadOffset, objt.length, 17));
    EXPECT_STREQ(Object_Get(2)->name, "Delta");
    EXPECT_STREQ(Object_Get(4)->name, "Zeta");

    // "Carrot" sorts before the anchor "Delta" and would move it.
    Write(
        "game.json",
        Game(
            R"("general": {"object_order": "name"}, "include": ["more.json"], "objects": [{"name": "Carrot"}, )" +
            objects.substr(1)));
    EXPECT_FALSE(Zvpack_ContentIdsFolder(Folder(), kFunctions, "ids", &ids, &error));
    EXPECT_EQ(error, Folder() +
                         "/game.json: objects[3].index: is 2, but in name order \"Delta\" is object 3 "
                         "(an anchor may not move)");
    EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
    Write("game.json", Game(R"("general": {"object_order": "size"})"));
    EXPECT_FALSE(Zvpack_ContentIdsFolder(Folder(), kFunctions, "ids", &ids, &error));
    EXPECT_EQ(error, Folder() + "/game.json: general.object_order: is \"size\", not \"listing\" or \"name\"");
}

// "files" are written beside the data file byte for byte; a path out of the folder or a missing file
// is refused.
TEST_F(ContentFolder, ListedFilesAreWrittenBesideTheDataFile) {
    const std::string table = "key,english\r\ntr_a,\"A, \"\"quoted\"\"\"\n\xEF\xBB\xBF";
    Write("table.csv", table);
    Write("game.json", Game(R"("files": ["table.csv"])"));
    std::vector<uint8_t> bytes;
    std::string error;
    ContentSideFiles side;
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error, &side)) << error;
    ASSERT_EQ(side.count("table.csv"), 1u);
    EXPECT_EQ(side.at("table.csv"), table);
    for (const auto& [files, says] : std::vector<std::pair<std::string, std::string>>{
             {R"(["../table.csv"])",
              R"(game.json: files[0]: "../table.csv" is not a file name of the folder)"},
             {R"(["absent.csv"])", R"(game.json: files[0]: cannot read "absent.csv")"}}) {
        Write("game.json", Game(R"("files": )" + files));
        EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error, &side));
        EXPECT_EQ(error, Folder() + "/" + says);
    }
}

// A filter of the content with a pixel stage of its own: its shader "<name>_shader" joins the shader
// table beside its definition; a refused source, a missing file or a non-filter are named errors.
TEST_F(ContentFolder, AFiltersOwnShaderJoinsTheShaderTable) {
    Write("dim.frag", R"(#version 450 core
layout(std140, binding = 16) uniform Dim { float g_Amount; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() { vec4 c = texture(zv_BaseTexture, v_uv); o_colour = vec4(c.rgb * g_Amount, c.a); }
)");
    Write("broken.frag", "#version 450 core\nvoid main() { nonsense; }\n");
    const auto game = [](const std::string& fragment, const char* type = "filter") {
        return Game(
            R"("effects": [{"name": "_filter_dim", "fragment": ")" + fragment +
            R"(", "definition": {"type": ")" + type +
            R"(", "parameters": [{"name": "g_Amount", "type": "float", "elements": 1, "default": 0.5}]}}])");
    };
    Write("game.json", game("dim.frag"));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error)) << error;
    const std::string all(bytes.begin(), bytes.end());
    EXPECT_NE(all.find("_filter_dim_shader"), std::string::npos);
    EXPECT_NE(all.find("\"name\":\"_filter_dim\""), std::string::npos);
    const struct {
        std::string json;
        std::string says;
    } cases[] = {
        {game("broken.frag"), "game.json: effects[0].fragment: "},
        {game("absent.frag"), "game.json: effects[0].fragment: cannot read \"absent.frag\""},
        {game("dim.frag", "effect"),
         "game.json: effects[0].fragment: only a filter (\"type\": \"filter\") has a shader of its own"},
    };
    for (const auto& c : cases) {
        Write("game.json", c.json);
        EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
        EXPECT_EQ(error.rfind(Folder() + "/" + c.says, 0), 0u) << error;
    }
}

// Every file the description names is read only when it is a regular file within the size bound: a
// pipe would hold the build for ever, a link to an endless device would fill the memory.
TEST_F(ContentFolder, EveryNamedFileIsReadOnlyWhenRegularAndWithinTheBound) {
    const struct {
        const char* what;
        std::string json;
        const char* place;
    } kinds[] = {
        {"outline table",
         Game(R"("sprites": [{"name": "spr_cup", "outline": {"file": "x.json", "fill": "#336699"}}])"),
         "sprites[0].outline.file: "},
        {"picture", Game(R"("sprites": [{"name": "spr_p", "file": "x.json"}])"), "sprites[0]"},
        {"skeleton",
         Game(R"("sprites": [{"name": "spr_k", "skeleton": {"json": "x.json", "atlas": "x.json"}}])"),
         "sprites[0].skeleton.json: "},
        {"sound", Game(R"("sounds": [{"name": "snd_a", "file": "x.json"}])"), "sounds[0].file: "},
        {"bytecode", Game(R"("bytecode_scripts": [{"name": "bc", "file": "x.json"}])"),
         "bytecode_scripts[0].file: "},
        {"fragment shader",
         Game(
             R"("effects": [{"name": "_filter_dim", "fragment": "x.json", "definition": {"type": "filter"}}])"),
         "effects[0].fragment: "},
        {"include", Game(R"("include": ["x.json"])"), "include[0]: "},
        {"font", Game(R"("fonts": [{"name": "fnt_x", "file": "x.json", "size": 10}])"), "fonts[0].file: "},
        {"listed file", Game(R"("files": ["x.json"])"), "files[0]: "},
    };
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    } damages[] = {
        {"pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"endless device",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "\"x.json\" leads outside the content folder, which alone the build reads"},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "is a folder, not a file"},
        {"over the bound",
         [](const std::filesystem::path& p) {
             std::ofstream(p, std::ios::binary) << "{}";
             std::filesystem::resize_file(p, (uint64_t{64} << 20) + 1);  // sparse: nothing is written
         },
         "is larger than "},
        {"link out of the folder",
         [](const std::filesystem::path& p) {
             std::ofstream(p.parent_path().parent_path() / "outside.json") << "{}";
             std::filesystem::create_symlink(p.parent_path().parent_path() / "outside.json", p);
         },
         "\"x.json\" leads outside the content folder, which alone the build reads"},
    };
    for (const auto& k : kinds) {
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(k.what) + ", " + d.what);
            std::filesystem::remove_all(folder_ / "x.json");
            d.make(folder_ / "x.json");
            Write("game.json", k.json);
            std::vector<uint8_t> bytes;
            std::string error;
            EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
            EXPECT_NE(error.find(k.place), std::string::npos) << error;
            EXPECT_NE(error.find(d.says), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(folder_ / "x.json");
    // Named by a way up or by an absolute path, a file outside the folder is not read either.
    std::ofstream(folder_.parent_path() / "outside.json") << "{}";
    for (const auto& k : kinds) {
        for (const std::string& name : {std::string("../outside.json"), std::string("a/../../outside.json"),
                                        (folder_.parent_path() / "outside.json").string()}) {
            SCOPED_TRACE(std::string(k.what) + ", " + name);
            std::string json = k.json;
            for (size_t at; (at = json.find("x.json")) != std::string::npos;) json.replace(at, 6, name);
            Write("game.json", json);
            std::vector<uint8_t> bytes;
            std::string error;
            EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
            EXPECT_NE(error.find(k.place), std::string::npos) << error;
            // The installed font files are the one thing a font may name by its absolute path.
            // A listed file is a name of the folder itself, never a path.
            const bool installed = name[0] == '/' && std::string(k.what) == "font";
            const bool listed = std::string(k.what) == "listed file";
            EXPECT_NE(error.find(installed ? ": not a font"
                                 : listed  ? "\"" + name + "\" is not a file name of the folder"
                                           : "\"" + name + "\" is outside the content folder"),
                      std::string::npos)
                << error;
        }
    }
    std::filesystem::remove(folder_.parent_path() / "outside.json");
}

TEST_F(ContentFolder, PhysicsBodiesAndMasksReachTheObjectTable) {
    Write("game.json", Game(R"("sprites": [{"name": "spr_m", "draw": {"shape": "disc", "size": 4}}],
      "objects": [
        {"name": "obj_a", "mask": "spr_m", "solid": true, "visible": false, "persistent": true, "depth": -7,
         "physics": {"shape": "circle", "centre": [2, 3], "radius": 9, "density": 0.8, "restitution": 0.4,
                     "friction": 0.6, "linear_damping": 0.3, "angular_damping": 0.2, "group": -2,
                     "sensor": true, "kinematic": true, "awake": false}},
        {"name": "obj_b", "parent": "obj_a",
         "physics": {"shape": "polygon", "points": [[0, 0], [10, 0], [12, 8], [0, 6]]}}])"));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error)) << error;
    const GameDataChunk objt = Chunks(bytes).at("OBJT");
    Object_CreateTable();
    ASSERT_TRUE(Object_LoadChunk(ByteView{bytes.data(), bytes.size()}, objt.payloadOffset, objt.length, 17));
    const CObject* a = Object_Get(0);
    EXPECT_EQ(a->maskIndex, 0);
    EXPECT_EQ(a->depth, -7);
    EXPECT_TRUE(a->usesPhysics);
    EXPECT_EQ(a->shape, 0u);
    ASSERT_EQ(a->pointCount, 2);
    EXPECT_EQ(a->physicsPoints[0].x, 2.0f);
    EXPECT_EQ(a->physicsPoints[0].y, 3.0f);
    EXPECT_EQ(a->physicsPoints[1].x, 9.0f);
    EXPECT_FLOAT_EQ(a->density, 0.8f);
    EXPECT_FLOAT_EQ(a->restitution, 0.4f);
    EXPECT_FLOAT_EQ(a->friction, 0.6f);
    EXPECT_FLOAT_EQ(a->linearDamping, 0.3f);
    EXPECT_FLOAT_EQ(a->angularDamping, 0.2f);
    EXPECT_EQ(a->collisionGroup, -2);
    EXPECT_TRUE(a->sensor);
    EXPECT_TRUE(a->kinematic);
    EXPECT_FALSE(a->awake);
    const CObject* b = Object_Get(1);
    EXPECT_EQ(b->parentIndex, 0);
    EXPECT_EQ(b->shape, 2u);
    ASSERT_EQ(b->pointCount, 4);
    EXPECT_EQ(b->physicsPoints[2].x, 12.0f);
    EXPECT_EQ(b->physicsPoints[2].y, 8.0f);
}

// The debugger-off byte (GEN8) from the content or the build switch, and the options by name.
// Bytecode scripts follow the compiled ones (a pin moves them); extension functions are numbered over
// every package in listing order.
TEST(ContentFormat, BytecodeScriptsAndExtensionsReachTheirReaders) {
    const std::string game =
        Game(R"("bytecode_scripts": [{"name": "bc_one", "code": "push.i 1\nconv.i.v\nret.v"},
                                                   {"name": "bc_zero", "index": 0, "code": "exit.i"}],
      "extensions": [{"name": "pkg", "version": "3.1", "files": [{"file": "lib.so", "init": "go", "functions": [
          {"name": "ext_a", "external": "a_impl", "returns": "text", "arguments": ["text", "number"]},
          {"name": "ext_b", "call": "decorated"}]}], "options": [{"name": "flag", "value": false}]},
        {"name": "more", "folder": "elsewhere", "files": [{"file": "more.so", "functions": [{"name": "ext_c"}]}]}])");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(game, kFunctions, &bytes, &error)) << error;
    std::map<std::string, GameDataChunk> chunks = Chunks(bytes);

    const GameDataChunk& scpt = chunks.at("SCPT");
    Script_Init();
    ASSERT_TRUE(Script_LoadChunk(bytes.data(), bytes.size(), scpt.payloadOffset, scpt.length));
    ASSERT_EQ(Script_GetCount(), 3);
    // bc_zero pinned to 0; the compiled scr_tool and bc_one fill 1 and 2. Bytecode entries follow the
    // three compiled functions' entries.
    EXPECT_STREQ(Script_GetName(100000), "bc_zero");
    EXPECT_EQ(Script_GetRecord(0)->codeIndex, 4);
    EXPECT_STREQ(Script_GetName(100001), "scr_tool");
    EXPECT_EQ(Script_GetRecord(1)->codeIndex, 1);
    EXPECT_STREQ(Script_GetName(100002), "bc_one");
    EXPECT_EQ(Script_GetRecord(2)->codeIndex, 3);
    Script_Free();

    const GameDataChunk& extn = chunks.at("EXTN");
    std::string why;
    ASSERT_TRUE(Extension_LoadChunk(bytes.data(), bytes.size(), extn.payloadOffset, extn.length, &why))
        << why;
    ASSERT_EQ(ExtensionPackageTable.count, 2);
    const CExtensionPackage* pkg = Extension_PackageAt(0);
    EXPECT_STREQ(pkg->GetName(), "pkg");
    EXPECT_STREQ(pkg->GetFolderName(), "pkg");
    EXPECT_STREQ(pkg->GetVersion(), "3.1");
    ASSERT_EQ(pkg->GetFileCount(), 1);
    const CExtensionFile* file = pkg->GetFile(0);
    EXPECT_STREQ(file->GetFileName(), "lib.so");
    EXPECT_STREQ(file->GetInitName(), "go");
    ASSERT_EQ(file->GetFunctionCount(), 2);
    const CExtensionFunction* a = file->GetFunction(0);
    EXPECT_STREQ(a->GetName(), "ext_a");
    EXPECT_STREQ(a->GetExternalName(), "a_impl");
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(a->GetKind(), 12);
    EXPECT_EQ(a->GetReturnType(), 1);
    EXPECT_EQ(a->GetArgCount(), 2);
    EXPECT_EQ(a->GetArgType(0), 1);
    EXPECT_EQ(a->GetArgType(1), 2);
    EXPECT_STREQ(file->GetFunction(1)->GetExternalName(), "ext_b");
    EXPECT_NE(file->GetFunction(1)->GetKind(), 12);
    ASSERT_EQ(pkg->GetOptionCount(), 1);
    EXPECT_EQ(pkg->GetOption(0)->GetKind(), 0);
    const CExtensionPackage* more = Extension_PackageAt(1);
    EXPECT_STREQ(more->GetFolderName(), "elsewhere");
    EXPECT_EQ(more->GetFile(0)->GetFunction(0)->GetId(), 2);
    Extension_FreePackages();
}

TEST(ContentFormat, OptionsAndTheDebuggerByteReachTheirReaders) {
    const std::string json = Game(R"("general": {"debugger": true}, "options": {"full_screen": true,
        "show_cursor": false, "errors_are_fatal": true, "window_colour": "#102030", "constants": {"LEVEL": "3"}})");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(json, kFunctions, &bytes, &error)) << error;
    std::map<std::string, GameDataChunk> chunks = Chunks(bytes);
    GameDataHeader header;
    ASSERT_TRUE(General_Parse(chunks.at("GEN8"), &header));
    EXPECT_EQ(header.releaseFlag, 0);
    Option_SetDefaults();
    ASSERT_TRUE(Option_LoadChunk(chunks.at("OPTN")));
    EXPECT_TRUE(g_Options.fullScreen);
    EXPECT_FALSE(g_Options.showCursor);
    EXPECT_TRUE(g_Options.errorsAreFatal);
    EXPECT_TRUE(g_Options.altEnterTogglesFullScreen);  // untouched: the default stays
    EXPECT_EQ(g_Options.windowColour, 0x302010u);
    ASSERT_EQ(g_Options.constantNames.size(), 1u);
    EXPECT_EQ(g_Options.constantNames[0], "LEVEL");
    EXPECT_EQ(g_Options.constantValues[0], "3");
    Option_SetDefaults();

    // The build switch clears it whatever the content says (set unless asked for: see above).
    ASSERT_TRUE(Zvpack_BuildContentText(Game(""), kFunctions, &bytes, &error, "", nullptr, nullptr, true))
        << error;
    ASSERT_TRUE(General_Parse(Chunks(bytes).at("GEN8"), &header));
    EXPECT_EQ(header.releaseFlag, 0);
}

// Sounds of a named group go into that group's file beside the data file, each at its slot there;
// the others stay in the data file; the group table names the default group first.
TEST(ContentFormat, SoundsOfAGroupGoIntoItsFile) {
    const std::string json = Game(R"("audio_groups": [{"name": "ag_music"}],
        "sounds": [{"name": "snd_a", "seconds": 0.01}, {"name": "snd_b", "seconds": 0.01, "group": "ag_music"},
                   {"name": "snd_c", "seconds": 0.01, "group": "ag_music"}])");
    std::vector<uint8_t> bytes;
    std::string error;
    ContentSideFiles side;
    ASSERT_TRUE(Zvpack_BuildContentText(json, kFunctions, &bytes, &error, "", &side)) << error;
    ASSERT_EQ(side.count("audiogroup1.dat"), 1u);
    EXPECT_EQ(side.at("audiogroup1.dat").substr(0, 4), "FORM");
    std::map<std::string, GameDataChunk> chunks = Chunks(bytes);
    const auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const size_t agrp = chunks.at("AGRP").payloadOffset;
    ASSERT_EQ(word(agrp), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + word(word(agrp + 8))), "ag_music");
    const size_t sond = chunks.at("SOND").payloadOffset;
    ASSERT_EQ(word(sond), 3u);
    const uint32_t expected[3][2] = {{0, 0}, {1, 0}, {1, 1}};  // group, slot
    for (size_t i = 0; i < 3; ++i) {
        const size_t record = word(sond + 4 + 4 * i);
        EXPECT_EQ(word(record + 28), expected[i][0]) << i;
        EXPECT_EQ(word(record + 32), expected[i][1]) << i;
    }
    EXPECT_EQ(word(chunks.at("AUDO").payloadOffset), 1u);  // snd_a alone in the data file

    EXPECT_FALSE(Zvpack_BuildContentText(Game(R"("audio_groups": [{"name": "ag", "index": 0}])"), kFunctions,
                                         &bytes, &error));
    EXPECT_EQ(error, "game.json: audio_groups[0].index: 0 is pinned already by the default audio group");
}

// Texture groups by name: each group lists its members and the pages their images were packed onto,
// a group's images on pages of its own; images no member names stay with the default group.
TEST(ContentFormat, TextureGroupsListTheirMembersAndPages) {
    const std::string json = Game(R"("texture_groups": [{"name": "tg_ui"}],
        "sprites": [{"name": "spr_a", "draw": {"shape": "disc", "size": 4}},
                    {"name": "spr_b", "draw": {"shape": "disc", "size": 4}, "texture_group": "tg_ui"}],
        "texture_pages": [{"width": 8, "height": 8, "pattern": "checker", "colours": ["#000000", "#FFFFFF"],
                           "entries": [{}]}])");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(json, kFunctions, &bytes, &error)) << error;
    ASSERT_TRUE(TextureGroupInfo_LoadChunk(Chunks(bytes).at("TGIN")));
    ASSERT_EQ(TextureGroup_Count(), 2);
    int32_t index = -1;
    const TextureGroup* ui = TextureGroup_FindByName("tg_ui", &index);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ui->sprites, (std::vector<int32_t>{1}));
    EXPECT_EQ(ui->textures, (std::vector<int32_t>{2}));  // the default group's pages first
    const TextureGroup* fallback = TextureGroup_Get(0);
    EXPECT_EQ(fallback->name, "Default");
    EXPECT_EQ(fallback->sprites, (std::vector<int32_t>{0}));
    // The checker page, then the page of spr_a's white disc (white images keep to pages of their own).
    EXPECT_EQ(fallback->textures, (std::vector<int32_t>{0, 1}));
    TextureGroup_FreeAll();
    EXPECT_FALSE(
        Zvpack_BuildContentText(Game(R"("sprites": [{"name": "s", "draw": {"shape": "disc", "size": 4},
        "texture_group": "tg_none"}])"),
                                kFunctions, &bytes, &error));
    EXPECT_EQ(error, "game.json: sprites[0].texture_group: \"tg_none\" is not a texture group");
    // A label names the group in the data file where its asset name would clash with another asset's.
    const char* labelled = R"("texture_groups": [{"name": "tg_arena", "label": "Arena"}],
        "sprites": [{"name": "spr_a", "draw": {"shape": "disc", "size": 4}, "texture_group": "tg_arena"}])";
    const char* arenaRoom = R"([{"name": "Arena", "layers": [{"name": "I", "type": "instances"}]}])";
    ASSERT_TRUE(Zvpack_BuildContentText(Game(labelled, arenaRoom), kFunctions, &bytes, &error)) << error;
    ASSERT_TRUE(TextureGroupInfo_LoadChunk(Chunks(bytes).at("TGIN")));
    const TextureGroup* arena = TextureGroup_FindByName("Arena", &index);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->sprites, (std::vector<int32_t>{0}));
    EXPECT_EQ(TextureGroup_FindByName("tg_arena", &index), nullptr);
    TextureGroup_FreeAll();
    const struct {
        const char* group;
        const char* error;
    } refused[] = {
        {R"({"name": "tg_a", "label": ""})",
         "game.json: texture_groups[0].label: must hold 1 to 199 characters"},
        {R"({"name": "tg_a", "lable": "A"})",
         "game.json: texture_groups[0].lable: unknown key (known here: name, index, label, page_size)"},
        {R"({"name": "tg_a", "page_size": 100})",
         "game.json: texture_groups[0].page_size: is 100, outside 256 to 4096"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(Zvpack_BuildContentText(Game(std::string(R"("texture_groups": [)") + r.group + "]"),
                                             kFunctions, &bytes, &error));
        EXPECT_EQ(error, r.error);
    }
}

}  // namespace

// A sprite drawn from an outline table of the folder: one frame round the table's origin, which is the
// sprite's origin; a table that cannot be read, or holds no polygons, is refused with its place.
TEST_F(ContentFolder, SpritesDrawnFromAnOutlineTable) {
    std::filesystem::create_directories(folder_ / "arenas");
    Write("arenas/cup.json",
          R"({"script": "cup", "polygons": [[[-30.5, -10], [-20, -10], [-20, 20], [-30.5, 20]],
                                                                [[-20, 10], [25, 10], [25, 20], [-20, 20]]]})");
    Write("arenas/none.json", R"({"script": "none", "polygons": []})");
    const auto sprite = [](const std::string& outline) {
        return Game(R"("sprites": [{"name": "spr_cup", "outline": )" + outline + "}]");
    };
    std::vector<uint8_t> bytes;
    std::string error;
    Write("game.json", sprite(R"({"file": "arenas/cup.json", "fill": "#336699", "margin": 2})"));
    ASSERT_TRUE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error)) << error;
    const struct {
        std::string outline;
        std::string says;
    } refused[] = {
        {R"({"file": "arenas/gone.json", "fill": "#336699"})",
         "sprites[0].outline.file: cannot read \"arenas/gone.json\""},
        {R"({"file": "arenas/none.json", "fill": "#336699"})",
         "sprites[0].outline.file: \"arenas/none.json\" holds no list of \"polygons\""},
        {R"({"file": "arenas/cup.json", "colour": "#336699"})", "sprites[0].outline.colour: unknown key"},
        {R"({"file": "arenas/many.json", "fill": "#336699"})",
         "sprites[0].outline.file: \"arenas/many.json\" holds more than 4096 points"},
        {R"({"file": "arenas/huge.json", "fill": "#336699"})",
         "sprites[0].outline.file: \"arenas/huge.json\" is larger than 1 MiB"},
    };
    // One polygon of a point more than an outline may hold, and a million points.
    const auto polygon = [](int n) {
        std::string text = R"({"polygons": [[)";
        for (int i = 0; i < n; ++i)
            text += (i ? "," : "") + std::string("[") + std::to_string(i % 100) + ", 1]";
        return text + "]]}";
    };
    Write("arenas/many.json", polygon(4097));
    Write("arenas/huge.json", polygon(1000000));
    for (const auto& r : refused) {
        SCOPED_TRACE(r.outline);
        Write("game.json", sprite(r.outline));
        EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
    Write("game.json",
          Game(R"("sprites": [{"name": "spr_cup", "outline": {"file": "arenas/cup.json", "fill": "#336699"},
                                              "width": 8}])"));
    EXPECT_FALSE(Zvpack_BuildContentFolder(Folder(), kFunctions, &bytes, &error));
    EXPECT_NE(error.find("sprites[0].width: a sprite drawn from an outline has one frame of its size"),
              std::string::npos)
        << error;
}

}  // namespace test_tools_content_format
