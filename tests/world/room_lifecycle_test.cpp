// A running room made from its definition (instance code, carried persistent instances), rollback
// destroys and managed instances, and what keeps instances and layer values alive for the
// collector.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/core/gc/gc_fixture.h"
#include "tests/world/run/run_fixture.h"

namespace test_world_room_lifecycle {

namespace {

struct HookReset {
    HookReset() { g_RoomWorldHooks = RoomWorldHooks{}; }
    ~HookReset() { g_RoomWorldHooks = RoomWorldHooks{}; }
};

// Rooms of a running game: an object table, the run's room hooks and its carried instances.
class RoomRun : public RunWorld {};

TEST_F(RoomRun, InstancesFromTheTableGetTheirCodeInTableOrderSkippingCarriedIds) {
    AddObject(0);
    Finish();
    // The code table's entries: a room's code fields index it.
    std::vector<int32_t> slot;
    for (int32_t i = 0; i < 10; ++i) slot.push_back(Code_Append(i, 0));
    CRoom definition;
    const int32_t first = definition.AddInstanceRecord(10, 20, 0);
    definition.AddInstanceRecord(0, 0, -1);  // no object: no instance
    const int32_t carriedId = definition.AddInstanceRecord(0, 0, 0);
    const int32_t last = definition.AddInstanceRecord(30, 40, 0);
    RoomInstanceRecord* records[4];
    for (int i = 0; i < 4; ++i) records[i] = definition.ownedRecords[static_cast<size_t>(i)];
    // A record added at run time has no code of its own (0 would be the first code entry).
    EXPECT_EQ(records[2]->creationCode, -1);
    EXPECT_EQ(records[2]->preCreationCode, -1);
    records[0]->preCreationCode = slot[4];
    records[0]->creationCode = slot[5];
    records[3]->preCreationCode = -1;
    records[3]->creationCode = slot[9];
    // The room being left carries its persistent instance, which has a record's id; out of the id
    // map, it is still known as carried. That room persists: it outlives its end.
    auto* left = new CRoom;
    left->persistent = true;
    CInstance* carried = new CInstance(0, 0, carriedId, 0, false);
    carried->instFlags |= InstanceFlags::Persistent;
    left->AppendActive(carried);
    g_RunRoom = left;
    Room_End(false);
    ASSERT_EQ(Run_GetCarried(0), carried);
    Instance_Unregister(carried);

    CRoom running;
    running.ownsRoomData = true;
    running.CopyFrom(&definition, true, true);
    EXPECT_EQ(running.createdIds, (std::vector<int32_t>{first, last}));
    ASSERT_EQ(running.createdCode.size(), 2u);
    EXPECT_EQ(running.createdCode[0].preCreation->codeIndex, 4);
    EXPECT_EQ(running.createdCode[0].creation->codeIndex, 5);
    EXPECT_EQ(running.createdCode[1].preCreationCode, -1);
    EXPECT_EQ(running.createdCode[1].preCreation, nullptr);
    EXPECT_EQ(running.createdCode[1].creation->codeIndex, 9);
    EXPECT_EQ(running.active.count, 2);
    ASSERT_NE(Instance_Find(last), nullptr);
    EXPECT_EQ(Instance_Find(last)->x, 30.0f);
    EXPECT_EQ(Instance_Find(carriedId), nullptr);

    // A carried instance the room does not hold is left alone when the room goes.
    carried->instFlags |= InstanceFlags::OnLayer;
    running.RemoveCarriedInstances();
    EXPECT_TRUE(carried->instFlags & InstanceFlags::OnLayer);
    delete left;
    Code_FreeTable();
}

TEST(RoomCopy, InstancesTheSourceHoldsAreClonedIntoTheSameLists) {
    HookReset reset;
    CRoom source;
    auto* awake = new CInstance(12, 34, 500001, 0, false);
    awake->imageSpeed = 0.5f;
    auto* asleep = new CInstance(56, 78, 500002, 0, false);
    source.AppendActive(awake);
    source.deactivated.first = source.deactivated.last = asleep;
    source.deactivated.count = 1;

    CRoom running;
    running.CopyFrom(&source, true, false);
    ASSERT_EQ(running.active.count, 1);
    ASSERT_EQ(running.deactivated.count, 1);
    CInstance* a = running.active.first;
    CInstance* d = running.deactivated.first;
    EXPECT_NE(a, awake);
    EXPECT_EQ(a->id, 500001);
    EXPECT_EQ(a->x, 12.0f);
    EXPECT_EQ(a->imageSpeed, 0.5f);
    EXPECT_EQ(Instance_Find(500001), a);
    EXPECT_NE(d, asleep);
    EXPECT_EQ(d->y, 78.0f);
    EXPECT_TRUE(d->instFlags & InstanceFlags::InDeactivatedList);

    // The source's own records go with it; the running room deletes its clones.
    source.UnlinkInstance(awake);
    source.deactivated = RoomInstanceList{};
    Instance_Unregister(awake);
    delete awake;
    delete asleep;
}

TEST_F(RoomRun, StampedDestroysFinishOnceTheirFrameHasPassed) {
    CObject* o = AddObject(0);
    LogHandler(o, EVENT_DESTROY, 0, "destroy");
    LogHandler(o, EVENT_CLEANUP, 0, "clean up");
    Finish();
    CRoom room;
    g_RunRoom = &room;  // events run in the current room
    CInstance* early = room.CreateInstanceAtDepth(0, 0, 0, 0);
    CInstance* late = room.CreateInstanceAtDepth(0, 0, 0, 0);
    CInstance* kept = room.CreateInstanceAtDepth(0, 0, 0, 0);
    early->instFlags |= InstanceFlags::RollbackDestroyPending;
    early->rollbackDestroyFrame = 3;
    late->instFlags |= InstanceFlags::RollbackDestroyPending | InstanceFlags::RollbackDestroyWithEvent;
    late->rollbackDestroyFrame = 5;
    const int32_t earlyId = early->id, lateId = late->id;
    g_RoomPendingDestroyCount = 2;
    Run_SetConfirmedFrame(5);
    Run_SetFrameNumber(5);

    EXPECT_EQ(room.DeleteDestroyedInstances(), 1);  // below the confirmed frame only
    // Without an event: Clean Up only.
    EXPECT_EQ(log, (std::vector<std::string>{"clean up:" + std::to_string(earlyId)}));
    EXPECT_EQ(Instance_Find(earlyId), nullptr);
    EXPECT_EQ(g_RoomPendingDestroyCount, 1);
    EXPECT_EQ(room.DeleteDestroyedInstances(true), 1);  // forced: below the current frame + 1
    // With its event: Destroy, then Clean Up.
    const std::string earlyName = std::to_string(earlyId), lateName = std::to_string(lateId);
    EXPECT_EQ(log,
              (std::vector<std::string>{"clean up:" + earlyName, "destroy:" + lateName, "clean up:" + lateName}));
    EXPECT_EQ(g_RoomPendingDestroyCount, 0);
    EXPECT_EQ(room.active.first, kept);
    EXPECT_EQ(room.active.count, 1);
    Run_SetConfirmedFrame(0);
    Run_SetFrameNumber(0);
}

TEST(RoomRollback, ManagedInstancesAreRefusedWhileBlockedAndRemovedOnRestore) {
    HookReset reset;
    Object_CreateTable();
    auto* managed = new CObject(1);
    managed->flags |= OBJECT_MANAGED;
    g_ObjectTable->Insert(1, managed);
    g_ObjectTable->Insert(2, new CObject(2));
    {
        CRoom room;
        const int32_t before = Instance_Count();
        Rollback_CreationBlock.count = 1;
        Rollback_CreationBlock.reason = "in draw";
        {
            ErrorSuppressScope quiet;
            SuppressedErrorRaised = false;
            EXPECT_EQ(room.CreateInstanceAtDepth(0, 0, 0, 1), nullptr);
            EXPECT_TRUE(SuppressedErrorRaised);
            CLayer* layer = Layer_CreateLayer(&room, 0, "L");
            EXPECT_EQ(Room_CreateInstanceOnLayer(&room, 0, 0, layer, 1), nullptr);
        }
        EXPECT_EQ(room.active.count, 0);
        EXPECT_EQ(Instance_Count(), before);
        EXPECT_EQ(managed->ownInstances.count, 0);
        Rollback_CreationBlock = RollbackCreationState{};

        CInstance* a = room.CreateInstanceAtDepth(0, 0, 0, 1);
        CInstance* plain = room.CreateInstanceAtDepth(0, 0, 0, 2);
        ASSERT_NE(a, nullptr);
        a->instFlags |= InstanceFlags::Persistent;
        room.RemoveManagedInstances();
        EXPECT_EQ(room.active.count, 1);
        EXPECT_EQ(room.active.first, plain);
        EXPECT_EQ(managed->ownInstances.count, 0);
    }
    Object_FreeAll();
}

using RoomCollector = GCTest;

RValue ObjectValue(KKObjectBase* obj) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    v.obj = obj;
    return v;
}

TEST_F(RoomCollector, LayerValuesLiveAsLongAsTheLayerHoldsThem) {
    CRoom room;
    CLayer* layer = Layer_CreateLayer(&room, 0, "Scripted");
    CScriptRef* method = Method([](CInstance*, CInstance*, RValue* r, int, RValue**) { return r; });
    KKObjectBase* effect = NewStruct();
    CWeakRef* methodWatch = Watch(method);
    CWeakRef* effectWatch = Watch(effect);
    RValue m = ObjectValue(method), e = ObjectValue(effect);
    layer->SetBeginScript(&m);
    layer->SetEffect(&e);
    ASSERT_NE(layer->gcProxy, nullptr);
    EXPECT_EQ(layer->gcProxy->layer, layer);
    EXPECT_TRUE(layer->HasBeginScript());
    EXPECT_FALSE(layer->HasEndScript());
    {
        // A struct names no script: refused, the old value stays.
        ErrorSuppressScope quiet;
        SuppressedErrorRaised = false;
        layer->SetBeginScript(&e);
        EXPECT_TRUE(SuppressedErrorRaised);
        EXPECT_EQ(layer->beginScript.obj, method);
    }
    GC_CollectNow();
    EXPECT_EQ(methodWatch->target, method);
    EXPECT_EQ(effectWatch->target, effect);

    // A running copy keeps them through its own proxy, after the definition's layer is gone.
    CRoom copy;
    copy.CopyLayers(&room);
    room.RemoveAllLayers();
    GC_CollectNow();
    EXPECT_EQ(methodWatch->target, method);
    ASSERT_NE(copy.firstLayer->gcProxy, nullptr);
    EXPECT_NE(copy.layerScriptInstance, nullptr);  // a callable script needs a self to run with
    copy.RemoveAllLayers();
    copy.StopLayerElements();
    GC_CollectNow();
    EXPECT_EQ(methodWatch->target, nullptr);
    EXPECT_EQ(effectWatch->target, nullptr);
}

TEST_F(RoomCollector, InstancesOfEveryLiveRoomSurviveCollections) {
    CRoom current, elsewhere;
    CInstance* here = current.CreateInstance(0, 0, -1);
    CInstance* away = elsewhere.CreateInstance(0, 0, -1);
    Instance_Unregister(away);  // a persistent room left behind keeps it out of the id map
    CWeakRef* hereWatch = Watch(here);
    CWeakRef* awayWatch = Watch(away);
    GC_CollectNow();
    EXPECT_EQ(hereWatch->target, here);
    EXPECT_EQ(awayWatch->target, away);

    // Deleted by its room: the next collection meets no trace of it.
    here->ClearWeakRefs();
    here->instFlags |= InstanceFlags::Destroyed;
    g_RoomDestroyedCount = 1;
    EXPECT_EQ(current.DeleteDestroyedInstances(), 1);
    GC_CollectNow();
    EXPECT_EQ(awayWatch->target, away);
    EXPECT_EQ(current.active.count, 0);
    away->ClearWeakRefs();  // the rooms delete it before the watcher is freed
}

// The walk of the live instances is split over mark items. Between two of them a room deletes the
// instances the walk stands among and moves others into a room the walk has passed: every instance
// a room still holds survives the pass. The instances are out of the id map, as in a persistent
// room left behind, so the room lists alone hold them.
TEST_F(RoomCollector, InstanceWalkSplitOverStepsKeepsInstancesMovedBehindItOrSteppedOver) {
    HookReset reset;
    CRoom passed, walked;  // walked in this order
    constexpr int kInstances = 1000, kDeleted = 600, kMoved = 100;
    std::vector<CInstance*> instances;
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(walked.CreateInstance(0, 0, -1));
        Instance_Unregister(instances.back());
    }
    CWeakRef* garbage = Watch(NewStruct());
    KKObjectBase* roots = Room_InstanceRoots();
    ASSERT_NE(roots, nullptr);

    g_GCSettings.timeBudget = 0;
    g_GCSettings.timeCheckInterval = 1;
    clockStep_ = 1;
    for (int i = 0; i < 100000 && !(roots->flags & OBJECT_FLAG_PARTLY_SCANNED); ++i) {
        GC_Collect(-1);
        ASSERT_EQ(g_GCState.phase, GCPhase::Marking) << "the pass ended before it reached the instances";
    }
    ASSERT_TRUE(roots->flags & OBJECT_FLAG_PARTLY_SCANNED) << "the walk was not split";

    for (int i = 0; i < kDeleted; ++i) instances[static_cast<size_t>(i)]->instFlags |= InstanceFlags::Destroyed;
    g_RoomDestroyedCount = kDeleted;
    EXPECT_EQ(walked.DeleteDestroyedInstances(), kDeleted);
    for (int i = kInstances - kMoved; i < kInstances; ++i) {
        walked.UnlinkInstance(instances[static_cast<size_t>(i)]);
        passed.AppendActive(instances[static_cast<size_t>(i)]);
    }
    int steps = 0;
    do {
        GC_Collect(-1);
    } while (!g_GCState.stepCompleted && steps++ < 1000000);
    ASSERT_TRUE(g_GCState.stepCompleted);

    EXPECT_EQ(garbage->target, nullptr);
    std::set<const KKObjectBase*> table;
    for (int32_t i = 0; i < g_GCObjectTable.capacity; ++i) table.insert(g_GCObjectTable.slots[i]);
    for (int i = kDeleted; i < kInstances; ++i)
        EXPECT_TRUE(table.count(instances[static_cast<size_t>(i)])) << "instance " << i << " was freed while held";
    EXPECT_EQ(walked.active.count + passed.active.count, kInstances - kDeleted);
}

}  // namespace

}  // namespace test_world_room_lifecycle
