// Tilesets in the content format: a PNG of tiles becomes an image with a border repeated around each
// tile, a BGND record the runner reads back, and a tilemap layer that names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/tileset/background.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/tools/page_entries.h"
#include "tools/zvpack/lib/content.h"

namespace test_tools_content_tilesets {

namespace {

class ContentTilesets : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zv_tilesets_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        // Two 2 x 2 tiles side by side: red and green.
        std::vector<uint32_t> px(4 * 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                px[static_cast<size_t>(y * 4 + x)] = x < 2 ? 0xFF0000FFu : 0xFF00FF00u;
        ASSERT_TRUE(Image_WritePNGFile((folder_ + "/tiles.png").c_str(), px.data(), 4, 2));
    }
    void TearDown() override {
        Background_FreeAll();
        GR_TPE_ForgetAll();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    bool Build(const std::string& json, std::string* error) {
        return Zvpack_BuildContentText(json, ContentNames{}, &bytes_, error, folder_);
    }
    std::string folder_;
    std::vector<uint8_t> bytes_;
};

const char kGame[] = R"({"sprites": [{"name": "spr_tiles", "file": "tiles.png"}],
  "tilesets": [{"name": "ts_floor", "file": "tiles.png", "tile_width": 2, "tile_height": 2, "border": 1,
                "sprite": "spr_tiles"}],
  "rooms": [{"name": "rm", "layers": [{"name": "Ground", "type": "tilemap", "tileset": "ts_floor",
                                        "width": 3, "height": 1, "cells": [1, 0, 1]}]}]})";

TEST_F(ContentTilesets, ATilesetPageAndRecordComeFromThePng) {
    std::string error;
    ASSERT_TRUE(Build(kGame, &error)) << error;
    GameDataChunk bgnd{};
    ASSERT_TRUE(GameData_ForEachChunk(bytes_.data(), bytes_.size(), [&](const GameDataChunk& c) {
        if (GameData_ChunkName(c.id) == "BGND") bgnd = c;
        return true;
    }));
    ASSERT_GT(bgnd.length, 0u);
    ASSERT_TRUE(Background_LoadChunk(bgnd)) << GameData_LastError().message;
    const CBackground* b = Tileset_Data(0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(Background_GetName(0), "ts_floor");
    EXPECT_EQ(b->tileWidth, 2);
    EXPECT_EQ(b->tileHSeparator, 1);
    EXPECT_EQ(b->tileColumns, 2);
    EXPECT_EQ(b->tileCount, 2);
    EXPECT_EQ(b->furtherValue, 0);  // the collision sprite
    EXPECT_EQ(b->GetWidth(), 8);    // two tiles of 2 + 2 x 1 border
    EXPECT_EQ(b->GetHeight(), 4);

    // The tileset's image, entry 1 after the sprite's frame, shares a page with that frame.
    EXPECT_EQ(test_page_entries::PageCount(bytes_), 1u);
    const test_page_entries::EntryPicture tiles = test_page_entries::ReadEntryPicture(bytes_, 1);
    ASSERT_EQ(tiles.width, 8);
    ASSERT_EQ(tiles.height, 4);
    const auto px = [&](int32_t x, int32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, &tiles.rgba[static_cast<size_t>(y * 8 + x) * 4], 4);
        return v;
    };
    EXPECT_EQ(px(0, 0), 0xFF0000FFu);  // the border repeats the red tile's corner
    EXPECT_EQ(px(2, 1), 0xFF0000FFu);
    EXPECT_EQ(px(3, 1), 0xFF0000FFu);  // right border of the red tile
    EXPECT_EQ(px(4, 1), 0xFF00FF00u);  // left border of the green tile
    EXPECT_EQ(px(7, 3), 0xFF00FF00u);
}

TEST_F(ContentTilesets, WrongTilesetsAreRefusedByName) {
    struct Case {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"tilesets": [{"name": "t", "file": "tiles.png", "tile_width": 8, "tile_height": 8}], "rooms": []})",
         "game.json: tilesets[0]: the image holds no whole tile"},
        {R"({"tilesets": [{"name": "t", "file": "tiles.png", "tile_width": 2}], "rooms": []})",
         "game.json: tilesets[0].tile_height: is missing"},
        {R"({"tilesets": [{"name": "t", "file": "tiles.png", "tile_width": 2, "tile_height": 2, "sprite": "x"}],
             "rooms": []})",
         "game.json: tilesets[0].sprite: \"x\" is not a sprite"},
        {R"({"rooms": [{"name": "rm", "layers": [{"name": "G", "type": "tilemap", "tileset": "none",
             "width": 1, "height": 1}]}]})",
         "game.json: rooms[0].layers[0].tileset: \"none\" is not a tileset"},
        {R"({"tilesets": [{"name": "t", "file": "tiles.png", "tile_width": 2, "tile_height": 2}],
             "rooms": [{"name": "rm", "layers": [{"name": "G", "type": "tilemap", "tileset": "t",
             "width": 1, "height": 1, "cells": [1, 1]}]}]})",
         "game.json: rooms[0].layers[0].cells[1]: more cells than width x height"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Build(c.json, &error)) << c.json;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace test_tools_content_tilesets
