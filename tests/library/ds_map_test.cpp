#include "runner/library/ds/ds_map.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "runner/core/object/object_model.h"
#include "runner/library/ds/ds_list.h"
#include "tests/core/value/value_fixture.h"

namespace test_library_ds_map {

namespace {

class DsStructures : public ValueTest {
  protected:
    void TearDown() override {
        DS_FreeAll();
        DS_SetPrecision(0.00000001);
        ValueTest::TearDown();
    }
    static RValue Int32(int32_t i) { return Of(VALUE_INT32, static_cast<uint32_t>(i)); }
    static RValue Marked(int32_t index, uint32_t mark) {
        RValue v = Real(index);
        v.kind |= mark;
        return v;
    }
    // The keys in walk order, as numbers.
    static std::vector<double> Keys(CDS_Map* map) {
        std::vector<double> keys;
        map->ForEach([&](DsMapEntry* e) { keys.push_back(RValue_ToReal(&e->key)); });
        return keys;
    }
};

TEST_F(DsStructures, KeysAreEqualOnlyWithTheSameHash) {
    CDS_Map map;
    RValue one = Real(1.0), oneInt = Int32(1), v = Real(5);
    EXPECT_TRUE(map.Add(&one, &v));
    EXPECT_FALSE(map.Add(&oneInt, &v)) << "the int32 1 and the real 1 are one key";
    RValue third = Real(0.3), sum = Real(0.1 + 0.2);
    EXPECT_TRUE(map.Add(&third, &v));
    EXPECT_TRUE(map.Add(&sum, &v)) << "equal within the precision, yet other bits and another hash";
    EXPECT_EQ(map.Size(), 3);

    RValue two = Int32(2), twoReal = Real(2.0), newValue = Real(7), old;
    old.flags = 0;
    old.kind = VALUE_UNDEFINED;
    map.Set(&two, &v);
    map.Set(&twoReal, &newValue, &old);
    EXPECT_EQ(RValue_ToReal(&old), 5);
    DsMapEntry* e = map.Find(&two);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(RValue_Kind(&e->key), VALUE_REAL) << "set replaces the stored key";
    EXPECT_EQ(RValue_ToReal(&e->value), 7);
}

TEST_F(DsStructures, SetRefusesKeysThatCannotBeKeysWhileAddTakesThem) {
    CDS_Map map;
    RValue v = Real(1);
    for (uint32_t kind : {VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR}) {
        RValue key = Of(kind, 0x1234);
        EXPECT_EQ(errors.MessageOf([&] { map.Set(&key, &v); }), "Illegal key type for ds_map") << kind;
    }
    EXPECT_EQ(map.Size(), 0);
    RValue vec = Of(VALUE_VEC3, 0x1234);
    EXPECT_TRUE(map.Add(&vec, &v));
}

TEST_F(DsStructures, BucketsSetTheWalkAndInsertionOrdersEachBucket) {
    CDS_Map single(1);
    for (double k : {5.0, 1.0, 9.0, 3.0}) {
        RValue key = Real(k);
        single.Add(&key, &key);
    }
    EXPECT_EQ(Keys(&single), (std::vector<double>{5, 1, 9, 3}));
    RValue last = Real(3), first = Real(5), absent = Real(4), nine = Real(9);
    EXPECT_EQ(single.NextEntry(&last), nullptr);
    EXPECT_EQ(single.PreviousEntry(&first), nullptr);
    EXPECT_EQ(single.NextEntry(&absent), nullptr);
    EXPECT_EQ(RValue_ToReal(&single.PreviousEntry(&nine)->key), 1);
    EXPECT_EQ(RValue_ToReal(&single.LastEntry()->key), 3);
    // Next looks for an equal key (same hash); previous only compares.
    RValue nearNine = Real(9.000000001);
    EXPECT_EQ(single.NextEntry(&nearNine), nullptr);
    EXPECT_EQ(RValue_ToReal(&single.PreviousEntry(&nearNine)->key), 1);

    // Counts the map cannot use take the default; huge ones are capped instead of exhausting memory.
    struct Case {
        int32_t asked, made;
    };
    for (Case c : {Case{0, 256}, Case{-5, 256}, Case{16, 16}, Case{0x7FFFFFFF, kDsMapMaxBuckets}})
        EXPECT_EQ(CDS_Map(c.asked).BucketCount(), c.made) << c.asked;
}

// A map of a few entries keeps them in one chain and makes its buckets as it grows: the walk order
// is the buckets' either way, so the keys' relative order never changes with the map's size.
TEST_F(DsStructures, AMapWalksInOneOrderWhetherItHoldsAFewEntriesOrMany) {
    auto keyOf = [](int i) { return i % 3 ? Real(i) : Str(std::to_string(i).c_str()); };
    auto name = [](const DsMapEntry* e) {
        return RValue_Kind(&e->key) == VALUE_STRING ? std::string(RValue_StringText(&e->key))
                                                    : std::to_string(static_cast<int>(RValue_ToReal(&e->key)));
    };
    auto walk = [&](CDS_Map& map) {
        std::vector<std::string> names;
        map.ForEach([&](DsMapEntry* e) { names.push_back(name(e)); });
        return names;
    };
    for (int32_t buckets : {4, 256}) {
        constexpr int kKeys = 24;
        CDS_Map grown(buckets);
        std::vector<std::vector<std::string>> walks;
        for (int i = 1; i <= kKeys; ++i) {
            RValue k = keyOf(i);
            grown.Add(&k, &k);
            FreeValueIfCounted(&k);
            walks.push_back(walk(grown));
        }
        const std::vector<std::string> full = walks.back();
        for (int n = 1; n <= kKeys; ++n) {
            std::vector<std::string> expected;
            for (const std::string& s : full)
                if (std::stoi(s) <= n) expected.push_back(s);
            EXPECT_EQ(walks[n - 1], expected) << buckets << " buckets, " << n << " keys";
        }
        // First, next, previous and last follow the walk.
        std::vector<std::string> forward, backward;
        for (DsMapEntry* e = grown.FirstEntry(); e; e = grown.NextEntry(&e->key)) forward.push_back(name(e));
        for (DsMapEntry* e = grown.LastEntry(); e; e = grown.PreviousEntry(&e->key)) backward.push_back(name(e));
        EXPECT_EQ(forward, full) << buckets;
        EXPECT_EQ(std::vector<std::string>(backward.rbegin(), backward.rend()), full) << buckets;

        // A key deleted while the map is small leaves the others in their order.
        CDS_Map again(buckets);
        for (int i = 1; i <= kKeys; ++i) {
            RValue k = keyOf(i);
            again.Add(&k, &k);
            if (i == 5) {
                RValue three = keyOf(3);
                again.Delete(&three);
                EXPECT_EQ(again.Find(&three), nullptr);
                FreeValueIfCounted(&three);
            }
            FreeValueIfCounted(&k);
        }
        std::vector<std::string> withoutThree;
        for (const std::string& s : full)
            if (s != "3") withoutThree.push_back(s);
        EXPECT_EQ(walk(again), withoutThree) << buckets;
        EXPECT_EQ(again.Size(), kKeys - 1);
        for (int i = 1; i <= kKeys; ++i) {
            RValue k = keyOf(i);
            ASSERT_EQ(again.Find(&k) != nullptr, i != 3) << i;
            if (i != 3) {
                EXPECT_EQ(name(again.Find(&k)), name(grown.Find(&k)));
            }
            FreeValueIfCounted(&k);
        }

        // Cleared, it is small again, and keys added in the same order walk as they did.
        grown.Clear();
        EXPECT_EQ(grown.FirstEntry(), nullptr);
        EXPECT_EQ(grown.LastEntry(), nullptr);
        for (int i : {2, 4, 7}) {
            RValue k = keyOf(i);
            grown.Add(&k, &k);
            FreeValueIfCounted(&k);
        }
        std::vector<std::string> three;
        for (const std::string& s : full)
            if (s == "7" || s == "2" || s == "4") three.push_back(s);
        EXPECT_EQ(walk(grown), three) << buckets;
        EXPECT_EQ(grown.BucketCount(), buckets);
    }
}

TEST_F(DsStructures, EntriesFromTriplesKeepTheFirstOfEqualKeys) {
    const DsMapTriple entries[] = {{"status", 1, nullptr}, {"url", 0, "a"}, {"status", 2, nullptr}};
    const int32_t index = DsMap_CreateFromEntries(entries, 3);
    CDS_Map* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    RValue status = Str("status"), url = Str("url");
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(RValue_ToReal(&map->Find(&status)->value), 1);
    EXPECT_STREQ(RValue_StringText(&map->Find(&url)->value), "a");
    EXPECT_TRUE(DsMap_TryAddBool(index, "ok", true));
    EXPECT_FALSE(DsMap_TryAddReal(index + 1, "x", 1));
    DsMap_Destroy(index);
    EXPECT_EQ(DsMap_Get(index), nullptr);
    DsMap_Destroy(index);  // a second time does nothing
    FreeValueIfCounted(&status);
    FreeValueIfCounted(&url);
}

TEST_F(DsStructures, ClearingDestroysOwnedStructuresOnceAndDeletingDoesNot) {
    // A map owned by two lists goes with the first list cleared; the second finds its slot empty.
    const int32_t shared = DsMap_Create();
    const int32_t a = DsList_Create(), b = DsList_Create();
    RValue mark = Marked(shared, DS_MARK_MAP);
    DsList_Find(a)->Add(&mark);
    DsList_Find(b)->Add(&mark);
    DsList_Find(a)->Clear();
    EXPECT_EQ(DsMap_Get(shared), nullptr);
    DsList_Find(b)->Clear();

    // A list marked inside itself is cleared, not destroyed from within.
    const int32_t self = DsList_Create();
    RValue selfMark = Marked(self, DS_MARK_LIST);
    DsList_Find(self)->Add(&selfMark);
    DsList_Find(self)->Clear();
    EXPECT_NE(DsList_Find(self), nullptr);

    // Deleting a map's marked entry leaves the list; clearing the map takes it.
    const int32_t owner = DsMap_Create(), child = DsList_Create();
    RValue key = Real(1), childMark = Marked(child, DS_MARK_LIST);
    DsMap_Get(owner)->Add(&key, &childMark);
    DsMap_Get(owner)->Delete(&key);
    EXPECT_NE(DsList_Find(child), nullptr);
    DsMap_Get(owner)->Add(&key, &childMark);
    DsMap_Get(owner)->Clear();
    EXPECT_EQ(DsList_Find(child), nullptr);
}

// A script can nest lists and maps by marks as deep as it likes in a loop; destroying the outermost
// takes the whole chain without running off the native stack. The destruction runs on a thread with
// a small stack, so a chain short enough to build quickly would overflow one level-by-level descent.
TEST_F(DsStructures, DestroyingAVeryDeepChainOfMarkedStructuresTakesItWhole) {
    constexpr int32_t kLevels = 20000;
    std::vector<int32_t> chain;
    int32_t inner = DsList_Create();
    chain.push_back(inner);
    for (int32_t level = 1; level < kLevels; ++level) {
        const bool map = level % 2 == 1;
        const int32_t outer = map ? DsMap_Create() : DsList_Create();
        RValue mark = Marked(inner, level % 2 == 1 ? DS_MARK_LIST : DS_MARK_MAP);
        if (map) {
            RValue key = Real(0);
            DsMap_Get(outer)->Add(&key, &mark);
        } else {
            DsList_Find(outer)->Add(&mark);
        }
        chain.push_back(outer);
        inner = outer;
    }
    // The outermost is a map (kLevels is even); it owns the rest.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t destroyer;
    int32_t outermost = chain.back();
    ASSERT_EQ(pthread_create(
                  &destroyer, &attributes,
                  [](void* index) -> void* {
                      DsMap_Destroy(*static_cast<int32_t*>(index));
                      return nullptr;
                  },
                  &outermost),
              0);
    pthread_join(destroyer, nullptr);
    pthread_attr_destroy(&attributes);
    for (int32_t level = 0; level < kLevels; ++level) {
        const bool map = level % 2 == 1;
        EXPECT_EQ(map ? static_cast<void*>(DsMap_Get(chain[level])) : static_cast<void*>(DsList_Find(chain[level])),
                  nullptr)
            << level;
        if (HasFailure()) break;
    }
}

// A copy takes the marked values as they are: both structures own the same nested structure, which
// the first of them to be cleared destroys; the other then finds its slot empty.
TEST_F(DsStructures, CopiesShareTheirNestedStructures) {
    const int32_t source = DsMap_Create(), inner = DsList_Create();
    RValue item = Str("kept");
    DsList_Find(inner)->Add(&item);
    RValue key = Str("list"), mark = Marked(inner, DS_MARK_LIST);
    DsMap_Get(source)->Add(&key, &mark);
    const int32_t copy = DsMap_Create();
    DsMap_Get(copy)->Copy(DsMap_Get(source));
    EXPECT_EQ(RValue_ToInt32(&DsMap_Get(copy)->Find(&key)->value), inner);
    DsMap_Destroy(copy);
    EXPECT_EQ(DsList_Find(inner), nullptr) << "destroying the copy destroys the shared list";
    DsMap_Destroy(source);
    EXPECT_EQ(DsMap_Get(source), nullptr);

    const int32_t child = DsList_Create(), listCopy = DsList_Create(), holder = DsList_Create();
    RValue childMark = Marked(child, DS_MARK_LIST);
    DsList_Find(holder)->Add(&childMark);
    DsList_Find(listCopy)->Copy(DsList_Find(holder));
    DsList_Find(listCopy)->Clear();
    EXPECT_EQ(DsList_Find(child), nullptr);
    DsList_Find(holder)->Clear();
    EXPECT_EQ(DsList_Find(holder)->Size(), 0);
    for (RValue* v : {&item, &key}) FreeValueIfCounted(v);
}

TEST_F(DsStructures, ListsGrowSetInsertAndSearchAsScriptsExpect) {
    CDS_List list;
    std::vector<int32_t> capacities;
    RValue zero = Real(0);
    for (int i = 0; i < 200; ++i) {
        list.Add(&zero);
        if (capacities.empty() || capacities.back() != list.capacity) capacities.push_back(list.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));

    CDS_List grown;
    RValue x = Str("x");
    grown.Set(3, &x);
    ASSERT_EQ(grown.Size(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RValue_Kind(grown.GetItem(i)), VALUE_REAL);
    EXPECT_EQ(errors.MessageOf([&] { grown.Set(-1, &x); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(errors.MessageOf([&] { grown.Replace(4, &x); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 4]");
    grown.Insert(5, &x);
    EXPECT_EQ(grown.Size(), 4);
    grown.Insert(4, &x);
    EXPECT_EQ(grown.Size(), 5);

    CDS_List numbers;
    RValue third = Real(0.3), sum = Real(0.1 + 0.2);
    numbers.Add(&third);
    EXPECT_EQ(numbers.FindIndex(&sum), 0);
    DS_SetPrecision(0);
    EXPECT_EQ(numbers.FindIndex(&sum), -1);
    DS_SetPrecision(-0.5);
    RValue near = Real(0.7);
    EXPECT_EQ(numbers.FindIndex(&near), 0);
    FreeValueIfCounted(&x);
}

TEST_F(DsStructures, OnlyCollectableValuesAttachTheProxyAndClearingDetachesIt) {
    CDS_Map map;
    RValue key = Real(1), number = Real(2);
    map.Add(&key, &number);
    EXPECT_EQ(map.proxy.proxy, nullptr);
    RValue plain;
    plain.flags = 0;
    Object_NewPlain(&plain);
    RValue structKey = Real(2);
    map.Add(&structKey, &plain);
    ASSERT_NE(map.proxy.proxy, nullptr);
    EXPECT_EQ(map.proxy.proxy->structureKind, DS_KIND_MAP);
    map.Clear();
    EXPECT_EQ(map.proxy.proxy, nullptr);
}

}  // namespace

}  // namespace test_library_ds_map
