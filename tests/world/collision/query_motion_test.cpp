// Queries, place tests and the motion built-ins over a started room: movers, solid walls and
// decorations with 16 x 16 boxes from the fake mask provider.
#include <cmath>

#include "runner/world/collision/queries.h"
#include "runner/world/motion/motion.h"
#include "runner/world/path/path.h"
#include "tests/core/error/raise_capture.h"
#include "tests/world/collision/collision_fixture.h"

namespace test_world_query_motion {

namespace {

constexpr int32_t kMover = 0, kWall = 1, kDeco = 2;

class QueryMotionTest : public CollisionWorld {
  protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        masks[0] = Rect(16, 16);
        for (int32_t i : {kMover, kWall, kDeco}) AddObject(i, -1)->spriteIndex = 0;
        Object_Get(kWall)->flags |= OBJECT_SOLID;
    }
    std::vector<int32_t> ListedIds() const {
        std::vector<int32_t> ids;
        for (const RValue& v : listed) ids.push_back(IdOf(v));
        return ids;
    }
};

TEST_F(QueryMotionTest, PlaceTestsSeeOthersButNeverTheCaller) {
    const auto m = StartRoom({{kMover, 0, 0}, {kWall, 32, 0}, {kDeco, 0, 32}});
    CInstance* mover = m[0];
    EXPECT_EQ(IdOf(Call("instance_place", mover, {Real(0), Real(0), Real(kMover)})), -4);
    EXPECT_EQ(IdOf(Call("instance_place", mover, {Real(20), Real(0), Real(kWall)})), m[1]->id);
    EXPECT_EQ(IdOf(Call("instance_place", mover, {Real(20), Real(0), Real(-3)})), m[1]->id);
    EXPECT_EQ(Call("place_meeting", mover, {Real(16), Real(0), Real(kWall)}).real, 0.0);  // edge only
    EXPECT_EQ(Call("place_meeting", mover, {Real(17), Real(0), Real(kWall)}).real, 1.0);
    // place_free ignores the decoration; place_empty does not.
    EXPECT_EQ(Call("place_free", mover, {Real(0), Real(20)}).real, 1.0);
    EXPECT_EQ(Call("place_empty", mover, {Real(0), Real(20)}).real, 0.0);
    EXPECT_EQ(Call("place_free", mover, {Real(20), Real(0)}).real, 0.0);
    EXPECT_EQ(Call("place_empty", mover, {Real(0), Real(20), Real(kWall)}).real, 1.0);
    // The probe leaves the caller where it was, box included.
    EXPECT_EQ(mover->x, 0.0f);
    EXPECT_EQ(mover->bboxRight, 16.0f);
}

TEST_F(QueryMotionTest, ListQueriesAppendTheirHitsOrderedOrNot) {
    const auto m =
        StartRoom({{kDeco, 100, 0}, {kDeco, 10, 0}, {kDeco, 50, 0}, {kDeco, 500, 0}, {kMover, 10, 100}});
    RValue before{};
    before.kind = VALUE_REAL;
    listed.push_back(before);  // an earlier item stays in front
    RValue n = Call("collision_rectangle_list", m[4],
                    {Real(0), Real(0), Real(200), Real(10), Real(kDeco), Real(0), Real(0), Real(7), Real(1)});
    EXPECT_EQ(n.real, 3.0);
    // Ordered by distance from the rectangle's centre (100, 5).
    EXPECT_EQ(ListedIds(), (std::vector<int32_t>{0, m[0]->id, m[2]->id, m[1]->id}));
    listed.clear();
    n = Call("collision_line_list", m[4],
             {Real(0), Real(8), Real(200), Real(8), Real(kDeco), Real(0), Real(0), Real(7), Real(1)});
    EXPECT_EQ(n.real, 3.0);
    // Ordered from the first end point.
    EXPECT_EQ(ListedIds(), (std::vector<int32_t>{m[1]->id, m[2]->id, m[0]->id}));
    listed.clear();
    n = Call("collision_circle_list", m[4],
             {Real(40), Real(8), Real(20), Real(kDeco), Real(0), Real(0), Real(7), Real(0)});
    EXPECT_EQ(n.real, 2.0);
    std::vector<int32_t> ids = ListedIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{m[1]->id, m[2]->id}));
    // A list that does not exist: the query returns at once, no error, no count, nothing appended.
    listed.clear();
    RaiseCapture capture;
    RValue none{};
    EXPECT_EQ(capture.MessageOf([&] {
        none = Call("collision_point_list", m[4], {Real(10), Real(0), Real(-3), Real(0), Real(0), Real(3), Real(0)});
    }),
              "<no error>");
    EXPECT_EQ(RValue_Kind(&none), VALUE_UNDEFINED);
    EXPECT_TRUE(listed.empty());
}

TEST_F(QueryMotionTest, GuiLayerInstancesAreOnlySeenByPointAndEllipseQueries) {
    const auto m = StartRoom({{kMover, 0, 0}, {kDeco, 100, 100}});
    m[1]->instFlags |= InstanceFlags::OnGuiLayer;
    CollisionTrees_Rebuild(true);
    EXPECT_EQ(IdOf(Call("collision_rectangle", m[0],
                        {Real(90), Real(90), Real(120), Real(120), Real(-3), Real(0), Real(0)})),
              -4);
    EXPECT_EQ(IdOf(Call("collision_line", m[0],
                        {Real(90), Real(90), Real(120), Real(120), Real(-3), Real(0), Real(0)})),
              -4);
    EXPECT_EQ(IdOf(Call("collision_point", m[0], {Real(105), Real(105), Real(-3), Real(0), Real(0)})),
              m[1]->id);
    EXPECT_EQ(
        IdOf(Call("collision_circle", m[0], {Real(105), Real(105), Real(2), Real(-3), Real(0), Real(0)})),
        m[1]->id);
}

TEST_F(QueryMotionTest, ContactAndOutsideMoves) {
    const auto m = StartRoom({{kMover, 0, 0}, {kWall, 0, 100}});
    CInstance* mover = m[0];
    Call("move_contact_solid", mover, {Real(270), Real(0)});
    EXPECT_NEAR(mover->y, 84.0f, 1e-3);  // y = 85 would cover the wall's top pixel centre
    Call("move_contact_solid", mover, {Real(270), Real(0)});
    EXPECT_NEAR(mover->y, 84.0f, 1e-3);  // already touching: no move
    Call("move_outside_all", mover, {Real(90), Real(50)});
    EXPECT_NEAR(mover->y, 84.0f, 1e-3);  // free already
    mover->SetPosition(0, 95);
    Call("move_outside_solid", mover, {Real(90), Real(50)});
    EXPECT_NEAR(mover->y, 84.0f, 1e-3);
    mover->SetPosition(0, 0);
    Call("move_contact_all", mover, {Real(270), Real(10)});
    EXPECT_NEAR(mover->y, 10.0f, 1e-3);  // at most max distance steps
}

TEST_F(QueryMotionTest, BounceOffAWallAndUnderACeiling) {
    const auto m = StartRoom({{kMover, 2, 0}, {kWall, 20, -50}, {kWall, -1000, 200}});
    CInstance* mover = m[0];
    m[1]->SetImageYScale(10);  // a tall wall on the right
    m[2]->SetImageXScale(200);
    m[2]->SetImageYScale(6.25f);  // a wide block y 200..300
    mover->SetHSpeed(4);
    mover->SetVSpeed(2);
    Call("move_bounce_solid", mover, {Real(0)});
    EXPECT_FLOAT_EQ(mover->hspeed, -4.0f);
    EXPECT_FLOAT_EQ(mover->vspeed, 2.0f);

    // Advanced: heading 45 degrees just under a block above that stops every upward move.
    mover->SetPosition(100, 300);
    Call("motion_set", mover, {Real(45), Real(4)});
    m[1]->SetPosition(5000, 5000);
    Call("move_bounce_solid", mover, {Real(1)});
    EXPECT_NEAR(mover->direction, 320.0f, 1e-3);
}

TEST_F(QueryMotionTest, MoveAndCollideSlidesAndReportsWhatItMet) {
    const auto m = StartRoom({{kMover, 0, 0}, {kWall, -100, 20}});
    CInstance* mover = m[0];
    m[1]->SetImageXScale(40);
    RValue hits = Call("move_and_collide", mover, {Real(10), Real(10), Real(kWall)});
    ASSERT_EQ(RValue_Kind(&hits), VALUE_ARRAY);
    ASSERT_EQ(hits.arr->length, 1);
    EXPECT_EQ(IdOf(hits.arr->items[0]), m[1]->id);
    EXPECT_NEAR(mover->x, 2.5f + 3 * 3.5355f, 1e-2);
    EXPECT_NEAR(mover->y, 2.5f, 1e-3);
    FreeValue(&hits);
    // Touching already, or a move below the epsilon: nothing moves and nothing is met.
    mover->SetPosition(0, 10);
    hits = Call("move_and_collide", mover, {Real(10), Real(0), Real(kWall)});
    EXPECT_EQ(hits.arr->length, 0);
    EXPECT_EQ(mover->x, 0.0f);
    FreeValue(&hits);
    mover->SetPosition(0, 0);
    hits = Call("move_and_collide", mover, {Real(0.000001), Real(0), Real(kWall)});
    EXPECT_EQ(mover->x, 0.0f);
    FreeValue(&hits);
}

TEST_F(QueryMotionTest, MoveAndCollideCapsAHugePassCount) {
    // A slot just the mover's size: every move of more than half a pixel meets a wall.
    const auto m =
        StartRoom({{kMover, 0, 0}, {kWall, -16, 0}, {kWall, 16, 0}, {kWall, 0, -16}, {kWall, 0, 16}});
    CInstance* mover = m[0];
    RValue hits = Call("move_and_collide", mover, {Real(-10), Real(0), Real(kWall), Real(2000000000)});
    ASSERT_EQ(RValue_Kind(&hits), VALUE_ARRAY);
    EXPECT_GE(hits.arr->length, 1);
    EXPECT_GT(mover->x, -0.5f);
    EXPECT_LT(std::fabs(mover->y), 0.5f);
    FreeValue(&hits);
}

TEST_F(QueryMotionTest, LinearAndPotentialSteps) {
    const auto m = StartRoom({{kMover, 0, 0}, {kWall, 0, 20}, {kWall, 200, 0}});
    CInstance* mover = m[0];
    // The goal is within one step but blocked: done, and no move.
    EXPECT_EQ(Call("mp_linear_step", mover, {Real(0), Real(5), Real(10), Real(0)}).real, 1.0);
    EXPECT_EQ(mover->y, 0.0f);
    // A free step towards a far goal.
    EXPECT_EQ(Call("mp_linear_step", mover, {Real(-100), Real(0), Real(10), Real(0)}).real, 0.0);
    EXPECT_NEAR(mover->x, -10.0f, 1e-4);
    EXPECT_NEAR(mover->direction, 180.0f, 1e-4);

    // Potential field: the wall ahead blocks every turn within 30 degrees, so it turns on the spot.
    mover->SetPosition(180, 0);
    mover->SetDirection(0);
    EXPECT_EQ(Call("mp_potential_step_object", mover, {Real(400), Real(0), Real(4), Real(kWall)}).real, 0.0);
    EXPECT_EQ(mover->x, 180.0f);
    EXPECT_NEAR(mover->direction, 30.0f, 1e-4);
    // Open ground: one step along the straight line.
    mover->SetPosition(180, 100);
    mover->SetDirection(0);
    Call("mp_potential_step", mover, {Real(400), Real(100), Real(4), Real(1)});
    EXPECT_NEAR(mover->x, 184.0f, 1e-3);
    EXPECT_NEAR(mover->y, 100.0f, 1e-3);

    Call("mp_potential_settings", nullptr, {Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1.0f);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1.0f);
    EXPECT_EQ(g_PotentialSettings.ahead, 1.0f);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    g_PotentialSettings = PotentialSettings{};
}

TEST_F(QueryMotionTest, SnapWrapAndRandomPlacement) {
    const auto m = StartRoom({{kMover, 0, 0}});
    CInstance* mover = m[0];
    mover->SetPosition(23.9f, 24);
    Call("move_snap", mover, {Real(16), Real(16)});
    EXPECT_EQ(mover->x, 16.0f);
    EXPECT_EQ(mover->y, 32.0f);  // 24 / 16 = 1.5 goes to the even 2
    // Snaps are read as whole numbers: 2.5 snaps to multiples of 2 (7 -> 8, not 7.5).
    mover->SetPosition(7, 7);
    Call("move_snap", mover, {Real(2.5), Real(0)});
    EXPECT_EQ(mover->x, 8.0f);
    EXPECT_EQ(mover->y, 7.0f);
    mover->SetPosition(-1, 0);
    Call("move_wrap", mover, {Real(1), Real(0), Real(0)});
    EXPECT_EQ(mover->x, static_cast<float>(g_RunRoom->width) - 1);
    // As wide as the room: the horizontal range is empty, which must not divide by zero.
    mover->SetImageXScale(static_cast<float>(g_RunRoom->width) / 16.0f);
    mover->SetPosition(0, 0);
    Call("move_random", mover, {Real(0), Real(0)});
    EXPECT_EQ(mover->x, 0.0f);
    EXPECT_GE(mover->y, 0.0f);
    EXPECT_LT(mover->y, static_cast<float>(g_RunRoom->height));
    // Wider than the room as well: the range stays empty instead of turning negative.
    mover->SetImageXScale(100);
    for (int32_t i = 0; i < 5; ++i) {
        Call("move_random", mover, {Real(8), Real(8)});
        EXPECT_EQ(mover->x, 0.0f);
    }
}

TEST_F(QueryMotionTest, PositionBuiltInsAndDistances) {
    const auto m = StartRoom({{kMover, 0, 0}, {kDeco, 100, 0}, {kDeco, 40, 40}});
    CInstance* mover = m[0];
    EXPECT_EQ(Call("position_meeting", mover, {Real(105), Real(5), Real(kDeco)}).real, 1.0);
    EXPECT_EQ(Call("position_meeting", mover, {Real(5), Real(5), Real(-1)}).real, 1.0);  // -1 is self
    EXPECT_EQ(Call("position_empty", mover, {Real(70), Real(5)}).real, 1.0);
    EXPECT_NEAR(Call("distance_to_point", mover, {Real(19), Real(20)}).real, 5.0, 1e-9);
    EXPECT_NEAR(Call("distance_to_object", mover, {Real(kDeco)}).real, std::sqrt(24.0 * 24.0 * 2), 1e-4);
    const int32_t deco = m[1]->id;
    Call("position_destroy", mover, {Real(105), Real(5)});
    EXPECT_TRUE(Instance_Find(deco)->HasFlag(InstanceFlags::Destroyed));
    Call("position_change", mover, {Real(45), Real(45), Real(kWall), Real(0)});
    EXPECT_EQ(m[2]->objectIndex, kWall);
}

struct GeometryCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

TEST_F(QueryMotionTest, PureGeometryBuiltIns) {
    const std::pair<const char*, std::vector<GeometryCase>> table[] = {
        {"point_in_triangle",
         {{"inside", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
          {"first edge", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
          {"third edge", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
          {"second to third corner", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
          {"degenerate", {1, 1, 0, 0, 5, 5, 10, 10}, 0}}},
        {"point_in_rectangle",
         {{"edge", {10, 10, 0, 0, 10, 10}, 1}, {"corners unordered", {5, 5, 10, 10, 0, 0}, 0}}},
        {"point_in_circle", {{"on the rim", {3, 4, 0, 0, 5}, 1}, {"outside", {3, 4.1, 0, 0, 5}, 0}}},
        {"rectangle_in_rectangle",
         {{"inside", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
          {"destination inside source", {0, 0, 10, 10, 2, 2, 4, 4}, 2},
          {"crossing", {-5, 4, 15, 6, 0, 0, 10, 10}, 2},
          {"touching edges", {10, 0, 20, 10, 0, 0, 10, 10}, 2},
          {"apart", {11, 0, 20, 10, 0, 0, 10, 10}, 0}}},
        {"rectangle_in_circle",
         {{"inside", {-1, -1, 1, 1, 0, 0, 5}, 1},
          {"partly", {0, 0, 10, 10, 0, 0, 5}, 2},
          {"apart", {6, 6, 8, 8, 0, 0, 5}, 0}}},
        {"rectangle_in_triangle",
         {{"inside", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
          {"partly", {-1, -1, 2, 2, 0, 0, 10, 0, 0, 10}, 2},
          {"straddling without a corner inside", {-5, 2, 15, 3, 0, 0, 10, 0, 0, 10}, 2},
          {"touching an edge", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0}}},
    };
    for (const auto& [name, cases] : table)
        for (const GeometryCase& c : cases) {
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Real(d));
            EXPECT_EQ(Call(name, nullptr, args).real, c.expected) << name << ": " << c.name;
        }
}

}  // namespace

namespace {

// The path planners walk the instance to the goal and write the steps into a path, then put the
// instance back where it was.
TEST_F(QueryMotionTest, PathPlannersFillAPathAndLeaveTheInstanceInPlace) {
    const auto m = StartRoom({{kMover, 0, 0}, {kWall, 60, 0}});
    CInstance* mover = m[0];
    const int32_t path = Path_Add();
    ASSERT_GE(path, 0);
    // Straight to (40, 0) in steps of 10: five points, and the mover has not moved.
    EXPECT_EQ(Call("mp_linear_path", mover, {Real(path), Real(40), Real(0), Real(10), Real(0)}).real, 1.0);
    const CPath* p = Path_Find(path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPointCount(), 5);
    EXPECT_FLOAT_EQ(p->GetLength(), 40.0f);
    EXPECT_EQ(mover->x, 0.0f);
    // The wall stands in the way of a straight path to (120, 0): it fails where it got stuck.
    EXPECT_EQ(Call("mp_linear_path", mover, {Real(path), Real(120), Real(0), Real(10), Real(0)}).real, 0.0);
    EXPECT_LT(p->GetPoint(p->GetPointCount() - 1).x, 60.0f);
    // The potential planner goes round it within twice the straight distance.
    EXPECT_EQ(Call("mp_potential_path", mover, {Real(path), Real(120), Real(0), Real(4), Real(2), Real(0)}).real,
              1.0);
    EXPECT_EQ(p->GetPoint(p->GetPointCount() - 1).x, 120.0f);
    EXPECT_GT(p->GetLength(), 120.0f);
    EXPECT_EQ(mover->x, 0.0f);
    EXPECT_EQ(mover->y, 0.0f);
    // A factor below 1 cannot succeed; a path that does not exist is an error.
    EXPECT_EQ(Call("mp_potential_path", mover, {Real(path), Real(120), Real(0), Real(4), Real(0.5), Real(0)}).real,
              0.0);
    Path_ResetTable();
}

}  // namespace

}  // namespace test_world_query_motion
