// Tiles drawn from a tileset on the real OpenGL device (llvmpipe): the tile's rectangle inside its
// borders, mirrored tiles, and the animation frame choosing which tile shows.
#include <cstring>
#include <vector>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/tileset/tilemap_draw.h"
#include "tools/zvpack/lib/chunks.h"

namespace test_graphics_tileset {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu,
                   kBorder = 0xFFFF00FFu, kBlack = 0xFF000000u;

// Three 4 x 4 tiles with a 1-pixel border each (magenta): red, green, and blue | yellow halves.
std::vector<uint32_t> TilesetImage() {
    std::vector<uint32_t> px(18 * 6, kBorder);
    for (int32_t t = 0; t < 3; ++t)
        for (int32_t y = 1; y < 5; ++y)
            for (int32_t x = 1; x < 5; ++x) {
                uint32_t c = t == 0 ? kRed : t == 1 ? kGreen : (x < 3 ? kBlue : kYellow);
                px[static_cast<size_t>(y) * 18 + static_cast<size_t>(t * 6 + x)] = c;
            }
    return px;
}

class TilesetDraw : public RendererTest {
  protected:
    void SetUp() override {
        Bring(GlFactory, 64, 64);
        const std::vector<uint32_t> px = TilesetImage();
        page_ = GR_Texture_AddFromPixels(18, 6, px.data(), px.size() * 4, kFormatRGBA8);
        ASSERT_GE(page_, 0);
        DataFileWriter w;
        const auto p = static_cast<int16_t>(page_);
        std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 18, 6, 0, 0, 18, 6, 18, 6, p}});
        BackgroundInfo b;
        b.name = "ts_test";
        b.entry = {"TPAG", at[0]};
        b.tileWidth = b.tileHeight = 4;
        b.tileHSeparator = b.tileVSeparator = 1;
        b.tileColumns = 3;
        b.tileCount = 3;
        b.framesPerTile = 2;
        b.frameLengthMicroseconds = 50000;
        b.frames = {0, 0, 1, 2, 2, 2};  // tile 1 alternates with tile 2
        Zvpack_WriteBGND(w, {b});
        bytes_ = w.Build();
        const size_t offset = w.PayloadOffset("BGND");
        uint32_t length = 0;
        std::memcpy(&length, bytes_.data() + offset - 4, 4);
        GameDataChunk chunk{0, length, offset, bytes_.data() + offset,
                            ByteView(bytes_.data(), bytes_.size())};
        ASSERT_TRUE(Background_LoadChunk(chunk)) << GameData_LastError().message;
        GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    }
    void TearDown() override {
        Background_FreeAll();
        GR_TPE_ForgetAll();
        RendererTest::TearDown();
    }
    uint32_t At(int32_t x, int32_t y) {
        uint32_t v = 0;
        EXPECT_TRUE(GR_ReadPixel(x, y, &v));
        return v;
    }
    static void ExpectNear(uint32_t got, uint32_t want, const char* what) {
        for (int c = 0; c < 4; ++c) {
            int g = (got >> (8 * c)) & 0xFF, w = (want >> (8 * c)) & 0xFF;
            EXPECT_NEAR(g, w, 2) << what << " channel " << c << " got 0x" << std::hex << got;
        }
    }

    int32_t page_ = -1;
    std::vector<uint8_t> bytes_;
};

TEST_F(TilesetDraw, ATileFillsItsCellWithoutItsBorder) {
    ASSERT_TRUE(Tileset_DrawTile(0, 2, 0, 8, 8, 0));
    ExpectNear(At(8, 8), kBlue, "top-left of the tile");
    ExpectNear(At(9, 11), kBlue, "left half");
    ExpectNear(At(11, 11), kYellow, "bottom-right of the tile");
    ExpectNear(At(7, 8), kBlack, "left of the cell");
    ExpectNear(At(12, 8), kBlack, "right of the cell");
    ExpectNear(At(8, 12), kBlack, "below the cell");
    // Mirrored, the halves swap inside the same cell.
    ASSERT_TRUE(Tileset_DrawTile(0, 2 | 0x10000000u, 0, 20, 8, 0));
    ExpectNear(At(20, 9), kYellow, "mirrored left half");
    ExpectNear(At(23, 9), kBlue, "mirrored right half");
    ExpectNear(At(24, 9), kBlack, "right of the mirrored cell");
}

TEST_F(TilesetDraw, TheAnimationFrameChoosesTheTile) {
    const CBackground* b = Tileset_Data(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Tileset_FrameAt(b, 0), 0);
    EXPECT_EQ(Tileset_FrameAt(b, 60000), 1);
    EXPECT_EQ(Tileset_FrameAt(b, 100000), 0);
    ASSERT_TRUE(Tileset_DrawTile(0, 1, Tileset_FrameAt(b, 0), 0, 0, 0));
    ASSERT_TRUE(Tileset_DrawTile(0, 1, Tileset_FrameAt(b, 60000), 8, 0, 0));
    ExpectNear(At(1, 1), kGreen, "tile 1 in frame 0");
    ExpectNear(At(9, 1), kBlue, "tile 1 shows tile 2 in frame 1");
    // No tile, a tile outside the set and a missing tileset draw nothing.
    EXPECT_FALSE(Tileset_DrawTile(0, 0, 0, 30, 30, 0));
    EXPECT_FALSE(Tileset_DrawTile(0, 7, 0, 30, 30, 0));
    EXPECT_FALSE(Tileset_DrawTile(5, 1, 0, 30, 30, 0));
    ExpectNear(At(31, 31), kBlack, "nothing drawn");
}

}  // namespace

}  // namespace test_graphics_tileset
