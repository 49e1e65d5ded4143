#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/objects/room/room_table.h"

namespace test_objects_room_table {

namespace {

// The world layer's rooms stand behind this fake.
struct FakeRoom {
    int32_t source = -1;
    bool copied = false;
    bool copyFlag = false;
};
FakeRoom* Fake(CRoom* r) {
    return reinterpret_cast<FakeRoom*>(r);
}
const FakeRoom* Fake(const CRoom* r) {
    return reinterpret_cast<const FakeRoom*>(r);
}

class RoomTable : public ::testing::Test {
  protected:
    void SetUp() override {
        g_RoomTableHooks = RoomTableHooks{};
        g_RoomTableHooks.create = [] { return reinterpret_cast<CRoom*>(new FakeRoom()); };
        g_RoomTableHooks.destroy = [](CRoom* r) { delete Fake(r); };
        g_RoomTableHooks.copyFrom = [](CRoom* d, const CRoom* s, bool flag) {
            Fake(d)->source = Fake(s)->source;
            Fake(d)->copied = true;
            Fake(d)->copyFlag = flag;
        };
        Room_ResetTables();
    }
    void TearDown() override {
        Room_FreeAll();
        g_RoomTableHooks = RoomTableHooks{};
    }

    // A ROOM chunk at offset 0 of the image; names[k] null leaves entry k without a room.
    void Load(const std::vector<const char*>& names) {
        image_.assign(4 + 4 * names.size(), 0);
        auto put = [this](size_t at, uint32_t v) { std::memcpy(image_.data() + at, &v, 4); };
        put(0, static_cast<uint32_t>(names.size()));
        for (size_t k = 0; k < names.size(); ++k) {
            if (!names[k]) continue;
            const size_t record = image_.size();
            image_.resize(record + 4);
            put(4 + 4 * k, static_cast<uint32_t>(record));
            const size_t text = image_.size();
            image_.insert(image_.end(), names[k], names[k] + std::strlen(names[k]) + 1);
            put(record, static_cast<uint32_t>(text));
        }
        const size_t body = 4 + 4 * names.size();
        ASSERT_TRUE(Room_LoadChunk(ByteView{image_.data(), image_.size()}, 0, body));
    }

    void LoadOrder(const std::vector<int32_t>& order, int32_t version) {
        general_.assign(132, 0);
        const uint32_t n = static_cast<uint32_t>(order.size());
        std::memcpy(general_.data() + 128, &n, 4);
        for (int32_t r : order) {
            const size_t at = general_.size();
            general_.resize(at + 4);
            std::memcpy(general_.data() + at, &r, 4);
        }
        ASSERT_TRUE(
            Room_LoadOrder(ByteView{general_.data(), general_.size()}, 0, general_.size(), version));
    }

    std::vector<uint8_t> image_, general_;
};

TEST_F(RoomTable, EmptyEntriesCountButDoNotExist) {
    Load({"rm_a", nullptr, "rm_c"});
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(2), "rm_c");
    EXPECT_EQ(Room_GetCount(), 3);
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_EQ(Room_FindByName("rm_c"), 2);
    EXPECT_EQ(Room_FindByName("rm_b"), -1);
    EXPECT_EQ(Room_Get(-1), nullptr);
    EXPECT_EQ(Room_Get(3), nullptr);
}

TEST_F(RoomTable, OrderAnswersFirstLastNextPrevious) {
    LoadOrder({4, 2, 7}, 17);
    EXPECT_EQ(Room_GetFirst(), 4);
    EXPECT_EQ(Room_GetLast(), 7);
    EXPECT_EQ(Room_GetNext(2), 7);
    EXPECT_EQ(Room_GetPrevious(2), 4);
    EXPECT_EQ(Room_GetNext(7), -1);
    EXPECT_EQ(Room_GetPrevious(4), -1);
    EXPECT_EQ(Room_GetNext(9), -1);
}

TEST_F(RoomTable, CutOffOrderIsRefused) {
    std::vector<uint8_t> general(132, 0);
    const uint32_t n = 1000;
    std::memcpy(general.data() + 128, &n, 4);
    EXPECT_FALSE(Room_LoadOrder(ByteView{general.data(), general.size()}, 0, general.size(), 14));
    EXPECT_EQ(Room_GetFirst(), -1);
}

TEST_F(RoomTable, AddedAndDuplicatedRoomsHaveNamesButNoPlaceInTheOrder) {
    Load({"a", "b", "c", "d", "e"});
    LoadOrder({0, 1, 2, 3, 4}, 17);
    EXPECT_EQ(Room_Add(), 5);
    EXPECT_STREQ(Room_GetName(5), "__newroom5");
    EXPECT_EQ(Room_GetNext(5), -1);
    Fake(Room_Get(1))->source = 11;
    EXPECT_EQ(Room_Duplicate(1), 6);
    EXPECT_EQ(Fake(Room_Get(6))->source, 11);
    EXPECT_FALSE(Fake(Room_Get(6))->copyFlag);
    EXPECT_EQ(Room_Duplicate(9), -1);
}

TEST_F(RoomTable, AssignCopiesIntoAnExistingRoomAndKeepsItsName) {
    Load({"a", nullptr, "c"});
    Fake(Room_Get(0))->source = 5;
    EXPECT_FALSE(Room_Assign(1, 0));
    EXPECT_FALSE(Room_Assign(2, 1));
    EXPECT_TRUE(Room_Assign(2, 0));
    EXPECT_EQ(Fake(Room_Get(2))->source, 5);
    EXPECT_TRUE(Fake(Room_Get(2))->copyFlag);
    EXPECT_STREQ(Room_GetName(2), "c");
}

TEST_F(RoomTable, DamagedChunkIsRefused) {
    std::vector<uint8_t> image(8, 0);
    const uint32_t n = 50;
    std::memcpy(image.data(), &n, 4);
    EXPECT_FALSE(Room_LoadChunk(ByteView{image.data(), image.size()}, 0, image.size()));
    const uint32_t one = 1, far = 4000;
    std::memcpy(image.data(), &one, 4);
    std::memcpy(image.data() + 4, &far, 4);
    EXPECT_FALSE(Room_LoadChunk(ByteView{image.data(), image.size()}, 0, image.size()));
    EXPECT_EQ(Room_GetCount(), 0);
}

TEST_F(RoomTable, ADamagedChunkKeepsTheTableItFound) {
    Load({"a", "b"});
    CRoom* kept = Room_Get(1);
    // Two entries: the first reads, the second points past the image.
    std::vector<uint8_t> image(16, 0);
    const uint32_t two = 2, first = 12, far = 4000;
    std::memcpy(image.data(), &two, 4);
    std::memcpy(image.data() + 4, &first, 4);
    std::memcpy(image.data() + 8, &far, 4);
    EXPECT_FALSE(Room_LoadChunk(ByteView{image.data(), image.size()}, 0, 12));
    EXPECT_EQ(Room_GetCount(), 2);
    EXPECT_EQ(Room_Get(1), kept);
    EXPECT_STREQ(Room_GetName(0), "a");
    EXPECT_STREQ(Room_GetName(1), "b");
}

}  // namespace

}  // namespace test_objects_room_table
