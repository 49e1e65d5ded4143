// Containers whose scan a marking pass has split over several steps, then changed in place between
// two steps (items deleted, inserted, sorted, reversed, shuffled, dequeued; members and roots
// removed): every item still held after the pass must still be alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/core/containers/rvalue_pool.h"
#include "runner/library/array/array_builtins.h"
#include "runner/library/array/array_sort.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_sequences.h"
#include "tests/core/gc/gc_fixture.h"
#include "tests/library/maths_values.h"

namespace test_library_gc_moves {

namespace {

constexpr int kItems = 2000;  // several scan chunks

RValue ObjectValue(KKObjectBase* obj) {
    RValue v;
    v.flags = 0;
    SetValueToObject(&v, obj);
    return v;
}

KKObjectBase* NewLooseStruct() {
    return KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
}

class PartlyScanned : public GCTest {
  protected:
    static bool Alive(const KKObjectBase* obj) {
        const GCObjectTable& t = g_GCObjectTable;
        return obj->gcSlot >= 0 && obj->gcSlot < t.capacity && t.slots[obj->gcSlot] == obj;
    }

    // Steps of one mark item each until the pass has scanned `container` in part.
    static void StepUntilPartlyScanned(const KKObjectBase* container) {
        g_GCSettings.timeBudget = 0;
        g_GCSettings.timeCheckInterval = 1;
        clockStep_ = 1;
        for (int i = 0; i < 100000 && !(container->flags & OBJECT_FLAG_PARTLY_SCANNED); ++i) {
            GC_Collect(-1);
            ASSERT_EQ(g_GCState.phase, GCPhase::Marking) << "the pass ended before it reached the container";
        }
        ASSERT_TRUE(container->flags & OBJECT_FLAG_PARTLY_SCANNED);
    }

    // Steps until the sweep is done (a compaction may follow it over later steps).
    static void FinishPass() {
        int steps = 0;
        do {
            GC_Collect(-1);
        } while (!g_GCState.stepCompleted && steps++ < 1000000);
        EXPECT_TRUE(g_GCState.stepCompleted);
        EXPECT_EQ(g_GCState.generationCollected, 0);
    }

    // Checks every object the values hold, and that the pass freed something (the test's garbage),
    // so a pass that kept everything cannot pass for a sound one.
    static void ExpectAllAlive(const RValue* values, int64_t count, const char* what) {
        int64_t objects = 0;
        for (int64_t i = 0; i < count; ++i) {
            if (RValue_Kind(&values[i]) != VALUE_OBJECT) continue;
            ++objects;
            EXPECT_TRUE(Alive(values[i].obj)) << what << ": item " << i << " was freed while held";
        }
        EXPECT_GT(objects, 0) << what;
    }

    // Garbage made before the pass starts, freed by it.
    static CWeakRef* Garbage() {
        KKObjectBase* loose = NewStruct();
        return Watch(loose);
    }
};

// ---- arrays -------------------------------------------------------------------------------------

struct ArrayMove {
    const char* name;
    std::function<void(RValue* array)> change;
};

class ArrayMoves : public PartlyScanned, public ::testing::WithParamInterface<ArrayMove> {};

void CallArrayBuiltin(BuiltinFunction f, std::vector<RValue> args) {
    RValue result;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    f(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    FreeValueIfCounted(&result);
}

TEST_P(ArrayMoves, KeepEveryItemTheArrayStillHolds) {
    KKObjectBase* owner = NewStruct();
    GC_AddRoot(owner);
    RValue array;
    array.flags = 0;
    array.kind = VALUE_UNSET;
    Array_MakeValue(&array, kItems, [](RValue* cell, int32_t) {
        KKObjectBase* obj = NewStruct();
        SetValueToObject(cell, obj);
        GC_WriteBarrier(GC_GetWriteOwner(), obj);
    });
    owner->AddValue("items", &array, 0);
    FreeValueIfCounted(&array);
    RValue* held = owner->FindMember("items");
    ASSERT_NE(held, nullptr);
    CWeakRef* garbage = Garbage();

    StepUntilPartlyScanned(held->arr->holder);
    GetParam().change(held);
    FinishPass();

    EXPECT_EQ(garbage->target, nullptr);
    ExpectAllAlive(held->arr->items, held->arr->length, GetParam().name);
}

// Each change brings items not yet scanned in front of the scan cursor (the first chunk is done).
INSTANTIATE_TEST_SUITE_P(
    Collector, ArrayMoves,
    ::testing::Values(ArrayMove{"delete",
                                [](RValue* a) {
                                    CallArrayBuiltin(F_ArrayDelete, {*a, Real(0), Real(600)});
                                }},
                      ArrayMove{"insert",
                                [](RValue* a) {
                                    RValue item = ObjectValue(NewLooseStruct());
                                    CallArrayBuiltin(F_ArrayInsert, {*a, Real(10), item});
                                }},
                      ArrayMove{"reverse", [](RValue* a) { CallArrayBuiltin(F_ArrayReverseExt, {*a}); }},
                      ArrayMove{"shuffle", [](RValue* a) { CallArrayBuiltin(F_ArrayShuffleExt, {*a}); }},
                      ArrayMove{"sort",
                                [](RValue* a) {
                                    // Descending by the order the items were made in.
                                    std::unordered_map<const KKObjectBase*, int32_t> order;
                                    for (int32_t i = 0; i < a->arr->length; ++i)
                                        order[a->arr->items[i].obj] = i;
                                    Array_Sort(a, [&](const RValue* x, const RValue* y) {
                                        return order[y->obj] - order[x->obj];
                                    });
                                }}),
    [](const ::testing::TestParamInfo<ArrayMove>& info) { return std::string(info.param.name); });

// ---- data structures ----------------------------------------------------------------------------

TEST_F(PartlyScanned, ListKeepsItemsShiftedByDeletionsAndShuffles) {
    auto* list = new CDS_List();
    for (int i = 0; i < kItems; ++i) {
        RValue v = ObjectValue(NewStruct());
        list->Add(&v);
    }
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(list->proxy.proxy);
    for (int i = 0; i < 600; ++i) list->Delete(0);
    list->Shuffle();
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    ExpectAllAlive(list->items, list->count, "list");
    delete list;
}

TEST_F(PartlyScanned, GridKeepsCellsMovedByResizeShuffleAndSort) {
    auto* grid = new CDS_Grid(50, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            RValue v = ObjectValue(NewStruct());
            grid->Store(grid->Cell(x, y), &v);
        }
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(grid->proxy.proxy);
    grid->Resize(45, 40);  // later rows move to lower cells
    grid->Shuffle();
    grid->Sort(0, -1);
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    ExpectAllAlive(grid->cells, int64_t{grid->width} * grid->height, "grid");
    delete grid;
}

TEST_F(PartlyScanned, MapKeepsTheValuesOfAFewEntriesAndOfMany) {
    for (int entries : {3, 40}) {
        auto* map = new CDS_Map();
        std::vector<RValue> values;
        for (int i = 0; i < entries; ++i) {
            RValue key = Real(i), v = ObjectValue(NewStruct());
            map->Add(&key, &v);
            values.push_back(v);
        }
        CWeakRef* garbage = Garbage();
        FinishPass();
        EXPECT_EQ(garbage->target, nullptr) << entries;
        ExpectAllAlive(values.data(), entries, entries < 8 ? "small map" : "map");
        delete map;
    }
}

TEST_F(PartlyScanned, QueueKeepsItemsMovedWhenDequeuingCompactsIt) {
    auto* queue = new CDS_Queue();
    for (int i = 0; i < kItems; ++i) {
        RValue v = ObjectValue(NewStruct());
        queue->Enqueue(&v);
    }
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(queue->proxy.proxy);
    for (int i = 0; i < kItems / 2 + 1; ++i) {
        RValue out = Real(0);
        ASSERT_TRUE(queue->Dequeue(&out));
        FreeValueIfCounted(&out);
    }
    ASSERT_EQ(queue->head, 0) << "the queue was to compact";
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    ExpectAllAlive(queue->slots.items, queue->tail, "queue");
    delete queue;
}

TEST_F(PartlyScanned, PriorityQueueKeepsTheLastItemsMovedIntoRemovedSlots) {
    auto* priority = new CDS_Priority();
    for (int i = 0; i < kItems; ++i) {
        RValue v = ObjectValue(NewStruct());
        RValue p = Real(i);
        priority->Add(&v, &p);
    }
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(priority->proxy.proxy);
    for (int i = 0; i < 100; ++i) {
        RValue out = Real(0);
        priority->Delete(false, &out);  // the lowest, from the front; the last item takes its slot
        FreeValueIfCounted(&out);
    }
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    ExpectAllAlive(priority->values.items, priority->count, "priority queue");
    delete priority;
}

// ---- member maps and object sets ----------------------------------------------------------------

// Member ids hash to consecutive slots (id + 1); two groups of ids 1024 apart share their home
// slots in a map of 1024, so the entries form one long run and removing one early in the run
// shifts every later one back by a slot, over the scan cursor.
std::vector<int32_t> CollidingMemberIds(int32_t perGroup) {
    int32_t serial = 0;
    auto fresh = [&serial] {
        return Variable_FindIdByName(("colliding" + std::to_string(serial++)).c_str());
    };
    int32_t id = fresh();
    while ((id + 1) % 1024 != 0) id = fresh();
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < perGroup; ++k) ids.push_back(fresh());
    while ((id = fresh()) != ids.front() + 1023) {
    }
    for (int32_t k = 0; k < perGroup; ++k) ids.push_back(fresh());
    return ids;
}

class MemberMoves : public PartlyScanned, public ::testing::WithParamInterface<bool> {};

// Removals alone, or removals and then enough new members to rebuild the map.
TEST_P(MemberMoves, StructKeepsMembersShiftedBackByRemovalsOrMovedByGrowth) {
    const bool grow = GetParam();
    KKObjectBase* wide = NewStruct();
    GC_AddRoot(wide);
    const std::vector<int32_t> ids = CollidingMemberIds(300);
    ASSERT_EQ(ids[300], ids[0] + 1024);
    for (int32_t id : ids) {
        RValue v = ObjectValue(NewStruct());
        RValue* cell = wide->GetOrAddMember(id);
        *cell = v;
        GC_WriteBarrier(wide, v.obj);
    }
    ASSERT_EQ(wide->members->capacity, 1024);
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(wide);
    // Everything in the first chunk of slots goes; the rest of the run moves back over the cursor.
    std::vector<int32_t> early;
    for (int32_t i = 0; i < GC_SCAN_CHUNK; ++i)
        if (wide->members->entries[i].hash) early.push_back(wide->members->entries[i].key);
    for (int32_t id : early) {
        RValue* cell = wide->members->Find(id);
        cell->kind = VALUE_UNDEFINED;
        wide->members->Remove(id);
        RValuePool_Free(cell, nullptr);
    }
    ASSERT_GT(wide->members->entries[GC_SCAN_CHUNK - 1].hash, 0);
    const int late = grow ? 1000 : 0;
    const uint32_t reorders = wide->members->reorders;
    for (int i = 0; i < late; ++i) wide->AddObject(("late" + std::to_string(i)).c_str(), NewStruct(), 0);
    EXPECT_EQ(wide->members->reorders != reorders, grow);
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    std::vector<RValue> held;
    wide->members->ForEach([&](int32_t, RValue* cell) { held.push_back(*cell); });
    EXPECT_EQ(held.size(), ids.size() - early.size() + static_cast<size_t>(late));
    ExpectAllAlive(held.data(), static_cast<int64_t>(held.size()), "struct");
}

INSTANTIATE_TEST_SUITE_P(Collector, MemberMoves, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RemovedThenGrown" : "Removed");
                         });

TEST_F(PartlyScanned, RootSetKeepsRootsWhenRemovalsShrinkIt) {
    std::vector<KKObjectBase*> roots;
    for (int i = 0; i < kItems; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    CWeakRef* garbage = Garbage();
    StepUntilPartlyScanned(root_);
    const uint32_t reorders = root_->set->reorders;
    std::vector<KKObjectBase*> kept;
    for (int i = 0; i < kItems; ++i) {
        if (i % 5 == 0)
            kept.push_back(roots[static_cast<size_t>(i)]);
        else
            GC_RemoveRoot(roots[static_cast<size_t>(i)]);
    }
    EXPECT_NE(root_->set->reorders, reorders);  // the set shrank
    FinishPass();
    EXPECT_EQ(garbage->target, nullptr);
    for (KKObjectBase* obj : kept) EXPECT_TRUE(Alive(obj));
}

}  // namespace

}  // namespace test_library_gc_moves
