// Particles and particle groups: the solver layer on its own (fills, removal, caps, resting on a
// fixture) and the world's group table, unit conversions, buffer export and drawing through the
// physics_particle built-ins.
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/particles/particles.h"
#include "tests/world/physics/physics_fixture.h"

namespace test_world_physics_particles {

namespace {

// ---- the solver layer ---------------------------------------------------------------------------

class ParticleLayer : public ::testing::Test {
  protected:
    b2World world{b2Vec2(0, 10)};
    PtSystem system{&world};

    PtGroup* Fill(const b2Shape& shape, b2Vec2 at = b2Vec2(0, 0)) {
        PtGroupDef def;
        def.shape = &shape;
        def.position = at;
        return system.CreateParticleGroup(def);
    }
};

TEST_F(ParticleLayer, GroupsFillTheirShapeOnAGridOfThreeQuarterDiameters) {
    system.SetRadius(0.5f);  // grid step 0.75
    b2PolygonShape box;
    box.SetAsBox(1.5f, 1.5f);
    b2CircleShape circle;
    circle.m_radius = 1.5f;
    const b2Vec2 triangle[3] = {b2Vec2(0, 0), b2Vec2(3, 0), b2Vec2(0, 3)};
    b2PolygonShape polygon;
    Pt_SetPolygon(&polygon, triangle, 3);
    struct Case {
        const b2Shape* shape;
        int32_t count;
    } cases[] = {{&box, 25}, {&circle, 13}, {&polygon, 15}};
    int32_t total = 0;
    for (const Case& c : cases) {
        PtGroup* g = Fill(*c.shape);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Count(), c.count);
        EXPECT_EQ(g->First(), total);
        total += c.count;
        for (int32_t i = g->First(); i < g->First() + g->Count(); ++i)
            EXPECT_TRUE(c.shape->TestPoint(b2Transform(b2Vec2(0, 0), b2Rot(0)), system.GetPosition(i)));
    }
    EXPECT_EQ(system.GetParticleCount(), total);
    // Statistics of the box: centred on its place, mass = count x density x step^2.
    PtGroup* moved = Fill(box, b2Vec2(7.5f, 0));
    EXPECT_NEAR(moved->GetCenter().x, 7.5f, 1e-4);
    EXPECT_NEAR(moved->GetMass(), 25 * 0.75f * 0.75f, 1e-4);
}

TEST_F(ParticleLayer, DegeneratePolygonsBecomeTheOneMetreSquare) {
    const b2Vec2 line[3] = {b2Vec2(0, 0), b2Vec2(1, 1), b2Vec2(2, 2)};
    const b2Vec2 same[4] = {b2Vec2(5, 5), b2Vec2(5, 5), b2Vec2(5, 5), b2Vec2(5, 5)};
    const b2Vec2 nan[3] = {b2Vec2(NAN, 0), b2Vec2(1, 0), b2Vec2(0, 1)};
    for (const b2Vec2* points : {line, same, nan}) {
        b2PolygonShape p;
        Pt_SetPolygon(&p, points, 3);
        ASSERT_EQ(p.m_count, 4);
        EXPECT_FLOAT_EQ(p.m_vertices[2].x, 1);
        EXPECT_FLOAT_EQ(p.m_vertices[2].y, 1);
    }
    b2PolygonShape empty;
    Pt_SetPolygon(&empty, nullptr, 0);
    EXPECT_EQ(empty.m_count, 4);
}

TEST_F(ParticleLayer, RemovedParticlesGoAtTheStepAndEmptyGroupsAreReleased) {
    b2PolygonShape box;
    box.SetAsBox(2, 2);
    PtGroup* a = Fill(box);
    PtGroup* b = Fill(box, b2Vec2(20, 0));
    const int32_t each = a->Count();
    PtParticleDef single;
    single.userData = 7;
    const int32_t lone = system.CreateParticle(single);
    EXPECT_EQ(lone, 2 * each);
    std::vector<PtGroup*> released;
    system.onGroupReleased = [&](PtGroup* g) { released.push_back(g); };
    system.DestroyParticlesInGroup(a);
    system.DestroyParticle(-1);  // ignored
    system.DestroyParticle(lone + 1);
    EXPECT_EQ(system.GetParticleCount(), 2 * each + 1);  // still counted until the step
    system.Step(1.0f / 60);
    EXPECT_EQ(system.GetParticleCount(), each + 1);
    ASSERT_EQ(released, std::vector<PtGroup*>{a});
    EXPECT_EQ(b->First(), 0);
    EXPECT_EQ(system.GetUserData(each), 7);
    // Joining moves the joined group's particles in and releases it without the callback.
    PtGroup* c = Fill(box, b2Vec2(40, 0));
    system.JoinParticleGroups(b, c);
    EXPECT_EQ(b->Count(), 2 * each);
    EXPECT_EQ(system.GroupCount(), 1);
    EXPECT_EQ(system.GetUserData(2 * each), 7);  // the lone particle moved behind the joined run
}

TEST_F(ParticleLayer, CountsStayUnderTheCapAndTheMaximum) {
    EXPECT_FALSE(system.SetMaxParticleCount(kPtParticleCap + 1));
    EXPECT_FALSE(system.SetMaxParticleCount(-1));
    EXPECT_TRUE(system.SetMaxParticleCount(10));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(system.CreateParticle(PtParticleDef{}), i);
    EXPECT_EQ(system.CreateParticle(PtParticleDef{}), -1);
    // A group that does not fit is not made at all, however large its shape.
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    EXPECT_EQ(Fill(box), nullptr);
    box.SetAsBox(1e6f, 1e6f);
    system.SetMaxParticleCount(0);
    EXPECT_EQ(Fill(box), nullptr);
    EXPECT_EQ(system.GetParticleCount(), 10);
}

TEST_F(ParticleLayer, ParticlesFallUnderGravityAndRestOnAStaticBox) {
    b2BodyDef groundDef;
    groundDef.position = b2Vec2(0, 10);
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundBox;
    groundBox.SetAsBox(20, 1);
    ground->CreateFixture(&groundBox, 0);
    system.SetRadius(0.25f);
    PtParticleDef def;
    def.position = b2Vec2(0, 0);
    system.CreateParticle(def);
    def.position = b2Vec2(5, 0);
    def.flags = kPtWall;
    system.CreateParticle(def);
    // Free fall first: v = g t, with the semi-implicit step.
    for (int i = 0; i < 30; ++i) system.Step(1.0f / 60);
    EXPECT_NEAR(system.GetVelocity(0).y, 5.0f, 1e-3);
    EXPECT_NEAR(system.GetPosition(0).y, 10.0f * 0.5f * 31 / 60 * 30 / 60, 1e-3);
    for (int i = 0; i < 240; ++i) system.Step(1.0f / 60);
    // On the top face (y 9), one radius above it; the wall particle never moved.
    EXPECT_NEAR(system.GetPosition(0).y, 9.0f - 0.25f, 0.02f);
    EXPECT_NEAR(system.GetVelocity(0).y, 0.0f, 0.2f);
    EXPECT_EQ(system.GetPosition(1).y, 0.0f);
}

TEST_F(ParticleLayer, FarAwayAndBrokenPositionsStepWithoutHarm) {
    b2BodyDef groundDef;
    b2PolygonShape groundBox;
    groundBox.SetAsBox(1, 1);
    world.CreateBody(&groundDef)->CreateFixture(&groundBox, 0);
    for (b2Vec2 p : {b2Vec2(NAN, 0), b2Vec2(1e30f, -1e30f), b2Vec2(INFINITY, 0), b2Vec2(0.5f, 0.5f)}) {
        PtParticleDef def;
        def.position = p;
        system.CreateParticle(def);
    }
    for (int i = 0; i < 3; ++i) system.Step(1.0f / 60);
    EXPECT_EQ(system.GetParticleCount(), 4);
    // The one inside the box was pushed out of it.
    EXPECT_FALSE(groundBox.TestPoint(b2Transform(b2Vec2(0, 0), b2Rot(0)), system.GetPosition(3)));
}

// A dish 10 metres wide (floor top at y 10, walls at x -5 and 5) with a box body in it.
b2Body* Dish(b2World* world) {
    b2BodyDef bd;
    b2Body* ground = world->CreateBody(&bd);
    b2PolygonShape s;
    s.SetAsBox(6, 0.5f, b2Vec2(0, 10.5f), 0);
    ground->CreateFixture(&s, 0);
    s.SetAsBox(0.5f, 6, b2Vec2(-5.5f, 5), 0);
    ground->CreateFixture(&s, 0);
    s.SetAsBox(0.5f, 6, b2Vec2(5.5f, 5), 0);
    ground->CreateFixture(&s, 0);
    return ground;
}

b2Body* Box(b2World* world, b2Vec2 at, float density) {
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position = at;
    b2Body* box = world->CreateBody(&bd);
    b2PolygonShape s;
    s.SetAsBox(1, 0.5f);
    box->CreateFixture(&s, density);
    return box;
}

TEST_F(ParticleLayer, WaterHoldsUpALightBoxAndLetsAHeavyOneSink) {
    Dish(&world);
    b2Body* light = Box(&world, b2Vec2(-2.5f, 2), 0.5f);
    b2Body* heavy = Box(&world, b2Vec2(2.5f, 2), 4);
    system.SetRadius(0.15f);
    b2PolygonShape water;
    water.SetAsBox(4.8f, 1.6f);
    PtGroup* g = Fill(water, b2Vec2(0, 6));
    const int32_t made = g->Count();
    for (int i = 0; i < 600; ++i) {
        world.Step(1.0f / 60, 8, 3);
        system.Step(1.0f / 60);
    }
    EXPECT_EQ(system.GetParticleCount(), made);
    // The water is about 2.5 metres deep: the light box floats in its upper part, the heavy one went
    // to the bottom (on the floor, or on the last particles caught under it).
    float mean = 0;
    for (int32_t i = 0; i < made; ++i) mean += system.GetPosition(i).y / static_cast<float>(made);
    EXPECT_LT(light->GetPosition().y, mean);
    EXPECT_GT(heavy->GetPosition().y, 9.5f - 2 * 0.3f);
    EXPECT_LT(heavy->GetPosition().y, 9.5f + 0.01f);
    // No particle ended inside a box or below the floor.
    for (int32_t i = 0; i < system.GetParticleCount(); ++i) {
        const b2Vec2 p = system.GetPosition(i);
        EXPECT_LT(p.y, 10.0f);
        for (b2Body* b : {light, heavy}) EXPECT_FALSE(b->GetFixtureList()->TestPoint(p)) << p.x << "," << p.y;
    }
}

TEST_F(ParticleLayer, WallParticlesHoldWaterWithoutMoving) {
    system.SetRadius(0.2f);
    // A cup of wall particles two deep: a floor 4 metres wide and sides 2 metres high.
    auto wall = [&](float x, float y) {
        PtParticleDef def;
        def.flags = kPtWall;
        def.position = b2Vec2(x, y);
        system.CreateParticle(def);
    };
    for (int k = -11; k <= 11; ++k) {
        wall(0.2f * static_cast<float>(k), 0);
        wall(0.2f * static_cast<float>(k), 0.2f);
    }
    for (int k = 1; k <= 10; ++k) {
        for (float x : {-2.2f, -2.0f, 2.0f, 2.2f}) wall(x, -0.2f * static_cast<float>(k));
    }
    const int32_t walls = system.GetParticleCount();
    const b2Vec2 corner = system.GetPosition(0);
    b2PolygonShape water;
    water.SetAsBox(1.5f, 0.75f);
    PtGroup* g = Fill(water, b2Vec2(0, -1.5f));
    for (int i = 0; i < 300; ++i) system.Step(1.0f / 60);
    for (int32_t i = 0; i < walls; ++i) EXPECT_EQ(system.GetVelocity(i).LengthSquared(), 0.0f);
    EXPECT_EQ(system.GetPosition(0), corner);
    // Resting inside the cup, at least three quarters of a diameter from its walls.
    for (int32_t i = g->First(); i < g->First() + g->Count(); ++i) {
        const b2Vec2 p = system.GetPosition(i);
        EXPECT_LT(p.y, -0.25f) << i;
        EXPECT_LT(std::fabs(p.x), 1.75f) << i;
    }
    EXPECT_NEAR(g->GetLinearVelocity().y, 0, 0.1f);
}

TEST_F(ParticleLayer, ARigidGroupLandsWholeAndItsPlaceFollowsIt) {
    Dish(&world);
    system.SetRadius(0.15f);
    b2PolygonShape block;
    block.SetAsBox(1, 0.5f);
    PtGroupDef def;
    def.shape = &block;
    def.groupFlags = kPtRigidGroup;
    def.position = b2Vec2(-2, 6);
    def.angularVelocity = 1;  // turning as it falls
    PtGroup* g = system.CreateParticleGroup(def);
    auto extent = [&](bool y) {
        float lo = 1e9f, hi = -1e9f;
        for (int32_t i = g->First(); i < g->First() + g->Count(); ++i) {
            const b2Vec2 p = system.GetPosition(i);
            lo = std::min(lo, y ? p.y : p.x);
            hi = std::max(hi, y ? p.y : p.x);
        }
        return hi - lo;
    };
    // Its particles' distances to the first one, which a rigid group keeps.
    auto distances = [&] {
        std::vector<float> d;
        for (int32_t i = g->First(); i < g->First() + g->Count(); ++i)
            d.push_back((system.GetPosition(i) - system.GetPosition(g->First())).Length());
        return d;
    };
    const std::vector<float> start = distances();
    const float offset = (g->GetPosition() - g->GetCenter()).Length();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.0f / 60, 8, 3);
            system.Step(1.0f / 60);
        }
    };
    // In the air it falls and turns, its place and angle following its particles.
    frames(30);
    EXPECT_NEAR(g->GetAngle(), 0.5f, 0.04f);
    EXPECT_NEAR(g->GetAngularVelocity(), 1, 0.1f);
    EXPECT_GT(g->GetCenter().y, 6.5f);
    EXPECT_NEAR((g->GetPosition() - g->GetCenter()).Length(), offset, 0.005f);
    frames(210);
    const std::vector<float> end = distances();
    for (size_t k = 0; k < start.size(); ++k) EXPECT_NEAR(end[k], start[k], 0.02f) << k;
    // Resting flat on the floor (y 10), a radius above it; its place and angle followed it down.
    EXPECT_NEAR(std::min(extent(true), extent(false)), 3 * 0.225f, 0.02f);
    float lowest = 0;
    for (int32_t i = g->First(); i < g->First() + g->Count(); ++i)
        lowest = std::max(lowest, system.GetPosition(i).y);
    EXPECT_NEAR(lowest, 10 - 0.15f, 0.02f);
    EXPECT_NEAR(std::remainder(g->GetAngle(), b2_pi / 2), 0, 0.02f);
}

TEST_F(ParticleLayer, TensileDropsHoldTogetherWhereWaterSwells) {
    world.SetGravity(b2Vec2(0, 0));
    system.SetRadius(0.2f);
    b2PolygonShape square;
    square.SetAsBox(1, 1);
    auto group = [&](uint32_t flags, b2Vec2 at) {
        PtGroupDef def;
        def.shape = &square;
        def.flags = flags;
        def.position = at;
        return system.CreateParticleGroup(def);
    };
    // Without gravity a square of water swells; a tensile one keeps close to its first size.
    PtGroup* water = group(kPtWater, b2Vec2(-10, 0));
    PtGroup* tensile = group(kPtTensile, b2Vec2(10, 0));
    const float inertia = tensile->GetInertia();
    for (int i = 0; i < 120; ++i) system.Step(1.0f / 60);
    EXPECT_GT(water->GetInertia(), 2 * inertia);
    EXPECT_LT(tensile->GetInertia(), 1.3f * inertia);
}

TEST_F(ParticleLayer, TwoRunsGoTheSameWayToTheBit) {
    auto run = [](std::vector<b2Vec2>* out, std::vector<uint32_t>* colours) {
        b2World w(b2Vec2(0, 10));
        Dish(&w);
        b2Body* box = Box(&w, b2Vec2(0, 4), 1);
        PtSystem s(&w);
        s.SetRadius(0.2f);
        b2PolygonShape shape;
        shape.SetAsBox(2, 1);
        const uint32_t flagSets[3] = {kPtViscous | kPtColourMixing, kPtSpring | kPtTensile | kPtColourMixing,
                                      kPtPowder | kPtElastic};
        for (int k = 0; k < 3; ++k) {
            PtGroupDef def;
            def.shape = &shape;
            def.flags = flagSets[k];
            def.groupFlags = k == 2 ? static_cast<uint32_t>(kPtSolidGroup) : 0u;
            def.position = b2Vec2(-2.5f + 2.5f * k, 1 + 2.5f * k);
            def.colour = PtColour{static_cast<uint8_t>(80 * k), 0, static_cast<uint8_t>(200 - 80 * k), 255};
            s.CreateParticleGroup(def);
        }
        for (int i = 0; i < 240; ++i) {
            w.Step(1.0f / 60, 8, 3);
            s.Step(1.0f / 60);
        }
        for (int32_t i = 0; i < s.GetParticleCount(); ++i) {
            out->push_back(s.GetPosition(i));
            const PtColour c = s.GetColour(i);
            colours->push_back(c.r | c.g << 8 | c.b << 16 | static_cast<uint32_t>(c.a) << 24);
        }
        out->push_back(box->GetPosition());
    };
    std::vector<b2Vec2> a, b;
    std::vector<uint32_t> ca, cb;
    run(&a, &ca);
    run(&b, &cb);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
    }
    EXPECT_EQ(ca, cb);
}

TEST_F(ParticleLayer, SpringGroupsSpinAsOneWhereWaterFliesApart) {
    world.SetGravity(b2Vec2(0, 0));
    system.SetRadius(0.25f);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    PtGroup* groups[2];
    for (int k = 0; k < 2; ++k) {
        PtGroupDef def;
        def.shape = &box;
        def.flags = k == 0 ? kPtSpring : kPtWater;
        def.position = b2Vec2(10.0f * k, 0);
        def.angularVelocity = 4;
        groups[k] = system.CreateParticleGroup(def);
    }
    // The spring group's neighbours along its grid and across its diagonals are joined.
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(groups[0]->Count())));
    ASSERT_EQ(side * side, groups[0]->Count());
    EXPECT_EQ(system.GetSpringCount(), 2 * side * (side - 1) + 2 * (side - 1) * (side - 1));
    auto span = [&](const PtGroup* g) {
        return (system.GetPosition(g->First() + g->Count() - 1) - system.GetPosition(g->First())).Length();
    };
    const float start = span(groups[0]);
    for (int i = 0; i < 120; ++i) system.Step(1.0f / 60);
    EXPECT_NEAR(span(groups[0]), start, 0.1f * start);
    EXPECT_GT(span(groups[1]), 2 * start);
    EXPECT_GT(std::fabs(groups[0]->GetAngularVelocity()), 2.0f);
    // Removing a corner particle takes its three springs with it.
    const int32_t before = system.GetSpringCount();
    system.DestroyParticle(groups[0]->First());
    system.Step(1.0f / 60);
    EXPECT_EQ(system.GetSpringCount(), before - 3);
}

// ---- the world and the built-ins ----------------------------------------------------------------

// A buffer of alignment 1 in memory, as much of one as the export uses.
class MemoryBuffer : public IBuffer {
  public:
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    int Write(BufferDataType type, const RValue* value) override {
        const double d = RValue_ToReal(value);
        uint8_t raw[4];
        if (type == BUFFER_F32) {
            const float f = static_cast<float>(d);
            std::memcpy(raw, &f, 4);
        } else {
            const auto u = static_cast<uint32_t>(static_cast<int64_t>(d));
            std::memcpy(raw, &u, 4);
        }
        if (bytes.size() < static_cast<size_t>(position) + 4) bytes.resize(static_cast<size_t>(position) + 4);
        std::memcpy(bytes.data() + position, raw, 4);
        position += 4;
        return 0;
    }
    int Read(BufferDataType, RValue*) override { return -1; }
    int WriteString(const char*) override { return -1; }
    char* ReadString() override { return nullptr; }
    template <typename T>
    T At(size_t offset) const {
        T v;
        std::memcpy(&v, bytes.data() + offset, sizeof v);
        return v;
    }
};

MemoryBuffer* g_buffer = nullptr;
std::vector<std::vector<PhysicsVertex>> g_batches;

class ParticleBuiltins : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        Finish();
        StartPhysicsRoom({});
        g_buffer = &buffer;
        g_batches.clear();
        PhysicsHooks& h = g_PhysicsHooks;
        h.findBuffer = [](int32_t index) -> IBuffer* { return index == 3 ? g_buffer : nullptr; };
        h.bufferTell = [](IBuffer* b) { return static_cast<MemoryBuffer*>(b)->position; };
        h.bufferSeek = [](IBuffer* b, int64_t p) { static_cast<MemoryBuffer*>(b)->position = p; };
        h.spriteFrame = [](int32_t sprite, int32_t, PhysicsSpriteFrame* out) {
            if (sprite != 0) return false;
            out->texture = &g_batches;
            out->xOffset = out->yOffset = -2;
            out->width = out->height = 4;
            out->u1 = out->v1 = 1;
            return true;
        };
        h.drawTriangles = [](void*, const PhysicsVertex* v, int32_t n) { g_batches.emplace_back(v, v + n); };
    }
    double Num(const char* name, std::vector<RValue> args = {}) { return Call(name, nullptr, args).real; }
    int32_t Group(double x, double y, double halfSize, double angle = 0) {
        Call("physics_particle_group_begin", nullptr,
             {Real(0), Real(0), Real(x), Real(y), Real(angle), Real(0), Real(0), Real(0), Real(0xFF), Real(1),
              Real(1), Real(5)});
        Call("physics_particle_group_box", nullptr, {Real(halfSize), Real(halfSize)});
        return static_cast<int32_t>(Num("physics_particle_group_end"));
    }
    MemoryBuffer buffer;
};

TEST_F(ParticleBuiltins, GroupTableReusesEmptiedEntriesAndGrowsByHalf) {
    EXPECT_EQ(Group(100, 100, 10), 0);
    EXPECT_EQ(World()->ParticleGroupTableCapacity(), 1);
    EXPECT_EQ(Group(200, 100, 10), 1);
    EXPECT_EQ(World()->ParticleGroupTableCapacity(), 3);
    EXPECT_EQ(Group(300, 100, 10), 2);
    Call("physics_particle_group_delete", nullptr, {Real(1)});
    EXPECT_EQ(Num("physics_particle_group_count", {Real(1)}), 0);
    EXPECT_EQ(Group(400, 100, 10), 1);
    EXPECT_EQ(Group(500, 100, 10), 3);
    EXPECT_EQ(World()->ParticleGroupTableCapacity(), 6);
    // Joining empties the second entry.
    const double both =
        Num("physics_particle_group_count", {Real(0)}) + Num("physics_particle_group_count", {Real(2)});
    Call("physics_particle_group_join", nullptr, {Real(0), Real(2)});
    EXPECT_EQ(Num("physics_particle_group_count", {Real(0)}), both);
    EXPECT_EQ(Num("physics_particle_group_count", {Real(2)}), 0);
}

TEST_F(ParticleBuiltins, GroupValuesComeBackInPixelsAndDegrees) {
    World()->SetGravity(0, 0);
    // Half size 0 is one pixel each way: one grid point (every 7.5 px) inside.
    const int32_t g = Group(75, 45, 0, 90);
    EXPECT_EQ(Num("physics_particle_group_count", {Real(g)}), 1);
    EXPECT_NEAR(Num("physics_particle_group_get_angle", {Real(g)}), -90, 1e-3);
    EXPECT_NEAR(Num("physics_particle_group_get_x", {Real(g)}), 75, 1e-3);
    EXPECT_NEAR(Num("physics_particle_group_get_centre_y", {Real(g)}), 45, 1e-3);
    Call("physics_particle_set_group_flags", nullptr, {Real(g), Real(2)});
    EXPECT_EQ(Num("physics_particle_get_group_flags", {Real(g)}), 2);
    EXPECT_EQ(Num("physics_particle_get_group_flags", {Real(99)}), 0);
    EXPECT_EQ(Num("physics_particle_group_get_mass", {Real(-1)}), 0);
    Call("physics_particle_set_radius", nullptr, {Real(4)});
    EXPECT_NEAR(Num("physics_particle_get_radius"), 4, 1e-5);
    Call("physics_particle_set_damping", nullptr, {Real(0.5)});
    EXPECT_NEAR(Num("physics_particle_get_damping"), 0.5, 1e-6);
}

TEST_F(ParticleBuiltins, AReleasedGroupLeavesTheTable) {
    const int32_t g = Group(100, 100, 20);
    Call("physics_particle_delete_region_box", nullptr, {Real(100), Real(100), Real(50), Real(50)});
    Frames(1);
    EXPECT_EQ(Num("physics_particle_count"), 0);
    // The group went with its last particle: every reach through the old index is refused quietly.
    EXPECT_EQ(World()->GetParticleGroupCount(g), 0);
    EXPECT_EQ(Num("physics_particle_group_get_x", {Real(g)}), 0);
    Call("physics_particle_group_join", nullptr, {Real(g), Real(g)});
    Call("physics_particle_group_delete", nullptr, {Real(g)});
    EXPECT_EQ(Group(0, 0, 5), g);
}

TEST_F(ParticleBuiltins, DataExportWritesRecordsAndReturnsThePosition) {
    for (int i = 0; i < 3; ++i)
        Call("physics_particle_create", nullptr,
             {Real(0), Real(10 * i), Real(20), Real(1), Real(0), Real(0x332211), Real(0.5), Real(40 + i)});
    buffer.position = 8;
    Call("physics_particle_get_data", nullptr, {Real(3), Real(16)});
    EXPECT_EQ(buffer.bytes.size(), 8u + 12u);
    EXPECT_EQ(buffer.position, 8);
    EXPECT_EQ(buffer.At<int32_t>(16), 42);
    buffer = MemoryBuffer{};
    Call("physics_particle_get_data_particle", nullptr, {Real(1), Real(3), Real(2 | 8)});
    ASSERT_EQ(buffer.bytes.size(), 12u);
    EXPECT_FLOAT_EQ(buffer.At<float>(0), 10);
    EXPECT_FLOAT_EQ(buffer.At<float>(4), 20);
    EXPECT_EQ(buffer.At<uint32_t>(8), 0x7F112233u);
    EXPECT_EQ(raised.MessageOf([&] {
        Call("physics_particle_get_data", nullptr, {Real(4), Real(1)});
    }),
              "Illegal Buffer Index");
}

TEST_F(ParticleBuiltins, EmptySystemsExportNothing) {
    Call("physics_particle_get_data", nullptr, {Real(3), Real(31)});
    EXPECT_TRUE(buffer.bytes.empty());
}

TEST_F(ParticleBuiltins, DrawingSelectsByFlagsAndCategoryAndBatchesEveryParticleOnce) {
    Call("physics_particle_set_max_count", nullptr, {Real(0)});
    for (int i = 0; i < 3000; ++i)
        Call("physics_particle_create", nullptr,
             {Real(i % 2 ? 4 : 0), Real(i), Real(0), Real(0), Real(0), Real(0xFF), Real(1),
              Real(i < 2990 ? 1 : 2)});
    Call("physics_particle_draw", nullptr, {Real(4), Real(0), Real(0), Real(0)});
    ASSERT_EQ(g_batches.size(), 2u);
    EXPECT_EQ(g_batches[0].size(), 16380u);
    EXPECT_EQ(g_batches[0].size() + g_batches[1].size(), 6u * 3000);
    EXPECT_EQ(g_batches[0][0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(g_batches[0][1].x, 2);  // top-right of the quad of the particle at x 0
    g_batches.clear();
    // Category 2 only, and of those the odd ones under a mask that water (flags 0) always passes.
    Call("physics_particle_draw", nullptr, {Real(8), Real(2), Real(0), Real(0)});
    ASSERT_EQ(g_batches.size(), 1u);
    EXPECT_EQ(g_batches[0].size(), 6u * 5);
    g_batches.clear();
    Call("physics_particle_draw_ext", nullptr,
         {Real(4), Real(2), Real(0), Real(0), Real(2), Real(1), Real(90), Real(0xFFFFFF), Real(1)});
    ASSERT_EQ(g_batches.size(), 1u);
    ASSERT_EQ(g_batches[0].size(), 6u * 10);
    // Turned a quarter anticlockwise: the top-left corner (-4, -2) goes to (-2, +4) from the particle.
    EXPECT_NEAR(g_batches[0][0].x, 2990 - 2, 1e-3);
    EXPECT_NEAR(g_batches[0][0].y, 4, 1e-3);
    g_batches.clear();
    Call("physics_particle_draw", nullptr, {Real(4), Real(0), Real(1), Real(0)});  // no such sprite
    EXPECT_TRUE(g_batches.empty());
}

TEST_F(ParticleBuiltins, BadCountsAndMissingWorldsRaiseTheirMessages) {
    EXPECT_EQ(raised.MessageOf([&] { Call("physics_particle_set_max_count", nullptr, {Real(100001)}); }),
              "physics_particle_set_max_count() the count 100001 is outside 0 to 100000");
    Call("physics_particle_set_max_count", nullptr, {Real(4)});
    EXPECT_EQ(raised.MessageOf([&] { Group(0, 0, 100); }),
              "physics_particle_group_end() the group would pass the particle limit (at most 4)");
    EXPECT_EQ(Num("physics_particle_count"), 0);
    delete g_RunRoom->physics;
    g_RunRoom->physics = nullptr;
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } rows[] = {
        {"physics_particle_group_end", {}, "physics_particle_group_end"},
        {"physics_particle_draw", {Real(0), Real(0), Real(0), Real(0)}, "physics_particles_draw"},
        {"physics_particle_get_data", {Real(3), Real(1)}, "physics_particle_data"},
        {"physics_particle_set_density", {Real(1)}, "physics_particle_set_density"},
        {"physics_particle_group_get_ang_vel", {Real(0)}, "physics_particle_group_get_ang_vel"},
    };
    for (Row& r : rows) {
        EXPECT_EQ(
            raised.MessageOf([&] { Call(r.name, nullptr, r.args); }),
            std::string(r.message) + "() The current room does not have a physics world representation");
    }
    // The result was set before the check.
    RValue result{};
    int32_t id = -1;
    ASSERT_TRUE(Function_FindIdByName("physics_particle_group_end", &id));
    raised.Raises([&] { Function_EntryAt(id)->implementation(result, nullptr, nullptr, 0, nullptr); });
    EXPECT_EQ(result.real, -1);
    // Too few arguments are refused before any is read.
    EXPECT_NE(raised.MessageOf([&] { Call("physics_particle_create", nullptr, {Real(0)}); }), "<no error>");
}

}  // namespace

}  // namespace test_world_physics_particles
