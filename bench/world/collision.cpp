// The collision stage with moving instances (time per frame as the room grows), and place_meeting
// against a room of static instances.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/queries.h"
#include "runner/world/collision/trees.h"
#include "runner/world/room.h"

namespace {

constexpr int32_t kMover = 0, kStatic = 1;

bool Mask(int32_t sprite, CollisionMask* out) {
    if (sprite != 0) return false;
    *out = CollisionMask{};
    out->right = out->bottom = 15;
    out->frameCount = 1;
    return true;
}

// A room of `movers` instances that collide with `statics` others, spread over a square whose
// area grows with the count so that the density stays the same.
struct BenchRoom {
    CRoom room;
    std::vector<CInstance*> movers;
    std::vector<CInstance*> statics;

    BenchRoom(int32_t moverCount, int32_t staticCount) {
        Object_CreateTable();
        for (int32_t i : {kMover, kStatic}) {
            CObject* o = new CObject(i);
            o->spriteIndex = 0;
            g_ObjectTable->Insert(i, o);
        }
        g_ObjectCount = 2;
        Object_Get(kMover)->events.Insert(Event_MakeKey(EVENT_COLLISION, kStatic), Object_NewEvent(kMover));
        Object_FinishLoad();
        g_CollisionMaskHooks.mask = Mask;
        Collision_InstallHooks();
        CreateColPairs();
        g_RunRoom = &room;
        const float side = 40.0f * std::sqrt(static_cast<float>(moverCount + staticCount));
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> pos(0, side);
        for (int32_t i = 0; i < moverCount; ++i)
            movers.push_back(room.CreateInstance(pos(rng), pos(rng), kMover));
        for (int32_t i = 0; i < staticCount; ++i)
            statics.push_back(room.CreateInstance(pos(rng), pos(rng), kStatic));
        CollisionTrees_Rebuild(true);
        Collision_RunEvents();
    }
    ~BenchRoom() {
        CollisionTrees_Free();
        g_RunRoom = nullptr;
    }
};

void BM_CollisionStage(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    BenchRoom world(count, count / 4);
    float step = 1.0f;
    for (auto _ : state) {
        for (CInstance* inst : world.movers) inst->SetPosition(inst->x + step, inst->y);
        step = -step;
        Collision_RunEvents();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollisionStage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlaceMeeting(benchmark::State& state) {
    BenchRoom world(1, 10000);
    CInstance* mover = world.movers.front();
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> pos(0, 4000);
    int32_t hits = 0;
    for (auto _ : state) hits += Instance_PlaceMeeting(mover, kStatic, pos(rng), pos(rng)) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PlaceMeeting);

}  // namespace

BENCHMARK_MAIN();
