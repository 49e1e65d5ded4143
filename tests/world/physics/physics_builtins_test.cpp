// Ray casts, overlap tests, the phy_* variables, forces and the debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/core/gc/object_base.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "tests/world/physics/physics_fixture.h"

namespace test_world_physics_builtins {

namespace {

class Queries : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        PhysicsObject(0, "obj_piece");
        PhysicsObject(1, "obj_wall");
        Finish();
        auto placed = StartPhysicsRoom({{0, 100, 100}, {0, 200, 100}, {1, 400, 400}});
        near = placed[0];
        far = placed[1];
        wall = placed[2];
        Bind(Circle(10, 1), near);
        Bind(Circle(10, 1), far);
        World()->SetGravity(0, 0);
    }
    // The hits of a cast as (instance, fraction) pairs.
    std::vector<std::pair<int32_t, double>> Hits(const RValue& result) {
        std::vector<std::pair<int32_t, double>> out;
        if (RValue_Kind(&result) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < result.arr->length; ++i) {
            KKObjectBase* s = result.arr->items[i].obj;
            out.emplace_back(static_cast<int32_t>(RValue_ToReal(s->FindMember("instance"))),
                             RValue_ToReal(s->FindMember("fraction")));
        }
        return out;
    }
    CInstance *near, *far, *wall;
};

TEST_F(Queries, RayCastsFindTheNearestHitOrEveryHitInWalkOrder) {
    RValue all = Call("physics_raycast", near, {Real(0), Real(100), Real(300), Real(100), Real(0), Real(1)});
    auto hits = Hits(all);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].first, near->id);
    EXPECT_NEAR(hits[0].second, 90.0 / 300, 1e-4);
    EXPECT_EQ(hits[1].first, far->id);
    EXPECT_NEAR(hits[1].second, 190.0 / 300, 1e-4);
    // From the other side the far one is nearest.
    hits = Hits(Call("physics_raycast", near, {Real(300), Real(100), Real(0), Real(100), Real(-3)}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, far->id);
    // A maximum fraction that stops short, and a miss, leave the result undefined.
    EXPECT_EQ(
        RValue_Kind(&(all = Call("physics_raycast", near,
                                 {Real(0), Real(100), Real(300), Real(100), Real(0), Real(0), Real(0.1)}))),
        VALUE_UNDEFINED);
    EXPECT_EQ(
        RValue_Kind(&(all = Call("physics_raycast", near, {Real(0), Real(0), Real(300), Real(0), Real(0)}))),
        VALUE_UNDEFINED);
    EXPECT_EQ(raised.MessageOf([&] {
        Call("physics_raycast", near, {Real(0), Real(0), Real(1), Real(1)});
    }),
              "physics_raycast() :: must have at least 5 parameters");
}

TEST_F(Queries, OverlapTestsPlaceSelfsBodyWhereAsked) {
    const auto overlap = [&](double x, double y) {
        return Call("physics_test_overlap", near, {Real(x), Real(y), Real(0), Real(far->id)}).real;
    };
    EXPECT_EQ(overlap(185, 100), 1);
    EXPECT_EQ(overlap(150, 100), 0);
    EXPECT_EQ(raised.MessageOf([&] {
        Call("physics_test_overlap", wall, {Real(0), Real(0), Real(0), Real(-1)});
    }),
              "The instance does not have an associated physics representation");
}

TEST_F(Queries, PhysicsVariablesReadAndSetTheBodyInPixelsAndDegrees) {
    auto read = [&](CInstance* i, const char* name) {
        RValue v{};
        BuiltinVar_Read(i, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v);
        return v;
    };
    auto write = [&](CInstance* i, const char* name, double value) {
        RValue v = Real(value);
        return BuiltinVar_Write(i, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v);
    };
    EXPECT_DOUBLE_EQ(read(near, "phy_position_x").real, 100);
    write(near, "phy_position_y", 150);
    EXPECT_NEAR(BodyOf(near)->GetPosition().y, 15, 1e-6);
    write(near, "phy_rotation", 90);
    EXPECT_NEAR(read(near, "phy_rotation").real, 90, 1e-4);
    write(near, "phy_speed_x", 2);  // pixels a frame at 60 frames a second
    EXPECT_NEAR(BodyOf(near)->GetLinearVelocity().x, 12, 1e-5);
    EXPECT_NEAR(read(near, "phy_linear_velocity_x").real, 120, 1e-3);
    EXPECT_EQ(read(near, "phy_dynamic").real, 1);
    EXPECT_NEAR(read(near, "phy_mass").real, 3.14159265, 1e-4);
    // Without a body: undefined, and writes say why.
    RValue none = read(wall, "phy_mass");
    EXPECT_EQ(RValue_Kind(&none), VALUE_UNDEFINED);
    EXPECT_EQ(
        raised.MessageOf([&] { write(wall, "phy_rotation", 1); }),
        "Can not set the physics property for object \"obj_wall\", as physics have not been enabled for this "
        "object.");
    // A static body given a speed becomes kinematic and moves.
    Bind(Box(5, 5, 0), wall);
    write(wall, "phy_speed_x", 5);
    EXPECT_EQ(read(wall, "phy_kinematic").real, 1);
}

TEST_F(Queries, ForcesActOnDynamicBodiesForOneUpdate) {
    Call("physics_apply_impulse", near, {Real(100), Real(100), Real(3.14159265), Real(0)});
    EXPECT_NEAR(BodyOf(near)->GetLinearVelocity().x, 1, 1e-5);
    Call("physics_apply_force", near, {Real(100), Real(100), Real(0), Real(3.14159265 * 60)});
    Frames(2);
    EXPECT_NEAR(BodyOf(near)->GetLinearVelocity().y, 1, 1e-4);  // one step of the force only
    Bind(Box(5, 5, 0), wall);
    Call("physics_apply_impulse", wall, {Real(0), Real(0), Real(5), Real(5)});
    EXPECT_EQ(BodyOf(wall)->GetLinearVelocity().x, 0);
    EXPECT_NEAR(Call("physics_get_density", near, {Real(0)}).real, 1, 1e-6);
    Call("physics_set_friction", near, {Real(0), Real(-2)});
    EXPECT_EQ(Call("physics_get_friction", near, {Real(0)}).real, 0);
    EXPECT_EQ(Call("physics_get_restitution", near, {Real(7)}).real, 0);
}

TEST_F(Queries, ValuesThatAreNotNumbersNeverReachTheSolver) {
    const double nan = std::nan("");
    auto write = [&](const char* name) {
        RValue v = Real(nan);
        BuiltinVar_Write(near, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v);
    };
    for (const char* name : {"phy_position_x", "phy_rotation", "phy_speed_y", "phy_angular_velocity"})
        write(name);
    Call("physics_apply_force", near, {Real(nan), Real(0), Real(1), Real(1)});
    Call("physics_world_gravity", near, {Real(nan), Real(1)});
    Frames(2);
    EXPECT_TRUE(std::isfinite(near->x) && std::isfinite(near->y)) << near->x << "," << near->y;
    wall->x = static_cast<float>(nan);
    EXPECT_TRUE(raised.Raises([&] { Bind(Circle(4, 1), wall); }));
    EXPECT_EQ(wall->physicsObject, nullptr);
}

TEST_F(Queries, WorldCreationOnARoomWithAWorldOnlyChangesItsScaleAndSpeed) {
    CPhysicsWorld* before = World();
    GameSpeed_SetFPS(30);
    Call("physics_world_create", near, {Real(0.5)});
    EXPECT_EQ(World(), before);
    EXPECT_FLOAT_EQ(World()->scale, 0.5f);
    EXPECT_EQ(World()->updateSpeed, 30);
    // Metre positions stay: the pixel position follows the new scale.
    RValue hit = Call("physics_raycast", near, {Real(0), Real(20), Real(100), Real(20), Real(0)});
    EXPECT_EQ(RValue_Kind(&hit), VALUE_ARRAY);
    EXPECT_TRUE(raised.Raises([&] { Call("physics_world_create", near, {Real(0)}); }));
}

struct Drawn {
    std::vector<std::string> calls;
    uint32_t colour = 0x123456;
};
Drawn* g_drawn = nullptr;

TEST_F(Queries, DebugDrawingUsesTheRunnersPrimitivesInPixelsAndPutsTheColourBack) {
    Drawn drawn;
    g_drawn = &drawn;
    PhysicsHooks& h = g_PhysicsHooks;
    h.getColour = [] { return g_drawn->colour; };
    h.setColour = [](uint32_t c) {
        g_drawn->colour = c;
        g_drawn->calls.push_back("colour " + std::to_string(c));
    };
    h.line = [](float x1, float y1, float x2, float y2) {
        g_drawn->calls.push_back("line " + std::to_string(int(x1)) + "," + std::to_string(int(y1)) + " " +
                                 std::to_string(int(x2)) + "," + std::to_string(int(y2)));
    };
    h.triangle = [](float, float, float, float, float, float, bool) { g_drawn->calls.push_back("triangle"); };
    h.ellipse = [](float x1, float y1, float x2, float y2, bool outline) {
        g_drawn->calls.push_back(std::string(outline ? "ellipse " : "disc ") +
                                 std::to_string(int(x1 + 0.5f)) + "," + std::to_string(int(y1 + 0.5f)) + " " +
                                 std::to_string(int(x2 + 0.5f)) + "," + std::to_string(int(y2 + 0.5f)));
    };
    Call("physics_world_draw_debug", near, {Real(1)});
    EXPECT_NE(std::find(drawn.calls.begin(), drawn.calls.end(), "disc 90,90 110,110"), drawn.calls.end());
    EXPECT_NE(std::find(drawn.calls.begin(), drawn.calls.end(), "disc 190,90 210,110"), drawn.calls.end());
    EXPECT_EQ(drawn.colour, 0x123456u);
    drawn.calls.clear();
    Call("physics_draw_debug", near, {});
    EXPECT_EQ(drawn.calls, std::vector<std::string>{"ellipse 90,90 110,110"});
    // Nothing stays set on the drawer: a later world drawing with no flags draws nothing.
    drawn.calls.clear();
    World()->World()->DebugDraw();
    EXPECT_TRUE(drawn.calls.empty());
    // Particles come with the shapes: outline circles of their radius, all white while no particle
    // was ever given a colour, then each in its own; the joints alone leave them out.
    Call("physics_particle_set_radius", near, {Real(5)});
    Call("physics_particle_create", near,
         {Real(0), Real(50), Real(60), Real(0), Real(0), Real(0), Real(0), Real(0)});
    auto after = [&](const std::string& colour, const std::string& call) {
        for (size_t i = 0; i + 1 < drawn.calls.size(); ++i)
            if (drawn.calls[i] == colour && drawn.calls[i + 1] == call) return true;
        return false;
    };
    drawn.calls.clear();
    Call("physics_world_draw_debug", near, {Real(1)});
    EXPECT_TRUE(after("colour 16777215", "ellipse 45,55 55,65"));
    Call("physics_particle_create", near,
         {Real(0), Real(80), Real(60), Real(0), Real(0), Real(0x00FF00), Real(1), Real(0)});
    drawn.calls.clear();
    Call("physics_world_draw_debug", near, {Real(1)});
    EXPECT_TRUE(after("colour 0", "ellipse 45,55 55,65"));
    EXPECT_TRUE(after("colour 65280", "ellipse 75,55 85,65"));
    EXPECT_EQ(drawn.colour, 0x123456u);
    drawn.calls.clear();
    Call("physics_world_draw_debug", near, {Real(2)});
    EXPECT_EQ(std::count(drawn.calls.begin(), drawn.calls.end(), "ellipse 75,55 85,65"), 0);
    g_drawn = nullptr;
}

}  // namespace

}  // namespace test_world_physics_builtins
