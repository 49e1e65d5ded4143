// Texture groups (TGIN) and backgrounds (BGND): what zvpack writes, the runner's readers give back,
// and damaged chunks are refused with a reason.
#include <cstring>

#include "runner/graphics/device/startup.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/tileset/background.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "tests/tools/datafile_fixture.h"

namespace test_tools_tgin_bgnd {

namespace {

class TextureChunks : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        GR_InstallStartupHooks();
    }
    void TearDown() override {
        Background_FreeAll();
        TextureGroup_FreeAll();
        GR_Texture_ForgetAll();
        GR_TPE_ForgetAll();
        Texture_SetPageHooks({});
        DataFileTest::TearDown();
    }
};

// A plain background, an empty slot, an animated tileset and a second tileset named like the first
// but for case.
std::vector<uint8_t> Backgrounds(DataFileWriter& w, int32_t tileCount = 3) {
    Zvpack_WriteGEN8(w, DataFileTest::General());
    std::vector<size_t> at = Zvpack_WriteTPAG(
        w, {{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0}, {8, 4, 40, 20, 0, 0, 40, 20, 40, 20, 0}});
    BackgroundInfo plain;
    plain.name = "bg_sky";
    plain.entry = {"TPAG", at[0]};
    plain.tilesetVersion = 1;
    BackgroundInfo tiles;
    tiles.name = "ts_ground";
    tiles.entry = {"TPAG", at[1]};
    tiles.tileWidth = 8;
    tiles.tileHeight = 8;
    tiles.tileHSeparator = 2;
    tiles.tileVSeparator = 1;
    tiles.tileColumns = 3;
    tiles.framesPerTile = 2;
    tiles.tileCount = tileCount;
    tiles.collisionSprite = 4;
    tiles.frameLengthMicroseconds = 250000;
    tiles.frames = {0, 0, 1, 1, 2, 1};
    BackgroundInfo twin = tiles;
    twin.name = "TS_GROUND";
    if (tileCount == 3) twin.frames.clear();  // the identity table zvpack writes by default
    Zvpack_WriteBGND(w, {plain, std::nullopt, tiles, twin});
    return w.Build();
}

TEST_F(TextureChunks, BackgroundsAndTilesetsRoundTrip) {
    DataFileWriter w;
    ASSERT_TRUE(Load(Backgrounds(w))) << GameData_LastError().message;
    ASSERT_EQ(Background_Count(), 4);
    const CBackground* sky = Tileset_Data(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetWidth(), 64);
    EXPECT_EQ(sky->GetHeight(), 32);
    EXPECT_TRUE(sky->preload);
    // Version 1: no tileset fields.
    EXPECT_EQ(sky->tileWidth, 0);
    EXPECT_EQ(sky->furtherValue, -1);
    EXPECT_TRUE(sky->frames.empty());
    EXPECT_TRUE(GR_TPE_IsKnown(sky->entry));
    EXPECT_EQ(sky->GetTexture(), static_cast<int64_t>(reinterpret_cast<intptr_t>(sky->entry)));

    EXPECT_EQ(Tileset_Data(1), nullptr);
    EXPECT_FALSE(Tileset_Exists(1));
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(9), "<undefined>");
    std::vector<int32_t> ids;
    Background_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));

    const CBackground* ground = Tileset_Data(2);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetWidth(), 40);
    EXPECT_EQ(ground->tileWidth, 8);
    EXPECT_EQ(ground->tileHSeparator, 2);
    EXPECT_EQ(ground->tileVSeparator, 1);
    EXPECT_EQ(ground->tileColumns, 3);
    EXPECT_EQ(ground->frameCount, 2);
    EXPECT_EQ(ground->tileCount, 3);
    EXPECT_EQ(ground->furtherValue, 4);
    EXPECT_EQ(ground->frameLength, 250000);
    EXPECT_EQ(ground->frames, (std::vector<int32_t>{0, 0, 1, 1, 2, 1}));
    // The twin's table is the identity zvpack writes by default.
    EXPECT_EQ(Tileset_Data(3)->frames, (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));

    EXPECT_EQ(Background_FindByName("ts_ground"), 2);
    EXPECT_EQ(Background_FindByName("TS_GROUND"), 3);
    EXPECT_EQ(Background_FindByName("Ts_Ground"), -1);
    EXPECT_EQ(Background_FindByName(nullptr), -1);
}

TEST_F(TextureChunks, TilesPickTheirAnimationFrameAndRectangle) {
    DataFileWriter w;
    ASSERT_TRUE(Load(Backgrounds(w))) << GameData_LastError().message;
    const CBackground* ground = Tileset_Data(2);
    struct Case {
        int32_t tile, frame, shown;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {2, 0, 2}, {2, 1, 1}, {2, 3, 1}, {2, -1, 1}, {3, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Tileset_TileAt(ground, c.tile, c.frame), c.shown) << c.tile << "," << c.frame;
    EXPECT_EQ(Tileset_FrameAt(ground, 0), 0);
    EXPECT_EQ(Tileset_FrameAt(ground, 260000), 1);
    EXPECT_EQ(Tileset_FrameAt(ground, 510000), 0);
    float left = 0, top = 0;
    Tileset_TileRect(ground, 4, &left, &top);  // column 1, row 1
    EXPECT_EQ(left, 1 * (2 * 2 + 8) + 2);
    EXPECT_EQ(top, 1 * (2 * 1 + 8) + 1);
}

TEST_F(TextureChunks, DamagedBackgroundsAreRefused) {
    // A tile count whose frames table runs past the end of the file.
    DataFileWriter w;
    std::vector<uint8_t> bytes = Backgrounds(w, 1 << 20);
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(GameData_LastError().message.find("Damaged BGND chunk"), std::string::npos)
        << GameData_LastError().message;
    EXPECT_EQ(Background_Count(), 0);

    // A record offset pointing past the end.
    Reset();
    GR_InstallStartupHooks();
    DataFileWriter cut;
    std::vector<uint8_t> second = Backgrounds(cut);
    const size_t payload = cut.PayloadOffset("BGND");
    const uint32_t far = static_cast<uint32_t>(second.size() + 100);
    std::memcpy(second.data() + payload + 4, &far, 4);
    EXPECT_FALSE(Load(second));
    EXPECT_NE(GameData_LastError().message.find("background 0"), std::string::npos);
}

std::vector<uint8_t> Groups(DataFileWriter& w, uint32_t version = 1) {
    Zvpack_WriteGEN8(w, DataFileTest::General());
    TexturePageInfo external;
    external.width = 16;
    external.height = 16;
    external.group = 3;
    Zvpack_WriteTXTR(w, {external, external, external});
    TextureGroupInfo runner;
    runner.name = "__KK__builtin";
    runner.textures = {0};
    TextureGroupInfo level;
    level.name = "Level1";
    level.directory = "pages";
    level.loadType = 1;
    level.textures = {2, 1};
    level.sprites = {5};
    level.fonts = {1, 2};
    level.tilesets = {7};
    Zvpack_WriteTGIN(w, {runner, level}, version);
    return w.Build();
}

TEST_F(TextureChunks, GroupsRoundTripAndLearnTheirPages) {
    DataFileWriter w;
    ASSERT_TRUE(Load(Groups(w))) << GameData_LastError().message;
    ASSERT_EQ(TextureGroup_Count(), 2);
    int32_t index = -1;
    TextureGroup* level = TextureGroup_FindByName("LEVEL1", &index);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(level->directory, "pages");
    EXPECT_EQ(level->extension, ".png");
    EXPECT_EQ(level->loadType, kTextureGroupLoadDynamic);
    EXPECT_EQ(level->sprites, (std::vector<int32_t>{5}));
    EXPECT_EQ(level->fonts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(level->tilesets, (std::vector<int32_t>{7}));
    EXPECT_EQ(level->loaded, 0);  // dynamic: its page files are not read yet
    ASSERT_EQ(level->textures.size(), 2u);
    const TexturePage* page = GR_Texture_Find(level->textures[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fileIndex, 2);
    EXPECT_EQ(page->group, 1);
    EXPECT_EQ(page->internal, 0);
    EXPECT_EQ(GR_Texture_Find(TextureGroup_Get(0)->textures[0])->internal, 1);
    EXPECT_EQ(TextureGroup_FindByTexture(level->textures[1]), level);
    EXPECT_EQ(TextureGroup_FindByName(nullptr, &index), nullptr);
    EXPECT_EQ(index, -1);

    char name[kTextureGroupFileMax];
    ASSERT_TRUE(TextureGroupFile_Name(level->textures[0], name, sizeof name));
    EXPECT_STREQ(name, "pages/Level1_3.png");
}

TEST_F(TextureChunks, GroupsOfALaterVersionOrDamagedListsLeaveNone) {
    DataFileWriter w;
    ASSERT_TRUE(Load(Groups(w, 2))) << GameData_LastError().message;
    EXPECT_EQ(TextureGroup_Count(), 0);

    Reset();
    GR_InstallStartupHooks();
    DataFileWriter broken;
    std::vector<uint8_t> bytes = Groups(broken);
    // The second group's texture-list offset (record word 4) points past the end of the file.
    const size_t payload = broken.PayloadOffset("TGIN");
    uint32_t record = 0;
    std::memcpy(&record, bytes.data() + payload + 12, 4);
    const uint32_t far = static_cast<uint32_t>(bytes.size() - 2);
    std::memcpy(bytes.data() + record + 16, &far, 4);
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(GameData_LastError().message.find("Damaged TGIN chunk"), std::string::npos)
        << GameData_LastError().message;
    EXPECT_EQ(TextureGroup_Count(), 0);
}

}  // namespace

}  // namespace test_tools_tgin_bgnd
