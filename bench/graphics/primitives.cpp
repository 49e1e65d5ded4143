// Filled rectangles and circles through the batcher, 10 000 a frame, into the 1920x1080 screen. On
// the recording device the figure is the CPU cost of making the vertices and batching them; on the
// OpenGL device (llvmpipe) the drawing is added. Each iteration is one frame, waited for by reading
// a pixel back; times are wall-clock.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench/support/renderer_start.h"

#include <string>

#include "platform/gpu/recording.h"
#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/prim/primitives.h"

namespace {

bool g_gl = false;

// Args: device (0 recording, 1 OpenGL), shape (0 rectangles, 1 circles), shapes per frame.
void BM_ShapeFrame(benchmark::State& state) {
    g_gl = state.range(0) == 1;
    std::string error;
    if (!BenchRenderer_Start(g_gl, 1920, 1080, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Prim_Install();
    GR_Draw_SetCirclePrecision(24);
    const bool circles = state.range(1) == 1;
    const int32_t shapes = static_cast<int32_t>(state.range(2));
    for (auto _ : state) {
        if (g_gl) GR_Draw_Clear(0xFF202020u);
        for (int32_t i = 0; i < shapes; ++i) {
            float x = static_cast<float>((i * 97) % 1880), y = static_cast<float>((i * 61) % 1040);
            GR_Draw_SetColour(static_cast<uint32_t>(i) * 2654435761u);
            if (circles)
                GR_Draw_Circle(x + 20, y + 20, 16, false);
            else
                GR_Draw_Rectangle(x, y, x + 32, y + 32, false);
        }
        BenchRenderer_NextFrame(g_gl);
    }
    state.SetItemsProcessed(state.iterations() * shapes);
    state.SetLabel(std::string(g_gl ? "opengl " : "recording ") + (circles ? "circles" : "rectangles"));
    BenchRenderer_Stop();
}
BENCHMARK(BM_ShapeFrame)
    ->ArgNames({"gl", "circle", "shapes"})
    ->Args({0, 0, 10000})
    ->Args({0, 1, 10000})
    ->Args({1, 0, 10000})
    ->Args({1, 1, 10000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
