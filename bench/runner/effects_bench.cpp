// The windblown particles of the boss rounds in the running game (content/game built with zvpack):
// the effect's step alone, and whole frames with the effect on the arena's WindEffect layer, on the
// recording device (the CPU's share) and on the real device (llvmpipe without a GPU). At the
// defaults (100 particles, one in five trailing) and at 1 000 particles with half of them trailing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_table.h"
#include "runner/core/call/call.h"
#include "runner/core/function/function.h"
#include "runner/graphics/effects/effects_manager.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/game_names.h"
#include "tools/zvpack/lib/content.h"

namespace {

// A value the benchmark owns.
struct Held {
    Held() {
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
    }
    explicit Held(double d) : Held() { ConstructValueReal(&v, d); }
    explicit Held(const char* text) : Held() { RValue_InitString(&v, text); }
    Held(const Held& o) : Held() { ConstructValueCopy(&v, &o.v); }
    Held& operator=(const Held& o) {
        AssignValue(&v, &o.v);
        return *this;
    }
    ~Held() { FreeValueIfCounted(&v); }
    RValue v;
};

Held Builtin(const char* name, std::vector<Held> args) {
    int32_t id = -1;
    Function_FindIdByName(name, &id);
    std::vector<RValue*> pointers;
    for (Held& a : args) pointers.push_back(&a.v);
    Held result;
    Function_CallByIndex(nullptr, nullptr, result.v, static_cast<int32_t>(pointers.size()), id,
                         pointers.data());
    return result;
}

// One game for the whole program on each device; the effect is made afresh for every benchmark.
struct WindGame {
    std::unique_ptr<E2EHarness> harness;
    Held fx;
    KKObjectBase* host = nullptr;
};

WindGame& Game(bool realGpu) {
    static WindGame game;
    static int device = -1;
    if (device != static_cast<int>(realGpu)) {
        // The effect goes before the game that made it.
        game.fx = Held();
        game.host = nullptr;
        game.harness.reset();
        E2EOptions options;
        std::string error;
        ContentCommand_Build(ZV_ZVPACK_COMMAND, ZV_GAME_CONTENT, &options, &error);
        options.realGpu = realGpu;
        game.harness = std::make_unique<E2EHarness>(options);
        game.harness->Start();
        // A run begun as the new-game button begins it: the arena's objects read the run's state that
        // CreateGame sets (and CreateGame goes to the arena itself).
        std::vector<RValue> args(1);
        args[0].kind = VALUE_REAL;
        args[0].real = 0;
        RValue created{};
        game.harness->RunScript("CreateGame", game.harness->FirstInstance("GlobalManager"), args, &created);
        FreeValueIfCounted(&created);
        game.harness->RunFrames(2);
        device = realGpu;
    }
    return game;
}

// A settled effect of `particles` particles, `trailChance` percent of them trailing; on the
// WindEffect layer when onLayer.
KKObjectBase* SettledWind(WindGame& game, double particles, double trailChance, bool onLayer) {
    Builtin("layer_clear_fx", {Held("WindEffect")});
    Builtin("random_set_seed", {Held(1)});
    game.fx = Builtin("fx_create", {Held("_effect_windblown_particles")});
    for (auto [name, value] : {std::pair{"param_num_particles", particles},
                               {"param_trail_chance", trailChance},
                               {"param_particle_spawn_time", 0.0},
                               {"param_warmup_frames", 300.0}})
        Builtin("fx_set_parameter", {game.fx, Held(name), Held(value)});
    game.host = Effect_GetHost(&game.fx.v);
    if (onLayer) {
        Builtin("layer_set_fx", {Held("WindEffect"), game.fx});
        game.harness->RunFrames(1);
    } else {
        Held result;
        Method_Call(Object_AsSelf(game.host), nullptr, &result.v, 0, game.host->FindMember("step"), nullptr);
    }
    return game.host;
}

void Step(benchmark::State& state) {
    WindGame& game = Game(false);
    KKObjectBase* host =
        SettledWind(game, static_cast<double>(state.range(0)), static_cast<double>(state.range(1)), false);
    RValue* step = host->FindMember("step");
    for (auto _ : state) {
        Held result;
        Method_Call(Object_AsSelf(host), nullptr, &result.v, 0, step, nullptr);
    }
}

template <bool RealGpu>
void Frame(benchmark::State& state) {
    WindGame& game = Game(RealGpu);
    SettledWind(game, static_cast<double>(state.range(0)), static_cast<double>(state.range(1)), true);
    for (auto _ : state) game.harness->RunFrames(1);
}

BENCHMARK(Step)->Args({100, 20})->Args({1000, 50})->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame<false>)
    ->Name("FrameRecording")
    ->Args({100, 20})
    ->Args({1000, 50})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame<true>)
    ->Name("FrameLlvmpipe")
    ->Args({100, 20})
    ->Args({1000, 50})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
