// The script, object and room chunks, followed through their offsets the way their readers will.
#include "tests/tools/datafile_fixture.h"

namespace test_tools_chunk_writers {

namespace {

using Writers = DataFileTest;

uint32_t U32(const ByteView& f, size_t at) {
    uint32_t v = 0;
    EXPECT_TRUE(f.U32(at, &v)) << at;
    return v;
}
int32_t I32(const ByteView& f, size_t at) {
    return static_cast<int32_t>(U32(f, at));
}
float F32(const ByteView& f, size_t at) {
    float v = 0;
    EXPECT_TRUE(f.F32(at, &v));
    return v;
}
// Entry k of the list at `list`.
size_t Item(const ByteView& f, size_t list, uint32_t k) {
    EXPECT_LT(k, U32(f, list));
    return U32(f, list + 4 + 4 * size_t{k});
}

TEST_F(Writers, ScriptSlotsNameTheirCodeAndEmptySlotsAreZero) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteSCPT(w, {ScriptInfo{"scr_a", 4, false}, std::nullopt, ScriptInfo{"Vec2", 9, true}});
    ASSERT_TRUE(Load(w.Build()));
    const ByteView f = GameData_View();
    const size_t chunk = w.PayloadOffset("SCPT");
    EXPECT_EQ(U32(f, chunk), 3u);
    EXPECT_STREQ(f.Text(U32(f, Item(f, chunk, 0))), "scr_a");
    EXPECT_EQ(U32(f, Item(f, chunk, 0) + 4), 4u);
    EXPECT_EQ(Item(f, chunk, 1), 0u);
    EXPECT_EQ(U32(f, Item(f, chunk, 2) + 4), 0x80000009u);
}

TEST_F(Writers, ObjectRecordsCarryFieldsPhysicsAndEventCodeAcrossVersions) {
    for (uint8_t version : {uint8_t{5}, uint8_t{8}, uint8_t{17}}) {
        Reset();
        SCOPED_TRACE(int(version));
        ObjectInfo o;
        o.name = "obj_piece";
        o.sprite = 3;
        o.solid = true;
        o.depth = -10;
        o.parent = 0;
        o.physics.usesPhysics = true;
        o.physics.density = 2.5f;
        o.physics.points = {{1, 2}, {3, 4}};
        o.events = {{{0, 7}}, {}, {}, {{0, 8}, {2, -1}}};  // Create; Step subtypes 0 and 2
        ObjectInfo base;
        base.name = "obj_base";
        DataFileWriter w;
        Zvpack_WriteGEN8(w, General(version));
        Zvpack_WriteOBJT(w, version, {base, std::nullopt, o});
        ASSERT_TRUE(Load(w.Build()));
        const ByteView f = GameData_View();
        const size_t chunk = w.PayloadOffset("OBJT");
        EXPECT_EQ(Item(f, chunk, 1), 0u);
        const size_t r = Item(f, chunk, 2);
        EXPECT_STREQ(f.Text(U32(f, r)), "obj_piece");
        EXPECT_EQ(I32(f, r + 0x04), 3);
        EXPECT_EQ(U32(f, r + 0x08), 1u);
        EXPECT_EQ(U32(f, r + 0x10), 1u);
        EXPECT_EQ(I32(f, r + 0x14), -10);
        EXPECT_EQ(I32(f, r + 0x1C), 0);
        size_t events = r + 0x24;
        if (version >= 6) {
            EXPECT_EQ(F32(f, r + 0x24 + 0x0C), 2.5f);
            EXPECT_EQ(I32(f, r + 0x24 + 0x20), 2);
            const size_t points = r + 0x24 + (version >= 9 ? 0x30 : 0x24);
            EXPECT_EQ(F32(f, points + 8), 3.0f);
            events = points + 16;
        }
        ASSERT_EQ(U32(f, events), 4u);
        const size_t step = Item(f, events, 3);
        ASSERT_EQ(U32(f, step), 2u);
        const size_t second = Item(f, step, 1);
        EXPECT_EQ(I32(f, second), 2);
        const size_t action = Item(f, second + 4, 0);
        EXPECT_EQ(I32(f, action + 0x20), -1);
        EXPECT_EQ(I32(f, Item(f, Item(f, Item(f, events, 0), 0) + 4, 0) + 0x20), 7);
        EXPECT_EQ(U32(f, Item(f, events, 1)), 0u);
    }
}

// Expands packed cells the way the room loader does.
std::vector<uint32_t> Unpack(const uint8_t* p, size_t expected) {
    std::vector<uint32_t> out;
    while (out.size() < expected) {
        const uint8_t h = *p++;
        const uint32_t n = h & 0x7F;
        uint32_t w;
        if (h & 0x80) {
            std::memcpy(&w, p, 4);
            p += 4;
            out.insert(out.end(), n + 1, w);
        } else {
            for (uint32_t i = 0; i < n; ++i, p += 4) {
                std::memcpy(&w, p, 4);
                out.push_back(w);
            }
        }
    }
    return out;
}

TEST_F(Writers, TilemapCellsPackIntoRunsAndLiteralsThatExpandBack) {
    const std::vector<std::vector<uint32_t>> cases = {
        {}, {5}, {1, 2, 3}, std::vector<uint32_t>(300, 9), {1, 1, 2, 3, 3, 3, 4}, {7, 8, 8}};
    for (const auto& cells : cases) {
        const std::vector<uint8_t> packed = Zvpack_PackTilemapCells(cells);
        EXPECT_EQ(Unpack(packed.data(), cells.size()), cells);
    }
    EXPECT_EQ(Zvpack_PackTilemapCells(std::vector<uint32_t>(300, 9)).size(), 15u);  // 128 + 128 + 44
}

TEST_F(Writers, RoomRecordsCarryViewsInstancesAndLayers) {
    RoomInfo r;
    r.name = "rm_arena";
    r.caption = "Arena";
    r.width = 800;
    r.speed = 30;
    r.flags = 1;
    r.views.push_back({{1, 0, 0, 800, 600, 0, 0, 800, 600, 32, 32, -1, -1, 4}});
    RoomInstanceInfo inst;
    inst.x = 10;
    inst.object = 2;
    inst.id = 100001;
    inst.colour = 0x80FFFFFF;
    r.instances = {inst};
    LayerInfo instances;
    instances.name = "Instances";
    instances.instanceIds = {100001};
    LayerInfo tiles;
    tiles.name = "Tiles";
    tiles.type = 4;
    tiles.tilemapWidth = 3;
    tiles.tilemapHeight = 2;
    tiles.cells = {0, 0, 0, 5, 6, 6};
    tiles.effectType = "blur";
    tiles.effectParams = {{0, "amount", "0.5"}};
    LayerInfo assets;
    assets.name = "Assets";
    assets.type = 3;
    LayerSpriteInfo sprite;
    sprite.name = "s1";
    sprite.sprite = 6;
    assets.sprites = {sprite};
    LayerTextInfo text;
    text.name = "t1";
    text.text = "hello";
    assets.texts = {text};
    r.layers = {instances, tiles, assets};
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteROOM(w, {std::nullopt, r});
    ASSERT_TRUE(Load(w.Build()));
    const ByteView f = GameData_View();
    const size_t chunk = w.PayloadOffset("ROOM");
    EXPECT_EQ(Item(f, chunk, 0), 0u);
    const size_t room = Item(f, chunk, 1);
    EXPECT_STREQ(f.Text(U32(f, room)), "rm_arena");
    EXPECT_STREQ(f.Text(U32(f, room + 4)), "Arena");
    EXPECT_EQ(I32(f, room + 8), 800);
    EXPECT_EQ(I32(f, room + 16), 30);
    uint16_t flags = 0;
    ASSERT_TRUE(f.U16(room + 36, &flags));
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(U32(f, U32(f, room + 40)), 0u);  // no legacy backgrounds
    EXPECT_EQ(I32(f, Item(f, U32(f, room + 44), 0) + 13 * 4), 4);
    const size_t ir = Item(f, U32(f, room + 48), 0);
    EXPECT_EQ(I32(f, ir), 10);
    EXPECT_EQ(I32(f, ir + 8), 2);
    EXPECT_EQ(I32(f, ir + 12), 100001);
    EXPECT_EQ(U32(f, ir + 36), 0x80FFFFFFu);
    EXPECT_EQ(I32(f, ir + 44), -1);
    const size_t layers = U32(f, room + 88);
    ASSERT_EQ(U32(f, layers), 3u);
    const size_t l0 = Item(f, layers, 0);
    EXPECT_STREQ(f.Text(U32(f, l0)), "Instances");
    EXPECT_EQ(U32(f, l0 + 48), 1u);
    EXPECT_EQ(I32(f, l0 + 52), 100001);
    const size_t l1 = Item(f, layers, 1);
    EXPECT_STREQ(f.Text(U32(f, l1 + 40)), "blur");
    EXPECT_EQ(I32(f, l1 + 44), 1);
    EXPECT_STREQ(f.Text(U32(f, l1 + 56)), "0.5");
    const size_t tilemap = l1 + 48 + 12;
    EXPECT_EQ(I32(f, tilemap + 4), 3);
    EXPECT_EQ(Unpack(f.Image() + tilemap + 12, 6), tiles.cells);
    const size_t l2 = Item(f, layers, 2);
    const size_t lists = l2 + 48;
    EXPECT_EQ(I32(f, Item(f, U32(f, lists + 4), 0) + 4), 6);
    EXPECT_STREQ(f.Text(U32(f, Item(f, U32(f, lists + 16), 0) + 40)), "hello");
    EXPECT_EQ(U32(f, U32(f, room + 92)), 0u);  // no sequences
}

}  // namespace

}  // namespace test_tools_chunk_writers
