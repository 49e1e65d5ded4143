// The object and room tables read back from OBJT and ROOM chunks that the builder wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/writer.h"

namespace test_tools_objt_room_reader {

namespace {

struct Built {
    std::vector<uint8_t> bytes;
    size_t payload = 0;
    uint32_t length = 0;
};

Built Build(DataFileWriter& w, const char* chunk) {
    Built b;
    b.bytes = w.Build();
    b.payload = w.PayloadOffset(chunk);
    std::memcpy(&b.length, b.bytes.data() + b.payload - 4, 4);
    return b;
}

std::vector<std::optional<ObjectInfo>> SampleObjects() {
    ObjectInfo parent;
    parent.name = "Fruit";
    parent.sprite = static_cast<int32_t>(0x80000005u);  // the marker bit is dropped
    parent.solid = true;
    parent.depth = -10;
    parent.events.resize(8);
    parent.events[3] = {{0, 12}, {2, -1}};
    parent.events[4] = {{3, 13}};
    parent.events[7] = {{-1, 14}};
    ObjectInfo child;
    child.name = "Cherry";
    child.parent = 0;
    child.managed = true;
    child.visible = false;
    child.physics.usesPhysics = true;
    child.physics.friction = 0.7f;
    child.physics.points = {{1, 2}, {3, 4}};
    child.events.resize(1);
    child.events[0] = {{0, 15}};
    ObjectInfo other;
    other.name = "Mouse";
    other.sprite = -1;
    return {parent, child, std::nullopt, other};
}

class ObjectChunk : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { Object_FreeAll(); }
};

TEST_P(ObjectChunk, WhatTheBuilderWritesTheObjectTableReads) {
    const uint8_t version = static_cast<uint8_t>(GetParam());
    DataFileWriter w;
    Zvpack_WriteOBJT(w, version, SampleObjects());
    const Built b = Build(w, "OBJT");

    Object_CreateTable();
    ASSERT_TRUE(Object_LoadChunk(ByteView{b.bytes.data(), b.bytes.size()}, b.payload, b.length, version));
    EXPECT_EQ(g_ObjectCount, 5);
    EXPECT_EQ(g_InternalObjectIndex, 4);
    EXPECT_FALSE(Object_Exists(2));
    EXPECT_TRUE(g_SomeObjectManaged);

    const CObject* fruit = Object_Get(0);
    ASSERT_NE(fruit, nullptr);
    EXPECT_STREQ(fruit->name, "Fruit");
    EXPECT_EQ(fruit->spriteIndex, 5);
    EXPECT_EQ(fruit->depth, -10);
    EXPECT_EQ(fruit->flags, 0x13u | OBJECT_COLLISIONS_PROPAGATED);
    ASSERT_NE(fruit->GetEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(fruit->GetEvent(EVENT_STEP, 0)->code->codeIndex, 12);
    EXPECT_EQ(fruit->GetEvent(EVENT_STEP, 2)->code, nullptr);
    EXPECT_EQ(fruit->GetEvent(EVENT_OTHER, -1)->objectIndex, 0);
    EXPECT_EQ(Object_Get(3)->spriteIndex, -1);

    const CObject* cherry = Object_Get(1);
    EXPECT_EQ(cherry->parent, fruit);
    EXPECT_EQ(cherry->flags, 0x90u | OBJECT_COLLISIONS_PROPAGATED);
    EXPECT_EQ(cherry->GetEvent(EVENT_STEP, 0), fruit->GetEvent(EVENT_STEP, 0));
    EXPECT_EQ(cherry->GetEvent(EVENT_CREATE, 0)->code->codeIndex, 15);
    if (version >= 6) {
        EXPECT_TRUE(cherry->usesPhysics);
        ASSERT_EQ(cherry->pointCount, 2);
        EXPECT_EQ(cherry->physicsPoints[1].y, 4.0f);
        EXPECT_FLOAT_EQ(cherry->friction, version >= 9 ? 0.7f : 0.2f);
        EXPECT_TRUE(cherry->awake);
    } else {
        EXPECT_FALSE(cherry->usesPhysics);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ObjectChunk, ::testing::Values(5, 8, 17));

TEST(ObjectChunkDamage, CutOffChunkIsRefusedWhole) {
    DataFileWriter w;
    Zvpack_WriteOBJT(w, 17, SampleObjects());
    Built b = Build(w, "OBJT");
    Object_CreateTable();
    // The offset table claims more entries than the chunk holds.
    EXPECT_FALSE(Object_LoadChunk(ByteView{b.bytes.data(), b.bytes.size()}, b.payload, 8, 17));
    // A record pointing past the end of the image.
    const uint32_t far = static_cast<uint32_t>(b.bytes.size() - 2);
    std::memcpy(b.bytes.data() + b.payload + 4, &far, 4);
    EXPECT_FALSE(Object_LoadChunk(ByteView{b.bytes.data(), b.bytes.size()}, b.payload, b.length, 17));
    EXPECT_EQ(Object_Get(0), nullptr);
    Object_FreeAll();
}

TEST(ObjectChunkDamage, ADamagedChunkKeepsTheTableItFound) {
    DataFileWriter w;
    Zvpack_WriteOBJT(w, 17, SampleObjects());
    const Built good = Build(w, "OBJT");
    Object_CreateTable();
    ASSERT_TRUE(
        Object_LoadChunk(ByteView{good.bytes.data(), good.bytes.size()}, good.payload, good.length, 17));
    // The last record (Mouse) points past the image: the earlier ones read fine first.
    Built damaged = good;
    const uint32_t far = static_cast<uint32_t>(damaged.bytes.size() - 2);
    std::memcpy(damaged.bytes.data() + damaged.payload + 4 + 3 * 4, &far, 4);
    EXPECT_FALSE(Object_LoadChunk(ByteView{damaged.bytes.data(), damaged.bytes.size()}, damaged.payload,
                                  damaged.length, 17));
    EXPECT_EQ(g_ObjectCount, 5);
    ASSERT_NE(Object_Get(1), nullptr);
    EXPECT_STREQ(Object_Get(1)->name, "Cherry");
    EXPECT_EQ(Object_Get(1)->parent, Object_Get(0));
    ASSERT_NE(Object_Get(3), nullptr);
    EXPECT_STREQ(Object_Get(3)->name, "Mouse");
    Object_FreeAll();
}

TEST(RoomChunk, WhatTheBuilderWritesTheRoomTableNames) {
    DataFileWriter w;
    RoomInfo a;
    a.name = "rm_start";
    RoomInfo c;
    c.name = "rm_shop";
    Zvpack_WriteROOM(w, {a, std::nullopt, c});
    const Built b = Build(w, "ROOM");

    static int made = 0;
    made = 0;
    g_RoomTableHooks = RoomTableHooks{};
    g_RoomTableHooks.create = [] { return reinterpret_cast<CRoom*>(new int(++made)); };
    g_RoomTableHooks.destroy = [](CRoom* r) { delete reinterpret_cast<int*>(r); };
    Room_ResetTables();
    ASSERT_TRUE(Room_LoadChunk(ByteView{b.bytes.data(), b.bytes.size()}, b.payload, b.length));
    EXPECT_EQ(Room_GetCount(), 3);
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_STREQ(Room_GetName(0), "rm_start");
    EXPECT_STREQ(Room_GetName(2), "rm_shop");
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    Room_FreeAll();
    g_RoomTableHooks = RoomTableHooks{};
}

TEST(RoomChunk, RoomOrderOfTheGeneralChunk) {
    for (uint8_t version : {7, 13, 17}) {
        DataFileWriter w;
        GeneralInfo g;
        g.version = version;
        g.roomOrder = {4, 2, 7};
        Zvpack_WriteGEN8(w, g);
        const Built b = Build(w, "GEN8");
        ASSERT_TRUE(Room_LoadOrder(ByteView{b.bytes.data(), b.bytes.size()}, b.payload, b.length, version))
            << int(version);
        EXPECT_EQ(Room_Order(), (std::vector<int32_t>{4, 2, 7})) << int(version);
    }
    Room_FreeAll();
}

}  // namespace

}  // namespace test_tools_objt_room_reader
