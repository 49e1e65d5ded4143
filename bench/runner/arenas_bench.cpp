// The game's arenas on its own data file: a room start of the largest daily-challenge arena (its
// outline built at Create and again at Room Start), and the physics step with 400 pieces resting in
// arena 3's bowl of 26 polygons against arena 1's three.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/runner/builtin_call.h"
#include "game/game_scripts.h"
#include "game/game_table.h"
#include "runner/core/function/function.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/run/run.h"
#include "runner/core/value/convert.h"
#include "tests/e2e/content_command.h"
#include "tests/game/game_arenas_content.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/game_names.h"
#include "tools/zvpack/lib/content.h"

namespace {

using Clock = std::chrono::steady_clock;

using Arg = BenchArg;
double Call(CInstance* self, const char* name, std::vector<Arg> args = {}) {
    return Bench_CallBuiltin(self, name, std::move(args));
}

bool Started(benchmark::State& state, std::unique_ptr<E2EHarness>* harness) {
    E2EOptions options;
    std::string error;
    const std::string folder = ArenasTest_ContentFolder(ZV_GAME_CONTENT, "/tmp");
    if (!ContentCommand_Build(ZV_ZVPACK_COMMAND, folder, &options, &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    *harness = std::make_unique<E2EHarness>(std::move(options));
    if (!(*harness)->Start()) {
        state.SkipWithError("the game did not start");
        return false;
    }
    Call(nullptr, "application_surface_enable", {Arg(0)});
    // A new run's state, as the game's CreateGame sets it on the GlobalManager.
    CInstance* manager = (*harness)->FirstInstance("GlobalManager");
    Arg mode(0);
    RValue* arguments[] = {&mode.v};
    RValue created{};
    zvl_Script_CreateGame(manager, manager, &created, 1, arguments);
    FreeValueIfCounted(&created);
    // The pose arena 3 takes at Room Start, as a new run sets it.
    Call(nullptr, "variable_global_set", {Arg("arenarot"), Arg(0)});
    Call(nullptr, "variable_global_set", {Arg("arenax"), Arg(960)});
    Call(nullptr, "variable_global_set", {Arg("arenay"), Arg(540)});
    return true;
}

void GoTo(E2EHarness& h, const std::string& room) {
    Call(nullptr, "room_goto", {Arg(Call(nullptr, "asset_get_index", {Arg(room.c_str())}))});
    h.RunFrames(1);
}

// room_restart and the frame that starts the room again, in the arena's room against the empty one.
void BM_RoomStart(benchmark::State& state) {
    std::unique_ptr<E2EHarness> h;
    if (!Started(state, &h)) return;
    GoTo(*h, state.range(0) ? ArenasTest_RoomOf("Arena_DC_7_L") : std::string("ArenasTest_Empty"));
    for (auto _ : state) {
        Call(nullptr, "room_restart");
        h->RunFrames(1);
    }
}
BENCHMARK(BM_RoomStart)->Arg(0)->Arg(1)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

void (*g_physicsStep)(double, bool) = nullptr;
double g_physicsMs = 0;
void TimedPhysics(double speed, bool onPath) {
    const auto start = Clock::now();
    g_physicsStep(speed, onPath);
    g_physicsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 400 pieces dropped over the arena and left to settle; those that spilled are taken away; then the
// physics step of each frame is timed.
void BM_RestingPieces(benchmark::State& state) {
    std::unique_ptr<E2EHarness> h;
    if (!Started(state, &h)) return;
    const char* arena = state.range(0) ? "Arena_3" : "Arena_1";
    GoTo(*h, ArenasTest_RoomOf(arena));
    const double piece = Call(nullptr, "asset_get_index", {Arg(kArenasTestPiece)});
    for (int i = 0; i < 400; ++i) {
        Call(nullptr, "instance_create_depth", {Arg(660 + (i * 37) % 600), Arg(200), Arg(0), Arg(piece)});
        h->RunFrames(1);
    }
    h->RunFrames(600);
    for (CInstance* p : h->Instances(kArenasTestPiece))
        if (h->InstanceReal(p, "y") > 1080) Call(p, "instance_destroy", {Arg(p->id)});
    h->RunFrames(1);
    g_physicsStep = g_RunHooks.physicsStep;
    g_RunHooks.physicsStep = TimedPhysics;
    g_physicsMs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        h->RunFrames(1);
        ++frames;
    }
    g_RunHooks.physicsStep = g_physicsStep;
    state.counters["physics_ms"] = frames ? g_physicsMs / static_cast<double>(frames) : 0;
    state.counters["pieces"] = h->InstanceCount(kArenasTestPiece);
}
BENCHMARK(BM_RestingPieces)->Arg(0)->Arg(1)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
