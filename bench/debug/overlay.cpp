// The debug overlay's cost per frame on the recording device (CPU only: the GUI frame, the FPS
// window with its bar and plot, the conversion into the batcher), with the frame loop's markers
// pushed and popped as a frame does. Hidden, the overlay costs the markers and the debug text pass.
#include <benchmark/benchmark.h>

#include "bench/support/renderer_start.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/library/general/general.h"

namespace {

void RunFrames(benchmark::State& state, uint32_t openMask, uint32_t collapsedMask) {
    std::string error;
    GR_D3D_SetSceneHooks(GR_SceneHooks{});
    if (!BenchRenderer_Start(false, 1280, 720, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DebugOverlay_SetSettingsFile(nullptr);
    DebugOverlay_DeviceInit();
    GR_SceneHooks scene;
    scene.begin = DebugOverlay_BeginFrame;
    scene.end = DebugOverlay_EndFrame;
    GR_D3D_SetSceneHooks(scene);
    g_DebugOverlay = DebugOverlayState{};
    g_DebugOverlay.openMask = openMask;
    g_DebugOverlay.collapsedMask = collapsedMask;
    const struct {
        const char* name;
        uint32_t colour;
    } phases[] = {{"Garbage Collector", 0xFFFF0000u},
                  {"IO&Kavoko", 0xFF00FF00u},
                  {"Update", 0xFF0000FFu},
                  {"Draw", 0xFF00FFFFu},
                  {"Garbage Collector", 0xFFFF0000u}};
    for (auto _ : state) {
        for (const auto& p : phases) {
            DebugTiming_Push(p.colour, p.name);
            DebugTiming_Pop();
        }
        BenchRenderer_NextFrame(false);
    }
    GR_D3D_SetSceneHooks(GR_SceneHooks{});
    g_DebugOverlay = DebugOverlayState{};
    BenchRenderer_Stop();
    DebugText_ForgetFont();
    DebugOverlay_ForgetFontTexture();
}

void BM_OverlayHidden(benchmark::State& state) {
    RunFrames(state, 0, 0);
}
BENCHMARK(BM_OverlayHidden)->Unit(benchmark::kMicrosecond);

void BM_OverlayFpsWindowOpen(benchmark::State& state) {
    RunFrames(state, kDebugOverlayShown | kDebugWindowFrameRate, 0);
}
BENCHMARK(BM_OverlayFpsWindowOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
