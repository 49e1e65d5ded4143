#include "runner/core/containers/hash_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/value/value.h"

namespace test_core_hash_map {

namespace {

RValue* Cell(intptr_t n) {
    return reinterpret_cast<RValue*>(n * 16);
}

std::vector<int32_t> KeysInOrder(const MemberMap& m) {
    std::vector<int32_t> keys;
    m.ForEach([&](int32_t k, RValue*) { keys.push_back(k); });
    return keys;
}

TEST(MemberMap, TheSixthInsertionDoublesAFreshMap) {
    MemberMap m;
    EXPECT_EQ(m.capacity, 8);
    EXPECT_EQ(m.growThreshold, 4);
    for (int32_t k = 0; k < 5; ++k) m.Insert(100000 + k, Cell(k + 1));
    EXPECT_EQ(m.capacity, 8);
    m.Insert(100005, Cell(6));
    EXPECT_EQ(m.capacity, 16);
    EXPECT_EQ(m.growThreshold, 9);
    EXPECT_EQ(m.used, 6);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(m.Find(100000 + k), Cell(k + 1));
    EXPECT_EQ(m.Find(7), nullptr);
}

TEST(MemberMap, RobinHoodPlacementDecidesTheEntryOrder) {
    // Keys 7 and 15 share home slot 0 with capacity 8; key 0 lives at home 1 until 15 takes it.
    MemberMap m;
    m.Insert(0, Cell(1));
    m.Insert(7, Cell(2));
    m.Insert(15, Cell(3));
    EXPECT_EQ(KeysInOrder(m), (std::vector<int32_t>{7, 15, 0}));
    EXPECT_EQ(m.ProbeDistance(2, m.entries[2].hash), 1);
    // Inserting an existing key replaces its value in place.
    m.Insert(15, Cell(9));
    EXPECT_EQ(m.used, 3);
    EXPECT_EQ(m.Find(15), Cell(9));
    EXPECT_EQ(KeysInOrder(m), (std::vector<int32_t>{7, 15, 0}));
}

struct HookLog {
    static inline std::vector<std::pair<void*, void*>> calls;
    static void Record(void* k, void* v) { calls.emplace_back(k, v); }
};

TEST(PtrHashMap, RemovalShiftsFollowersBackAndCallsTheHook) {
    PtrHashMap m;
    HookLog::calls.clear();
    m.hook = HookLog::Record;
    std::vector<void*> keys;
    for (int i = 1; i <= 5; ++i) keys.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(i) << 6));
    for (void* k : keys) m.Insert(k, k);
    m.Insert(keys[2], keys[0]);  // replace: the hook sees the old entry
    ASSERT_EQ(HookLog::calls.size(), 1u);
    EXPECT_EQ(HookLog::calls[0], std::make_pair(keys[2], keys[2]));
    EXPECT_TRUE(m.Remove(keys[1]));
    EXPECT_FALSE(m.Remove(keys[1]));
    EXPECT_EQ(HookLog::calls.size(), 2u);
    EXPECT_EQ(m.used, 4);
    EXPECT_EQ(m.Find(keys[2]), keys[0]);
    EXPECT_EQ(m.Find(keys[1]), nullptr);
    // No entry may be left displaced behind an empty slot.
    for (int32_t i = 0; i < m.capacity; ++i) {
        const auto& e = m.entries[i];
        if (e.hash && m.ProbeDistance(i, e.hash) > 0) {
            EXPECT_NE(m.entries[(i - 1) & m.mask].hash, 0) << i;
        }
    }
}

TEST(PtrHashMap, ShrinksOnceAQuarterOrLessIsUsed) {
    PtrHashMap m;
    std::vector<void*> keys;
    for (uintptr_t i = 1; i <= 40; ++i) keys.push_back(reinterpret_cast<void*>(i * 4096));
    for (void* k : keys) m.Insert(k, k);
    EXPECT_EQ(m.capacity, 128);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 37; ++i) {
        m.Remove(keys[i]);
        m.ShrinkAfterRemove();
        if (capacities.empty() || capacities.back() != m.capacity) capacities.push_back(m.capacity);
    }
    // Shrinks at 31 left (to 64), 15 (32), 7 (16) and 3 (8).
    EXPECT_EQ(capacities, (std::vector<int32_t>{128, 64, 32, 16, 8}));
    EXPECT_EQ(m.growThreshold, 4);
    for (int i = 37; i < 40; ++i) EXPECT_EQ(m.Find(keys[i]), keys[i]);
}

// Random inserts, replacements and removals against a reference map, for every key kind.
template <typename Map, typename K, typename V>
void CheckAgainstReference(Map& m, std::vector<K> keyPool, V (*valueOf)(int)) {
    std::mt19937 rng(1234);
    std::map<K, V> ref;
    for (int step = 0; step < 4000; ++step) {
        K k = keyPool[rng() % keyPool.size()];
        V v = valueOf(step + 1);
        if constexpr (requires { m.Remove(k); }) {
            if (rng() % 3 == 0) {
                EXPECT_EQ(m.Remove(k), ref.erase(k) == 1);
                continue;
            }
        }
        m.Insert(k, v);
        ref[k] = v;
    }
    EXPECT_EQ(m.used, static_cast<int32_t>(ref.size()));
    for (K k : keyPool) EXPECT_EQ(m.Find(k), ref.count(k) ? ref[k] : V{});
}

TEST(RunnerHashMaps, AgreeWithAReferenceMap) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 300; ++i) ids.push_back(i % 2 ? 100000 + i * 3 : i);
    MemberMap members;
    CheckAgainstReference<MemberMap, int32_t, RValue*>(members, ids, [](int n) { return Cell(n); });

    std::vector<void*> ptrs;
    for (uintptr_t i = 1; i < 300; ++i) ptrs.push_back(reinterpret_cast<void*>(0x10000 + i * 48));
    // Addresses whose raw hash is 0, the empty mark, are keys like any other.
    for (uint64_t zero : {0x1249249240ull, 0x1249249240ull + (1ull << 37)}) {
        ASSERT_EQ(PtrHashMap_Hash(reinterpret_cast<void*>(zero)), 0u);
        ptrs.push_back(reinterpret_cast<void*>(zero));
    }
    PtrHashMap set(16);
    CheckAgainstReference<PtrHashMap, void*, void*>(set, ptrs,
                                                    [](int n) { return reinterpret_cast<void*>(Cell(n)); });

    std::vector<int32_t> ints;
    for (int32_t i = -150; i < 150; ++i) ints.push_back(i * 7919);
    IntObjectMap statics;
    CheckAgainstReference<IntObjectMap, int32_t, KKObjectBase*>(
        statics, ints, [](int n) { return reinterpret_cast<KKObjectBase*>(Cell(n)); });
}

TEST(RunnerHashMaps, Hashes) {
    EXPECT_EQ(HashMap_HashInt(0), 1u);
    EXPECT_EQ(HashMap_HashInt(1), 0x9E3779B2u);
    EXPECT_EQ(Hash_Int(-1), 0x61C88650u);
    EXPECT_EQ(PtrHashMap_Hash(reinterpret_cast<void*>(0x1000)), ((0x1000u >> 6) * 7 + 1));
    EXPECT_EQ(PtrHashMap_Hash(reinterpret_cast<void*>(0xFFFFFFFFFFC0ull)),
              static_cast<uint32_t>(((0xFFFFFFFFFFC0ull >> 6) * 7 + 1) & 0x7FFFFFFF));
    EXPECT_TRUE(Hash_IntKeysEqual(3, 3));
    int local = 0;
    EXPECT_FALSE(Hash_PtrKeysEqual(&local, nullptr));
}

TEST(RValuePool, CellsAreRecycledAndChainsSplicedIn) {
    if (!RValuePool_RecyclesCells()) GTEST_SKIP() << "cells are not pooled in sanitizer builds";
    int64_t before = RValuePool_GetMemoryUsage();
    RValue* a = RValuePool_Alloc();
    RValue* b = RValuePool_Alloc();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_NE(a, b);
    int64_t during = RValuePool_GetMemoryUsage();
    if (before > 32) {
        EXPECT_EQ(during, before - 32);
    }

    RValuePool_Free(a, nullptr);
    EXPECT_EQ(RValuePool_Alloc(), a);  // last in, first out

    // Cells given back on the collector thread wait in a chain until the main thread splices them.
    RValueCellChain chain;
    int64_t recycled = RValuePool_RecycledCount();
    RValuePool_Free(a, &chain);
    RValuePool_Free(b, &chain);
    EXPECT_EQ(chain.count, 2);
    EXPECT_EQ(RValuePool_RecycledCount(), recycled);
    RValuePool_SpliceChain(&chain);
    EXPECT_EQ(chain.head, nullptr);
    EXPECT_EQ(RValuePool_RecycledCount(), recycled + 2);
    EXPECT_EQ(RValuePool_GetMemoryUsage(), during + 32);
    EXPECT_EQ(RValuePool_Alloc(), a);
    EXPECT_EQ(RValuePool_Alloc(), b);
    RValuePool_Free(a, nullptr);
    RValuePool_Free(b, nullptr);
}

TEST(RValuePool, ChainsGiveTheirCellsBack) {
    RValue* a = RValuePool_Alloc();
    RValue* b = RValuePool_Alloc();
    RValueCellChain chain;
    RValuePool_Free(a, &chain);
    RValuePool_Free(b, &chain);
    EXPECT_EQ(chain.head, a);
    EXPECT_EQ(chain.tail, b);
    RValuePool_SpliceChain(&chain);
    EXPECT_EQ(chain.count, 0);
    RValuePool_Free(RValuePool_Alloc(), nullptr);
}

}  // namespace

}  // namespace test_core_hash_map
