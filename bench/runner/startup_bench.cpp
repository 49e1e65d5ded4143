// Start-up to the first frame for a data file of 1000 objects and 100 rooms, and the cost of one
// frame of an empty room. The runner runs in-process off-screen with the recording device and an
// injected clock, so only the runner's own work is measured. Last, a second of frames on the real
// clock, which the frame driver's pacing must stretch to the game's speed. The test game's own
// start-up is the zorvant process itself: time it whole, with its peak resident memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/resident_memory.h"
#include "runner/graphics/device/graphics.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/chunks.h"

namespace {

void Nothing(CInstance*, CInstance*, CCode*, RValue*) {}

CompiledFunction AsCompiled(void (*function)(CInstance*, CInstance*, CCode*, RValue*)) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_Create_0", AsCompiled(&Nothing)},
    {"zvl_Object_obj_Step_0", AsCompiled(&Nothing)},
};
const CompiledFunctionTable kTable{kDefs, 2};

// objects objects with a Create and a Step handler; rooms rooms of perRoom instances each.
std::vector<uint8_t> BuildGame(int objects, int rooms, int perRoom, int32_t size = 640) {
    DataFileWriter w;
    GeneralInfo g;
    g.windowWidth = size;
    g.windowHeight = size * 3 / 4;
    for (int r = 0; r < rooms; ++r) g.roomOrder.push_back(r);
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    std::vector<std::optional<ObjectInfo>> list;
    for (int i = 0; i < objects; ++i) {
        ObjectInfo o;
        o.name = "obj_" + std::to_string(i);
        o.events.resize(4);
        o.events[0] = {{0, 0}};
        o.events[3] = {{0, 1}};
        list.push_back(o);
    }
    Zvpack_WriteOBJT(w, 17, list);
    std::vector<std::optional<RoomInfo>> roomList;
    int32_t id = 100001;
    for (int r = 0; r < rooms; ++r) {
        RoomInfo room;
        room.name = "rm_" + std::to_string(r);
        room.width = size;
        room.height = size * 3 / 4;
        LayerInfo layer;
        layer.name = "Instances";
        layer.id = 1;
        for (int k = 0; k < perRoom; ++k) {
            room.instances.push_back({k * 8, r, (r * perRoom + k) % objects, id});
            layer.instanceIds.push_back(id++);
        }
        room.layers = {layer};
        roomList.push_back(room);
    }
    Zvpack_WriteROOM(w, roomList);
    return w.Build();
}

// The resident memory is read at the first frame of the last start, while the game still runs.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    const std::vector<uint8_t> game = BuildGame(1000, 100, 10);
    for (auto _ : state) {
        E2EOptions options;
        options.dataFile = game;
        options.functions = &kTable;
        auto* harness = new E2EHarness(std::move(options));
        if (!harness->Start() || harness->RunFrames(1) != 1) state.SkipWithError("the game did not start");
        state.PauseTiming();
        state.counters["resident_mb"] = static_cast<double>(Bench_ResidentKilobytes()) / 1024.0;
        delete harness;
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(game.size());
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);

// The recording device clears its targets in memory, which costs far more than the runner's own
// work for a full-size window; the argument is the window's width.
void BM_EmptyFrame(benchmark::State& state) {
    E2EOptions options;
    options.dataFile = BuildGame(1, 1, 0, static_cast<int32_t>(state.range(0)));
    options.functions = &kTable;
    E2EHarness harness(std::move(options));
    if (!harness.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) harness.RunFrames(1);
}
BENCHMARK(BM_EmptyFrame)->Arg(64)->Arg(640)->Unit(benchmark::kMicrosecond);

// 60 frames of a game at speed 60 take one second of wall-clock time.
void BM_PacedSecond(benchmark::State& state) {
    E2EOptions options;
    options.dataFile = BuildGame(1, 1, 0, 64);
    options.functions = &kTable;
    E2EHarness harness(std::move(options));
    if (!harness.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // The harness's injected clock gives way to the real one.
    Timing_SetClockSource(nullptr);
    TimingSleepHooks sleep;
    sleep.pumpMessages = Win32_ProcessMessages;
    Timing_SetSleepHooks(sleep);
    g_GRPacer.now = nullptr;
    g_GRPacer.sleep = nullptr;
    g_GRPacer.lastTime = g_GRPacer.previousTime = -1;
    g_GRPacer.drift = 0;
    GameSpeed_Restart();
    FrameDriver_Reset();
    harness.RunFrames(1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        harness.RunFrames(60);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["fps"] = 60.0 / seconds;
        // Frames are never early; a busy machine can only make them late.
        if (seconds < 0.98 || seconds > 1.25) state.SkipWithError("the frames did not keep the game's speed");
    }
}
BENCHMARK(BM_PacedSecond)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
