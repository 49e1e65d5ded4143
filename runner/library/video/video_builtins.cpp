#include "runner/library/video/video_builtins.h"

#include <string>

#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/video/video_player.h"

namespace {

VideoSurfaceHooks g_hooks;

// What video_draw keeps between calls.
struct DrawCache {
    int32_t surface = -1;
    int32_t buffer = -1;
    int32_t width = -1, height = -1;
};
DrawCache g_cache;

constexpr int32_t kBufferFixed = 0;

void SurfaceRef(RValue* cell, int32_t id) {
    *cell = MakeRef(REFTYPE_SURFACE, id);
}

// [first, surface, no surface]
void DrawResult(RValue& result, double first, int32_t surface) {
    Array_MakeValue(&result, 3, [&](RValue* cell, int32_t i) {
        FreeValueIfCounted(cell);
        if (i == 0)
            ConstructValueReal(cell, first);
        else
            SurfaceRef(cell, i == 1 ? surface : -1);
    });
}

bool SurfaceExists(int32_t id) {
    return id >= 0 && g_hooks.exists && g_hooks.exists(id);
}

void FreeSurface() {
    if (SurfaceExists(g_cache.surface) && g_hooks.free) g_hooks.free(g_cache.surface);
    g_cache.surface = -1;
}

void DeleteBuffer() {
    if (g_cache.buffer >= 0 && BufferManager_GetBuffer(g_cache.buffer)) BufferManager_FreeBuffer(g_cache.buffer);
    g_cache.buffer = -1;
}

// A new surface and buffer of the size.
void MakeTargets(int32_t width, int32_t height) {
    FreeSurface();
    DeleteBuffer();
    g_cache.width = width;
    g_cache.height = height;
    g_cache.surface = g_hooks.create ? g_hooks.create(width, height) : -1;
    g_cache.buffer = BufferManager_CreateBuffer(int64_t{width} * height * 4, kBufferFixed, 1);
}

void F_VideoDraw(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
    if (Video_GetStatus() == 3) {
        DrawResult(result, Video_IsClosed(), SurfaceExists(g_cache.surface) ? g_cache.surface : -1);
        return;
    }
    if (Video_IsClosed() != 0) {
        FreeSurface();
        DeleteBuffer();
        g_cache = DrawCache{};
        DrawResult(result, -1, -1);
        return;
    }
    if (!SurfaceExists(g_cache.surface)) MakeTargets(1, 1);
    const auto w = static_cast<int32_t>(Video_GetWidth()), h = static_cast<int32_t>(Video_GetHeight());
    if (w > 0 && h > 0 && (w != g_cache.width || h != g_cache.height)) MakeTargets(w, h);
    CBuffer* buffer = g_cache.buffer >= 0 ? BufferManager_GetBuffer(g_cache.buffer) : nullptr;
    const uint8_t* data = nullptr;
    uint64_t size = 0, used = 0;
    int32_t type = 0;
    if (!buffer || !BufferManager_GetBytes(g_cache.buffer, &data, &size, &used, &type) ||
        size < static_cast<uint64_t>(g_cache.width) * static_cast<uint64_t>(g_cache.height) * 4 ||
        !Video_CopyFrame(const_cast<uint8_t*>(data), g_cache.width, g_cache.height) || !Video_HasFrame()) {
        // Before the first frame (and for a file of sound alone) there is no picture to show; the
        // cache stays for the frames to come.
        DrawResult(result, -1, -1);
        return;
    }
    buffer->SetSurface(g_cache.surface, 0);
    DrawResult(result, Video_IsClosed(), g_cache.surface);
}

void F_VideoOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    const char* name = Arg_GetString(args, 0);
    if (!name) return;
    std::string path = name;
    char bundled[1024];
    if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(bundled, sizeof bundled, name) == 0 &&
        bundled[0])
        path = bundled;
    Video_Open(path);
}

void F_VideoClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
    Video_RequestClose();
}

void F_VideoSetVolume(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (Arg_HasCount(argc, 1)) Video_SetVolume(Arg_GetReal(args, 0));
}

void F_VideoPause(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
    Video_Pause();
}

void F_VideoResume(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
    Video_Resume();
}

void F_VideoEnableLoop(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (Arg_HasCount(argc, 1)) Video_SetLoop(Arg_GetReal(args, 0));
}

void F_VideoSeekTo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (Arg_HasCount(argc, 1)) Video_SeekTo(Arg_GetReal(args, 0));
}

template <double (*Get)()>
void F_Real(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Get());
}

double Status() {
    return Video_GetStatus();
}
double Format() {
    return Video_GetFormat();
}
double Looping() {
    return Video_IsLooping();
}

}  // namespace

void Video_SetSurfaceHooks(const VideoSurfaceHooks& hooks) {
    g_hooks = hooks;
}

const VideoSurfaceHooks& Video_SurfaceHooks() {
    return g_hooks;
}

void Video_ResetDrawCache() {
    g_cache = DrawCache{};
}

void Video_RegisterBuiltins() {
    Function_Register("video_open", F_VideoOpen, 1);
    Function_Register("video_close", F_VideoClose, 0);
    Function_Register("video_draw", F_VideoDraw, 0);
    Function_Register("video_set_volume", F_VideoSetVolume, 1);
    Function_Register("video_pause", F_VideoPause, 0);
    Function_Register("video_resume", F_VideoResume, 0);
    Function_Register("video_enable_loop", F_VideoEnableLoop, 1);
    Function_Register("video_seek_to", F_VideoSeekTo, 1);
    Function_Register("video_get_duration", F_Real<Video_GetDuration>, 0);
    Function_Register("video_get_position", F_Real<Video_GetPosition>, 0);
    Function_Register("video_get_status", F_Real<Status>, 0);
    Function_Register("video_get_format", F_Real<Format>, 0);
    Function_Register("video_is_looping", F_Real<Looping>, 0);
    Function_Register("video_get_volume", F_Real<Video_GetVolume>, 0);
}
