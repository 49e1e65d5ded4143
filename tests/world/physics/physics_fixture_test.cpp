// Fixture templates: each shape as the library receives it, the point rules, binding and numbering.
#include <gtest/gtest.h>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include "tests/world/physics/physics_fixture.h"

namespace test_world_physics_fixture {

namespace {

using Fixtures = PhysicsWorldTest;

TEST_F(Fixtures, EachShapeReachesTheLibraryInMetresAtTheInstance) {
    PhysicsObject(0, "obj_piece");
    Finish();
    CInstance* inst = StartPhysicsRoom({{0, 100, 200}})[0];
    auto fixture = [&] { return IdOf(Call("physics_fixture_create", nullptr, {})); };
    const int32_t circle = fixture(), box = fixture(), edge = fixture(), poly = fixture(), chain = fixture();
    Call("physics_fixture_set_circle_shape", nullptr, {Real(circle), Real(20)});
    Call("physics_fixture_set_box_shape", nullptr, {Real(box), Real(10), Real(5)});
    Call("physics_fixture_set_edge_shape", nullptr, {Real(edge), Real(0), Real(0), Real(50), Real(0)});
    Call("physics_fixture_set_polygon_shape", nullptr, {Real(poly)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
        Call("physics_fixture_add_point", nullptr, {Real(poly), Real(x), Real(y)});
    Call("physics_fixture_set_chain_shape", nullptr, {Real(chain), Real(0)});
    for (int i = 0; i < 9; ++i)
        Call("physics_fixture_add_point", nullptr, {Real(chain), Real(i * 10), Real(i % 2)});
    EXPECT_EQ(PhysicsFixture_Find(chain)->Points().capacity(), 12u);  // grown by half from 8
    for (int32_t f : {circle, box, edge, poly, chain}) EXPECT_EQ(Bind(f, inst), f - circle);
    b2Body* body = BodyOf(inst);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 10);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 20);
    const CPhysicsObject* p = inst->physicsObject;
    auto shapeOf = [&](int32_t id) { return p->FindFixture(id)->GetShape(); };
    EXPECT_FLOAT_EQ(shapeOf(0)->m_radius, 2);
    const auto* boxShape = static_cast<const b2PolygonShape*>(shapeOf(1));
    EXPECT_EQ(boxShape->m_count, 4);
    EXPECT_FLOAT_EQ(boxShape->m_vertices[2].x, 1);
    EXPECT_FLOAT_EQ(boxShape->m_vertices[2].y, 0.5f);
    const auto* edgeShape = static_cast<const b2EdgeShape*>(shapeOf(2));
    EXPECT_FALSE(edgeShape->m_oneSided);
    EXPECT_FLOAT_EQ(edgeShape->m_vertex2.x, 5);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(shapeOf(3))->m_count, 3);
    const auto* chainShape = static_cast<const b2ChainShape*>(shapeOf(4));
    EXPECT_EQ(chainShape->m_count, 9);
    // Ghost vertices continue the end segments.
    EXPECT_FLOAT_EQ(chainShape->m_prevVertex.x, -1);
    EXPECT_FLOAT_EQ(chainShape->m_nextVertex.x, 9);
}

TEST_F(Fixtures, PolygonPointsMustBeConvexClockwiseAndAtMostEight) {
    PhysicsObject(0, "obj_piece");
    Finish();
    CInstance* inst = StartPhysicsRoom({{0, 0, 0}})[0];
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    // Clockwise on screen (y down) is accepted; the other way round is refused.
    EXPECT_TRUE(f->AddPoint(0, 0));
    EXPECT_TRUE(f->AddPoint(1, 0));
    EXPECT_TRUE(f->AddPoint(1, 1));
    f->SetPolygonShape();
    EXPECT_EQ(f->Points().size(), 0u);
    f->AddPoint(0, 0);
    f->AddPoint(0, 1);
    EXPECT_EQ(raised.MessageOf([&] { f->AddPoint(1, 1); }), "ERROR: The polygon shape for fixture " +
                                                                std::to_string(f->id) +
                                                                " is concave or ordered anti-clockwise");
    // A ninth point is refused, and the built-in says why.
    f->SetPolygonShape();
    for (int i = 0; i < 8; ++i) {
        const double a = -i * 2 * 3.14159265 / 8;
        ASSERT_TRUE(f->AddPoint(static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)))) << i;
    }
    EXPECT_FALSE(f->AddPoint(0, 0));
    EXPECT_EQ(
        raised.MessageOf([&] {
            Call("physics_fixture_add_point", nullptr, {Real(f->id), Real(1), Real(1)});
        }),
        "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
    // Too few or collinear points never reach the library.
    f->SetPolygonShape();
    f->AddPoint(0, 0);
    f->AddPoint(1, 0);
    EXPECT_EQ(raised.MessageOf([&] { World()->BindFixture(f, inst, 0, 0, false); }),
              "Too few vertices in polygon shape fixture for obj_piece");
    f->AddPoint(2, 0);
    EXPECT_TRUE(raised.Raises([&] { World()->BindFixture(f, inst, 0, 0, false); }));
    EXPECT_EQ(inst->physicsObject, nullptr);
    // Points on a box, circle or edge are refused; without a shape it is an error.
    f->SetBoxShape(1, 1);
    EXPECT_FALSE(f->AddPoint(0, 0));
    CPhysicsFixture* bare = PhysicsFixture_Create();
    EXPECT_EQ(raised.MessageOf([&] { bare->AddPoint(0, 0); }),
              "physics_fixture_add_point called without shape having been set");
    EXPECT_EQ(raised.MessageOf([&] { World()->BindFixture(bare, inst, 0, 0, false); }),
              "No fixture shape data present for obj_piece\n");
    EXPECT_TRUE(raised.Raises([&] { bare->SetCircleShape(-1); }));
    PhysicsFixture_Delete(f->id);
    PhysicsFixture_Delete(bare->id);
}

TEST_F(Fixtures, BodyTypeIsChosenByTheFirstFixtureAndIdsAreNeverReused) {
    PhysicsObject(0, "obj_piece");
    Finish();
    auto placed = StartPhysicsRoom({{0, 0, 0}, {0, 50, 0}});
    CInstance* inst = placed[0];
    EXPECT_EQ(Bind(Circle(4, 0), inst), 0);
    EXPECT_EQ(Bind(Circle(4, 1), inst), 1);
    EXPECT_EQ(BodyOf(inst)->GetType(), b2_staticBody);
    EXPECT_TRUE(inst->physicsObject->RemoveFixture(0));
    EXPECT_FALSE(inst->physicsObject->RemoveFixture(0));
    EXPECT_EQ(Bind(Circle(4, 1), inst), 2);
    // A kinematic template with no density makes a kinematic body.
    CInstance* other = placed[1];
    const int32_t k = Circle(4, 0);
    Call("physics_fixture_set_kinematic", nullptr, {Real(k)});
    Bind(k, other);
    EXPECT_EQ(BodyOf(other)->GetType(), b2_kinematicBody);
    // Deleting a template leaves the bodies built from it alone.
    Call("physics_fixture_delete", nullptr, {Real(k)});
    EXPECT_EQ(PhysicsFixture_Find(k), nullptr);
    EXPECT_NE(BodyOf(other)->GetFixtureList(), nullptr);
    EXPECT_EQ(raised.MessageOf([&] {
        Call("physics_fixture_set_density", nullptr, {Real(k), Real(1)});
    }),
              "The physics fixture does not exist");
}

TEST_F(Fixtures, ABindOffsetIsTurnedIntoTheBodysAxes) {
    PhysicsObject(0, "obj_piece");
    Finish();
    CInstance* inst = StartPhysicsRoom({{0, 0, 0}})[0];
    inst->SetImageAngle(90);
    const int32_t f = Circle(4, 1);
    Call("physics_fixture_bind_ext", inst, {Real(f), Real(-1), Real(16), Real(0)});
    const auto* c = static_cast<const b2CircleShape*>(inst->physicsObject->FindFixture(0)->GetShape());
    EXPECT_NEAR(c->m_p.x, 0, 1e-6);
    EXPECT_NEAR(c->m_p.y, -1.6, 1e-6);
    EXPECT_FLOAT_EQ(PhysicsFixture_Find(f)->Shape()->m_radius, 0.4f);
    EXPECT_FLOAT_EQ(static_cast<b2CircleShape*>(PhysicsFixture_Find(f)->Shape())->m_p.y, 0);  // moved back
}

}  // namespace

}  // namespace test_world_physics_fixture
