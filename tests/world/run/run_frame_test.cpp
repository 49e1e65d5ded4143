// The frame body: the order of the update stages, a room change cutting the rest of the frame, the
// pending changes applied between stages, and the animation wrap.
#include <cmath>

#include "runner/core/call/call.h"
#include "runner/core/gc/collector.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/layer.h"
#include "tests/world/collision/collision_fixture.h"
#include "tests/world/written_sequences.h"

namespace test_world_run_frame {

namespace {

constexpr int32_t kProbeKey = 'K';
constexpr int32_t kGlobalLeftPressed = 53;  // the mouse event of the left button pressed anywhere

// The Begin Step, Step and End Step handlers of the playing sequence log their stage.
#define ZV_SEQUENCE_HANDLER(fn, name)                                       \
    RValue* fn(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { \
        CollisionWorld::Self()->log.push_back(name);                       \
        return result;                                                     \
    }
ZV_SEQUENCE_HANDLER(SequenceBeginStep, "sequence begin step")
ZV_SEQUENCE_HANDLER(SequenceStep, "sequence step")
ZV_SEQUENCE_HANDLER(SequenceEndStep, "sequence end step")
#undef ZV_SEQUENCE_HANDLER

// The collision area is installed: a real collision stage runs in every frame.
class RunFrameTest : public CollisionWorld {
  protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        // Keyboard, mouse and asynchronous events reach the instances as the runner wires them.
        InputEventWorld world;
        world.takeDispatchStamp = [] { return static_cast<int64_t>(Event_TakePass()); };
        world.forEachInstanceWithEvent = Event_ForEachInstanceWithEvent;
        world.instanceFlags = [](CInstance* inst) { return inst->instFlags; };
        world.eventStamp = [](CInstance* inst) { return static_cast<int64_t>(inst->creationStamp); };
        world.performEvent = Event_Perform;
        Input_SetEventWorld(world);
        IO_Init();
        IO_Update();  // the first update takes over the state the start left; input comes after it
        AsyncHooks async;
        async.raiseOtherEvent = Async_DispatchEvent;
        Async_SetHooks(async);
    }

    // Every stage hook of other areas logs its name. The world's own sequence stages are seen
    // through a sequence playing in the current room whose handlers log. The shell's own steps are
    // seen through what they do with input given between frames: a key and the left button pressed
    // and released, and a queued System event. The input step makes them the frame's (the pause
    // upkeep right after it logs "input" when it sees the key), the keyboard, mouse and asynchronous
    // stages run the events an object has for them, and the collector's step (switched off here)
    // still starts by clearing the flag drawing sets.
    void LogStageHooks() {
        PlayLoggingSequence();
#define ZV_STAGE(member, name) g_RunHooks.member = [] { Self()->log.push_back(name); };
        ZV_STAGE(networkEvents, "network")
        ZV_STAGE(effectsStep, "effects")
        ZV_STAGE(spriteMessages, "sprite messages")
        ZV_STAGE(particles, "particles")
        ZV_STAGE(wallpaperMessages, "wallpaper")
#undef ZV_STAGE
        g_RunHooks.drawRoom = [] {
            Self()->log.push_back("draw");
            g_GCState.stepCompleted = true;
        };
        g_RunHooks.pauseEventUpkeep = [] {
            if (IO_KeyPressed(kProbeKey)) Self()->log.push_back("input");
        };
        IO_OnKeyDown(kProbeKey, 0, false);
        IO_OnKeyUp(kProbeKey, 0);
        IO_OnMouseDown(1, 10, 10);
        IO_OnMouseUp(1, 10, 10);
        Async_QueueEvent(-1, ASYNC_SYSTEM_EVENT);
    }

    // A sequence element on a new layer of the current room, its sequence given logging handlers
    // as a script gives them.
    static void PlayLoggingSequence() {
        ASSERT_TRUE(LoadSequences({SequenceInfo{"seq_logged", 0, 1, 1, 10}}));
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        element->seq_id = 0;
        Layer_AddElement(g_RunRoom, Layer_CreateLayer(g_RunRoom, 0, "Sequences"), element, true);
        ASSERT_TRUE(element->started);
        CSequence* sequence = SequenceManager::GetSequence(SequenceManager::GetInstance(element->instanceIndex));
        ASSERT_NE(sequence, nullptr);
        const struct {
            const char* member;
            RValue* (*handler)(CInstance*, CInstance*, RValue*, int32_t, RValue**);
        } handlers[] = {{"event_step_begin", SequenceBeginStep},
                        {"event_step", SequenceStep},
                        {"event_step_end", SequenceEndStep}};
        for (const auto& h : handlers) {
            RValue method;
            Method_Create(&method, reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(h.handler)),
                          nullptr);
            sequence->AddValue(h.member, &method, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
            FreeValue(&method);
        }
    }

    void TearDown() override {
        FrameDriver_SetHooks(FrameDriverHooks{});
        g_FrameDriver = FrameDriverState{};
        Async_Reset();
        Async_SetHooks(AsyncHooks{});
        Input_SetEventWorld(InputEventWorld{});
        IO_End();
        IO_ClearState();
        CollisionWorld::TearDown();
        Sequence_Clear();
    }
};

TEST_F(RunFrameTest, UpdateStagesRunInTheirFixedOrder) {
    CObject* o = AddObject(0);
    o->spriteIndex = 0;
    masks[0] = Rect(16, 16);
    g_InstanceWorldHooks.spriteExists = [](int32_t s) { return s == 0; };
    g_InstanceWorldHooks.spriteFrameCount = [](int32_t) { return 2; };
    // The instance overlaps one of another object all frame: its Collision event logs the stage.
    CObject* other = AddObject(1);
    other->spriteIndex = 0;
    AddHandler(o, EVENT_COLLISION, 1, [](CInstance*, CInstance*) { Self()->log.push_back("collisions"); });
    LogHandler(o, EVENT_OTHER, kOtherAnimationEnd, "animation end");
    LogHandler(o, EVENT_STEP, kStepBegin, "begin step");
    LogHandler(o, EVENT_ALARM, 0, "alarm");
    LogHandler(o, EVENT_STEP, kStepNormal, "step");
    LogHandler(o, EVENT_OTHER, kOtherEndOfPath, "path end");
    LogHandler(o, EVENT_STEP, kStepEnd, "end step");
    LogHandler(o, EVENT_KEYBOARD, kProbeKey, "keyboard");
    LogHandler(o, EVENT_MOUSE, kGlobalLeftPressed, "mouse");
    LogHandler(o, EVENT_OTHER, ASYNC_SYSTEM_EVENT, "async");
    CInstance* inst = StartRoom({{0, 0, 0}, {1, 4, 0}})[0];
    ASSERT_NE(inst, nullptr);
    inst->SetImageIndex(1.5f);
    inst->SetAlarm(0, 1);
    inst->SetHSpeed(3);
    LogStageHooks();
    log.clear();

    Run_FrameBody();
    const std::string id = ":" + std::to_string(inst->id);
    const std::vector<std::string> expected = {"input",
                                               "animation end" + id,
                                               "sequence begin step",
                                               "begin step" + id,
                                               "network",
                                               "alarm" + id,
                                               "keyboard" + id,
                                               "mouse" + id,
                                               "effects",
                                               "sequence step",
                                               "step" + id,
                                               "sprite messages",
                                               "async" + id,
                                               "collisions",
                                               "sequence end step",
                                               "end step" + id,
                                               "particles",
                                               "wallpaper",
                                               "draw"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(g_GCState.stepCompleted);  // the collector's step came after drawing
    EXPECT_FLOAT_EQ(inst->imageIndex, 0.5f);
    EXPECT_FLOAT_EQ(inst->x, 3.0f);  // motion moved it
    EXPECT_FLOAT_EQ(inst->xprevious, 0.0f);
    EXPECT_EQ(g_Run.frameCounter, 1);
}

TEST_F(RunFrameTest, RoomChangeInBeginStepCutsTheFrameAndChangesRoomAfterPresent) {
    CObject* o = AddObject(0);
    LogHandler(o, EVENT_STEP, kStepBegin, "begin step", [](CInstance*, CInstance*) { Room_RequestGoto(1); });
    LogHandler(o, EVENT_STEP, kStepNormal, "step");
    LogHandler(o, EVENT_STEP, kStepEnd, "end step");
    LogHandler(o, EVENT_OTHER, kOtherRoomEnd, "room end");
    CObject* b = AddObject(1);
    LogHandler(b, EVENT_OTHER, kOtherRoomStart, "room start");
    Finish();
    const int32_t first = AddRoom(), second = AddRoom();
    const int32_t a = Place(first, 0);
    const int32_t s = Place(second, 1);
    SetOrder({first, second});
    ASSERT_TRUE(Run_GameStart());
    LogStageHooks();
    log.clear();

    FrameDriverHooks hooks;
    Run_FillFrameDriverHooks(&hooks);
    static std::vector<bool> presents;
    presents.clear();
    hooks.present = [](bool clear) {
        presents.push_back(clear);
        Self()->log.push_back("present");
    };
    FrameDriver_SetHooks(hooks);
    g_FrameDriver.frameTimingEnabled = false;
    Run_FrameDriver();

    const std::vector<std::string> expected = {
        "input",   "sequence begin step",           "begin step:" + std::to_string(a),
        "present", "room end:" + std::to_string(a), "room start:" + std::to_string(s)};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(presents, std::vector<bool>{false});
    EXPECT_EQ(g_Run.currentRoomIndex, second);
    EXPECT_EQ(RoomChangeCode, kRoomChangeNone);
    EXPECT_EQ(g_Run.frameCounter, 0);

    // The next frame draws and presents with the clear flag.
    log.clear();
    Run_FrameDriver();
    EXPECT_EQ(presents, (std::vector<bool>{false, true}));
    EXPECT_EQ(Count("draw"), 1);
}

TEST_F(RunFrameTest, PendingChangesApplyBetweenStages) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1);
    CObject* c = AddObject(2);
    // Begin Step of a: deactivates b, turns itself into c, moves to another depth, destroys d.
    LogHandler(a, EVENT_STEP, kStepBegin, "begin a", [](CInstance* self, CInstance*) {
        for (CInstance* i = g_RunRoom->active.first; i; i = i->roomNext) {
            if (i->objectIndex == 1) i->Deactivate();
            if (i->objectIndex == 3) Destroy(i);
        }
        self->ChangeObjectIndex(2);
        self->SetDepth(-70);
    });
    LogHandler(a, EVENT_STEP, kStepNormal, "step a");
    LogHandler(b, EVENT_STEP, kStepNormal, "step b");
    LogHandler(c, EVENT_STEP, kStepNormal, "step c");
    CObject* d = AddObject(3);
    LogHandler(d, EVENT_STEP, kStepNormal, "step d");
    Finish();
    const int32_t room = AddRoom();
    const int32_t ia = Place(room, 0), ib = Place(room, 1);
    Place(room, 3);
    SetOrder({room});
    ASSERT_TRUE(Run_GameStart());
    log.clear();

    Run_Update();
    EXPECT_EQ(log,
              (std::vector<std::string>{"begin a:" + std::to_string(ia), "step c:" + std::to_string(ia)}));
    CInstance* inst = Instance_Find(ia);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(c->ownInstances.count, 1);
    EXPECT_EQ(a->ownInstances.count, 0);
    EXPECT_FALSE(inst->HasFlag(InstanceFlags::ObjectChanged));
    CLayer* layer = Layer_FindById(g_RunRoom, inst->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, -70);
    EXPECT_EQ(g_RunRoom->deactivated.count, 1);
    EXPECT_EQ(g_RunRoom->deactivated.first->id, ib);

    // The destroyed instance goes at the draw's removal.
    Run_Draw();
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{ia});
}

TEST_F(RunFrameTest, AnimationWrapsAndRaisesAnimationEnd) {
    CObject* o = AddObject(0);
    o->spriteIndex = 0;
    static int32_t speedType = 0;
    g_InstanceWorldHooks.spriteExists = [](int32_t s) { return s == 0; };
    g_InstanceWorldHooks.spriteFrameCount = [](int32_t) { return 4; };
    LogHandler(o, EVENT_OTHER, kOtherAnimationEnd, "end");
    CInstance* inst = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithOne(0, &inst));
    GameSpeed_SetFPS(30);

    struct Case {
        bool sprite;
        int32_t speedType;
        float spriteSpeed, start, imageSpeed, index, carry;
        bool ended;
    } cases[] = {
        {false, 0, 0, 3.5f, 1, 0.5f, 4, true},    // no playback data: one frame per step
        {false, 0, 0, 1.0f, 1, 2.0f, 0, false},   // inside the frames
        {false, 0, 0, 0.5f, -1, 3.5f, -4, true},  // backwards past the first frame
        {true, 1, 2, 3.0f, 0.5f, 0.0f, 4, true},  // frames per game frame
        {true, 0, 15, 3.9f, 1, 0.4f, 4, true},    // per second at 30 frames a second
        {true, 0, 15, 0.0f, 0, 0.0f, 0, false},   // stopped
    };
    for (const Case& c : cases) {
        static float spriteSpeed = 0;
        spriteSpeed = c.spriteSpeed;
        speedType = c.speedType;
        g_RunHooks.spritePlayback = c.sprite ? +[](int32_t, float* s, int32_t* t) {
            *s = spriteSpeed;
            *t = speedType;
            return true;
        }
                                             : nullptr;
        inst->SetImageIndex(c.start);
        inst->imageSpeed = c.imageSpeed;
        log.clear();
        Instance_AdvanceAnimation(inst);
        EXPECT_NEAR(inst->imageIndex, c.index, 1e-5) << c.start;
        EXPECT_EQ(inst->wrapCarry, c.carry) << c.start;
        EXPECT_EQ(log.size(), c.ended ? 1u : 0u) << c.start;
    }
    GameSpeed_SetFPS(0);
}

TEST_F(RunFrameTest, FrameCallbackReplacesTheBodyAndSimulatesTheUpdate) {
    CObject* o = AddObject(0);
    LogHandler(o, EVENT_STEP, kStepNormal, "step");
    ASSERT_NO_FATAL_FAILURE(StartWithOne(0));
    LogStageHooks();
    log.clear();
    Run_SetFrameNumber(41);
    Run_SetFrameCallback([](RunFrameContext* context) {
        Self()->log.push_back("callback " + std::to_string(context->frame));
        Run_SimulateStep(context);
    });
    Run_FrameBody();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "callback 41");
    EXPECT_EQ(Count("input"), 0);
    EXPECT_EQ(Count("draw"), 0);
    EXPECT_EQ(Count("step:" + std::to_string(g_RunRoom->active.first->id)), 1);
}

}  // namespace

}  // namespace test_world_run_frame
