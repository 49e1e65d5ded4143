// The arena scene at 150 and 400 pieces, in-process on the real GL device (llvmpipe without a GPU),
// unpaced: the time of a frame split into physics, events (the rest of the update and the frame
// body), drawing and present, the process's CPU time per frame, and resident memory. The sections
// are timed by wrapping the runner's own frame hooks once the game has started. The harness has no
// window, so nothing is shown: the arena command of the README (the runner on its off-screen window)
// times the whole frame with the pass into the window.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_table.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/world/run/run.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/game_names.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sections {
    double physics = 0, drawing = 0, present = 0;
};
Sections g_sections;
void (*g_physicsStep)(double, bool) = nullptr;
void (*g_drawRoom)() = nullptr;
void (*g_present)(bool) = nullptr;

template <typename F>
void Timed(double* into, F&& f) {
    const auto start = Clock::now();
    f();
    *into += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void TimedPhysics(double speed, bool onPath) {
    Timed(&g_sections.physics, [&] { g_physicsStep(speed, onPath); });
}
void TimedDraw() {
    Timed(&g_sections.drawing, [] { g_drawRoom(); });
}
void TimedPresent(bool clear) {
    Timed(&g_sections.present, [&] { g_present(clear); });
}

double CpuMilliseconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

std::string ArenaFolder() {
    return ZV_ARENA_CONTENT;
}

void BM_ArenaFrame(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    setenv("PIECES", std::to_string(pieces).c_str(), 1);
    setenv("FRAMES", "1000000", 1);  // the harness ends the game, not the scene's report
    E2EOptions options;
    std::string error;
    if (!Zvpack_BuildContentFolder(ArenaFolder(), Zvpack_GameContentNames(), &options.dataFile, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    options.functions = &Game_CompiledFunctions();
    options.realGpu = true;
    E2EHarness harness(std::move(options));
    if (!harness.Start()) {
        state.SkipWithError("the arena did not start");
        return;
    }
    harness.RunFrames(60);  // warm-up, as the scene's own report does

    g_physicsStep = g_RunHooks.physicsStep;
    g_drawRoom = g_RunHooks.drawRoom;
    FrameDriverHooks frame = FrameDriver_Hooks();
    g_present = frame.present;
    if (!g_physicsStep || !g_drawRoom || !g_present) {
        state.SkipWithError("a frame hook is missing");
        return;
    }
    g_RunHooks.physicsStep = TimedPhysics;
    g_RunHooks.drawRoom = TimedDraw;
    frame.present = TimedPresent;
    FrameDriver_SetHooks(frame);

    g_sections = Sections{};
    double total = 0;
    const double cpuBefore = CpuMilliseconds();
    int64_t frames = 0;
    for (auto _ : state) {
        Timed(&total, [&] { harness.RunFrames(1); });
        ++frames;
    }
    const double cpu = CpuMilliseconds() - cpuBefore;
    const auto per = [&](double v) { return frames ? v / static_cast<double>(frames) : 0.0; };
    state.counters["frame_ms"] = per(total);
    state.counters["physics_ms"] = per(g_sections.physics);
    state.counters["drawing_ms"] = per(g_sections.drawing);
    state.counters["present_ms"] = per(g_sections.present);
    state.counters["events_ms"] = per(total - g_sections.physics - g_sections.drawing - g_sections.present);
    state.counters["cpu_ms"] = per(cpu);
    state.counters["pieces_live"] = harness.InstanceCount("obj_arena_piece");
    state.counters["rss_mb"] = ResidentMegabytes();

    g_RunHooks.physicsStep = g_physicsStep;
    g_RunHooks.drawRoom = g_drawRoom;
    frame.present = g_present;
    FrameDriver_SetHooks(frame);
    unsetenv("PIECES");
    unsetenv("FRAMES");
}
BENCHMARK(BM_ArenaFrame)->Arg(150)->Arg(400)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
