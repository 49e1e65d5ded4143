// The settings room's language button on the game's own data file: a click that moves to Japanese
// (nine interface fonts rebound to the Japanese family, every cached text laid out again at once and
// on the next step) and the click that moves back to a Latin language, each with the two frames
// that follow it, against two frames with no click.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/runner/builtin_call.h"
#include "content_ids/game.h"
#include "game/game_table.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"

namespace {

// The game at its settings room, the language button found; null after a skip.
CInstance* Started(benchmark::State& state, std::unique_ptr<E2EHarness>* harness) {
    E2EOptions options;
    std::string error;
    if (!ContentCommand_Build(ZV_ZVPACK_COMMAND, ZV_GAME_CONTENT, &options, &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    *harness = std::make_unique<E2EHarness>(std::move(options));
    E2EHarness& h = **harness;
    if (!h.Start() || !h.RunUntil([&] { return h.CurrentRoom() == game::Home; }, 2000)) {
        state.SkipWithError("the game did not reach its home menu");
        return nullptr;
    }
    Bench_CallBuiltin(nullptr, "room_goto", {BenchArg(game::Settings)});
    h.RunFrames(10);
    CInstance* button = h.FirstInstance("B_Language");
    if (!button) state.SkipWithError("the settings room has no language button");
    return button;
}

// range 0: two frames alone; 1: the click to Japanese (from Italian) and its two frames, then the
// click back to French and its two frames, the pair timed as one iteration.
void BM_LanguageChange(benchmark::State& state) {
    std::unique_ptr<E2EHarness> h;
    CInstance* button = Started(state, &h);
    if (!button) return;
    for (auto _ : state) {
        if (state.range(0)) {
            Bench_CallBuiltin(nullptr, "variable_global_set", {BenchArg("locale"), BenchArg(6)});
            Bench_CallBuiltin(button, "event_user", {BenchArg(0)});
            h->RunFrames(2);
            Bench_CallBuiltin(button, "event_user", {BenchArg(0)});
            h->RunFrames(2);
        } else {
            h->RunFrames(4);
        }
    }
}
BENCHMARK(BM_LanguageChange)->Arg(0)->Arg(1)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
