#include "runner/core/gc/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/core/gc/gc_fixture.h"

namespace test_core_collector {

namespace {

class Collector : public GCTest {};

TEST_F(Collector, FreesWhatIsUnreachableAndKeepsWhatRootsReach) {
    KKObjectBase* kept = NewStruct();
    KKObjectBase* child = NewStruct();
    kept->AddObject("child", child, 7);
    GC_AddRoot(kept);
    // A cycle reachable from nowhere, watched only through weak references.
    KKObjectBase* a = NewStruct();
    KKObjectBase* b = NewStruct();
    a->AddObject("next", b, 7);
    b->AddObject("next", a, 7);
    CWeakRef* watchA = Watch(a);
    CWeakRef* watchKept = Watch(kept);
    CWeakRef* watchChild = Watch(child);

    GC_CollectNow();
    EXPECT_EQ(watchA->target, nullptr);
    EXPECT_EQ(watchKept->target, kept);
    EXPECT_EQ(watchChild->target, child);
    EXPECT_EQ(kept->FindMember("child")->obj, child);
    EXPECT_EQ(KKObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 2);

    GC_RemoveRoot(kept);
    GC_CollectNow();
    EXPECT_EQ(watchKept->target, nullptr);
    EXPECT_EQ(watchChild->target, nullptr);
}

TEST_F(Collector, ReleasesStringsAndArraysOfFreedObjects) {
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "shared text");
    KKObjectBase* holderOwner = NewStruct();
    holderOwner->AddValue("name", &text, 7);
    // An array holding the string and an inner array.
    RValue outer = MakeUnset();
    Array_SetElementInValue(&outer, &text, nullptr, 0);
    RValue inner = MakeUnset();
    Array_SetElementInValue(&inner, &text, nullptr, 0);
    Array_SetElementInValue(&outer, &inner, nullptr, 1);
    holderOwner->AddValue("list", &outer, 7);
    FreeValue(&outer);
    FreeValue(&inner);
    EXPECT_EQ(text.str->refCount, 4);

    GC_CollectNow();
    EXPECT_EQ(text.str->refCount, 1);
    EXPECT_EQ(GC_LiveObjectCount(), 1);  // the root container
    FreeValue(&text);
}

TEST_F(Collector, YoungObjectsStoredInOlderOnesAreRememberedAcrossYoungCollections) {
    GC_SetAllocationGeneration(1);
    KKObjectBase* old = NewStruct();
    KKObjectBase* oldLoose = NewStruct();
    GC_SetAllocationGeneration(0);
    GC_AddRoot(old);
    KKObjectBase* young = NewStruct();
    old->AddObject("young", young, 7);
    EXPECT_TRUE(young->flags & OBJECT_FLAG_REMEMBERED);
    KKObjectBase* youngLoose = NewStruct();
    CWeakRef* watchYoung = Watch(young);
    CWeakRef* watchYoungLoose = Watch(youngLoose);
    CWeakRef* watchOldLoose = Watch(oldLoose);

    GC_Collect(0);
    EXPECT_EQ(watchYoung->target, young);
    EXPECT_EQ(watchYoungLoose->target, nullptr);
    EXPECT_EQ(watchOldLoose->target, oldLoose);  // older than the collection

    GC_Collect(1);
    EXPECT_EQ(watchOldLoose->target, nullptr);
    EXPECT_EQ(watchYoung->target, young);

    // A collection above generation 1 promotes the survivors of generation 0.
    int32_t before = young->generation;
    GC_Collect(2);
    EXPECT_EQ(young->generation, before + 1);
    EXPECT_EQ(g_GCObjectTable.slots[young->gcSlot], young);
}

TEST_F(Collector, IncrementalPassKeepsObjectsStoredOrCreatedWhileItRuns) {
    std::vector<KKObjectBase*> chain;
    KKObjectBase* head = NewStruct();
    GC_AddRoot(head);
    KKObjectBase* tail = head;
    for (int i = 0; i < 100; ++i) {
        KKObjectBase* next = NewStruct();
        tail->AddObject("next", next, 7);
        tail = next;
    }
    KKObjectBase* loose = NewStruct();  // reachable only from the native side for now
    CWeakRef* watchLoose = Watch(loose);

    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    clockStep_ = 1;
    GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Marking);  // the budget ran out mid-pass
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.objectsTouched, 0);
    EXPECT_EQ(stats.objectsCollected, 0);

    // Stored into a container already marked by the pass: pushed at once by the barrier.
    while (g_GCState.phase == GCPhase::Marking && head->markStamp != g_GCState.pass) GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Marking);
    head->AddObject("late", loose, 7);
    KKObjectBase* made = NewStruct();
    EXPECT_FALSE(made->gcSlot >= g_GCState.sweepFirst && made->gcSlot < g_GCState.sweepEnd);
    CWeakRef* watchMade = Watch(made);
    CWeakRef* watchTail = Watch(tail);

    int steps = 1;
    while ((g_GCState.phase == GCPhase::Marking || g_GCState.phase == GCPhase::Sweeping) && steps < 10000) {
        GC_Collect(-1);
        ++steps;
    }
    EXPECT_GT(steps, 2);
    EXPECT_TRUE(g_GCState.stepCompleted);
    EXPECT_EQ(watchLoose->target, loose);
    EXPECT_EQ(watchMade->target, made);  // outside the pass's range, so not swept by it
    EXPECT_EQ(watchTail->target, tail);
    GC_CollectNow();
    EXPECT_EQ(watchMade->target, nullptr);
}

TEST_F(Collector, RequestedCollectionAbandonsThePassAndCollectsGenerationThree) {
    for (int i = 0; i < 50; ++i) GC_AddRoot(NewStruct());
    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    clockStep_ = 1;
    GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Marking);
    GC_RequestCollection();
    GC_Collect(-1);
    EXPECT_EQ(g_GCState.phase, GCPhase::Idle);
    EXPECT_TRUE(g_GCState.stepCompleted);
    EXPECT_EQ(g_GCState.generationCollected, 3);
    // A cheap collection sends the next one back to generation 0.
    EXPECT_EQ(g_GCState.nextGeneration, 0);
}

TEST_F(Collector, DisabledCollectionStepsDoNothingUntilRequested) {
    KKObjectBase* loose = NewStruct();
    CWeakRef* watch = Watch(loose);
    g_GCSettings.enabled = false;
    GC_Collect(-1);
    EXPECT_EQ(watch->target, loose);
    GC_RequestCollection();
    GC_Collect(-1);
    EXPECT_EQ(watch->target, nullptr);
}

int g_disposeRuns = 0;
bool g_resurrect = false;
RValue* CountDispose(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    ++g_disposeRuns;
    if (g_resurrect) {
        g_resurrect = false;
        GC_AddRoot(Self_AsObject(self));
    }
    return result;
}

struct DisposeCase {
    const char* member;
    bool resurrect;
};
// Printed by its fields: the padding after the flag holds no value.
void PrintTo(const DisposeCase& c, std::ostream* os) {
    *os << c.member << (c.resurrect ? " resurrected" : "");
}

class DisposeMethods : public Collector, public ::testing::WithParamInterface<DisposeCase> {};

// The dispose method runs in its own phase; the object (and the method value) is freed by a later
// pass, and an object the method made reachable again survives and is disposed again later.
TEST_P(DisposeMethods, RunBeforeTheSweepAndAgainAfterResurrection) {
    g_disposeRuns = 0;
    g_resurrect = GetParam().resurrect;
    KKObjectBase* obj = NewStruct();
    obj->AddObject(GetParam().member, Method(CountDispose), 7);
    CWeakRef* watch = Watch(obj);

    GC_CollectNow();
    EXPECT_EQ(g_disposeRuns, 1);
    EXPECT_EQ(watch->target, obj);
    GC_CollectNow();
    if (GetParam().resurrect) {
        EXPECT_EQ(watch->target, obj);
        EXPECT_EQ(g_disposeRuns, 1);
        GC_RemoveRoot(obj);
        GC_CollectNow();
        EXPECT_EQ(g_disposeRuns, 2);
        GC_CollectNow();
        EXPECT_EQ(g_disposeRuns, 2);
    } else {
        EXPECT_EQ(g_disposeRuns, 1);
    }
    EXPECT_EQ(watch->target, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Members, DisposeMethods,
                         ::testing::Values(DisposeCase{"@@Dispose@@", false},
                                           DisposeCase{"@@Dispose@@", true}, DisposeCase{"dispose", false},
                                           DisposeCase{"dispose", true}));

TEST_F(Collector, FreeingThreadGetsObjectsWhoseWeakRefsAreAlreadyCleared) {
    GC_StartThread();
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "kept by many");
    std::vector<CWeakRef*> watches;
    for (int i = 0; i < 200; ++i) {
        KKObjectBase* obj = NewStruct();
        obj->AddValue("text", &text, 7);
        RValue list = MakeUnset();
        Array_SetElementInValue(&list, &text, nullptr, 3);
        obj->AddValue("list", &list, 7);
        FreeValue(&list);
        if (i % 20 == 0) watches.push_back(Watch(obj));
    }
    EXPECT_EQ(text.str->refCount, 401);
    GC_Collect(4);
    // Weak references are cleared during the sweep, before the thread sees the objects.
    for (CWeakRef* w : watches) EXPECT_EQ(w->target, nullptr);
    GC_WaitForThread();
    GC_ProcessDecrefList();
    EXPECT_EQ(text.str->refCount, 1);
    // The holders emptied by the thread go with its next batch.
    KKObjectBase* more = NewStruct();
    (void)more;
    GC_CollectNow();
    // The root container, the shared struct prototype and its toString (made with the first weak
    // reference), and each watch with the holder that roots it.
    EXPECT_EQ(GC_LiveObjectCount(), 3 + static_cast<int32_t>(watches.size()) * 2);
    FreeValue(&text);
}

// Each step stops once its budget is spent, whatever it is doing: marking, the dispose walk or the
// sweep. An object found unreachable cannot be taken up again while the sweep walks towards it.
TEST_F(Collector, StepsKeepToTheirBudgetThroughMarkingDisposeAndSweep) {
    constexpr int kLive = 3000, kGarbage = 6000;
    for (int i = 0; i < kLive; ++i) GC_AddRoot(NewStruct());
    for (int i = 0; i < kGarbage; ++i) NewStruct()->AddNumber("hp", i, 7);
    KKObjectBase* last = NewStruct();  // swept last
    CWeakRef* watch = Watch(last);
    g_GCSettings.timeBudget = 100;
    clockStep_ = 10;  // every clock read costs 10 microseconds: about ten reads per step

    const int32_t before = GC_LiveObjectCount();
    int steps = 0;
    bool sawCondemned = false;
    for (; steps < 2000; ++steps) {
        const int32_t count = GC_LiveObjectCount();
        GC_Collect(-1);
        // At most a check interval of slots between two clock reads.
        EXPECT_LE(count - GC_LiveObjectCount(), 12 * g_GCSettings.timeCheckInterval) << "step " << steps;
        if (g_GCState.stepCompleted) break;
        if (g_GCState.phase == GCPhase::Sweeping && watch->target == last) {
            sawCondemned = true;
            EXPECT_TRUE(GC_IsCondemned(last));
            RValue ref = MakeUnset();
            CWeakRef::GetRefProperty(Object_AsSelf(watch), nullptr, &ref, 0, nullptr);
            EXPECT_EQ(RValue_Kind(&ref), VALUE_UNDEFINED);
        }
    }
    EXPECT_GT(steps, 20);
    EXPECT_TRUE(sawCondemned);
    EXPECT_EQ(watch->target, nullptr);
    EXPECT_EQ(before - GC_LiveObjectCount(), kGarbage + 1);
}

// Marking owes work to the pace of allocation, but a burst of new objects no longer holds a step to
// a count of mark items before it first reads the clock; the work owed is done over the next steps.
TEST_F(Collector, AfterABurstOfNewObjectsStepsReadTheClockEarlyAndMakeUpTheWorkLater) {
    // 30 rooted chains of 100 structs: one mark item per struct.
    std::vector<KKObjectBase*> live;
    for (int c = 0; c < 30; ++c) {
        live.push_back(NewStruct());
        GC_AddRoot(live.back());
        for (int i = 1; i < 100; ++i) {
            KKObjectBase* next = NewStruct();
            live.back()->AddObject("next", next, 7);
            live.push_back(next);
        }
    }
    g_GCSettings.timeBudget = 100;
    const int32_t interval = g_GCSettings.timeCheckInterval;
    auto step = [] {
        const int32_t touched = g_GCState.touchedCount;
        GC_Collect(-1);
        EXPECT_EQ(g_GCState.phase, GCPhase::Marking);
        return g_GCState.touchedCount - touched;
    };
    clockStep_ = 10;  // about ten clock reads fit the budget
    GC_Collect(-1);
    const int32_t even = step();  // nothing owed

    for (int i = 0; i < 20000; ++i) NewStruct();
    clockStep_ = 1000;  // every read is past the budget and past any overrun
    EXPECT_LE(step(), 2 * interval);

    clockStep_ = 10;
    const int32_t owing = step();  // goes on past its budget, to twice it at most
    EXPECT_GT(owing, even * 3 / 2);
    EXPECT_LE(owing, 2 * even + 2 * interval);

    int steps = 0;
    while (!g_GCState.stepCompleted && steps++ < 10000) GC_Collect(-1);
    ASSERT_TRUE(g_GCState.stepCompleted);
    for (KKObjectBase* obj : live) EXPECT_EQ(g_GCObjectTable.slots[obj->gcSlot], obj);
}

// An object that counts its destructions, freed whole by the collector (not recycled).
class Counted : public KKObjectBase {
  public:
    Counted() : KKObjectBase(0, VALUE_UNSET) {
        GC_RegisterObject(this);
        objectKind = OBJECT_KIND_CONTAINER;
    }
    ~Counted() override { ++destroyed; }
    static inline int32_t destroyed = 0;
};

// With the freeing thread off, what a sweep takes is freed over the steps that follow it, a slice at
// a time; a forced collection still frees all of it before it returns.
TEST_F(Collector, WithoutTheFreeingThreadASweptBatchIsFreedOverStepsUnlessForced) {
    constexpr int kGarbage = 5000;
    ASSERT_FALSE(GC_ThreadRunning());
    GC_AddRoot(NewStruct());
    Counted::destroyed = 0;
    for (int i = 0; i < kGarbage; ++i) new Counted();
    g_GCSettings.timeBudget = 100;
    clockStep_ = 1000;
    int32_t most = 0, freeingSteps = 0;
    for (int steps = 0; Counted::destroyed < kGarbage && steps < 100000; ++steps) {
        const int32_t before = Counted::destroyed;
        GC_Collect(-1);
        most = std::max(most, Counted::destroyed - before);
        if (Counted::destroyed > before) ++freeingSteps;
    }
    EXPECT_EQ(Counted::destroyed, kGarbage);
    EXPECT_LE(most, 2 * 32);
    EXPECT_GT(freeingSteps, kGarbage / 64);

    Counted::destroyed = 0;
    for (int i = 0; i < kGarbage; ++i) new Counted();
    GC_Collect(0);
    EXPECT_EQ(Counted::destroyed, kGarbage);
}

// A sweep that frees a run of neighbouring slots offers them back as one range: a burst of garbage
// does not cost the free list a pair of entries per object (growing it in the middle of a step).
TEST_F(Collector, ABurstOfGarbageSweptFromNeighbouringSlotsBecomesOneFreeRange) {
    std::vector<KKObjectBase*> live;
    for (int i = 0; i < 3000; ++i) {
        live.push_back(NewStruct());
        GC_AddRoot(live.back());
    }
    GC_CollectNow();
    std::vector<int32_t> slots;
    for (int i = 0; i < 1000; ++i) slots.push_back(NewStruct()->gcSlot);
    ASSERT_TRUE(std::is_sorted(slots.begin(), slots.end()));
    ASSERT_EQ(slots.back() - slots.front(), 999);
    GC_Collect(0);
    EXPECT_LE(g_GCObjectTable.freeRangesLength, 4);
    // The slots are handed out again.
    KKObjectBase* again = NewStruct();
    EXPECT_GE(again->gcSlot, 0);
    EXPECT_EQ(g_GCObjectTable.slots[again->gcSlot], again);
    for (KKObjectBase* obj : live) EXPECT_EQ(g_GCObjectTable.slots[obj->gcSlot], obj);
}

// Counts of strings and arrays belong to the main thread: what the freeing thread frees at once (a
// slot array, a method's value) is handed back and released at the next flush, never on the thread.
TEST_F(Collector, FreeingThreadLeavesStringAndArrayCountsToTheMainThread) {
    GC_StartThread();
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "counted");
    RValue list = MakeUnset();
    Array_SetElementInValue(&list, &text, nullptr, 0);
    GC_AddRoot(list.arr->holder);  // the array outlives the objects below
    KKObjectBase* slotted = KKObjectBase_New(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    ConstructValueCopy(&slotted->slotArray[0], &text);
    ConstructValueCopy(&slotted->slotArray[1], &list);
    CScriptRef* method = Method(nullptr);
    ConstructValueCopy(&method->value, &text);
    ASSERT_EQ(text.str->refCount, 4);
    ASSERT_EQ(list.arr->refCount, 2);

    GC_Collect(4);
    GC_WaitForThread();
    EXPECT_EQ(text.str->refCount, 4);
    EXPECT_EQ(list.arr->refCount, 2);
    GC_ProcessDecrefList();
    EXPECT_EQ(text.str->refCount, 2);
    EXPECT_EQ(list.arr->refCount, 1);
    FreeValue(&list);
    FreeValue(&text);
}

// Promotion after an older collection may take several steps; a young object stored meanwhile into
// an object the compaction has not reached yet is remembered as if that object were promoted.
TEST_F(Collector, CompactionOverSeveralStepsKeepsStoresIntoObjectsStillToBePromoted) {
    std::vector<KKObjectBase*> objs;
    for (int i = 0; i < 2000; ++i) {
        objs.push_back(NewStruct());
        GC_AddRoot(objs.back());
    }
    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    clockStep_ = 1;
    g_GCState.nextGeneration = 2;
    int steps = 0;
    while (g_GCState.phase != GCPhase::Compacting && steps++ < 10000) GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Compacting);
    KKObjectBase* container = objs.back();
    ASSERT_EQ(container->generation, 0);  // not reached yet

    KKObjectBase* young = NewStruct();
    container->AddObject("young", young, 7);
    CWeakRef* watch = Watch(young);
    while (g_GCState.phase == GCPhase::Compacting && steps++ < 20000) GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Idle);
    EXPECT_EQ(container->generation, 1);
    ASSERT_EQ(young->generation, 0);

    GC_Collect(0);
    EXPECT_EQ(watch->target, young);
    for (KKObjectBase* obj : objs) EXPECT_EQ(g_GCObjectTable.slots[obj->gcSlot], obj);
}

// After a pass over generation 2 the young remembered set moves up a slice per step; an object
// freed meanwhile leaves it, and stores made meanwhile are remembered in the young set again.
TEST_F(Collector, RememberedSetsMoveUpOverSeveralStepsAfterAPass) {
    GC_SetAllocationGeneration(4);
    std::vector<KKObjectBase*> olds;
    for (int i = 0; i < 1000; ++i) {
        olds.push_back(NewStruct());
        GC_AddRoot(olds.back());
    }
    GC_SetAllocationGeneration(0);
    std::vector<KKObjectBase*> young;
    for (KKObjectBase* old : olds) {
        young.push_back(NewStruct());
        old->AddObject("young", young.back(), 7);
    }
    ASSERT_EQ(g_GCGenerations[0].rememberedSet->used, 1000);

    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    clockStep_ = 1;
    g_GCState.nextGeneration = 2;
    int steps = 0;
    while (g_GCState.phase != GCPhase::Compacting && steps++ < 100000) GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Compacting);
    EXPECT_EQ(g_GCGenerations[0].rememberedSet->used, 0);  // taken out to move

    // Freed while its set moves: it must not be remembered afterwards.
    KKObjectBase* freed = young.front();
    olds.front()->AddNumber("young", 0, 7);
    GC_FreeObject(freed, false);
    KKObjectBase* late = NewStruct();
    olds.back()->AddObject("late", late, 7);
    EXPECT_TRUE(g_GCGenerations[0].rememberedSet->Find(late));

    while (g_GCState.phase == GCPhase::Compacting && steps++ < 200000) GC_Collect(-1);
    ASSERT_EQ(g_GCState.phase, GCPhase::Idle);
    const PtrHashMap* moved = g_GCGenerations[1].rememberedSet;
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(moved->Find(freed));
    for (size_t i = 1; i < young.size(); ++i) {
        EXPECT_TRUE(moved->Find(young[i])) << i;
        EXPECT_EQ(young[i]->generation, 1);
    }

    GC_Collect(1);
    for (size_t i = 1; i < young.size(); ++i) EXPECT_EQ(g_GCObjectTable.slots[young[i]->gcSlot], young[i]);
    EXPECT_EQ(g_GCObjectTable.slots[late->gcSlot], late);
}

TEST_F(Collector, GameEndReleasesTheGlobalScopeAndAllItHolds) {
    auto* global = new KKObjectBase(0, VALUE_UNSET);
    GC_SetAllocationGeneration(4);
    GC_RegisterObject(global);
    GC_SetAllocationGeneration(0);
    GC_SetupGlobalObject(global);
    EXPECT_TRUE(GC_ThreadRunning());
    ASSERT_NE(global->FindMember("@@ObjectContainer@@"), nullptr);
    EXPECT_EQ(global->FindMember("@@ObjectContainer@@")->obj, g_GCRootContainer);
    KKObjectBase* rooted = NewStruct();
    GC_AddRoot(rooted);
    global->AddObject("kept", NewStruct(), 7);
    NewStruct();
    int32_t before = GC_LiveObjectCount();  // the fixture's own root container goes too
    GC_Collect(0);
    GC_WaitForThread();
    EXPECT_EQ(GC_LiveObjectCount(), before - 2);

    GC_ReleaseGlobalObjects();
    GC_CollectNow();
    EXPECT_EQ(g_GlobalObject, nullptr);
    EXPECT_EQ(GC_LiveObjectCount(), 0);
}

// Objects the game data makes ask to be roots before the root set exists; they join it when it is
// made, unless they were let go of meanwhile.
TEST_F(Collector, RootsAskedForBeforeTheRootSetJoinItWhenItIsMade) {
    GC_SetRootContainer(nullptr);
    KKObjectBase* early = NewStruct();
    KKObjectBase* droppedRoot = NewStruct();
    KKObjectBase* deleted = NewStruct();
    for (KKObjectBase* obj : {early, droppedRoot, deleted}) GC_AddRoot(obj);
    GC_RemoveRoot(droppedRoot);
    delete deleted;
    auto* global = new KKObjectBase(0, VALUE_UNSET);
    GC_SetAllocationGeneration(4);
    GC_RegisterObject(global);
    GC_SetAllocationGeneration(0);
    GC_SetupGlobalObject(global);
    EXPECT_EQ(g_GCRootContainer->set->Find(early), early);
    EXPECT_EQ(g_GCRootContainer->set->Find(droppedRoot), nullptr);
    GC_CollectNow();
    GC_WaitForThread();
    EXPECT_EQ(g_GCObjectTable.slots[early->gcSlot], early);
    GC_ReleaseGlobalObjects();
}

TEST_F(Collector, RemovingRootsShrinksTheRootSet) {
    std::vector<KKObjectBase*> objs;
    for (int i = 0; i < 21; ++i) {
        objs.push_back(NewStruct());
        GC_AddRoot(objs.back());
    }
    EXPECT_EQ(root_->set->capacity, 64);
    for (int i = 0; i < 6; ++i) GC_RemoveRoot(objs[i]);
    EXPECT_EQ(root_->set->capacity, 32);
    for (int i = 6; i < 21; ++i) EXPECT_EQ(root_->set->Find(objs[i]), objs[i]);
}

// A fresh table hands out slot 0 first and the slots in order; it holds 128 objects and grows by half,
// to 192 slots, when the 129th is registered.
TEST_F(Collector, TheObjectTableFillsFromSlotZeroAndGrowsByHalfAtThe129thObject) {
    EXPECT_EQ(root_->gcSlot, 0);  // the first object registered after the reset
    std::vector<KKObjectBase*> made;
    while (g_GCObjectTable.count < 128) made.push_back(NewStruct());
    EXPECT_EQ(g_GCObjectTable.capacity, 128);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->gcSlot, static_cast<int32_t>(i + 1));
    KKObjectBase* next = NewStruct();
    EXPECT_EQ(next->gcSlot, 128);
    EXPECT_EQ(g_GCObjectTable.capacity, 192);
}

}  // namespace

}  // namespace test_core_collector
