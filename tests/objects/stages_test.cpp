#include <gtest/gtest.h>

#include <string>

#include "event_world_fixture.h"
#include "runner/objects/timeline/timeline.h"

namespace test_objects_stages {

namespace {

using EventStages = EventWorld;

TEST_F(EventStages, InstanceCreatedDuringStepIsNotSteppedByThatStage) {
    CObject* a = AddObject(0);
    std::vector<int32_t> stepped;
    AddHandler(a, EVENT_STEP, kStepNormal, [&](CInstance* self, CInstance*) {
        stepped.push_back(self->id);
        if (stepped.size() == 1) Spawn(0);
    });
    Finish();
    CInstance* first = Spawn(0);
    HandleStep(kStepNormal);
    ASSERT_EQ(stepped, (std::vector<int32_t>{first->id}));
    HandleStep(kStepNormal);
    EXPECT_EQ(stepped.size(), 3u);
}

TEST_F(EventStages, AlarmFiresInTheNthStageThenRestsAtMinusOne) {
    CObject* a = AddObject(0);
    int fired = 0;
    CInstance* made = nullptr;
    AddHandler(a, EVENT_ALARM, 4, [&](CInstance*, CInstance*) {
        ++fired;
        made = Spawn(0);
        made->SetAlarm(4, 1);
    });
    Finish();
    CInstance* inst = Spawn(0);
    inst->SetAlarm(4, 2);
    HandleAlarm();
    EXPECT_EQ(inst->GetAlarm(4), 1);
    EXPECT_EQ(fired, 0);
    HandleAlarm();
    EXPECT_EQ(inst->GetAlarm(4), 0);
    EXPECT_EQ(fired, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAlarm(4), 1);  // made during the stage: not counted down by it
    HandleAlarm();
    EXPECT_EQ(inst->GetAlarm(4), -1);
    EXPECT_EQ(fired, 2);  // the new instance's alarm
    HandleAlarm();
    EXPECT_EQ(inst->GetAlarm(4), -1);
}

TEST_F(EventStages, OutsideRoomFiresOnceOnLeaving) {
    CObject* a = AddObject(0);
    int fired = 0;
    AddHandler(a, EVENT_OTHER, kOtherOutsideRoom, [&](CInstance*, CInstance*) { ++fired; });
    Finish();
    g_EventStageHooks.roomSize = [](int32_t* w, int32_t* h) {
        *w = 100;
        *h = 50;
        return true;
    };
    CInstance* inst = Spawn(0, 100, 10);  // exactly on the right edge: inside
    HandleOther();
    EXPECT_EQ(fired, 0);
    inst->x = 101;
    HandleOther();
    HandleOther();
    EXPECT_EQ(fired, 1);
    inst->x = 50;
    HandleOther();
    inst->y = -1;
    HandleOther();
    EXPECT_EQ(fired, 2);
}

TEST_F(EventStages, ViewWithoutCameraHasEmptyBounds) {
    CObject* a = AddObject(0);
    int fired = 0;
    AddHandler(a, EVENT_OTHER, kOtherOutsideView0 + 2, [&](CInstance*, CInstance*) { ++fired; });
    Finish();
    g_EventStageHooks.roomSize = [](int32_t* w, int32_t* h) { return *w = *h = 100, true; };
    g_EventStageHooks.viewsEnabled = [] { return true; };
    g_EventStageHooks.viewVisible = [](int32_t v) { return v == 2; };
    Spawn(0, 0, 0);
    Spawn(0, 5, 0);
    HandleOther();
    EXPECT_EQ(fired, 1);
}

TEST_F(EventStages, OutsideViewFollowsTheCameraQuadrilateral) {
    CObject* a = AddObject(0);
    int fired = 0;
    AddHandler(a, EVENT_OTHER, kOtherOutsideView0, [&](CInstance*, CInstance*) { ++fired; });
    Finish();
    g_EventStageHooks.roomSize = [](int32_t* w, int32_t* h) { return *w = *h = 1000, true; };
    g_EventStageHooks.viewsEnabled = [] { return true; };
    g_EventStageHooks.viewVisible = [](int32_t v) { return v == 0; };
    // A view of 200 x 100 centred on (100, 50), turned by 45 degrees: a diamond-like quad.
    g_EventStageHooks.viewInverseViewProjection = [](int32_t, float m[16]) {
        for (int i = 0; i < 16; ++i) m[i] = 0;
        const float c = 0.70710678f;
        m[0] = 100 * c;
        m[1] = 100 * c;
        m[4] = -50 * c;
        m[5] = 50 * c;
        m[12] = 100;
        m[13] = 50;
        m[15] = 1;
        return true;
    };
    Spawn(0, 100, 50);                                                  // the centre: inside
    Spawn(0, 100 + 100 * 0.70710678f - 2, 50 + 50 * 0.70710678f + 40);  // inside the bounds, off the quad
    HandleOther();
    EXPECT_EQ(fired, 1);
}

TEST_F(EventStages, AsyncNumbersOutsideTheAcceptedSetAreDropped) {
    CObject* a = AddObject(0);
    std::vector<int32_t> seen;
    for (int32_t n : {65, 77, 80, 62})
        AddHandler(a, EVENT_OTHER, n, [&seen, n](CInstance*, CInstance*) { seen.push_back(n); });
    Finish();
    Spawn(0);
    PendingRoomCode = 4;  // asynchronous events ignore the room change
    for (int32_t n : {65, 77, 80, 62}) Async_DispatchEvent(n);
    EXPECT_EQ(seen, (std::vector<int32_t>{80, 62}));
}

TEST_F(EventStages, JoystickButtonThreeRaisesOnlyItsSubtype) {
    CObject* a = AddObject(0);
    AddHandler(a, EVENT_MOUSE, 23, [](CInstance*, CInstance*) {});
    Finish();
    static std::vector<int32_t> raised;
    raised.clear();
    g_JoystickFlags = 0x10000;
    g_EventStageHooks.joystickQuery = [](int32_t j, uint32_t* x, uint32_t* y, uint32_t* buttons) {
        if (j != 0) return false;
        *x = *y = 32768;
        *buttons = 1u << 2;
        return true;
    };
    g_EventStageHooks.performMouseEvent = [](int32_t subtype) { raised.push_back(subtype); };
    HandleJoystick();
    EXPECT_EQ(raised, (std::vector<int32_t>{23}));
}

std::vector<double> g_DeferredArguments;

RValue* RecordArgument(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
    if (argc == 1) g_DeferredArguments.push_back(args[0]->real);
    return result;
}

TEST_F(EventStages, DeferredCallsRunOnceInQueueOrder) {
    Finish();
    g_DeferredArguments.clear();
    g_EventStageHooks.jsonParseToValue = [](RValue* out, const char*) {
        ConstructValueReal(out, 7);
        return true;
    };
    RValue callable = MakeUnset();
    Method_Create(&callable, RecordArgument, nullptr);
    Async_QueueDeferredCall(&callable, MemoryManager_StrDup("[7]"));
    Async_QueueDeferredCall(&callable, nullptr);
    FreeValueIfCounted(&callable);
    Async_RunDeferredCalls();
    Async_RunDeferredCalls();
    EXPECT_EQ(g_DeferredArguments, (std::vector<double>{7, 0}));
}

}  // namespace

namespace {

std::vector<std::string> g_Trace;

TEST_F(EventStages, UpdateRunsTheStagesInOrderAndStopsAtARoomChange) {
    CObject* a = AddObject(0);
    AddHandler(a, EVENT_STEP, kStepBegin, [](CInstance*, CInstance*) { g_Trace.push_back("begin step"); });
    AddHandler(a, EVENT_STEP, kStepNormal, [](CInstance*, CInstance*) { g_Trace.push_back("step"); });
    AddHandler(a, EVENT_STEP, kStepEnd, [](CInstance*, CInstance*) { g_Trace.push_back("end step"); });
    AddHandler(a, EVENT_ALARM, 0, [](CInstance*, CInstance*) { g_Trace.push_back("alarm"); });
    Finish();
    Spawn(0)->SetAlarm(0, 1);
    g_Trace.clear();
    UpdateStageHooks hooks;
    hooks.previousPositions = [] { return g_Trace.push_back("previous"), false; };
    hooks.listUpkeepAndSequenceBeginStep = [] { g_Trace.push_back("upkeep"); };
    hooks.networkEvents = [] { g_Trace.push_back("network"); };
    hooks.keyboardEvents = [] { g_Trace.push_back("keyboard"); };
    hooks.mouseEvents = [] { g_Trace.push_back("mouse"); };
    hooks.effectAndSequenceSteps = [] { g_Trace.push_back("sequences"); };
    hooks.spriteMessages = [] { g_Trace.push_back("sprite messages"); };
    hooks.motionPathsPhysics = [] { g_Trace.push_back("motion"); };
    hooks.asyncRequests = [] { g_Trace.push_back("async"); };
    hooks.collisionEvents = [] { g_Trace.push_back("collision"); };
    hooks.sequenceEndStep = [] { g_Trace.push_back("sequence end"); };
    hooks.particles = [] { g_Trace.push_back("particles"); };
    Event_RunUpdateStages(hooks);
    const std::vector<std::string> expected = {"previous",  "upkeep",          "begin step", "network",
                                               "alarm",     "keyboard",        "mouse",      "sequences",
                                               "step",      "sprite messages", "motion",     "async",
                                               "collision", "sequence end",    "end step",   "particles"};
    EXPECT_EQ(g_Trace, expected);

    g_Trace.clear();
    hooks.keyboardEvents = [] {
        g_Trace.push_back("keyboard");
        PendingRoomCode = 1;
    };
    Event_RunUpdateStages(hooks);
    EXPECT_EQ(g_Trace.back(), "keyboard");

    // A room asked for in a stage without its own check lets the next stages run up to the next
    // check: the layer upkeep after the animation advance, motion after the sprite messages. (The
    // instance events of those stages do not run while the room change is pending.)
    struct Case {
        const char* asking;
        const char* last;
    };
    const Case cases[] = {{"previous", "upkeep"}, {"sprite messages", "motion"}};
    for (const Case& c : cases) {
        UpdateStageHooks asking = hooks;
        asking.keyboardEvents = [] { g_Trace.push_back("keyboard"); };
        static std::string s_asking;
        s_asking = c.asking;
        static void (*s_ask)() = nullptr;
        s_ask = [] {
            if (!g_Trace.empty() && g_Trace.back() == s_asking) PendingRoomCode = 1;
        };
        asking.previousPositions = [] { return g_Trace.push_back("previous"), s_ask(), false; };
        asking.spriteMessages = [] { g_Trace.push_back("sprite messages"), s_ask(); };
        PendingRoomCode = kPendingRoomNone;
        g_Trace.clear();
        Event_RunUpdateStages(asking);
        EXPECT_EQ(g_Trace.back(), c.last) << c.asking;
        PendingRoomCode = kPendingRoomNone;
    }
}

}  // namespace

namespace {

class TimelineStage : public EventWorld {
  protected:
    void SetUp() override {
        EventWorld::SetUp();
        TimeLine_CreateTables();
        AddObject(0);
        Finish();
    }
    void TearDown() override {
        TimeLine_FreeTables();
        EventWorld::TearDown();
    }

    // A timeline with a moment at each time, recording (time, event_type) as each runs.
    int32_t MakeTimeline(std::initializer_list<int32_t> times) {
        const int32_t index = TimeLine_Add();
        CTimeLine* t = TimeLine_Get(index);
        int32_t k = 0;
        for (int32_t time : times) {
            t->AddMomentScript(time, 0);
            t->entries.data[k++] = LooseHandler([this, time](CInstance*, CInstance*) {
                ran.push_back(time);
                types.push_back(event_type);
            });
        }
        return index;
    }

    CInstance* Runner(int32_t timeline, float position, float speed, bool loop) {
        CInstance* inst = Spawn(0);
        inst->SetTimelineIndex(timeline);
        inst->SetTimelinePosition(position);
        inst->SetTimelinePreviousPosition(position);
        inst->SetTimelineSpeed(speed);
        inst->instFlags |= InstanceFlags::TimelineRunning | (loop ? InstanceFlags::TimelineLoop : 0);
        return inst;
    }

    std::vector<int32_t> ran, types;
};

TEST_F(TimelineStage, ForwardMomentsRunAsThePositionPassesThemAndLoop) {
    CInstance* inst = Runner(MakeTimeline({0, 3}), 0, 1, true);
    std::vector<std::vector<int32_t>> perStage;
    for (int i = 0; i < 5; ++i) {
        ran.clear();
        HandleTimelines();
        perStage.push_back(ran);
    }
    EXPECT_EQ(perStage, (std::vector<std::vector<int32_t>>{{0}, {}, {}, {3}, {0}}));
    EXPECT_EQ(types.front(), EVENT_TIMELINE_MOMENT);
    EXPECT_EQ(inst->GetTimelinePosition(), 1.0f);
}

TEST_F(TimelineStage, BackwardMomentsRunAsThePositionFallsBelowThem) {
    Runner(MakeTimeline({1, 3}), 4, -1, false);
    std::vector<std::vector<int32_t>> perStage;
    for (int i = 0; i < 4; ++i) {
        ran.clear();
        HandleTimelines();
        perStage.push_back(ran);
    }
    EXPECT_EQ(perStage, (std::vector<std::vector<int32_t>>{{}, {3}, {}, {1}}));
}

}  // namespace

}  // namespace test_objects_stages
