// Stepping, write-back, collision categories and Collision events of the room's physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <box2d/b2_contact.h>

#include "runner/core/variable/variable.h"
#include "tests/world/physics/physics_fixture.h"

namespace test_world_physics_world {

namespace {

using Physics = PhysicsWorldTest;

// The library's integrator: the velocity takes the step's gravity first, then the position moves
// by the new velocity. After n steps of dt from rest: y = y0 + g dt^2 n (n + 1) / 2.
double FallAfter(int n, double dt, double gravity) {
    return gravity * dt * dt * n * (n + 1) / 2.0;
}

TEST_F(Physics, BodiesFallAsTheIntegratorMovesThemAndWriteBackToTheirInstances) {
    PhysicsObject(0, "obj_ball");
    Finish();
    auto placed = StartPhysicsRoom({{0, 100, 50}, {0, 200, 50}});
    CInstance* a = placed[0];
    CInstance* b = placed[1];
    ASSERT_EQ(Bind(Circle(8, 1), a), 0);
    ASSERT_EQ(Bind(Circle(8, 1), b), 0);
    World()->updateSpeed = 120;  // b's world is the same; two steps of 1/120 a frame
    for (int frame = 1; frame <= 30; ++frame) {
        Frames(1);
        const double expected = 50 + FallAfter(2 * frame, 1.0 / 120, 10) / kScale;
        ASSERT_NEAR(a->y, expected, 1e-3 * expected) << "frame " << frame;
        EXPECT_FLOAT_EQ(a->x, 100);
        EXPECT_FLOAT_EQ(b->y, a->y);
    }
    // The previous position is the body's before the last update.
    EXPECT_NEAR(a->physicsObject->previousY / kScale, 50 + FallAfter(58, 1.0 / 120, 10) / kScale, 0.05);
}

TEST_F(Physics, TheStepFollowsTheUpdateSpeedAgainstTheFrameRate) {
    PhysicsObject(0, "obj_ball");
    Finish();
    const struct {
        int32_t updateSpeed;
        int steps;        // steps a frame
        double lastStep;  // the length of the last one, in seconds
    } cases[] = {{60, 1, 1.0 / 60}, {120, 2, 1.0 / 120}, {90, 2, 0.5 / 90}, {30, 1, 0.5 / 30}};
    CInstance* ball = StartPhysicsRoom({{0, 0, 0}})[0];
    Bind(Circle(4, 1), ball);
    for (const auto& c : cases) {
        BodyOf(ball)->SetTransform(b2Vec2(0, 0), 0);
        BodyOf(ball)->SetLinearVelocity(b2Vec2(0, 0));
        World()->updateSpeed = c.updateSpeed;
        Frames(1);
        double v = 0, y = 0;
        for (int s = 0; s < c.steps; ++s) {
            const double dt = s + 1 < c.steps ? 1.0 / c.updateSpeed : c.lastStep;
            v += 10 * dt;
            y += v * dt;
        }
        EXPECT_NEAR(ball->y, y / kScale, 1e-4) << c.updateSpeed;
    }
}

TEST_F(Physics, APausedWorldNeitherStepsNorWritesBack) {
    PhysicsObject(0, "obj_ball");
    Finish();
    CInstance* ball = StartPhysicsRoom({{0, 10, 10}})[0];
    Bind(Circle(4, 1), ball);
    Call("physics_pause_enable", ball, {Real(1)});
    Frames(3);
    EXPECT_FLOAT_EQ(ball->y, 10);
    EXPECT_FLOAT_EQ(BodyOf(ball)->GetPosition().y, 1.0f);
    Call("physics_pause_enable", ball, {Real(0)});
    Frames(1);
    EXPECT_GT(ball->y, 10);
}

TEST_F(Physics, AnOffsetIsTurnedWithTheBodyWhenWrittenBack) {
    PhysicsObject(0, "obj_ball");
    Finish();
    CInstance* ball = StartPhysicsRoom({{0, 0, 0}})[0];
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetCircleShape(1);
    // Kept offset (10, 0) pixels, body turned +90 degrees: the instance sits 10 pixels below.
    World()->BindFixture(f, ball, 10, 0, true);
    PhysicsFixture_Delete(f->id);
    World()->SetGravity(0, 0);
    BodyOf(ball)->SetTransform(b2Vec2(5, 5), 3.14159265f / 2);
    Frames(1);
    EXPECT_NEAR(ball->x, 50, 1e-4);
    EXPECT_NEAR(ball->y, 60, 1e-4);
    EXPECT_NEAR(ball->imageAngle, -90, 1e-3);
}

// Objects 0 and 1 have Collision events with each other; object 2 has none; object 3 is a child of
// 0 that only inherits its collisions.
class Contacts : public Physics {
  protected:
    void MakeObjects() {
        CObject* ball = PhysicsObject(0, "obj_ball");
        CObject* floor = PhysicsObject(1, "obj_floor");
        PhysicsObject(2, "obj_ghost");
        PhysicsObject(3, "obj_small", 0);
        AddHandler(ball, EVENT_COLLISION, 1, [this](CInstance* self, CInstance* other) {
            hits.push_back({self->id, other->id, frame});
            points.push_back(IdOf(ReadVariable(self, "phy_collision_points")));
            if (onHit) onHit(self);
        });
        AddHandler(floor, EVENT_COLLISION, 0, [this](CInstance* self, CInstance* other) {
            hits.push_back({self->id, other->id, frame});
            points.push_back(IdOf(ReadVariable(self, "phy_collision_points")));
            if (onHit) onHit(self);
        });
        Finish();
    }
    static RValue ReadVariable(CInstance* self, const char* name) {
        RValue v{};
        BuiltinVar_Read(self, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v);
        return v;
    }
    struct Hit {
        int32_t self, other;
        int frame;
    };
    std::vector<Hit> hits;
    std::vector<int32_t> points;  // phy_collision_points as each handler read it
    std::function<void(CInstance* self)> onHit;
    int frame = 0;
};

TEST_F(Contacts, CategoriesComeFromCollisionEventsAndChildrenShareTheirParentsSlot) {
    MakeObjects();
    StartPhysicsRoom({});
    EXPECT_EQ(World()->AssignCollisionCategory(2), -1);
    const int32_t ball = World()->AssignCollisionCategory(0);
    const int32_t floor = World()->AssignCollisionCategory(1);
    EXPECT_EQ(ball, 0);
    EXPECT_EQ(floor, 1);
    EXPECT_EQ(World()->AssignCollisionCategory(3), ball);
    EXPECT_EQ(World()->Category(ball).maskBits, 2u);
    EXPECT_EQ(World()->Category(floor).maskBits, 1u);
}

// Two objects each named as the other's parent (a damaged data file) with the same partners: the
// climb for the slot's owner ends and each object gets a slot.
TEST_F(Contacts, AParentCycleEndsTheClimbForTheSlotsOwner) {
    CObject* a = PhysicsObject(0, "obj_a", 1);
    CObject* b = PhysicsObject(1, "obj_b", 0);
    PhysicsObject(2, "obj_wall");
    AddHandler(a, EVENT_COLLISION, 2, [](CInstance*, CInstance*) {});
    AddHandler(b, EVENT_COLLISION, 2, [](CInstance*, CInstance*) {});
    Finish();
    StartPhysicsRoom({});
    const int32_t slot = World()->AssignCollisionCategory(0);
    EXPECT_GE(slot, 0);
    EXPECT_GE(World()->AssignCollisionCategory(1), 0);
    const int32_t wall = World()->AssignCollisionCategory(2);
    ASSERT_GE(wall, 0);
    EXPECT_EQ(World()->Category(slot).maskBits, World()->Category(wall).categoryBits);
}

TEST_F(Contacts, PairsThatTouchRaiseOneCollisionEventEachPerFrameAndOthersPassThrough) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 80}, {2, 300, 80}, {1, 100, 100}, {1, 300, 100}});
    CInstance* ball = placed[0];
    CInstance* ghost = placed[1];
    const int32_t floorFixture = Box(40, 5, 0);
    Bind(floorFixture, placed[2]);
    Bind(floorFixture, placed[3]);
    const int32_t round = Circle(5, 1);
    Bind(round, ball);
    Bind(round, ghost);
    World()->updateSpeed = 120;  // two sub-steps: two manifolds, still one pair of events
    for (frame = 1; frame <= 60; ++frame) Frames(1);
    // The ball rests on its floor's top (y 95) and the ghost, without a partner, fell through its
    // floor (bottom at y 105).
    EXPECT_NEAR(ball->y, 90, 0.2);
    EXPECT_GT(ghost->y, 120);
    ASSERT_FALSE(hits.empty());
    // Checked while the ball is awake: the library solves no contacts of sleeping bodies.
    const int first = hits.front().frame;
    for (int f = first; f <= first + 20; ++f) {
        int fromBall = 0, fromFloor = 0;
        for (const Hit& h : hits) {
            if (h.frame != f) continue;
            EXPECT_NE(h.self, ghost->id);
            EXPECT_NE(h.other, ghost->id);
            fromBall += h.self == ball->id;
            fromFloor += h.self == placed[2]->id && h.other == ball->id;
        }
        EXPECT_EQ(fromBall, 1) << "frame " << f;
        EXPECT_EQ(fromFloor, 1) << "frame " << f;
    }
    // A resting circle touches at one point per sub-step.
    EXPECT_EQ(points.back(), 2);
    // Outside a Collision event there is no contact to read.
    EXPECT_EQ(IdOf(ReadVariable(ball, "phy_collision_points")), 0);
}

TEST_F(Contacts, ContactRecordsKeepUpToEightManifoldsAndForgetRemovedFixtures) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 90}, {1, 100, 100}});
    Bind(Box(40, 5, 0), placed[1]);
    Bind(Circle(5, 1), placed[0]);
    World()->updateSpeed = 600;  // ten sub-steps a frame: two manifolds too many
    Frames(30);
    EXPECT_TRUE(HasLine("WARNING: Too many manifolds in collision"));
    // A fixture removed while its record waits leaves the record without it: no event.
    World()->paused = true;
    hits.clear();
    b2Contact* contact = BodyOf(placed[0])->GetContactList()->contact;
    World()->PushContact(contact);
    EXPECT_EQ(IdOf(Call("physics_remove_fixture", placed[0], {Real(-1), Real(0)})), 1);
    EXPECT_EQ(IdOf(Call("physics_remove_fixture", placed[0], {Real(-1), Real(0)})), 0);
    World()->paused = false;
    Frames(1);
    for (const Hit& h : hits) EXPECT_NE(h.self, placed[0]->id);
}

// The first handler of a pair removes its own fixture: the pair's record, already taken off the
// stack, forgets it too. That instance then reads no contact (the record no longer names a fixture of
// its body, and the freed fixture is never reached); the other side still reads the pair's points.
TEST_F(Contacts, AFixtureRemovedDuringItsCollisionEventIsForgottenByTheRecordBeingRead) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 90}, {1, 100, 100}});
    const int32_t floorFixture = Bind(Box(40, 5, 0), placed[1]);
    const int32_t ballFixture = Bind(Circle(5, 1), placed[0]);
    int32_t afterRemoval = -1;
    onHit = [&](CInstance* self) {
        if (afterRemoval >= 0) return;
        const int32_t own = self == placed[0] ? ballFixture : floorFixture;
        EXPECT_EQ(IdOf(Call("physics_remove_fixture", self, {Real(-1), Real(own)})), 1);
        afterRemoval = IdOf(ReadVariable(self, "phy_collision_points"));
    };
    for (frame = 1; frame <= 30 && afterRemoval < 0; ++frame) Frames(1);
    ASSERT_EQ(afterRemoval, 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_GT(points[0], 0);  // the first handler read the contact before removing its fixture
    EXPECT_EQ(points[1], points[0]);
}

TEST_F(Contacts, DestroyedInstancesLoseTheirBodiesAndJointsAtTheNextUpdate) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 50}, {0, 150, 50}});
    Bind(Circle(5, 1), placed[0]);
    Bind(Circle(5, 1), placed[1]);
    const int32_t joint = World()->CreateDistanceJoint(placed[0]->physicsObject, placed[1]->physicsObject,
                                                       b2Vec2(10, 5), b2Vec2(15, 5), false);
    ASSERT_NE(PhysicsJoint_Find(joint), nullptr);
    EXPECT_EQ(World()->World()->GetBodyCount(), 2);
    Destroy(placed[0]);
    Frames(1);
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
    EXPECT_EQ(World()->World()->GetJointCount(), 0);
    EXPECT_EQ(PhysicsJoint_Find(joint), nullptr);
}

TEST_F(Contacts, AnInstanceFreedWhileTheWorldIsPausedTakesItsBodyWithIt) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 50}, {0, 150, 50}});
    Bind(Circle(5, 1), placed[0]);
    Bind(Circle(5, 1), placed[1]);
    World()->paused = true;
    Destroy(placed[0]);
    Frames(1);  // the frame's end frees the instance; the paused world reclaims nothing itself
    ASSERT_EQ(ActiveIds(), std::vector<int32_t>{placed[1]->id});
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
    World()->paused = false;
    Frames(1);
    EXPECT_GT(placed[1]->y, 50);
}

TEST_F(Contacts, DeletingTheWorldClearsEveryInstanceLink) {
    MakeObjects();
    auto placed = StartPhysicsRoom({{0, 100, 50}});
    Bind(Circle(5, 1), placed[0]);
    ASSERT_NE(placed[0]->physicsObject, nullptr);
    delete g_RunRoom->physics;
    g_RunRoom->physics = nullptr;
    EXPECT_EQ(placed[0]->physicsObject, nullptr);
}

}  // namespace

}  // namespace test_world_physics_world
