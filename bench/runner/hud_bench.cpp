// The arena's in-run GUI in the running game (content/game built with zvpack), whole frames on the
// recording device (the CPU's share): the four counters, the round track, the six help icons, a
// hover tooltip and 20 floating values. With every text unchanged (the text
// library's element cache warm), with the score changing every frame, and the same frame with the
// HUD switched off and no popups, the baseline the HUD's share is read against.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "platform/gpu/recording.h"
#include "runner/core/compiled/script_value.h"
#include "runner/graphics/d3d/display.h"
#include "runner/objects/event/dispatch.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"

namespace {

using zv::Value;

struct HudGame {
    std::unique_ptr<E2EHarness> harness;
    CInstance* cursor = nullptr;
    std::vector<CInstance*> popups;

    Value Run(const char* name, CInstance* self, std::vector<Value> args) {
        std::vector<RValue> raw;
        for (const Value& a : args) raw.push_back(*a.raw());
        RValue out;
        harness->RunScript(name, self, raw, &out);
        return Value::Adopt(out);
    }
    void Set(const char* name, const Value& v) { harness->SetGlobal(name, *v.raw()); }
};

HudGame& Game() {
    static HudGame game;
    if (game.harness) return game;
    E2EOptions options;
    std::string error;
    ContentCommand_Build(ZV_ZVPACK_COMMAND, ZV_GAME_CONTENT, &options, &error);
    game.harness = std::make_unique<E2EHarness>(options);
    game.harness->Start();
    game.harness->RunFrames(1);
    game.Run("CreateGame", game.harness->FirstInstance("GlobalManager"), {0});
    game.Set("loadgame", false);
    game.Set("DataAllTime", Value::Struct());
    game.Set("fpsnum", 60);
    game.Set("Lives", 3);
    game.Set("scoreobjectiveid", 1);
    game.Set("controlleractive", true);
    game.Run("room_goto", nullptr, {game::Arena});
    game.harness->RunFrames(2);
    game.cursor = game.harness->FirstInstance("CursorController");
    // A still piece under the cursor for the tooltip.
    game.Run("instance_create_layer", nullptr, {700, 600, "Instances", game::Cherry});
    for (CInstance* piece : game.harness->Instances("Cherry"))
        game.harness->SetInstanceVar(piece, "phy_active", *Value(false).raw());
    game.harness->SetInstanceVar(game.cursor, "_x", *Value(700).raw());
    game.harness->SetInstanceVar(game.cursor, "_y", *Value(600).raw());
    game.harness->RunFrames(20);
    return game;
}

// 20 popups of every kind, alive for the whole run.
void KeepPopups(HudGame& game, bool shown) {
    if (!shown) {
        for (const char* kind : {"ScoreTextDraw", "GoldTextDraw", "HeartTextDraw", "DeleterTextDraw"})
            for (CInstance* p : game.harness->Instances(kind)) game.Run("instance_destroy", p, {});
        return;
    }
    const char* scripts[] = {"ScoreText", "ScoreTextGold", "ScoreTextHeart", "ScoreTextDeleter"};
    int made = game.harness->InstanceCount("ScoreTextDraw") + game.harness->InstanceCount("GoldTextDraw") +
               game.harness->InstanceCount("HeartTextDraw") + game.harness->InstanceCount("DeleterTextDraw");
    for (int i = made; i < 20; ++i) game.Run(scripts[i % 4], game.cursor, {5 + i % 7});
    for (const char* kind : {"ScoreTextDraw", "GoldTextDraw", "HeartTextDraw", "DeleterTextDraw"})
        for (CInstance* p : game.harness->Instances(kind))
            game.harness->SetInstanceVar(p, "opa", *Value(1).raw());
}

// mode 0: the HUD off, 1: the HUD with unchanged texts, 2: the HUD with the score changing, 3: the
// HUD with unchanged texts and no popups.
void Frame(benchmark::State& state) {
    HudGame& game = Game();
    const int mode = static_cast<int>(state.range(0));
    game.Set("visibilily_ui", mode != 0);
    game.Set("visibility_tips", mode != 0);
    KeepPopups(game, mode == 1 || mode == 2);
    game.harness->RunFrames(2);
    double score = 50;
    int frames = 0;
    // The recording device logs every call; left to grow, copying its log would be most of a frame.
    auto* device = static_cast<GpuRecordingDevice*>(DisplayDevice.device);
    for (auto _ : state) {
        device->ClearLog();
        if (mode == 2) game.Set("Score", score += 1);
        game.harness->RunFrames(1);
        if ((mode == 1 || mode == 2) && ++frames % 30 == 0) {
            state.PauseTiming();
            KeepPopups(game, true);
            state.ResumeTiming();
        }
    }
    state.counters["popups"] =
        game.harness->InstanceCount("GoldTextDraw") + game.harness->InstanceCount("ScoreTextDraw") +
        game.harness->InstanceCount("HeartTextDraw") + game.harness->InstanceCount("DeleterTextDraw");
}
BENCHMARK(Frame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The 20 popups' Draw GUI events alone, one round of the 20 an iteration (between frames, on the
// recording device): the game's handler and the text library's element lookup and draw.
void PopupDraws(benchmark::State& state) {
    HudGame& game = Game();
    game.Set("visibilily_ui", true);
    KeepPopups(game, true);
    game.harness->RunFrames(2);
    KeepPopups(game, true);
    std::vector<CInstance*> popups;
    for (const char* kind : {"ScoreTextDraw", "GoldTextDraw", "HeartTextDraw", "DeleterTextDraw"})
        for (CInstance* p : game.harness->Instances(kind)) popups.push_back(p);
    constexpr int32_t kDraw = 8, kGui = 64;
    auto* device = static_cast<GpuRecordingDevice*>(DisplayDevice.device);
    int rounds = 0;
    // range(0) 1: the collector's pass over what the round left is timed too, as a frame pays it.
    const bool collectTimed = state.range(0) == 1;
    for (auto _ : state) {
        for (CInstance* p : popups) Event_Perform(p, p, kDraw, kGui);
        if (collectTimed) game.Run("gc_collect", nullptr, {});
        // What a frame does between two rounds of drawing: the collector's pass, the log emptied.
        state.PauseTiming();
        if (!collectTimed) game.Run("gc_collect", nullptr, {});
        device->ClearLog();
        if (++rounds % 50 == 0)
            for (CInstance* p : popups) {
                game.harness->SetInstanceVar(p, "opa", *Value(1).raw());
                game.harness->SetInstanceVar(p, "ypos", *Value(0).raw());
            }
        state.ResumeTiming();
    }
    state.counters["popups"] = static_cast<double>(popups.size());
    state.counters["per_popup_us"] =
        benchmark::Counter(static_cast<double>(popups.size()) * rounds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PopupDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
