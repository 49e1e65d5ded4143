#include <gtest/gtest.h>

#include "event_world_fixture.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/exception/try_scope.h"

namespace test_objects_event_dispatch {

namespace {

using EventDispatch = EventWorld;

TEST_F(EventDispatch, NonInstanceTargetIsReportedAndNothingRuns) {
    CObject* a = AddObject(0);
    int runs = 0;
    AddHandler(a, EVENT_STEP, 0, [&](CInstance*, CInstance*) { ++runs; });
    Finish();
    KKObjectBase plain;  // a struct, not an instance
    SuppressErrors = true;
    PerformEvent(reinterpret_cast<CInstance*>(&plain), nullptr, 0, EVENT_STEP, 0);
    EXPECT_TRUE(SuppressedErrorRaised);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(EventRecursionDepth, 0);
}

TEST_F(EventDispatch, PendingRoomChangeLetsOnlyPersistentLifecycleEventsRun) {
    CObject* a = AddObject(0);
    int runs = 0;
    const int32_t types[] = {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM,    EVENT_STEP,
                             EVENT_OTHER,  EVENT_DRAW,    EVENT_PRECREATE};
    for (int32_t t : types) AddHandler(a, t, 0, [&](CInstance*, CInstance*) { ++runs; });
    Finish();
    CInstance* inst = Spawn(0);
    PendingRoomCode = 3;

    struct Case {
        bool instancePersistent, roomPersistent;
        int32_t type;
        bool runs;
    };
    static bool roomPersistent = false;
    g_EventRoomHooks.currentRoomPersistent = [] { return roomPersistent; };
    const Case cases[] = {
        {false, false, EVENT_STEP, false},    {false, false, EVENT_CREATE, false},
        {true, false, EVENT_CREATE, true},    {true, false, EVENT_DESTROY, true},
        {false, true, EVENT_ALARM, true},     {false, true, EVENT_OTHER, true},
        {true, false, EVENT_PRECREATE, true}, {true, true, EVENT_STEP, false},
        {true, true, EVENT_DRAW, false},
    };
    for (const Case& c : cases) {
        runs = 0;
        roomPersistent = c.roomPersistent;
        if (c.instancePersistent)
            inst->instFlags |= InstanceFlags::Persistent;
        else
            inst->instFlags &= ~InstanceFlags::Persistent;
        PerformEvent(inst, inst, 0, c.type, 0);
        EXPECT_EQ(runs, c.runs ? 1 : 0) << "type " << c.type;
    }
}

TEST_F(EventDispatch, CleanUpRunsDuringRoomChangeButNotAfterSuppressedError) {
    CObject* a = AddObject(0);
    int runs = 0;
    AddHandler(a, EVENT_CLEANUP, 0, [&](CInstance*, CInstance*) { ++runs; });
    Finish();
    CInstance* inst = Spawn(0);
    PendingRoomCode = 2;
    PerformEvent(inst, inst, 0, EVENT_CLEANUP, 0);
    EXPECT_EQ(runs, 1);
    SuppressedErrorRaised = true;
    PerformEvent(inst, inst, 0, EVENT_CLEANUP, 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(EventDispatch, NothingRunsWithoutCurrentRoom) {
    CObject* a = AddObject(0);
    int runs = 0;
    AddHandler(a, EVENT_STEP, 0, [&](CInstance*, CInstance*) { ++runs; });
    Finish();
    CInstance* inst = Spawn(0);
    roomExists = false;
    Event_Perform(inst, inst, EVENT_STEP, 0);
    EXPECT_EQ(runs, 0);
}

TEST_F(EventDispatch, RecursionStopsAtTheLimitAndDepthReturnsToZero) {
    CObject* a = AddObject(0);
    int runs = 0;
    int32_t deepest = 0;
    AddHandler(a, EVENT_OTHER, 10, [&](CInstance* self, CInstance* other) {
        ++runs;
        deepest = std::max(deepest, EventRecursionDepth);
        Event_Perform(self, other, EVENT_OTHER, 10);
    });
    Finish();
    CInstance* inst = Spawn(0);
    SuppressErrors = true;
    Event_Perform(inst, inst, EVENT_OTHER, 10);
    EXPECT_EQ(runs, kEventRecursionLimit);
    EXPECT_EQ(deepest, kEventRecursionLimit);
    EXPECT_TRUE(SuppressedErrorRaised);
    EXPECT_EQ(EventRecursionDepth, 0);
}

TEST_F(EventDispatch, EventVariablesNameTheDefiningObjectAndAreRestored) {
    CObject* a = AddObject(0);
    AddObject(1, 0);
    AddObject(2, 1);
    int32_t seenType = -1, seenNumber = -1, seenObject = -1;
    AddHandler(a, EVENT_STEP, 2, [&](CInstance*, CInstance*) {
        seenType = event_type;
        seenNumber = event_number;
        seenObject = event_object;
    });
    Finish();
    CInstance* inst = Spawn(2);
    event_type = 7;
    event_number = 8;
    event_object = 9;
    Event_Perform(inst, inst, EVENT_STEP, 2);
    EXPECT_EQ(seenType, EVENT_STEP);
    EXPECT_EQ(seenNumber, 2);
    EXPECT_EQ(seenObject, 0);
    EXPECT_EQ(event_type, 7);
    EXPECT_EQ(event_number, 8);
    EXPECT_EQ(event_object, 9);
}

TEST_F(EventDispatch, EventInheritedClimbsOneAncestorPerCall) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1, 0);
    CObject* c = AddObject(2, 1);
    std::vector<int32_t> order;
    for (CObject* o : {a, b, c})
        AddHandler(o, EVENT_CREATE, 0, [&order, o](CInstance* self, CInstance* other) {
            order.push_back(o->index);
            KKC_EventInherited(self, other);
        });
    Finish();
    CInstance* inst = Spawn(2);
    Event_Perform(inst, inst, EVENT_CREATE, 0);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(EventDispatch, ExceptionLeavesEventStateRestored) {
    CObject* a = AddObject(0);
    AddHandler(a, EVENT_OTHER, 11, [&](CInstance*, CInstance*) {
        g_EventArgumentRelative = true;
        throw KKZVLException();
    });
    AddHandler(a, EVENT_OTHER, 12,
               [&](CInstance* self, CInstance* other) { PerformEvent(self, other, 0, EVENT_OTHER, 11); });
    Finish();
    CInstance* inst = Spawn(0);
    g_EventArgumentRelative = true;
    event_type = 1;
    event_number = 2;
    event_object = 3;
    EXPECT_THROW(PerformEvent(inst, inst, 0, EVENT_OTHER, 12), KKZVLException);
    EXPECT_EQ(EventRecursionDepth, 0);
    EXPECT_TRUE(g_EventArgumentRelative);
    EXPECT_EQ(event_type, 1);
    EXPECT_EQ(event_number, 2);
    EXPECT_EQ(event_object, 3);
}

TEST_F(EventDispatch, PerformForAllSkipsAbsentInstancesAndSurvivesLeaving) {
    CObject* a = AddObject(0);
    std::vector<int32_t> seen;
    AddHandler(a, EVENT_OTHER, 6, [&](CInstance* self, CInstance*) {
        seen.push_back(self->id);
        // The first instance leaves the room's list during its own event.
        if (self == roomHead) {
            roomHead = self->roomNext;
            self->roomNext = nullptr;
        }
    });
    Finish();
    CInstance* first = Spawn(0);
    CInstance* gone = Spawn(0);
    CInstance* last = Spawn(0);
    gone->instFlags |= InstanceFlags::Deactivated;
    Event_PerformForAll(EVENT_OTHER, 6);
    EXPECT_EQ(seen, (std::vector<int32_t>{first->id, last->id}));
}

}  // namespace

namespace {

TEST_F(EventDispatch, TryBlocksAndErrorTextsSeeTheEventVariables) {
    Event_InstallHooks();
    event_type = EVENT_STEP;
    event_number = 0;
    event_object = 4;
    {
        ScriptTry guard;
        try {
            event_type = EVENT_DRAW;
            event_number = 64;
            event_object = 9;
            throw KKZVLException();
        } catch (const KKZVLException& e) {
            guard.Catch(e, nullptr);
        }
    }
    EXPECT_EQ(event_type, EVENT_STEP);
    EXPECT_EQ(event_object, 4);

    int32_t type = -9, number = -9, object = -9, action = -9;
    g_ErrorHooks.eventContext(&type, &number, &object, &action);
    EXPECT_EQ(type, EVENT_STEP);
    EXPECT_EQ(object, 4);
    EXPECT_STREQ(g_ErrorHooks.objectName(77), "<undefined>");
    ScriptTry_SetEventHooks({});
    g_ErrorHooks = ErrorHooks{};
}

}  // namespace

}  // namespace test_objects_event_dispatch
