// The surface built-ins: thin wrappers over the surface table and its targets, the surface drawing
// operations, pixel read-back and PNG saving through the save area.
#include "runner/graphics/surface/surface_builtins.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runner/core/error/debug_output.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/prim/draw_args.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

constexpr char kMissing[] = "Trying to use non-existing surface.";
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kMaxResize = 8192;

// A line for an attached debugger's surface list.
template <typename... Args>
void DebugLine(const char* format, Args... args) {
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    DebugOutput_Queue(kDebugOutputTexturesKind, line);
}

using draw_args::Col;
using draw_args::F;

// A surface argument: a surface reference's id or a plain number; other references raise.
int32_t SurfaceArg(RValue* a, int32_t i) {
    return static_cast<int32_t>(Arg_GetRefChecked(a, i, REFTYPE_SURFACE, nullptr, false, false));
}

// The surface id of argument i when the surface exists; raises the missing-surface error otherwise.
bool ExistingSurface(RValue* a, int32_t i, int32_t* id) {
    *id = SurfaceArg(a, i);
    if (GR_Surface_Exists(*id)) return true;
    Error_Raise(kMissing);
    return false;
}

void SetSurfaceRef(RValue& result, int32_t id) {
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_SURFACE, id);
}

// A positive float size as a whole number; sizes past any texture's become the largest int.
int32_t Size(float f) {
    return f < 2147483520.0f ? static_cast<int32_t>(f) : INT32_MAX;
}

void Real(RValue& result, double d) {
    Arg_ResultReal(result, d);
}

// ---- creating, querying and freeing ----

void F_SurfaceCreate(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    // Sizes are floats: a fraction above zero passes here and is refused by the creation as size 0.
    const float fw = F(a, 0), fh = F(a, 1);
    if (!(fw > 0) || !(fh > 0)) {
        Error_Raise(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
        Real(r, 0);
        return;
    }
    uint32_t format = kFormatRGBA8;
    if (argc > 2) {
        format = static_cast<uint32_t>(Arg_GetInt32(a, 2));
        if (!GR_Surface_FormatIsValid(format)) {
            Error_Raise("Surface can't be created with format %d\n", static_cast<int32_t>(format));
            Real(r, 0);
            return;
        }
        if (!GR_Surface_FormatSupported(format)) {
            Error_Raise("Platform doesn't support surface created with format %d\n",
                        static_cast<int32_t>(format));
            Real(r, 0);
            return;
        }
    }
    const int32_t id = GR_Surface_Create(Size(fw), Size(fh), -1, format);
    SetSurfaceRef(r, id);
    DebugLine("Create %ix%i surface (id %i)", Size(fw), Size(fh), id);
}

void F_SurfaceCreateExt(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Error_Raise("surface_create_ext() not supported");
    Real(r, -1);
}

void F_SurfaceFormatIsSupported(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const auto format = static_cast<uint32_t>(Arg_GetInt32(a, 0));
    Real(r, GR_Surface_FormatIsValid(format) && GR_Surface_FormatSupported(format) ? 1 : 0);
}

void F_SurfaceGetFormat(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Real(r, GR_Surface_GetFormat(SurfaceArg(a, 0)));
}

void F_SurfaceExists(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const auto id = static_cast<int32_t>(Arg_GetRefChecked(a, 0, REFTYPE_SURFACE, nullptr, true, true));
    Real(r, GR_Surface_Exists(id) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Real(r, GR_Surface_GetWidth(SurfaceArg(a, 0)));
}

void F_SurfaceGetHeight(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Real(r, GR_Surface_GetHeight(SurfaceArg(a, 0)));
}

void F_SurfaceGetTexture(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    AssignInt64(&r, GR_Surface_GetTexture(SurfaceArg(a, 0)));
}

void F_SurfaceGetTextureDepth(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    AssignInt64(&r, GR_Surface_GetDepthTexture(SurfaceArg(a, 0)));
}

void F_SurfaceHasDepth(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const int32_t id = SurfaceArg(a, 0);
    if (!GR_Surface_Exists(id)) {
        Error_Raise("surface_has_depth() - surface does not exist!");
        AssignBool(&r, false);
        return;
    }
    AssignBool(&r, GR_Surface_HasDepth(id));
}

void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    GR_Surface_SetDepthEnabled(!Arg_GetBool(a, 0));
}

void F_SurfaceGetDepthDisable(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Real(r, GR_Surface_DepthEnabled() ? 0 : 1);
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const int32_t id = SurfaceArg(a, 0);
    if (id < 0) return;
    if (GR_Surface_IsInUse(id)) {
        Error_Raise(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    GR_Surface_Free(id, false);
    DebugLine("Free surface (id %i)", id);
}

void F_SurfaceResize(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(3);
    const int32_t id = SurfaceArg(a, 0);
    // Checked as the numbers given: read as whole numbers first, 2^32 + 1 would pass as 1.
    const float fw = F(a, 1), fh = F(a, 2);
    if (!(fw >= 1 && fw <= kMaxResize && fh >= 1 && fh <= kMaxResize)) {
        Error_Raise("Invalid surface dimensions");
        return;
    }
    const auto w = static_cast<int32_t>(fw), h = static_cast<int32_t>(fh);
    // Before the first frame application_surface names the surface still to be made: the size is
    // kept for its making, as for the made one.
    if (id == ApplicationSurface.id) {
        // Room drawing applies the new size before the next frame's drawing.
        ApplicationSurface.pendingWidth = w;
        ApplicationSurface.pendingHeight = h;
        ApplicationSurface.resizePending = true;
        Real(r, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Raise("Surface does not exist");
        return;
    }
    const bool resized = GR_Surface_Resize(id, w, h);
    Real(r, resized ? 1 : 0);
    if (resized) DebugLine("Resize surface to %ix%i (id %i)", w, h, id);
}

// ---- targets ----

void F_SurfaceSetTarget(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    const int32_t id = SurfaceArg(a, 0);
    const int32_t depth = argc > 1 ? SurfaceArg(a, 1) : id;
    Real(r, GR_Surface_SetTarget(0, id, depth) ? 1 : 0);
}

void F_SurfaceSetTargetExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    const int32_t stage = Arg_GetInt32(a, 0);
    Real(r, GR_Surface_SetTarget(stage, SurfaceArg(a, 1), -1) ? 1 : 0);
}

void F_SurfaceResetTarget(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Real(r, GR_Surface_ResetTarget() ? 1 : 0);
}

// A target id handed to a script; the application surface's makes it one the script may read.
int32_t ToScript(int32_t id) {
    if (id != kApplicationSurfaceNone && id == ApplicationSurface.id) ApplicationSurface.named = true;
    return id;
}

void F_SurfaceGetTarget(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Real(r, ToScript(GR_Surface_GetTarget()));
}

void F_SurfaceGetTargetDepth(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    Real(r, ToScript(GR_Surface_GetTargetDepth()));
}

void F_SurfaceGetTargetExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    Real(r, ToScript(GR_Surface_GetTargetExt(Arg_GetInt32(a, 0))));
}

// ---- drawing ----

void F_DrawSurface(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(3);
    int32_t id;
    if (ExistingSurface(a, 0, &id)) GR_Surface_Draw(id, F(a, 1), F(a, 2));
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(8);
    int32_t id;
    if (ExistingSurface(a, 0, &id))
        GR_Surface_DrawExt(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Col(a, 6), F(a, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    int32_t id;
    if (ExistingSurface(a, 0, &id))
        GR_Surface_DrawStretched(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), kWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    int32_t id;
    if (ExistingSurface(a, 0, &id))
        GR_Surface_DrawStretched(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), Col(a, 5), F(a, 6));
}

void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    GR_Surface_DrawPart(SurfaceArg(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), 1, 1, kWhite,
                        GR_Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(11);
    GR_Surface_DrawPart(SurfaceArg(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7),
                        F(a, 8), Col(a, 9), F(a, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(15);
    int32_t id;
    if (ExistingSurface(a, 0, &id))
        GR_Surface_DrawGeneral(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8),
                               F(a, 9), Col(a, 10), Col(a, 11), Col(a, 12), Col(a, 13), F(a, 14));
}

// Tiles cover the current room; without one nothing is drawn.
void DrawTiled(RValue* a, float xscale, float yscale, uint32_t colour, float alpha) {
    int32_t id;
    if (!ExistingSurface(a, 0, &id)) return;
    int32_t w = 0, h = 0;
    const WindowViewHooks& hooks = GR_Window_ViewHooks();
    if (hooks.currentRoom == nullptr || !hooks.currentRoom(&w, &h)) return;
    GR_Surface_DrawTiled(id, F(a, 1), F(a, 2), xscale, yscale, colour, alpha, static_cast<float>(w),
                         static_cast<float>(h));
}

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(3);
    DrawTiled(a, 1, 1, kWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(7);
    DrawTiled(a, F(a, 3), F(a, 4), Col(a, 5), F(a, 6));
}

// ---- copying ----

void Copy(RValue* a, int32_t left, int32_t top, int32_t width, int32_t height, bool whole) {
    int32_t destination, source;
    if (!ExistingSurface(a, 0, &destination) || !ExistingSurface(a, 3, &source)) return;
    const int32_t x = Arg_GetInt32(a, 1), y = Arg_GetInt32(a, 2);
    if (whole) {
        width = GR_Surface_GetWidth(source);
        height = GR_Surface_GetHeight(source);
    }
    if (!GR_Surface_SetTarget(0, destination, -1)) return;
    RenderStateManager::PushState();
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 0);
    RenderStateManager::SetRenderState(kRS_ZEnable, 0);
    GR_D3D_CopyTextureRect(GR_Surface_GetGPUTexture(destination), x, y, GR_Surface_GetGPUTexture(source),
                           left, top, width, height);
    RenderStateManager::PopState(false);
    GR_Surface_ResetTarget();
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(4);
    Copy(a, 0, 0, 0, 0, true);
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(8);
    Copy(a, Arg_GetInt32(a, 4), Arg_GetInt32(a, 5), Arg_GetInt32(a, 6), Arg_GetInt32(a, 7), false);
}

// ---- reading pixels ----

// An integer pixel loses its alpha byte; a vector keeps its first three components.
void DropAlpha(RValue& r) {
    if (RValue_Kind(&r) == VALUE_REAL) {
        const double d = r.real;
        const auto whole = d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0;
        r.real = static_cast<double>(whole & 0xFFFFFF);
        return;
    }
    double three[3];
    if (RValue_ReadNumbers(&r, 3, three)) RValue_MakeRealArray(&r, 3, three);
}

void SurfacePixel(RValue& r, RValue* a) {
    Real(r, 0);
    int32_t id;
    if (!ExistingSurface(a, 0, &id)) return;
    GPUTexture* t = GR_Surface_GetGPUTexture(id);
    uint8_t* pixel = GR_D3D_ReadTexturePixels(t, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), 1, 1);
    const uint32_t kind = t != nullptr ? t->kind : 0;
    const int32_t done = GR_PixelToValue(&r, pixel, kind);
    if (pixel != nullptr) MemoryManager_Free(pixel, false);
    if (done < 0)
        Error_Raise("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                    GR_Surface_FormatName(kind));
}

void ScreenPixel(RValue& r, RValue* a) {
    int32_t px = 0, py = 0;
    // Views draw one after another; the pixel is mapped through the port of the one being drawn.
    GR_Window_RoomToPortPixel(static_cast<uint32_t>(Room_ViewCurrent()), F(a, 0), F(a, 1), &px, &py);
    uint32_t bits = 0;
    GR_ReadPixel(px, py, &bits);
    GPUTexture* screen = GR_D3D_ScreenTexture();
    uint8_t bytes[4];
    std::memcpy(bytes, &bits, 4);
    GR_PixelToValue(&r, bytes, screen != nullptr ? screen->kind : kFormatRGBA8);
}

// The four pixel readers: a surface's (surface, x, y) or the screen's (x, y), whole or without alpha.
template <bool kSurface, bool kCut>
void F_GetPixel(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(kSurface ? 3 : 2);
    if (kSurface)
        SurfacePixel(r, a);
    else
        ScreenPixel(r, a);
    if (kCut) DropAlpha(r);
}

// ---- saving ----

void SaveSurface(RValue* a, const char* who, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool whole) {
    int32_t id;
    if (!ExistingSurface(a, 0, &id)) return;
    // The colour texture's own kind: a surface not drawn into yet has no device texture to report.
    GPUTexture* t = GR_Surface_GetGPUTexture(id);
    const uint32_t kind = t != nullptr ? t->kind : 0;
    if (kind != kFormatRGBA8) {
        Error_Raise("%s: surface format is %s but must be %s", who, GR_Surface_FormatName(kind),
                    "surface_rgba8unorm");
        return;
    }
    const char* name = Arg_GetString(a, 1);
    if (whole) {
        width = GR_Surface_GetWidth(id);
        height = GR_Surface_GetHeight(id);
    }
    uint8_t* pixels = GR_Surface_Screenshot_Part(id, x, y, width, height);
    if (pixels == nullptr) return;
    write_png_file(name, pixels, width, height);
    MemoryManager_Free(pixels, false);
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(2);
    SaveSurface(a, "F_SurfaceSave", 0, 0, 0, 0, true);
}

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(6);
    SaveSurface(a, "F_SurfaceSavePart", Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4),
                Arg_GetInt32(a, 5), false);
}

void SaveScreen(const char* name, const char* who, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint32_t kind = kFormatRGBA8;
    uint8_t* pixels = GR_D3D_ReadScreenPixels(x, y, &width, &height, &kind);
    if (kind != kFormatRGBA8) {
        if (pixels != nullptr) MemoryManager_Free(pixels, false);
        Error_Raise("%s trying to save screen from surface with unsupported format %s", who,
                    GR_Surface_FormatName(kind));
        return;
    }
    if (pixels == nullptr) return;
    // The screen's alpha is whatever blending left there; a saved picture is opaque.
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    for (uint64_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
    write_png_file(name, pixels, width, height);
    MemoryManager_Free(pixels, false);
}

void F_ScreenSave(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(1);
    int32_t left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    if (right - left <= 0 || bottom - top <= 0) return;
    SaveScreen(Arg_GetString(a, 0), "screen_save()", left, top, right - left, bottom - top);
}

void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a) {
    ZV_NEED(5);
    // Clipped as the numbers given: read as whole numbers first, a width past 2^32 would wrap.
    float x = F(a, 1), y = F(a, 2), w = F(a, 3), h = F(a, 4);
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min(w, static_cast<float>(GR_Window_GetClientWidth()) - x);
    h = std::min(h, static_cast<float>(GR_Window_GetClientHeight()) - y);
    // A value that is not a number leaves no rectangle either.
    if (!(w > 0) || !(h > 0) || !(x >= 0) || !(y >= 0)) return;
    SaveScreen(Arg_GetString(a, 0), "screen_save_part()", static_cast<int32_t>(x), static_cast<int32_t>(y),
               static_cast<int32_t>(w), static_cast<int32_t>(h));
}

struct Entry {
    const char* name;
    Builtin fn;
    int32_t argc;
};

constexpr Entry kBuiltins[] = {
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_texture_depth", F_SurfaceGetTextureDepth, 1},
    {"surface_has_depth", F_SurfaceHasDepth, 1},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_set_target", F_SurfaceSetTarget, -1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_get_target_depth", F_SurfaceGetTargetDepth, 0},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"surface_getpixel", F_GetPixel<true, true>, 3},
    {"surface_getpixel_ext", F_GetPixel<true, false>, 3},
    {"draw_getpixel", F_GetPixel<false, true>, 2},
    {"draw_getpixel_ext", F_GetPixel<false, false>, 2},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

}  // namespace

void Surface_RegisterBuiltins() {
    for (const Entry& e : kBuiltins) Function_Register(e.name, e.fn, e.argc);
}

bool KKC_SurfaceSetTarget(int32_t surfaceId, int32_t depthId) {
    return GR_Surface_SetTarget(0, surfaceId, depthId == -1 ? surfaceId : depthId);
}
