// The game manager's per-frame and per-room costs in the running game (content/game built with
// zvpack): a frame's worth of 200 Text look-ups with placeholders, and the save and the load of a run
// holding 400 pieces (the aim for each: under one 60 Hz frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"

namespace {

using zv::Value;

// One game for the whole program, in the arena of a new run.
struct ManagerBenchGame {
    std::unique_ptr<E2EHarness> harness;
    CInstance* manager = nullptr;
};

ManagerBenchGame* Game() {
    static ManagerBenchGame game;
    static bool tried = false;
    if (!tried) {
        tried = true;
        E2EOptions options;
        std::string error;
        if (!ContentCommand_Build(ZV_ZVPACK_COMMAND, ZV_GAME_CONTENT, &options, &error)) return nullptr;
        game.harness = std::make_unique<E2EHarness>(options);
        if (!game.harness->Start()) return nullptr;
        game.harness->RunFrames(1);
        game.manager = game.harness->FirstInstance("GlobalManager");
        if (!game.manager) return nullptr;
        {
            zv::Script scope("bench", game.manager, game.manager);
            zv::Call(zvl_Script_CreateGame, false);
        }
        game.harness->RunFrames(2);
    }
    return game.manager && game.harness->CurrentRoom() == game::Arena ? &game : nullptr;
}

void BM_TextCallsOfAFrame(benchmark::State& state) {
    ManagerBenchGame* game = Game();
    if (!game) return state.SkipWithError("the game did not reach the arena");
    zv::Script scope("bench", game->manager, game->manager);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            Value text = zv::Call(zvl_Script_Text, i % 2 ? "tr_cherry"_k : "tr_apple"_k, i, 2 * i, "x"_k);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_TextCallsOfAFrame)->Unit(benchmark::kMillisecond);

// 400 cherries in the arena.
bool FillArena(ManagerBenchGame* game) {
    zv::Script scope("bench", game->manager, game->manager);
    const Value cherry = zv::AssetRef(REFTYPE_OBJECT, game::Cherry);
    zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior), [&] { zv::Call(f_instance_destroy); });
    for (int i = 0; i < 400; ++i)
        zv::Call(f_instance_create_layer, 300 + (i % 40) * 30, 100 + (i / 40) * 30, "Instances"_k, cherry);
    return zv::Call(f_instance_number, cherry) == 400;
}

void BM_SaveARunOf400Pieces(benchmark::State& state) {
    ManagerBenchGame* game = Game();
    if (!game || !FillArena(game)) return state.SkipWithError("the game did not reach the arena");
    zv::Script scope("bench", game->manager, game->manager);
    for (auto _ : state) zv::Call(zvl_Script_SaveGameStatus);
}
BENCHMARK(BM_SaveARunOf400Pieces)->Unit(benchmark::kMillisecond);

// The load destroys the pieces in the arena and makes the saved ones; a frame between loads (not
// timed) removes the destroyed ones, as the game's frames do.
void BM_LoadARunOf400Pieces(benchmark::State& state) {
    ManagerBenchGame* game = Game();
    if (!game || !FillArena(game)) return state.SkipWithError("the game did not reach the arena");
    {
        zv::Script scope("bench", game->manager, game->manager);
        zv::Call(zvl_Script_SaveGameStatus);
    }
    for (auto _ : state) {
        {
            zv::Script scope("bench", game->manager, game->manager);
            zv::Call(zvl_Script_LoadGameStatus);
        }
        state.PauseTiming();
        game->harness->RunFrames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadARunOf400Pieces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
