// Joints made through the creators' built-ins, read and written back by value number.
#include <gtest/gtest.h>

#include "tests/world/physics/physics_fixture.h"

namespace test_world_physics_joint {

namespace {

class Joints : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        PhysicsObject(0, "obj_piece");
        Finish();
        auto placed = StartPhysicsRoom({{0, 100, 100}, {0, 200, 100}, {0, 300, 100}});
        a = placed[0];
        b = placed[1];
        c = placed[2];
        for (CInstance* i : placed) Bind(Circle(5, 1), i);
        World()->SetGravity(0, 0);
    }
    double Value(int32_t joint, int32_t number) {
        RValue v = Call("physics_joint_get_value", nullptr, {Real(joint), Real(number)});
        return v.real;
    }
    void Set(int32_t joint, int32_t number, double value) {
        Call("physics_joint_set_value", nullptr, {Real(joint), Real(number), Real(value)});
    }
    int32_t Make(const char* name, std::vector<double> rest) {
        std::vector<RValue> args{Real(a->id), Real(b->id)};
        for (double r : rest) args.push_back(Real(r));
        return IdOf(Call(name, a, args));
    }
    CInstance *a, *b, *c;
};

TEST_F(Joints, EachKindReadsBackTheValuesItWasMadeWith) {
    const int32_t distance = Make("physics_joint_distance_create", {100, 100, 200, 100, 0});
    EXPECT_NEAR(Value(distance, 15), 100, 1e-3);
    EXPECT_NEAR(Value(distance, 0), 100, 1e-3);
    EXPECT_NEAR(Value(distance, 2), 200, 1e-3);
    Set(distance, 15, 100);  // written in metres: 100 m read back in pixels
    EXPECT_NEAR(Value(distance, 15), 1000, 1e-2);
    Set(distance, 18, 4);
    Set(distance, 17, 0.5);
    EXPECT_DOUBLE_EQ(Value(distance, 18), 4);  // as set, not the library's stiffness
    EXPECT_DOUBLE_EQ(Value(distance, 17), 0.5);

    const int32_t rope = Make("physics_joint_rope_create", {100, 100, 200, 100, 150, 0});
    EXPECT_NEAR(Value(rope, 22), 150, 1e-3);
    EXPECT_EQ(Value(rope, 15), 0);  // a rope has no fixed length
    Set(rope, 22, 30);
    EXPECT_NEAR(Value(rope, 22), 300, 1e-3);

    const int32_t revolute = Make("physics_joint_revolute_create", {150, 100, -45, 45, 1, 10, 2, 1, 0});
    EXPECT_NEAR(Value(revolute, 19), -45, 1e-4);
    EXPECT_NEAR(Value(revolute, 20), 45, 1e-4);
    EXPECT_EQ(Value(revolute, 21), 1);
    EXPECT_NEAR(Value(revolute, 7), 2, 1e-6);
    EXPECT_NEAR(Value(revolute, 10), 10, 1e-6);
    EXPECT_NEAR(Value(revolute, 8), 0, 1e-6);  // radians
    Set(revolute, 19, 60);                     // above the upper limit: refused, not handed to the library
    EXPECT_NEAR(Value(revolute, 19), -45, 1e-4);
    Set(revolute, 20, 90);
    EXPECT_NEAR(Value(revolute, 20), 90, 1e-4);

    const int32_t prismatic =
        Make("physics_joint_prismatic_create", {150, 100, 1, 0, -10, 20, 1, 5, 3, 1, 0});
    EXPECT_NEAR(Value(prismatic, 14), 5, 1e-6);
    EXPECT_NEAR(Value(prismatic, 7), 3, 1e-6);
    EXPECT_NEAR(Value(prismatic, 11), 0, 1e-4);

    const int32_t pulley = Make("physics_joint_pulley_create", {100, 0, 200, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_NEAR(Value(pulley, 15), 100, 1e-3);
    EXPECT_NEAR(Value(pulley, 16), 100, 1e-3);

    const int32_t wheel = Make("physics_joint_wheel_create", {200, 100, 0, 1, 1, 7, 1.5, 3, 0.25, 0});
    EXPECT_NEAR(Value(wheel, 10), 7, 1e-6);
    EXPECT_NEAR(Value(wheel, 18), 3, 1e-6);
    EXPECT_NEAR(Value(wheel, 17), 0.25, 1e-6);

    const int32_t weld = Make("physics_joint_weld_create", {150, 100, 30, 2, 0.1, 0});
    EXPECT_NEAR(Value(weld, 8), -30 * 3.14159265 / 180, 1e-5);
    EXPECT_NEAR(Value(weld, 18), 2, 1e-6);

    const int32_t friction = Make("physics_joint_friction_create", {150, 100, 4, 6, 0});
    EXPECT_NEAR(Value(friction, 24), 4, 1e-6);
    EXPECT_NEAR(Value(friction, 23), 6, 1e-6);
    Set(friction, 24, -1);  // the library only takes finite values of 0 or more
    EXPECT_NEAR(Value(friction, 24), 4, 1e-6);

    // Values outside a kind's table, or outside 0..24, read 0.
    EXPECT_EQ(Value(distance, 19), 0);
    EXPECT_EQ(Value(distance, 25), 0);
    EXPECT_EQ(Value(distance, -1), 0);
}

TEST_F(Joints, GearsNeedRevoluteOrPrismaticJointsAndGoWithThem) {
    const int32_t distance = Make("physics_joint_distance_create", {100, 100, 200, 100, 0});
    const int32_t r1 = Make("physics_joint_revolute_create", {100, 100, 0, 0, 0, 0, 0, 0, 0});
    const int32_t r2 = IdOf(Call("physics_joint_revolute_create", a,
                                 {Real(a->id), Real(c->id), Real(300), Real(100), Real(0), Real(0), Real(0),
                                  Real(0), Real(0), Real(0), Real(0)}));
    EXPECT_EQ(IdOf(Call("physics_joint_gear_create", a,
                        {Real(b->id), Real(c->id), Real(r1), Real(distance), Real(1)})),
              -1);
    const int32_t gear =
        IdOf(Call("physics_joint_gear_create", a, {Real(b->id), Real(c->id), Real(r1), Real(r2), Real(2)}));
    ASSERT_GT(gear, 0);
    // Deleting a joint a gear stands on takes the gear with it.
    Call("physics_joint_delete", nullptr, {Real(r1)});
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(r1), nullptr);
    EXPECT_NE(PhysicsJoint_Find(r2), nullptr);
    EXPECT_EQ(raised.MessageOf([&] { Value(gear, 0); }), "A joint does not exist");
}

TEST_F(Joints, CreatorsCheckTheirInstancesAndValues) {
    EXPECT_EQ(raised.MessageOf([&] {
        Call("physics_joint_distance_create", a,
             {Real(123456), Real(b->id), Real(0), Real(0), Real(0), Real(0), Real(0)});
    }),
              "Unable to find instance: 123456");
    EXPECT_TRUE(raised.Raises([&] {
        Call("physics_joint_weld_create", a,
             {Real(a->id), Real(a->id), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    }));
    EXPECT_EQ(World()->World()->GetJointCount(), 0);
    // Values the library asserts against are taken outside debug mode: the joints are made.
    EXPECT_FALSE(raised.Raises([&] {
        Make("physics_joint_revolute_create", {150, 100, 45, -45, 1, 0, 0, 0, 0});
    }));
    EXPECT_FALSE(raised.Raises([&] {
        Make("physics_joint_pulley_create", {0, 0, 0, 0, 0, 0, 0, 0, 1e-9, 0});
    }));
    EXPECT_EQ(World()->World()->GetJointCount(), 2);
    // A ratio of exactly 0 would stop the process inside the library: refused.
    EXPECT_TRUE(raised.Raises([&] { Make("physics_joint_pulley_create", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }));
    EXPECT_TRUE(raised.Raises([&] { Call("physics_joint_distance_create", a, {Real(a->id)}); }));
}

}  // namespace

}  // namespace test_world_physics_joint
