// The room's saved-game record: a round trip of settings, views, layers and their elements and
// instances, and damaged records that leave the room as it was.
#include <gtest/gtest.h>

#include <string>

#include "runner/world/room.h"
#include "tests/core/error/raise_capture.h"
#include "tests/objects/memory_buffer.h"
#include "tests/world/layer_fixture.h"

namespace test_world_room_save {

namespace {

class RoomSave : public LayerFixture {
  protected:
    // A room with every kind of saved element, a method-less script and a struct-less effect.
    void Fill(CRoom* r) {
        r->caption = "Saved";
        r->hasCaption = true;
        r->width = 320;
        r->colour = 0x123456;
        r->enableViews = true;
        r->views[2].visible = true;
        r->views[2].xview = 12.75f;
        r->views[2].angle = 30;
        r->views[2].cameraID = 4;
        CLayer* tiles = Layer_CreateLayer(r, 10, "Tiles");
        tiles->xoffset = 1.5f;
        RValue script = MakeReal(7);
        tiles->SetBeginScript(&script);
        auto* map = Layer_NewTilemapElement();
        map->tileset_index = 2;
        map->width = 10;
        map->height = 8;
        map->cells = new uint32_t[80];
        for (uint32_t i = 0; i < 80; ++i) map->cells[i] = i * 3 + (i == 79 ? 0x80000000u : 0);
        map->data_mask = 0x1FFFF;
        Layer_AddElement(r, tiles, map, false);
        CLayer* assets = Layer_CreateLayer(r, 20, "Hud_gui_layer");
        assets->guiMode = 2;
        auto* bg = Layer_NewBackgroundElement();
        bg->background = new CLayerBackground();
        bg->background->sprite_index = 5;
        bg->background->blendColour = 0xFFFFFFFF;
        Layer_AddElement(r, assets, bg, false);
        auto* sprite = Layer_NewSpriteElement();
        sprite->x = 3;
        sprite->image_blend = 0xFF00FF;
        Layer_AddElement(r, assets, sprite, false);
        auto* tile = Layer_NewTileElement();
        tile->xo = 16;
        tile->visible = true;
        Layer_AddElement(r, assets, tile, false);
        Layer_AddElement(r, assets, Layer_NewTextElement(), false);
        Layer_AddElement(r, assets, Layer_NewSequenceElement(), false);
    }
    std::vector<uint8_t> Saved() {
        CRoom source;
        Fill(&source);
        MemoryBuffer b;
        source.Serialise(&b);
        source.RemoveAllLayers();
        return b.bytes;
    }
};

TEST_F(RoomSave, RecordRoundTrips) {
    MemoryBuffer b;
    b.bytes = Saved();
    CRoom r;
    std::string why;
    ASSERT_TRUE(r.ReadFromSave(&b, false, &why)) << why;
    EXPECT_EQ(b.at, b.bytes.size());
    EXPECT_EQ(r.caption, "Saved");
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.colour, 0x123456u);
    EXPECT_TRUE(r.enableViews);
    EXPECT_EQ(r.views[2].xview, 12);  // view areas are saved as integers
    EXPECT_EQ(r.views[2].angle, 30);
    EXPECT_EQ(r.views[2].cameraID, 4);
    ASSERT_EQ(r.layerCount, 2);
    CLayer* tiles = Layer_FindByName(&r, "Tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->xoffset, 1.5f);
    EXPECT_TRUE(tiles->HasBeginScript());
    EXPECT_EQ(RValue_ToInt32(&tiles->beginScript), 7);
    EXPECT_EQ(RValue_ToInt32(&tiles->effect), -1);
    ASSERT_EQ(tiles->elementCount, 1);
    auto* map = static_cast<CLayerTilemapElement*>(tiles->first);
    ASSERT_EQ(map->type, eLayerElement_Tilemap);
    EXPECT_EQ(map->width * map->height, 80);
    for (uint32_t i = 0; i < 80; ++i) EXPECT_EQ(map->cells[i], i * 3 + (i == 79 ? 0x80000000u : 0)) << i;
    EXPECT_EQ(map->data_mask, 0x1FFFFu);
    CLayer* assets = Layer_FindByName(&r, "hud_gui_layer");
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->guiMode, 1);  // not saved
    // Texts and sequences are not saved; the others come back, tiles first.
    ASSERT_EQ(assets->elementCount, 3);
    EXPECT_EQ(assets->first->type, eLayerElement_Tile);
    EXPECT_EQ(static_cast<CLayerTileElement*>(assets->first)->xo, 16);
    EXPECT_EQ(assets->first->next->type, eLayerElement_Sprite);
    EXPECT_EQ(static_cast<CLayerSpriteElement*>(assets->first->next)->image_blend, 0xFF00FFu);
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(assets->last)->background->blendColour, 0xFFFFFFFFu);
    r.RemoveAllLayers();
}

TEST_F(RoomSave, EveryCutOfTheRecordIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> whole = Saved();
    for (size_t cut = 0; cut < whole.size(); cut += 3) {
        MemoryBuffer b;
        b.bytes.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        CRoom r;
        std::string why;
        EXPECT_FALSE(r.ReadFromSave(&b, false, &why)) << cut;
        EXPECT_FALSE(why.empty()) << cut;
        EXPECT_EQ(r.layerCount, 0) << cut;
        EXPECT_EQ(r.width, 640) << cut;
        EXPECT_FALSE(r.hasCaption) << cut;
    }
}

TEST_F(RoomSave, DamagedCountsAndSizesAreRefusedWithTheirReason) {
    // The settings and views of an empty room, then a layer count.
    auto header = [] {
        CRoom empty;
        MemoryBuffer b;
        empty.Serialise(&b);
        b.bytes.resize(b.bytes.size() - 12);  // drop the three counts
        return b;
    };
    auto put = [](MemoryBuffer& b, int32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.bytes.insert(b.bytes.end(), p, p + 4);
    };
    struct {
        std::vector<int32_t> tail;
        const char* reason;
    } cases[] = {
        {{-1}, "a layer count or record is damaged"},
        {{0, -5}, "an active instance count or record is damaged"},
        {{2000000000}, "the record ends inside a layer"},
        // One layer (id, name "", depth, offsets, flags, scripts, shader), no backgrounds, one
        // tilemap whose size is far beyond the cap.
        {{1}, nullptr},
    };
    for (const auto& c : cases) {
        MemoryBuffer b = header();
        for (int32_t v : c.tail) put(b, v);
        if (!c.reason) {
            put(b, 3);
            b.bytes.push_back(0);  // name
            for (int32_t v : {0, 0, 0, 0, 0, 1, 0, -1, -1, -1, -1, 0, 1, 0}) put(b, v);
            b.bytes.push_back(0);  // tilemap name
            for (int32_t v : {0, 0, 100000, 100000, 0}) put(b, v);
        }
        CRoom r;
        std::string why;
        EXPECT_FALSE(r.ReadFromSave(&b, false, &why));
        EXPECT_EQ(why, c.reason ? c.reason : "a tilemap size is out of range");
        EXPECT_EQ(r.layerCount, 0);
    }
}

TEST_F(RoomSave, PhysicsRoomsCannotBeSaved) {
    CRoom r;
    r.physicsWorld = true;
    MemoryBuffer b;
    RaiseCapture raised;
    EXPECT_EQ(raised.MessageOf([&] { r.Serialise(&b); }),
              "ERROR: game_save unavailable for rooms using physics");
    EXPECT_TRUE(b.bytes.empty());
}

}  // namespace

}  // namespace test_world_room_save
