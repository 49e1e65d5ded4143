// Tilemap collision: points, rectangles, ellipses, lines and instances against tiles by cell and by
// each tile mask kind (none, bounding cells, precise with mirror, flip and rotation).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/world/tilemap/tilemap_collision.h"
#include "runner/world/tilemap/tileset.h"
#include "tests/core/error/raise_capture.h"
#include "tests/world/layer_fixture.h"

namespace test_world_tilemap_collision {

namespace {

// 8 x 8 tiles, four to a row of a 32 x 16 sprite. Tile 1 is solid in its left half only, the
// others fully. The frame table maps index i to tile i, except index 5, whose frame shows no tile.
const int32_t kFrames[] = {0, 1, 2, 3, 4, 0, 6, 7};
const TilesetInfo kTileset{8, 8, 1, 0, 8, kFrames, 8, 7};
uint8_t g_bits[32 * 16];
bool g_precise = false;
bool g_hasMask = true;

void FillMask() {
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) g_bits[y * 32 + x] = (x >= 8 && x < 16 && y < 8) ? (x < 12) : 1;
}

class TilemapCollision : public LayerFixture {
  protected:
    void SetUp() override {
        LayerFixture::SetUp();
        FillMask();
        g_precise = false;
        g_hasMask = true;
        g_TilemapGlobalMask = 0x7FFFFFFF;
        TilesetProviders p;
        p.tileset = [](int32_t i) { return i == 0 ? &kTileset : nullptr; };
        p.spriteMask = [](int32_t sprite, int32_t, TileMaskInfo* out) {
            if (sprite == 7 && g_hasMask) {
                *out = TileMaskInfo{g_precise, 32, 16, 0, 0, g_bits};
                return true;
            }
            if (sprite == 9) {  // a 4 x 4 solid instance mask with its origin at the centre
                static const uint8_t solid[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
                *out = TileMaskInfo{true, 4, 4, 2, 2, solid};
                return true;
            }
            return false;
        };
        Tileset_SetProviders(p);
        previousRoom_ = g_RunRoom;
        g_RunRoom = &room;
        layer = Layer_CreateLayer(&room, 0, "tiles");
        layer->xoffset = 100;
        map = Layer_NewTilemapElement();
        map->tileset_index = 0;
        map->width = 4;
        map->height = 2;
        map->cells = new uint32_t[8]();
        id = Layer_AddElement(&room, layer, map, true);
    }
    void TearDown() override {
        g_RunRoom = previousRoom_;
        Tileset_SetProviders(TilesetProviders{});
        LayerFixture::TearDown();
    }
    // Cell (i, j) of the map, whose origin is (100, 0).
    void Set(int32_t i, int32_t j, uint32_t word) { map->cells[j * 4 + i] = word; }

    CLayer* layer = nullptr;
    CLayerTilemapElement* map = nullptr;
    int32_t id = -1;
    CRoom* previousRoom_ = nullptr;
};

TEST_F(TilemapCollision, PointsFindTilesByCellOrMask) {
    Set(0, 0, 2);
    Set(1, 0, 0x70000000);  // transform bits without an index: no tile
    Set(2, 0, 5);           // its frame shows no tile
    Set(3, 0, 1);
    Set(0, 1, 1 | 0x10000000);  // tile 1 mirrored: solid in its right half
    struct {
        float x, y;
        bool precise, hit;
    } cases[] = {
        {99.9f, 1, false, false}, {100, 0, false, true},  {109, 1, false, false},  {117, 1, false, false},
        {130, 1, false, true},    {130, 1, true, false},  {126, 1, true, true},    {102, 9, true, false},
        {106, 9, true, true},     {132, 1, false, false}, {100, 16, false, false},
    };
    for (const auto& c : cases) {
        g_precise = c.precise;
        EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, id, -1), c.hit)
            << c.x << "," << c.y << " precise " << c.precise;
    }
}

TEST_F(TilemapCollision, MasksChooseTheIndexThatIsTested) {
    Set(0, 0, 5 | 2);  // index 7 is a tile; index 5 (bit 1 masked off) shows none
    EXPECT_TRUE(Tilemap_PointPlace(101, 1, id, -1));
    map->data_mask = ~2u & 0x7FFFFFFF;
    EXPECT_FALSE(Tilemap_PointPlace(101, 1, id, -1));
    map->data_mask = 0x7FFFFFFF;
    g_TilemapGlobalMask = ~2u & 0x7FFFFFFF;
    EXPECT_FALSE(Tilemap_PointPlace(101, 1, id, -1));
}

// The shapes' tests against tile masks and the rough ellipse and line tests are the sprites' (the
// end-to-end tile collision test runs them); without them nothing is found.
TEST_F(TilemapCollision, RectanglesOverCells) {
    Set(3, 0, 1);  // cell x 124..132
    EXPECT_TRUE(Tilemap_CollisionRect(129, 1, 131, 3, id, -1, false));
    EXPECT_FALSE(Tilemap_CollisionRect(90, 1, 123.9f, 3, id, -1, false));
    g_precise = true;
    EXPECT_FALSE(Tilemap_CollisionRect(126, 1, 131, 3, id, -1, true)) << "no tile test installed";
    EXPECT_FALSE(Tilemap_CollisionEllipse(118, 0, 126, 8, id, -1, false));
    EXPECT_FALSE(Tilemap_CollisionLine(110, 20, 140, -10, id, -1, false));
}

TEST_F(TilemapCollision, SourceQuadsFollowMirrorFlipAndRotation) {
    float q[8];
    Tile_SourceQuad(q, 1, 2, 8, 8, 0);
    EXPECT_EQ(std::vector<float>(q, q + 8), (std::vector<float>{16, 8, 24, 8, 24, 16, 16, 16}));
    Tile_SourceQuad(q, 0, 0, 8, 8, 0x10000000);
    EXPECT_EQ(std::vector<float>(q, q + 8), (std::vector<float>{8, 0, 0, 0, 0, 8, 8, 8}));
    Tile_SourceQuad(q, 0, 0, 8, 8, 0x20000000);
    EXPECT_EQ(std::vector<float>(q, q + 8), (std::vector<float>{0, 8, 8, 8, 8, 0, 0, 0}));
    Tile_SourceQuad(q, 0, 0, 8, 8, 0x40000000);  // (p3, p0, p1, p2)
    EXPECT_EQ(std::vector<float>(q, q + 8), (std::vector<float>{0, 8, 0, 0, 8, 0, 8, 8}));
    Tile_SourceQuad(q, 0, 0, 8, 8, 0x80000000);  // (p2, p3, p0, p1)
    EXPECT_EQ(std::vector<float>(q, q + 8), (std::vector<float>{8, 8, 0, 8, 0, 0, 8, 0}));
}

TEST_F(TilemapCollision, InstancesByBoxesRoundedAndByMasks) {
    Set(1, 0, 2);  // cell x 108..116
    CInstance* inst = Make(100001, 0);
    inst->maskIndex = 9;
    g_InstanceBoxHooks.computeBBox = [](CInstance* i) {
        i->bboxLeft = i->x - 2;
        i->bboxRight = i->x + 2;
        i->bboxTop = i->y - 2;
        i->bboxBottom = i->y + 2;
        i->instFlags &= ~InstanceFlags::BBoxDirty;
    };
    inst->SetPosition(0, 0);
    inst->instFlags |= InstanceFlags::BBoxDirty;
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 105.6f, 4, id, -1, false));  // 0.4 px into the cell
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 106.6f, 4, id, -1, false));
    EXPECT_EQ(inst->x, 0);  // put back
    EXPECT_EQ(inst->bboxLeft, -2);
    inst->maskIndex = 3;  // no mask: nothing is found
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 110, 4, id, -1, false));
    g_InstanceBoxHooks.computeBBox = nullptr;
}

TEST_F(TilemapCollision, MissingMasksAndTilesetsFindNothing) {
    Set(0, 0, 2);
    g_hasMask = false;
    EXPECT_FALSE(Tilemap_PointPlace(101, 1, id, -1));
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 200, 200, id, -1, false));
    g_hasMask = true;
    map->tileset_index = 3;
    RaiseCapture raised;
    EXPECT_EQ(raised.MessageOf([&] { Tilemap_CollisionLine(0, 0, 200, 200, id, -1, false); }),
              "Tilemap_CollisionLine() - could not find tileset for this map");
    EXPECT_FALSE(Tilemap_PointPlace(101, 1, id + 1000, -1));
}

}  // namespace

}  // namespace test_world_tilemap_collision
