// Live particles updated (the three phases of one system update) and drawn as built-in shapes into
// the 1920x1080 screen. The update figure is CPU only; the draw figure on the recording device is the
// CPU cost of making and batching the quads, on the OpenGL device (llvmpipe) the drawing is added.
// Each drawn iteration is one frame, waited for by reading a pixel back; times are wall-clock.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench/support/renderer_start.h"

#include <string>

#include "platform/gpu/recording.h"
#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

bool g_gl = false;

// A system holding `count` particles that live for the whole run, spread over the screen.
int32_t MakeSystem(int32_t count) {
    // The systems live on a layer of a running room, as in the runner.
    static CRoom room;
    g_RunRoom = &room;
    Random_SetSeed(1);
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 1);
    ParticleType_SetSize(type, 0.2f, 0.4f, 0, 0.05f);
    ParticleType_SetLife(type, 1 << 30, 1 << 30);
    ParticleType_SetSpeed(type, 0.5f, 2, 0, 0.2f);
    ParticleType_SetDirection(type, 0, 360, 1, 5);
    ParticleType_SetGravity(type, 0.01f, 270);
    ParticleType_SetColour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlpha2(type, 1, 0.2f);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, emitter, 0, 1920, 0, 1080, 0, 0);
    ParticleEmitter_Burst(system, emitter, type, static_cast<float>(count));
    return system;
}

void BM_ParticleUpdate(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const int32_t system = MakeSystem(count);
    for (auto _ : state) ParticleSystem_Update(system);
    state.SetItemsProcessed(state.iterations() * count);
    ParticleSystem_FreeAllWithTypes();
}
BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Args: device (0 recording, 1 OpenGL), particles.
void BM_ParticleDraw(benchmark::State& state) {
    g_gl = state.range(0) == 1;
    std::string error;
    if (!BenchRenderer_Start(g_gl, 1920, 1080, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Particle_CreateShapeTextures();
    const auto count = static_cast<int32_t>(state.range(1));
    const int32_t system = MakeSystem(count);
    for (auto _ : state) {
        ParticleSystem_Update(system);
        ParticleSystem_Draw(system, 0xFFFFFF, 1);
        BenchRenderer_NextFrame(g_gl);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(g_gl ? "opengl" : "recording");
    ParticleSystem_FreeAllWithTypes();
    Particle_FreeShapeTextures();
    BenchRenderer_Stop();
}
BENCHMARK(BM_ParticleDraw)
    ->ArgNames({"gl", "particles"})
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({1, 10000})
    ->Args({1, 20000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
