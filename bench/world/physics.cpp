// The physics step of a room: circle pieces dropped into a U-shaped arena of three static edges,
// 120 frames from the drop, through the room's world (stepping, write-back into the instances and
// the contact stack) against the library's world stepped directly with the same bodies. The ratio
// of the two is the cost of our layer.
#include <benchmark/benchmark.h>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <memory>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/collision/trees.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"

namespace {

constexpr int32_t kPiece = 0, kWall = 1;
constexpr float kScale = 0.1f;
constexpr int kFrames = 120;

// Piece centres in pixels: rows above the arena, 20 pixels apart.
std::vector<b2Vec2> Drops(int count) {
    std::vector<b2Vec2> out;
    for (int i = 0; i < count; ++i) out.emplace_back(110.0f + 20.0f * (i % 20), 60.0f - 20.0f * (i / 20));
    return out;
}

const float kEdges[3][4] = {{100, 0, 100, 600}, {100, 600, 520, 600}, {520, 600, 520, 0}};

void MakeObjects() {
    Object_CreateTable();
    for (int32_t i : {kPiece, kWall}) {
        CObject* o = new CObject(i);
        o->usesPhysics = true;
        g_ObjectTable->Insert(i, o);
    }
    g_ObjectCount = 2;
    CObject* piece = Object_Get(kPiece);
    piece->events.Insert(Event_MakeKey(EVENT_COLLISION, kPiece), Object_NewEvent(kPiece));
    piece->events.Insert(Event_MakeKey(EVENT_COLLISION, kWall), Object_NewEvent(kPiece));
    Object_FinishLoad();
    CreateColPairs();
}

void OurWorld(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    MakeObjects();
    for (auto _ : state) {
        state.PauseTiming();
        auto room = std::make_unique<CRoom>();
        g_RunRoom = room.get();
        room->physics = new CPhysicsWorld(kScale, 60);
        CPhysicsFixture* edge = PhysicsFixture_Create();
        CInstance* wall = room->CreateInstance(0, 0, kWall);
        for (const auto& e : kEdges) {
            edge->SetEdgeShape(e[0] * kScale, e[1] * kScale, e[2] * kScale, e[3] * kScale);
            room->physics->BindFixture(edge, wall, 0, 0, false);
        }
        CPhysicsFixture* circle = PhysicsFixture_Create();
        circle->SetCircleShape(8 * kScale);
        circle->definition.density = 0.5f;
        for (const b2Vec2& p : Drops(count))
            room->physics->BindFixture(circle, room->CreateInstance(p.x, p.y, kPiece), 0, 0, false);
        PhysicsFixture_Delete(edge->id);
        PhysicsFixture_Delete(circle->id);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) room->physics->Update(60, false);
        state.PauseTiming();
        delete room->physics;
        room->physics = nullptr;
        room.reset();
        g_RunRoom = nullptr;
        CollisionTrees_Free();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void LibraryWorld(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 10));
        b2BodyDef ground;
        b2Body* wall = world->CreateBody(&ground);
        for (const auto& e : kEdges) {
            b2EdgeShape edge;
            edge.SetTwoSided(b2Vec2(e[0] * kScale, e[1] * kScale), b2Vec2(e[2] * kScale, e[3] * kScale));
            wall->CreateFixture(&edge, 0);
        }
        b2CircleShape circle;
        circle.m_radius = 8 * kScale;
        for (const b2Vec2& p : Drops(count)) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x * kScale, p.y * kScale);
            b2FixtureDef fixture;
            fixture.shape = &circle;
            fixture.density = 0.5f;
            fixture.friction = 0.2f;
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            world->Step(1.0f / 60, 10, 10);
            world->ClearForces();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(OurWorld)->Arg(150)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryWorld)->Arg(150)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
