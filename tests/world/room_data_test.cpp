// Rooms read back from ROOM records that the builder wrote, their layers, and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "runner/world/room.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/writer.h"

namespace test_world_room_data {

namespace {

struct Image {
    std::vector<uint8_t> bytes;
    uint32_t record = 0;
    ByteView View() const { return ByteView{bytes.data(), bytes.size()}; }
};

Image Write(const RoomInfo& room) {
    DataFileWriter w;
    Zvpack_WriteROOM(w, {room});
    Image img;
    img.bytes = w.Build();
    const size_t payload = w.PayloadOffset("ROOM");
    std::memcpy(&img.record, img.bytes.data() + payload + 4, 4);
    return img;
}

RoomInfo SampleRoom() {
    RoomInfo r;
    r.name = "rm_sample";
    r.caption = "Caption";
    r.width = 800;
    r.height = 600;
    r.speed = 45;
    r.persistent = true;
    r.colour = 0x123456;
    r.showColour = false;
    r.flags = 1 | 4;
    RoomViewRecord v;
    v.fields = {1, 10, 20, 300, 200, 5, 6, 300, 200, 16, 17, 2, 3, 4};
    r.views.assign(8, RoomViewRecord{});
    r.views[0] = v;
    RoomInstanceInfo a;
    a.x = 12;
    a.y = 34;
    a.object = 2;
    a.id = 100001;
    a.colour = 0x80FF0000;
    RoomInstanceInfo b = a;
    b.id = 100002;
    r.instances = {a, b};

    LayerInfo inst;
    inst.name = "Instances";
    inst.id = 7;
    inst.depth = 100;
    inst.instanceIds = {100001, 100002};
    LayerInfo bg;
    bg.name = "Back_gui_layer";
    bg.id = 3;
    bg.type = 1;
    bg.depth = 300;
    bg.bgSprite = 5;
    bg.bgColour = 0xFF00FF00;
    bg.bgAnimationSpeed = 0.5f;
    bg.bgSpeedType = 1;
    LayerInfo assets;
    assets.name = "Assets_gui_gui_layer";
    assets.id = 9;
    assets.type = 3;
    assets.depth = 50;
    LayerSpriteInfo s1, s2;
    s1.name = "first";
    s1.sprite = 1;
    s1.frame = 2;
    s2.name = "second";
    s2.sprite = 2;
    assets.sprites = {s1, s2};
    LayerTextInfo t;
    t.name = "label";
    t.text = "Hello";
    t.font = 3;
    assets.texts = {t};
    assets.effectType = std::string("fx_tint");
    assets.effectParams = {{1, "g_Colour", "#FF000080"},
                           {0, "g_Amount", "0.5"},
                           {0, "g_Amount", "0.25"},
                           {2, "g_Texture", "pic.png"}};
    LayerInfo tiles;
    tiles.name = "Tiles";
    tiles.id = 11;
    tiles.type = 4;
    tiles.depth = 200;
    tiles.tileset = 0;
    tiles.tilemapWidth = 3;
    tiles.tilemapHeight = 2;
    tiles.cells = {7, 7, 7, 7, 1, 2};
    LayerInfo noTiles = tiles;
    noTiles.name = "NoTiles";
    noTiles.id = 12;
    noTiles.tileset = -1;
    LayerInfo fx;
    fx.name = "Effect";
    fx.id = 13;
    fx.type = 6;
    fx.depth = 10;
    fx.effectType = std::string("fx_blur");
    r.layers = {inst, bg, assets, tiles, noTiles, fx};
    return r;
}

class RoomData : public ::testing::Test {
  protected:
    void SetUp() override {
        Layer_ResetNumbering();
        g_RoomDataFormatVersion = 17;
    }
};

TEST_F(RoomData, SettingsViewsAndInstancesReadBack) {
    const Image img = Write(SampleRoom());
    CRoom room;
    ASSERT_TRUE(room.LoadFromData(img.View(), img.record));
    EXPECT_EQ(room.name, "rm_sample");
    EXPECT_EQ(room.caption, "Caption");
    EXPECT_EQ(room.width, 800);
    EXPECT_EQ(room.height, 600);
    EXPECT_EQ(room.speed, 45);
    EXPECT_TRUE(room.persistent);
    EXPECT_EQ(room.colour, 0x123456u);
    EXPECT_FALSE(room.showColour);
    EXPECT_TRUE(room.enableViews);
    EXPECT_FALSE(room.clearViewportBackground);
    EXPECT_FALSE(room.clearDisplayBuffer);  // bit 2 set: not cleared
    EXPECT_EQ(room.roomFormatVersion, 3);
    EXPECT_TRUE(room.views[0].visible);
    EXPECT_FLOAT_EQ(room.views[0].xview, 10);
    EXPECT_FLOAT_EQ(room.views[0].wview, 300);
    EXPECT_EQ(room.views[0].wport, 300);
    EXPECT_EQ(room.views[0].vborder, 17);
    EXPECT_EQ(room.views[0].object, 4);
    EXPECT_EQ(room.views[0].surfaceId, -1);
    ASSERT_EQ(room.InstanceRecordCount(), 2);
    EXPECT_EQ(room.InstanceRecord(1)->id, 100002);
    EXPECT_EQ(room.InstanceRecord(0)->x, 12);
    EXPECT_EQ(room.InstanceRecord(0)->colour, 0x80FF0000u);
}

TEST_F(RoomData, PhysicsSettingsNeedFormatSix) {
    RoomInfo r;
    r.physicsWorld = true;
    r.gravityX = 2.7f;
    r.gravityY = -9.8f;
    const Image img = Write(r);
    for (int format : {5, 6}) {
        g_RoomDataFormatVersion = format;
        CRoom room;
        ASSERT_TRUE(room.LoadFromData(img.View(), img.record));
        EXPECT_EQ(room.physicsWorld, format >= 6);
        EXPECT_EQ(room.physicsGravityX, format >= 6 ? 2 : 0);
        EXPECT_EQ(room.physicsGravityY, format >= 6 ? -9 : 0);
    }
}

TEST_F(RoomData, LayersAreBuiltInDepthOrderWithElementsReversed) {
    const Image img = Write(SampleRoom());
    CRoom room;
    ASSERT_TRUE(room.LoadFromData(img.View(), img.record));
    std::vector<int32_t> ids;
    for (CLayer* l = room.firstLayer; l; l = l->next) ids.push_back(l->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{13, 9, 7, 11, 12, 3}));
    EXPECT_EQ(Layer_FindById(&room, 3)->guiMode, 2);
    EXPECT_EQ(Layer_FindById(&room, 9)->guiMode, 4);
    EXPECT_EQ(Layer_FindById(&room, 7)->guiMode, 1);
    EXPECT_EQ(Layer_FindByName(&room, "instances"), Layer_FindById(&room, 7));
    EXPECT_GT(Layer_NextLayerId(), 13);

    // The last instance id comes first.
    CLayer* inst = Layer_FindById(&room, 7);
    ASSERT_EQ(inst->elementCount, 2);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(inst->first)->inst_id, 100002);
    EXPECT_EQ(room.instanceElementMap.Find(100001), inst->last);

    // Assets: text, then the sprites in reverse.
    CLayer* assets = Layer_FindById(&room, 9);
    ASSERT_EQ(assets->elementCount, 3);
    ASSERT_EQ(assets->first->type, eLayerElement_Text);
    EXPECT_STREQ(static_cast<CLayerTextElement*>(assets->first)->text.text, "Hello");
    EXPECT_STREQ(assets->first->next->name.text, "second");
    auto* first = static_cast<CLayerSpriteElement*>(assets->last);
    EXPECT_STREQ(first->name.text, "first");
    EXPECT_FLOAT_EQ(first->sequencePosition, 2);
    EXPECT_EQ(Layer_FindElementById(&room, first->id, nullptr), first);

    // Effect parameters: same names merge, the image is left out, "#FF000080" reads low byte first.
    ASSERT_NE(assets->effectInfo, nullptr);
    EXPECT_EQ(assets->effectInfo->name, "fx_tint");
    EXPECT_EQ(assets->effectInfo->singleLayerOnly, 1);
    ASSERT_EQ(assets->effectInfo->params.size(), 2u);
    EXPECT_EQ(assets->effectInfo->params[0].floats, (std::vector<float>{128.0f / 255.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(assets->effectInfo->params[1].floats, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(Layer_FindById(&room, 13)->effectInfo->singleLayerOnly, 0);

    auto* bg = static_cast<CLayerBackgroundElement*>(Layer_FindById(&room, 3)->first);
    ASSERT_NE(bg->background, nullptr);
    EXPECT_EQ(bg->background->blendColour, 0x00FF00u);
    EXPECT_FLOAT_EQ(bg->background->blendAlpha, 1.0f);
    EXPECT_EQ(bg->background->speed_type, 1);
    EXPECT_EQ(Layer_FindById(&room, 12)->elementCount, 0);  // tileset -1: no tilemap
}

TEST_F(RoomData, CopyKeepsIdsOrderAndUnpacksCells) {
    const Image img = Write(SampleRoom());
    CRoom def;
    ASSERT_TRUE(def.LoadFromData(img.View(), img.record));
    // Unsorted depths survive the copy in list order.
    Layer_FindById(&def, 3)->depth = -5;
    CRoom run;
    run.CopyFrom(&def, true, false);
    CLayer* a = def.firstLayer;
    CLayer* b = run.firstLayer;
    for (; a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->id, b->id);
        EXPECT_EQ(a->elementCount, b->elementCount);
        // Copying reverses the element order once more: the room data's order.
        CLayerElementBase* eb = b->last;
        for (CLayerElementBase* ea = a->first; ea; ea = ea->next, eb = eb->prev) EXPECT_EQ(ea->id, eb->id);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Layer_FindById(&run, 13)->effectInfo->singleLayerOnly, 0);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_FindById(&run, 11)->first);
    ASSERT_NE(map->cells, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), (std::vector<uint32_t>{7, 7, 7, 7, 1, 2}));
    EXPECT_STREQ(static_cast<CLayerTextElement*>(Layer_FindById(&run, 9)->last)->text.text, "Hello");
}

TEST_F(RoomData, EmptyInstanceListLeavesNoTable) {
    RoomInfo r;
    const Image img = Write(r);
    CRoom room;
    ASSERT_TRUE(room.LoadFromData(img.View(), img.record));
    EXPECT_EQ(room.InstanceRecordCount(), 0);
}

TEST_F(RoomData, LegacyBackgroundsAndTilesAreRefused) {
    Image img = Write(RoomInfo{});
    // Point the legacy background list, then the tile list, at the (non-empty) view list.
    for (size_t field : {40u, 52u}) {
        Image bad = img;
        uint32_t views;
        std::memcpy(&views, bad.bytes.data() + bad.record + 44, 4);
        uint32_t count = 1;
        std::memcpy(bad.bytes.data() + views, &count, 4);
        std::memcpy(bad.bytes.data() + bad.record + field, &views, 4);
        CRoom room;
        EXPECT_FALSE(room.LoadFromData(bad.View(), bad.record)) << field;
    }
}

// Every truncation and a spread of corrupted words give an answer, never a crash.
TEST_F(RoomData, DamagedRecordsAreRefusedSafely) {
    const Image img = Write(SampleRoom());
    for (size_t len = img.record; len < img.bytes.size(); len += 3) {
        ByteView cut{img.bytes.data(), len};
        CRoom room;
        room.LoadFromData(cut, img.record);
        CRoom copy;
        copy.CopyFrom(&room, true, false);
    }
    for (size_t at = img.record; at + 4 <= img.bytes.size(); at += 4) {
        Image bad = img;
        const uint32_t junk = 0xFFFFFFF0u;
        std::memcpy(bad.bytes.data() + at, &junk, 4);
        CRoom room;
        if (room.LoadFromData(bad.View(), bad.record)) {
            CRoom copy;
            copy.CopyFrom(&room, true, false);
        }
    }
    CRoom room;
    EXPECT_FALSE(room.LoadFromData(img.View(), static_cast<uint32_t>(img.bytes.size() - 8)));
}

}  // namespace

}  // namespace test_world_room_data
