// The video_* built-ins over the runner's video player; video_draw keeps the newest frame in a
// surface of the video's size, through a buffer of its own.
#pragma once

#include <cstdint>

// The surface operations video_draw needs; the graphics area installs them at start-up.
struct VideoSurfaceHooks {
    // A new surface of format surface_rgba8unorm without a depth buffer; its id, -1 on failure.
    int32_t (*create)(int32_t width, int32_t height) = nullptr;
    bool (*exists)(int32_t surface) = nullptr;
    void (*free)(int32_t surface) = nullptr;
};
void Video_SetSurfaceHooks(const VideoSurfaceHooks& hooks);
const VideoSurfaceHooks& Video_SurfaceHooks();

void Video_RegisterBuiltins();
// Forgets the cached surface and buffer (their tables are emptied with the game).
void Video_ResetDrawCache();
