// What the physics world and its fixture templates refuse from a script: sizes, points and
// positions that are not numbers, scales of no size, shapes the library cannot build. Each refusal
// is a runtime error that names what is wrong, and the game goes on. A world that takes no updates
// still writes its bodies back to their instances.
#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <functional>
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

namespace e2e_physics_guards {

namespace {

class PhysicsGuards : public StepProbeTest {
  protected:
    void SetUp() override {
        ProbeGameSetup setup;
        setup.editRoom = [](RoomInfo& room) {
            room.physicsWorld = true;
            room.gravityY = 10;
        };
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
        ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
    }
};

const double kNaN = std::nan("");

TEST_F(PhysicsGuards, TheWorldRefusesAScaleOfNoSizeAndGravityThatIsNoNumber) {
    InStep([&](CInstance* self) {
        for (const double scale : {0.0, -1.0, kNaN, HUGE_VAL}) {
            EXPECT_EQ(ErrorOf([&] { Call(self, "physics_world_create", {Val(scale)}); }),
                      "physics_world_create() needs a scale above 0")
                << scale;
        }
        EXPECT_FLOAT_EQ(g_RunRoom->physics->scale, 0.1f);
        Call(self, "physics_world_gravity", {Val(3), Val(4)});
        Call(self, "physics_world_gravity", {Val(kNaN), Val(5)});
        Call(self, "physics_world_gravity", {Val(1), Val(HUGE_VAL)});
    });
    const b2Vec2 g = g_RunRoom->physics->World()->GetGravity();
    EXPECT_EQ(g.x, 3);
    EXPECT_EQ(g.y, 4);
}

// Each case sets up a fixture on a new instance at (100, 100) and binds it; what the script gets.
TEST_F(PhysicsGuards, FixtureValuesTheLibraryCannotTakeRaiseAndBindNothing) {
    struct Case {
        const char* what;
        std::function<void(CInstance* self, const Val& f, const Val& inst)> shape;
        std::string error;  // of the shape call, or else of the binding
        bool bound;
    };
    const Case cases[] = {
        {"negative radius",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_circle_shape", {f, Val(-1)});
         },
         "The circle shape of fixture %d needs a radius of 0 or more", false},
        {"radius not a number",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_circle_shape", {f, Val(kNaN)});
         },
         "The circle shape of fixture %d needs a radius of 0 or more", false},
        {"negative box",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_box_shape", {f, Val(4), Val(-4)});
         },
         "The box shape of fixture %d needs a width and a height of 0 or more", false},
        {"edge end not a number",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_edge_shape", {f, Val(0), Val(0), Val(kNaN), Val(5)});
         },
         "The edge shape of fixture %d needs end points that are numbers", false},
        {"polygon point not a number",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_polygon_shape", {f});
             Call(self, "physics_fixture_add_point", {f, Val(kNaN), Val(0)});
         },
         "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points", false},
        {"polygon of one place",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_polygon_shape", {f});
             for (int i = 0; i < 3; ++i) Call(self, "physics_fixture_add_point", {f, Val(5), Val(5)});
         },
         "Too few vertices in polygon shape fixture for obj_probe", false},
        {"polygon on a line",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_polygon_shape", {f});
             for (int i = 0; i < 3; ++i) Call(self, "physics_fixture_add_point", {f, Val(10 * i), Val(0)});
         },
         "Too few vertices in polygon shape fixture for obj_probe", false},
        {"chain of one point",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_chain_shape", {f, Val(0)});
             Call(self, "physics_fixture_add_point", {f, Val(0), Val(0)});
         },
         "Too few vertices in chain shape fixture for obj_probe", false},
        {"loop of two points",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_chain_shape", {f, Val(1)});
             Call(self, "physics_fixture_add_point", {f, Val(0), Val(0)});
             Call(self, "physics_fixture_add_point", {f, Val(50), Val(0)});
         },
         "Too few vertices in chain shape fixture for obj_probe", false},
        {"instance position not a number",
         [](CInstance* self, const Val& f, const Val& inst) {
             Call(self, "physics_fixture_set_circle_shape", {f, Val(8)});
             Instance_Find(static_cast<int32_t>(inst.Real()))->x = static_cast<float>(kNaN);
         },
         "Cannot bind a fixture to obj_probe: its position or angle is not a number", false},
        {"negative density and friction are none",
         [](CInstance* self, const Val& f, const Val&) {
             Call(self, "physics_fixture_set_circle_shape", {f, Val(8)});
             Call(self, "physics_fixture_set_density", {f, Val(-2)});
             Call(self, "physics_fixture_set_friction", {f, Val(-3)});
         },
         "<no error>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* made = nullptr;
        int32_t fixtureId = 0;
        std::string error;
        double bound = -1;
        InStep([&](CInstance* self) {
            const Val inst = Call(self, "instance_create_depth", {Val(100), Val(100), Val(0), Val(0)});
            const Val f = Call(self, "physics_fixture_create");
            fixtureId = static_cast<int32_t>(f.Real());
            error = ErrorOf([&] { c.shape(self, f, inst); });
            // A refused shape leaves none, and the binding says so.
            const std::string bindError =
                ErrorOf([&] { bound = Call(self, "physics_fixture_bind", {f, inst}).Real(); });
            if (error == "<no error>") {
                error = bindError;
            } else {
                EXPECT_TRUE(bindError == "No fixture shape data present for obj_probe\n" ||
                            bindError == "Too few vertices in polygon shape fixture for obj_probe")
                    << bindError;
            }
            Call(self, "physics_fixture_delete", {f});
            made = Instance_Find(static_cast<int32_t>(inst.Real()));
        });
        std::string expected = c.error;
        if (const size_t at = expected.find("%d"); at != std::string::npos)
            expected.replace(at, 2, std::to_string(fixtureId));
        EXPECT_EQ(error, expected);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->physicsObject != nullptr, c.bound);
        EXPECT_EQ(bound >= 0, c.bound);
        if (c.bound) {
            const b2Fixture* fixture = made->physicsObject->body->GetFixtureList();
            EXPECT_EQ(fixture->GetDensity(), 0);
            EXPECT_EQ(fixture->GetFriction(), 0);
            EXPECT_EQ(made->physicsObject->body->GetType(), b2_staticBody);
        }
        InStep([&](CInstance* self) { Call(self, "instance_destroy", {Val(made->id)}); });
    }
    EXPECT_EQ(harness_->RunFrames(2), 2);
}

// A joint joins two bodies of the room's world: one instance given twice is refused by name.
TEST_F(PhysicsGuards, AJointOfOneBodyWithItselfIsRefused) {
    InStep([&](CInstance* self) {
        const Val inst = Call(self, "instance_create_depth", {Val(100), Val(100), Val(0), Val(0)});
        const Val f = Call(self, "physics_fixture_create");
        Call(self, "physics_fixture_set_circle_shape", {f, Val(8)});
        Call(self, "physics_fixture_set_density", {f, Val(1)});
        Call(self, "physics_fixture_bind", {f, inst});
        Call(self, "physics_fixture_delete", {f});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "physics_joint_rope_create",
                           {inst, inst, Val(100), Val(100), Val(100), Val(100), Val(50), Val(0)});
                  }),
                  "A joint needs the bodies of two different instances of the room's physics world");
        EXPECT_EQ(g_RunRoom->physics->World()->GetJointCount(), 0);
    });
    EXPECT_EQ(harness_->RunFrames(2), 2);
}

// With no updates a second nothing is simulated, but the frame still writes every body back into
// its instance: a body a script moves takes its instance along.
TEST_F(PhysicsGuards, AWorldOfNoUpdatesStillWritesItsBodiesBack) {
    CInstance* made = nullptr;
    InStep([&](CInstance* self) {
        const Val inst = Call(self, "instance_create_depth", {Val(100), Val(100), Val(0), Val(0)});
        const Val f = Call(self, "physics_fixture_create");
        Call(self, "physics_fixture_set_circle_shape", {f, Val(8)});
        Call(self, "physics_fixture_set_density", {f, Val(1)});
        Call(self, "physics_fixture_bind", {f, inst});
        Call(self, "physics_fixture_delete", {f});
        Call(self, "physics_world_update_speed", {Val(0)});
        made = Instance_Find(static_cast<int32_t>(inst.Real()));
    });
    ASSERT_TRUE(made && made->physicsObject);
    InStep([&](CInstance*) {
        RValue v{};
        ConstructValueReal(&v, 250);
        ASSERT_TRUE(BuiltinVar_Write(made, BuiltinVar_FindIndex("phy_position_x"), ARRAY_INDEX_NONE, &v));
    });
    harness_->RunFrames(1);
    EXPECT_FLOAT_EQ(made->x, 250);
    EXPECT_FLOAT_EQ(made->y, 100);
    EXPECT_FLOAT_EQ(made->physicsObject->body->GetLinearVelocity().y, 0);
}

}  // namespace

}  // namespace e2e_physics_guards

namespace e2e_physics_guards {

namespace {

// A world read with its room takes the data file's game speed as its update speed, whatever speed
// the game runs at when the world first steps.
TEST(PhysicsRoomWorld, TakesTheDataFilesGameSpeedAsItsUpdateSpeed) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.gameSpeed = 50;
    setup.editRoom = [](RoomInfo& room) { room.physicsWorld = true; };
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        Call(self, "game_set_speed", {Val(30), Val(0)});
    }));
    harness->RunFrames(1);
    ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
    EXPECT_EQ(g_RunRoom->physics->updateSpeed, 50);
    GameSpeed_SetFPS(60);
    harness.reset();
    StepProbe_Reset();
}

// What a data file cannot give a world: a room scale of no size (every position is divided by it)
// becomes 0.1, and a game speed past the update cap gives the world 60 updates a second.
TEST(PhysicsRoomWorld, ADataFileScaleOfNoSizeAndASpeedPastTheCapAreReplaced) {
    struct Case {
        float scale, gameSpeed;
        float worldScale;
        int32_t updateSpeed;
    };
    for (const Case& c : {Case{0, 60, 0.1f, 60}, Case{-2, 60, 0.1f, 60}, Case{0.25f, 20000, 0.25f, 60}}) {
        SCOPED_TRACE(c.scale);
        StepProbe_Reset();
        ProbeGameSetup setup;
        setup.gameSpeed = c.gameSpeed;
        setup.editRoom = [&c](RoomInfo& room) {
            room.physicsWorld = true;
            room.pixelsToMetres = c.scale;
        };
        auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
        ASSERT_TRUE(harness->Start());
        EXPECT_EQ(harness->RunFrames(2), 2);
        ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
        EXPECT_FLOAT_EQ(g_RunRoom->physics->scale, c.worldScale);
        EXPECT_EQ(g_RunRoom->physics->updateSpeed, c.updateSpeed);
        GameSpeed_SetFPS(60);
        harness.reset();
    }
    StepProbe_Reset();
}

}  // namespace

}  // namespace e2e_physics_guards
