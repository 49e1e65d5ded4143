// Lists and maps reached by plain index from runner code: adds that keep the first key, handles
// checked where the entry says so, and owned lists destroyed with their map.
#include "runner/library/ds/ds_entries.h"

#include <gtest/gtest.h>

#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "tests/core/error/raise_capture.h"
#include "tests/core/value/value_fixture.h"

namespace test_library_ds_entries {

namespace {

class DsEntries : public ValueTest {
  protected:
    void TearDown() override {
        DS_FreeAll();
        ValueTest::TearDown();
    }
    static RValue Key(const char* text) {
        RValue k;
        RValue_InitString(&k, text);
        return k;
    }
};

TEST_F(DsEntries, MapAddsKeepTheFirstValueOfAKey) {
    const int32_t map = DsMap_Create();
    EXPECT_TRUE(DsMap_AddInt64(map, "big", int64_t{1} << 40));
    EXPECT_FALSE(DsMap_AddInt64(map, "big", 1));
    RValue text = Key("hello");
    EXPECT_TRUE(DsMap_AddValue(map, "text", &text));
    FreeValue(&text);
    EXPECT_FALSE(DsMap_AddInt64(map + 7, "x", 1)) << "no map there: refused, nothing raised";

    RValue big = Key("big"), textKey = Key("text");
    DsMapEntry* e = DsMap_Get(map)->Find(&big);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(RValue_Kind(&e->value), static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(e->value.i64, int64_t{1} << 40);
    ASSERT_NE(DsMap_Get(map)->Find(&textKey), nullptr);
    FreeValue(&big);
    FreeValue(&textKey);

    DsMap_Clear(map);
    EXPECT_EQ(DsMap_Get(map)->Size(), 0);
}

TEST_F(DsEntries, OwnedStructuresGoWithTheirOwner) {
    const int32_t map = DsMap_Create();
    const int32_t list = DsList_Create();
    EXPECT_TRUE(DsMap_AddList(map, "items", list));
    const int32_t outer = DsList_Create();
    const int32_t inner = DsMap_Create();
    DsList_AddMap(outer, inner);
    DsList_AddInt64(outer, -5);
    ASSERT_EQ(DsList_Find(outer)->Size(), 2);
    EXPECT_EQ(DsList_Find(outer)->items[1].i64, -5);

    DsMap_Destroy(map);
    EXPECT_EQ(DsList_Find(list), nullptr) << "the map owned the list";
    DsList_Clear(outer);
    EXPECT_EQ(DsMap_Get(inner), nullptr) << "clearing the list destroyed the map it owned";
}

TEST_F(DsEntries, CheckedEntriesRaiseForIndicesThatNameNothing) {
    RaiseCapture raises;
    RValue key = Key("k"), value = Key("v");
    EXPECT_TRUE(raises.Raises([&] { KKC_DsMapAdd(12, &key, &value); }));
    EXPECT_EQ(raises.last.message, "Data structure with index 12, does not exist");
    EXPECT_TRUE(raises.Raises([&] { DsMap_Clear(3); }));
    EXPECT_TRUE(raises.Raises([&] { DsList_AddInt64(4, 1); }));
    const int32_t map = DsMap_Create();
    EXPECT_TRUE(KKC_DsMapAdd(map, &key, &value));
    EXPECT_FALSE(KKC_DsMapAdd(map, &key, &value));
    FreeValue(&key);
    FreeValue(&value);
}

}  // namespace

}  // namespace test_library_ds_entries
