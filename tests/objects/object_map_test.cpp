#include <gtest/gtest.h>

#include "runner/objects/object/object.h"

namespace test_objects_object_map {

namespace {

TEST(ObjectEventMap, GrowsOnTheSixthInsertAndReplacesInPlace) {
    EventMap map(8);
    CEvent events[7];
    for (int32_t i = 0; i < 5; ++i) map.Insert(Event_MakeKey(EVENT_ALARM, i), &events[i]);
    EXPECT_EQ(map.capacity, 8);
    map.Insert(Event_MakeKey(EVENT_ALARM, 5), &events[5]);
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.used, 6);

    map.Insert(Event_MakeKey(EVENT_ALARM, 2), &events[6]);
    EXPECT_EQ(map.used, 6);
    EXPECT_EQ(map.Find(Event_MakeKey(EVENT_ALARM, 2)), &events[6]);
    for (int32_t i : {0, 1, 3, 4, 5}) EXPECT_EQ(map.Find(Event_MakeKey(EVENT_ALARM, i)), &events[i]);
}

TEST(ObjectEventMap, NegativeSubtypeFillsTheWholeKey) {
    EXPECT_EQ(Event_MakeKey(EVENT_STEP, -1), ~uint64_t{0});
    EXPECT_EQ(Event_MakeKey(EVENT_CREATE, -1), ~uint64_t{0});
    CObject o(0);
    CEvent e;
    o.events.Insert(Event_MakeKey(EVENT_MOUSE, -1), &e);
    EXPECT_EQ(o.GetEvent(EVENT_DRAW, -1), &e);
    EXPECT_EQ(Event_MakeKey(EVENT_COLLISION, 7), (uint64_t{4} << 32) | 7);
}

// A key whose mixed upper half is 0x7FFFFFFF would hash to the empty mark; it must still be kept.
TEST(ObjectEventMap, KeyWhoseHashWouldMarkAnEmptySlotIsKept) {
    const uint64_t c = 0x9E3779B97F4A7C55ull;
    uint64_t inverse = c;  // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i) inverse *= 2 - c * inverse;
    uint64_t key = 0;
    for (uint64_t low = 0;; ++low) {
        key = ((uint64_t{0x7FFFFFFF} << 32) | low) * inverse;
        if ((key & 0x80000000u) == 0) break;  // a non-negative subtype, so the key is well formed
    }
    ASSERT_EQ((key * c) >> 32, 0x7FFFFFFFu);
    EXPECT_NE(EventMap_Hash(key), 0);

    EventMap map(8);
    CEvent e;
    map.Insert(key, &e);
    EXPECT_EQ(map.Find(key), &e);
    EXPECT_EQ(map.used, 1);
}

TEST(ObjectInstanceLists, RemoveUnlinksTheFirstNodeOnly) {
    SLinkedList<CInstance*> list;
    auto* a = reinterpret_cast<CInstance*>(0x10);
    auto* b = reinterpret_cast<CInstance*>(0x20);
    list.Append(a);
    list.Append(b);
    list.Append(a);
    EXPECT_TRUE(list.Remove(a));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.head->item, b);
    EXPECT_EQ(list.tail->item, a);
    EXPECT_EQ(list.tail->previous, list.head);
    EXPECT_FALSE(list.Remove(reinterpret_cast<CInstance*>(0x30)));
}

}  // namespace

}  // namespace test_objects_object_map
