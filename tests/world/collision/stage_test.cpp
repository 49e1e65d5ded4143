// The collision stage inside the frame: each overlapping pair raises its Collision events once per
// frame on both sides, inherited handlers included; solids go back to their previous positions.
#include "tests/world/collision/collision_fixture.h"

namespace test_world_stage {

namespace {

class StageTest : public CollisionWorld {
  public:
    static StageTest* Self() { return static_cast<StageTest*>(Current()); }
    CInstance* released = nullptr;

  protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        masks[0] = Rect(16, 16);
    }
};

TEST_F(StageTest, FallingInstanceStopsOnASolidAndBothSidesHearEveryFrame) {
    CObject* base = AddObject(0, -1, "base");
    CObject* player = AddObject(1, 0, "player");
    CObject* wall = AddObject(2, -1, "wall");
    player->spriteIndex = 0;
    wall->spriteIndex = 0;
    wall->flags |= OBJECT_SOLID;
    LogHandler(base, EVENT_COLLISION, 2, "base hits wall");  // inherited by player
    LogHandler(wall, EVENT_COLLISION, 0, "wall hit by base");
    const auto made = StartRoom({{1, 0, 0}, {2, 0, 40}});
    CInstance* p = made[0];
    CInstance* w = made[1];
    p->SetVSpeed(4);
    const std::string pid = std::to_string(p->id), wid = std::to_string(w->id);
    for (int32_t frame = 1; frame <= 9; ++frame) {
        log.clear();
        Run_FrameBody();
        if (frame < 7) {
            EXPECT_FLOAT_EQ(p->y, 4.0f * frame) << frame;
            EXPECT_TRUE(log.empty()) << frame;
        } else {
            // The move to y = 28 overlaps the wall (top 40): both go back, then both hear it.
            EXPECT_FLOAT_EQ(p->y, 24.0f) << frame;
            EXPECT_EQ(Count("base hits wall:" + pid), 1) << frame;
            EXPECT_EQ(Count("wall hit by base:" + wid), 1) << frame;
            EXPECT_EQ(log.size(), 2u) << frame;
        }
        EXPECT_FLOAT_EQ(w->y, 40.0f);
    }
}

TEST_F(StageTest, StillOverlapsRaiseOncePerPairEveryFrameAndOnlyForObjectsWithEvents) {
    CObject* a = AddObject(0, -1, "a");
    CObject* b = AddObject(1, -1, "b");
    CObject* c = AddObject(2, -1, "c");  // overlaps too, but no event joins it
    for (CObject* o : {a, b, c}) o->spriteIndex = 0;
    LogHandler(a, EVENT_COLLISION, 1, "a-b");
    LogHandler(a, EVENT_COLLISION, 0, "a-a");
    const auto made = StartRoom({{0, 0, 0}, {0, 4, 4}, {1, 8, 8}, {2, 2, 2}});
    for (int32_t frame = 0; frame < 3; ++frame) {
        log.clear();
        Run_FrameBody();
        // Each a sees b once; the two a instances see each other once each.
        EXPECT_EQ(Count("a-b:" + std::to_string(made[0]->id)), 1);
        EXPECT_EQ(Count("a-b:" + std::to_string(made[1]->id)), 1);
        EXPECT_EQ(Count("a-a:" + std::to_string(made[0]->id)), 1);
        EXPECT_EQ(Count("a-a:" + std::to_string(made[1]->id)), 1);
        EXPECT_EQ(log.size(), 4u);
    }
    EXPECT_FALSE(made[3]->HasFlag(InstanceFlags::InCollisionTree));
}

TEST_F(StageTest, GuiLayerInstancesDoNotMeetWorldInstances) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1);
    a->spriteIndex = b->spriteIndex = 0;
    LogHandler(a, EVENT_COLLISION, 1, "hit");
    const auto made = StartRoom({{0, 0, 0}, {1, 4, 4}});
    made[1]->instFlags |= InstanceFlags::OnGuiLayer;
    CollisionTrees_Rebuild(true);
    Run_FrameBody();
    EXPECT_EQ(log.size(), 0u);
    made[1]->instFlags &= ~InstanceFlags::OnGuiLayer;
    CollisionTrees_Rebuild(true);
    Run_FrameBody();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(StageTest, AnInstanceDestroyedByAnEarlierEventIsSkipped) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1);
    a->spriteIndex = b->spriteIndex = 0;
    // Every a destroys what it hits; the second a's pair with the same b then finds it gone.
    LogHandler(a, EVENT_COLLISION, 1, "a", [](CInstance*, CInstance* other) { Destroy(other); });
    LogHandler(b, EVENT_COLLISION, 0, "b");
    const auto made = StartRoom({{0, 0, 0}, {0, 2, 2}, {1, 4, 4}});
    const int32_t bid = made[2]->id;
    Run_FrameBody();
    EXPECT_EQ(Count("a:" + std::to_string(made[0]->id)) + Count("a:" + std::to_string(made[1]->id)), 1);
    log.clear();
    Run_FrameBody();  // the destroyed b left at the end of the last frame
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Instance_Find(bid), nullptr);
}

TEST_F(StageTest, AnInstanceLetGoOfDuringTheStageIsNeverReadAgain) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1);
    CObject* c = AddObject(2);
    a->spriteIndex = b->spriteIndex = c->spriteIndex = 0;
    // Whichever event runs first lets the c instance go (as a room removing it would); the other
    // pair with c must then be dropped rather than read.
    auto release = [](CInstance*, CInstance*) {
        if (CInstance* inst = Self()->released) {
            Self()->released = nullptr;
            inst->ReleaseRunnerState();
        }
    };
    LogHandler(a, EVENT_COLLISION, 2, "a", release);
    LogHandler(b, EVENT_COLLISION, 2, "b", release);
    const auto made = StartRoom({{0, 0, 0}, {1, 4, 4}, {2, 2, 2}});
    released = made[2];
    Run_FrameBody();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(StageTest, IntegerBoundsStepSolidPairsAgainAfterTheirEvents) {
    CObject* ball = AddObject(0);
    CObject* wall = AddObject(1);
    ball->spriteIndex = wall->spriteIndex = 0;
    wall->flags |= OBJECT_SOLID;
    // The ball turns round in its event; the second step takes it away at once.
    LogHandler(ball, EVENT_COLLISION, 1, "turn",
               [](CInstance* self, CInstance*) { self->SetHSpeed(-self->hspeed); });
    g_InstanceIntegerBounds = true;
    const auto made = StartRoom({{0, 0, 0}, {1, 20, 0}});
    made[0]->SetHSpeed(4);
    Run_FrameBody();
    EXPECT_FLOAT_EQ(made[0]->x, 4.0f);
    Run_FrameBody();  // 8 meets the wall: back to 4, turned, then stepped to 0
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->x, 0.0f);
    EXPECT_FLOAT_EQ(made[1]->x, 20.0f);
}

TEST_F(StageTest, PairSetCountsDistinctObjectPairs) {
    CObject* a = AddObject(0);
    CObject* b = AddObject(1);
    LogHandler(a, EVENT_COLLISION, 1, "x");
    LogHandler(b, EVENT_COLLISION, 0, "y");
    LogHandler(a, EVENT_COLLISION, 0, "z");
    StartRoom({});
    EXPECT_EQ(Collision_ObjectPairs().size(), 2u);
    EXPECT_TRUE(a->flags & OBJECT_IN_COLLISION_EVENT);
    EXPECT_TRUE(b->flags & OBJECT_IN_COLLISION_EVENT);
    EXPECT_TRUE(HasLine("obj_col_numb=0 physobjcount=2 resizes 0 final size 2"));
}

}  // namespace

}  // namespace test_world_stage
