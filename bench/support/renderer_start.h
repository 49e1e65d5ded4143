// The renderer brought up off-screen for a benchmark run: on the recording device (which draws
// nothing, so figures are CPU only) or on the OpenGL device (llvmpipe without a GPU), with frames
// run back to back instead of at the game's speed.
#pragma once

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gpu/recording.h"
#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"

// False, with the reason, when the renderer did not start.
inline bool BenchRenderer_Start(bool gl, int32_t width, int32_t height, std::string* error) {
    static bool video = [] {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    (void)video;
    SuppressErrors = true;
    g_GRPacer.sleep = [](int64_t) {};
    g_GRWindow = GR_WindowState{};
    GR_SetDepth(0);
    if (gl)
        GR_D3D_SetDeviceFactory([](void*, std::string* e) { return GpuDevice_CreateGL(nullptr, e); });
    else
        GR_D3D_SetDeviceFactory([](void*, std::string*) -> GpuDevice* { return new GpuRecordingDevice; });
    if (GR_D3D_Init(nullptr, width, height, 0) && Start_Frame()) return true;
    if (error) *error = "renderer did not start: " + std::string(GR_D3D_StartupError());
    GR_D3D_SetDeviceFactory(nullptr);
    return false;
}

// Ends a benchmark frame: the batch is drawn and, on the OpenGL device, waited for by reading a
// pixel back, so queued work cannot leak into the next frame; the recording device's log is dropped.
inline void BenchRenderer_NextFrame(bool gl) {
    VertexBuilder_Flush();
    uint32_t pixel = 0;
    if (gl) GR_ReadPixel(0, 0, &pixel);
    benchmark::DoNotOptimize(pixel);
    End_Frame(false);
    Start_Frame();
    if (!gl) static_cast<GpuRecordingDevice*>(DisplayDevice.device)->ClearLog();
}

inline void BenchRenderer_Stop() {
    End_Frame(false);
    GR_Shutdown();
    GR_D3D_SetDeviceFactory(nullptr);
}
