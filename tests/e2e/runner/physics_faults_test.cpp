// Physics settings a data file or a script can get wrong: a room gravity past the whole numbers a
// room record keeps is refused with the room's name; an update speed past the cap is clamped with a
// line and the frame still ends; a world read with its room steps at the data file's game speed.
#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <memory>
#include <string>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_physics_faults {

namespace {

E2EOptions PhysicsGame(float gameSpeed, float gravityY) {
    ProbeGameSetup setup;
    setup.gameSpeed = gameSpeed;
    setup.editRoom = [gravityY](RoomInfo& room) {
        room.physicsWorld = true;
        room.gravityY = gravityY;
    };
    return ProbeGameOptions(StepProbe_Table(), setup);
}

class PhysicsFaults : public ::testing::Test {
  protected:
    void SetUp() override { StepProbe_Reset(); }
    void TearDown() override {
        harness_.reset();
        StepProbe_Reset();
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(PhysicsFaults, ARoomGravityPastWholeNumbersIsRefusedWithTheRoomsName) {
    harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 1e12f));
    EXPECT_FALSE(harness_->Start());
    EXPECT_TRUE(harness_->ConsoleHas("ROOM rm_probe has a physics gravity of (0, 1e+12)"));
}

TEST_F(PhysicsFaults, AWorldReadWithItsRoomStepsAtTheGameSpeedWithItsGravity) {
    harness_ = std::make_unique<E2EHarness>(PhysicsGame(50, 12));
    ASSERT_TRUE(harness_->Start());
    harness_->RunFrames(1);
    ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
    EXPECT_EQ(g_RunRoom->physics->updateSpeed, 50);
    EXPECT_FLOAT_EQ(g_RunRoom->physics->World()->GetGravity().y, 12);
}

// A speed past the cap, or no number, is clamped with a line: nothing stops the game.
TEST_F(PhysicsFaults, AnUpdateSpeedPastTheCapIsClampedWithALineAndTheFrameStillEnds) {
    harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 10));
    ASSERT_TRUE(harness_->Start());
    for (const double speed : {1e10, std::nan(""), HUGE_VAL}) {
        std::string error;
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            Call(self, "physics_world_update_speed", {Val(120)});
            error = ErrorOf([&] { Call(self, "physics_world_update_speed", {Val(speed)}); });
        }));
        EXPECT_EQ(error, "<no error>") << speed;
        ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
        EXPECT_EQ(g_RunRoom->physics->updateSpeed, kPhysicsMaxUpdateSpeed) << speed;
        EXPECT_EQ(harness_->RunFrames(2), 2);
    }
    EXPECT_TRUE(
        harness_->ConsoleHas("physics_world_update_speed() 1e+10 is not within the limit of 10000 updates a "
                             "second; the limit is used"));
    EXPECT_TRUE(harness_->ConsoleHas("physics_world_update_speed() nan is not within the limit"));
    EXPECT_TRUE(harness_->ConsoleHas("physics_world_update_speed() inf is not within the limit"));
    // A speed within the cap is the script's own and stays.
    ASSERT_TRUE(StepProbe_Run(
        *harness_, [&](CInstance* self) { Call(self, "physics_world_update_speed", {Val(120)}); }));
    harness_->RunFrames(1);
    EXPECT_EQ(g_RunRoom->physics->updateSpeed, 120);
}

TEST_F(PhysicsFaults, TheWorldStepsAtTheGameSpeedTruncated) {
    // The world steps by the game speed cut to a whole number: below one nothing moves in a frame; at
    // 1.5 a frame stands for one second; past the whole numbers a body still moves, a very little, as
    // at the largest whole number.
    struct Case {
        double speed;
        double fallSpeedAfterAFrame;  // metres a second, gravity 10
        double tolerance;
    };
    constexpr double kWholeNumbers = 2147483647;  // the most frames a second a frame stands for
    const Case cases[] = {
        {0.5, 0, 0}, {1.5, 10, 0.01}, {3e9, 10 / kWholeNumbers, 1e-11}, {1e12, 10 / kWholeNumbers, 1e-11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 10));
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
        ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            Call(self, "game_set_speed", {Val(c.speed), Val(0)});
        }));
        // At rest, so that the least fall is not lost in the precision of a faster one.
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = g_RunRoom->physics->World()->CreateBody(&def);
        b2MassData mass{1, b2Vec2(0, 0), 1};
        body->SetMassData(&mass);
        harness_->RunFrames(1);
        EXPECT_EQ(body->GetLinearVelocity().y > 0, c.fallSpeedAfterAFrame > 0);
        EXPECT_NEAR(body->GetLinearVelocity().y, c.fallSpeedAfterAFrame, c.tolerance);
        EXPECT_EQ(body->GetPosition().y > 0, c.fallSpeedAfterAFrame > 0);
        GameSpeed_SetFPS(60);
        harness_.reset();
    }
}

// Two round bodies 100 pixels apart in a world without gravity, joined by a distance joint; the
// second one is then pushed away at 20 metres a second for ten frames.
struct JointedPair {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    double joint = -1;
};
JointedPair MakeJointedPair(CInstance* self) {
    JointedPair p;
    const Val a = Call(self, "instance_create_depth", {Val(100), Val(100), Val(0), Val(0)});
    const Val b = Call(self, "instance_create_depth", {Val(200), Val(100), Val(0), Val(0)});
    const Val f = Call(self, "physics_fixture_create");
    Call(self, "physics_fixture_set_circle_shape", {f, Val(8)});
    Call(self, "physics_fixture_set_density", {f, Val(1)});
    Call(self, "physics_fixture_bind", {f, a});
    Call(self, "physics_fixture_bind", {f, b});
    Call(self, "physics_fixture_delete", {f});
    p.a = Instance_Find(static_cast<int32_t>(a.Real()));
    p.b = Instance_Find(static_cast<int32_t>(b.Real()));
    p.joint =
        Call(self, "physics_joint_distance_create", {a, b, Val(100), Val(100), Val(200), Val(100), Val(0)})
            .Real();
    return p;
}

TEST_F(PhysicsFaults, ADistanceJointBecomesASpringOnceAFrequencyIsSet) {
    for (const double frequency : {0.0, 1.0}) {
        SCOPED_TRACE(frequency);
        harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 0));
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
        JointedPair pair;
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            pair = MakeJointedPair(self);
            if (frequency > 0)
                Call(self, "physics_joint_set_value", {Val(pair.joint), Val(18), Val(frequency)});
        }));
        ASSERT_TRUE(pair.a && pair.b && pair.b->physicsObject);
        ASSERT_GE(pair.joint, 0);
        pair.b->physicsObject->body->SetLinearVelocity(b2Vec2(20, 0));
        harness_->RunFrames(10);
        const double apart = std::hypot(pair.b->x - pair.a->x, pair.b->y - pair.a->y);
        if (frequency > 0)
            EXPECT_GT(apart, 120);  // the spring stretches
        else
            EXPECT_NEAR(apart, 100, 1);  // rigid: the pair moves as one
        harness_.reset();
    }
}

TEST_F(PhysicsFaults, JointValuesTheLibraryAssertsAgainstRaiseInDebugModeOnly) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        E2EOptions o = PhysicsGame(60, 0);
        if (debug) o.files["options.ini"] = "[DEFAULT]\nDebug=1\n";
        harness_ = std::make_unique<E2EHarness>(std::move(o));
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            const JointedPair pair = MakeJointedPair(self);
            const Val a(static_cast<double>(pair.a->id)), b(static_cast<double>(pair.b->id));
            double made = -1;
            const std::string error = ErrorOf([&] {
                made = Call(self, "physics_joint_revolute_create",
                            {a, b, Val(150), Val(100), Val(45), Val(-45), Val(1), Val(0), Val(0), Val(0),
                             Val(0)})
                           .Real();
            });
            if (debug) {
                EXPECT_EQ(error, "lowerAngle <= upperAngle ");
            } else {
                EXPECT_EQ(error, "<no error>");
                EXPECT_GE(made, 0);
            }
            const std::string pulley = ErrorOf([&] {
                Call(self, "physics_joint_pulley_create",
                     {a, b, Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(1e-9),
                      Val(0)});
            });
            EXPECT_EQ(pulley, debug ? "ratio > b2_epsilon " : "<no error>");
        }));
        harness_.reset();
    }
}

void Touches(CInstance*, CInstance*, CCode*, RValue*) {}

// The probe object collides with its own kind.
const CompiledFunctionDef kCollidingDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Collision_obj_probe", AsCompiled(&Touches)},
};
const CompiledFunctionTable kCollidingTable{kCollidingDefs, 2};

// A 640-pixel room, 10 pixels to the metre, gravity 10 down, whose probes collide with one another.
E2EOptions CollidingGame() {
    ProbeGameSetup setup;
    setup.editRoom = [](RoomInfo& room) {
        room.physicsWorld = true;
        room.gravityY = 10;
        room.pixelsToMetres = 0.1f;
        room.width = 640;
    };
    setup.probeEvents.resize(5);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[4] = {{0, 1}};
    return ProbeGameOptions(kCollidingTable, setup);
}

// A ball dropped onto each of two open chains, one drawn left to right and one right to left: both
// stop it, whichever way the segments run.
TEST_F(PhysicsFaults, ChainsStopShapesOnBothSidesAndMoveWithTheirOffset) {
    harness_ = std::make_unique<E2EHarness>(CollidingGame());
    ASSERT_TRUE(harness_->Start());
    harness_->RunFrames(1);
    CInstance* balls[2] = {};
    CInstance* floor = nullptr;
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        const Val ground = Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(0)});
        floor = Instance_Find(static_cast<int32_t>(ground.Real()));
        const double ends[2][2] = {{0, 200}, {500, 300}};
        for (const auto& e : ends) {
            const Val chain = Call(self, "physics_fixture_create");
            Call(self, "physics_fixture_set_chain_shape", {chain, Val(0)});
            Call(self, "physics_fixture_add_point", {chain, Val(e[0]), Val(200)});
            Call(self, "physics_fixture_add_point", {chain, Val((e[0] + e[1]) / 2), Val(200)});
            Call(self, "physics_fixture_add_point", {chain, Val(e[1]), Val(200)});
            Call(self, "physics_fixture_bind", {chain, ground});
            Call(self, "physics_fixture_delete", {chain});
        }
        const Val ball = Call(self, "physics_fixture_create");
        Call(self, "physics_fixture_set_circle_shape", {ball, Val(8)});
        Call(self, "physics_fixture_set_density", {ball, Val(1)});
        for (int i = 0; i < 2; ++i) {
            const Val b = Call(self, "instance_create_depth", {Val(100 + 300 * i), Val(150), Val(0), Val(0)});
            Call(self, "physics_fixture_bind", {ball, b});
            balls[i] = Instance_Find(static_cast<int32_t>(b.Real()));
        }
        Call(self, "physics_fixture_delete", {ball});
    }));
    ASSERT_TRUE(balls[0] && balls[1] && floor && floor->physicsObject);
    harness_->RunFrames(120);
    for (CInstance* b : balls) EXPECT_NEAR(b->y, 200 - 8, 2) << b->x;

    // A chain bound with an offset: the vertices the library keeps beyond its ends move with it.
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        const Val chain = Call(self, "physics_fixture_create");
        Call(self, "physics_fixture_set_chain_shape", {chain, Val(0)});
        Call(self, "physics_fixture_add_point", {chain, Val(0), Val(100)});
        Call(self, "physics_fixture_add_point", {chain, Val(100), Val(100)});
        Call(self, "physics_fixture_bind_ext",
             {chain, Val(static_cast<double>(floor->id)), Val(50), Val(20)});
        Call(self, "physics_fixture_delete", {chain});
    }));
    const b2Fixture* made = floor->physicsObject->body->GetFixtureList();  // the newest comes first
    ASSERT_EQ(made->GetType(), b2Shape::e_chain);
    const auto* c = static_cast<const b2ChainShape*>(made->GetShape());
    ASSERT_EQ(c->m_count, 2);
    EXPECT_NEAR(c->m_vertices[0].x, 5, 1e-4);
    EXPECT_NEAR(c->m_vertices[0].y, 12, 1e-4);
    EXPECT_NEAR(c->m_prevVertex.x, -5, 1e-4);
    EXPECT_NEAR(c->m_prevVertex.y, 12, 1e-4);
    EXPECT_NEAR(c->m_nextVertex.x, 25, 1e-4);
    EXPECT_NEAR(c->m_nextVertex.y, 12, 1e-4);
}

// The iterations a script sets are the library's, even none: then it solves no contact and a block
// falls through the slab it rests on with one.
TEST_F(PhysicsFaults, TheWorldTakesTheIterationsAsGivenEvenNone) {
    for (const int iterations : {1, 0}) {
        SCOPED_TRACE(iterations);
        harness_ = std::make_unique<E2EHarness>(CollidingGame());
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
        CInstance* block = nullptr;
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            Call(self, "physics_world_update_iterations", {Val(iterations)});
            // A slab 20 pixels thick whose top is at y 200.
            const Val ground = Call(self, "instance_create_depth", {Val(150), Val(210), Val(0), Val(0)});
            const Val slab = Call(self, "physics_fixture_create");
            Call(self, "physics_fixture_set_box_shape", {slab, Val(150), Val(10)});
            Call(self, "physics_fixture_bind", {slab, ground});
            Call(self, "physics_fixture_delete", {slab});
            const Val b = Call(self, "instance_create_depth", {Val(100), Val(150), Val(0), Val(0)});
            const Val f = Call(self, "physics_fixture_create");
            Call(self, "physics_fixture_set_box_shape", {f, Val(8), Val(8)});
            Call(self, "physics_fixture_set_density", {f, Val(1)});
            Call(self, "physics_fixture_bind", {f, b});
            Call(self, "physics_fixture_delete", {f});
            block = Instance_Find(static_cast<int32_t>(b.Real()));
        }));
        ASSERT_NE(block, nullptr);
        harness_->RunFrames(90);
        if (iterations > 0)
            EXPECT_NEAR(block->y, 200 - 8, 2);
        else
            EXPECT_GT(block->y, 230);
        harness_.reset();
    }
}

// The gear looks its two joints up before it asks for the room's world: an instance that kept its
// body into a room without one (as a persistent instance does) hears of the missing joint first.
TEST_F(PhysicsFaults, AGearLooksUpItsJointsBeforeTheWorld) {
    harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 0));
    ASSERT_TRUE(harness_->Start());
    harness_->RunFrames(1);
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        const JointedPair pair = MakeJointedPair(self);
        const Val a(static_cast<double>(pair.a->id)), b(static_cast<double>(pair.b->id));
        CPhysicsWorld* world = g_RunRoom->physics;
        g_RunRoom->physics = nullptr;
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "physics_joint_gear_create", {a, b, Val(9999), Val(9998), Val(1)});
                  }),
                  "A joint does not exist");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "physics_joint_gear_create", {a, b, Val(pair.joint), Val(pair.joint), Val(1)});
            }),
            "The current room does not have a physics world representation");
        g_RunRoom->physics = world;
    }));
}

// A circle of radius 0, a box of no size and an edge whose ends meet are shapes like any other: no
// error, and their bodies fall.
TEST_F(PhysicsFaults, ShapesOfNoSizeBindWithoutError) {
    harness_ = std::make_unique<E2EHarness>(PhysicsGame(60, 10));
    ASSERT_TRUE(harness_->Start());
    harness_->RunFrames(1);
    const char* shapes[] = {"circle", "box", "edge"};
    CInstance* made[3] = {};
    ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
        for (int i = 0; i < 3; ++i) {
            const Val inst = Call(self, "instance_create_depth", {Val(50 + 50 * i), Val(50), Val(0), Val(0)});
            const Val f = Call(self, "physics_fixture_create");
            Call(self, "physics_fixture_set_density", {f, Val(1)});
            const std::string error = ErrorOf([&] {
                if (i == 0) Call(self, "physics_fixture_set_circle_shape", {f, Val(0)});
                if (i == 1) Call(self, "physics_fixture_set_box_shape", {f, Val(0), Val(0)});
                if (i == 2) Call(self, "physics_fixture_set_edge_shape", {f, Val(5), Val(5), Val(5), Val(5)});
                Call(self, "physics_fixture_bind", {f, inst});
            });
            EXPECT_EQ(error, "<no error>") << shapes[i];
            Call(self, "physics_fixture_delete", {f});
            made[i] = Instance_Find(static_cast<int32_t>(inst.Real()));
        }
    }));
    EXPECT_EQ(harness_->RunFrames(10), 10);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(made[i] && made[i]->physicsObject) << shapes[i];
        EXPECT_EQ(made[i]->physicsObject->body->GetFixtureList()->GetDensity(), 1) << shapes[i];
        EXPECT_GT(made[i]->y, 50) << shapes[i];
    }
}

}  // namespace

}  // namespace e2e_physics_faults
