#include "runner/graphics/surface/surface.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/view/view_setup.h"

ApplicationSurface_t ApplicationSurface;
bool g_GRDrawingGui = false;

namespace {

struct SurfaceStackEntry {
    int32_t viewport[4];
    float area[5];
    float view[16];
    float projection[16];
    int32_t camera;
    bool spriteCullOff;
    int32_t targets[5];  // stages 0 to 3, depth
};

struct Surfaces {
    std::map<int32_t, SurfaceRecord*> table;
    int32_t counter = 0;
    int32_t targets[4] = {-1, -1, -1, -1};
    int32_t depthTarget = -1;
    std::vector<SurfaceStackEntry> stack;
    bool depthEnabled = true;
    GR_RestoreGuiViewHook guiView = nullptr;
};
Surfaces g_s;

int32_t AddEmpty(int32_t w, int32_t h, bool rt, bool depth, uint32_t kind) {
    return GR_Texture_AddEmpty(w, h, rt, depth, kind);
}
void FreePage(int32_t page) {
    if (page >= 0) GR_Texture_Free(page);
}
GPUTexture* PageTexture(int32_t page) {
    return page < 0 ? nullptr : GR_Texture_GetD3DTexture(page);
}

void RemoveRecord(int32_t id) {
    auto it = g_s.table.find(id);
    if (it == g_s.table.end()) return;
    delete it->second;
    g_s.table.erase(it);
}

bool IsAppSurface(int32_t id) {
    return ApplicationSurface.id != kApplicationSurfaceNone && id == ApplicationSurface.id;
}

}  // namespace

void GR_Surface_SetGuiViewHook(GR_RestoreGuiViewHook hook) {
    g_s.guiView = hook;
}

void GR_Surface_SetDepthEnabled(bool enabled) {
    g_s.depthEnabled = enabled;
}

bool GR_Surface_DepthEnabled() {
    return g_s.depthEnabled;
}

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t kind) {
    // Sizes come from scripts: nothing is allocated for a size no texture can have.
    int64_t limit = GR_D3D_MaxTextureSize();
    if (width <= 0 || height <= 0 || width > limit || height > limit) return -1;
    SurfaceRecord* rec = nullptr;
    if (id < 0) {
        while (g_s.table.count(g_s.counter)) ++g_s.counter;
        id = g_s.counter++;
        rec = new SurfaceRecord{id, 0, 0, 0, 0};
        g_s.table[id] = rec;
    } else {
        rec = GR_Surface_Find(id);
        if (!rec) return -1;
    }
    auto fail = [&]() {
        if (IsAppSurface(id)) ApplicationSurface.width = ApplicationSurface.height = 1;
        RemoveRecord(id);
        return -1;
    };
    int32_t colour = AddEmpty(width, height, true, false, kind);
    if (colour < 0) return fail();
    int32_t depth = -1;
    if (g_s.depthEnabled) {
        depth = AddEmpty(width, height, false, false, kFormatDepth);
        if (depth < 0) {
            FreePage(colour);
            return fail();
        }
    }
    rec->colourPage = colour;
    rec->depthPage = depth;
    rec->width = width;
    rec->height = height;
    if (IsAppSurface(id)) {
        ApplicationSurface.width = width;
        ApplicationSurface.height = height;
    }
    return id;
}

SurfaceRecord* GR_Surface_Find(int32_t id) {
    auto it = g_s.table.find(id);
    return it == g_s.table.end() ? nullptr : it->second;
}

bool GR_Surface_Exists(int32_t id) {
    return GR_Surface_Find(id) != nullptr;
}

int32_t GR_Surface_GetWidth(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    if (!r) return -1;
    return IsAppSurface(id) ? ApplicationSurface.width : r->width;
}

int32_t GR_Surface_GetHeight(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    if (!r) return -1;
    return IsAppSurface(id) ? ApplicationSurface.height : r->height;
}

int32_t GR_Surface_GetTexture(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    return r ? r->colourPage : -1;
}

int32_t GR_Surface_GetDepthTexture(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    return r ? r->depthPage : -1;
}

GPUTexture* GR_Surface_GetGPUTexture(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    return r ? PageTexture(r->colourPage) : nullptr;
}

bool GR_Surface_HasDepth(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    return r && r->depthPage >= 0;
}

uint32_t GR_Surface_GetFormat(int32_t id) {
    GPUTexture* t = GR_Surface_GetGPUTexture(id);
    return t && (t->flags & kTexResident) ? t->kind : 0;
}

bool GR_Surface_FormatIsValid(uint32_t kind) {
    return kind == 6 || (kind >= 9 && kind <= 15);
}

const char* GR_Surface_FormatName(uint32_t kind) {
    switch (kind) {
        case 6:
            return "surface_rgba8unorm";
        case 9:
            return "surface_r16float";
        case 10:
            return "surface_r32float";
        case 11:
            return "surface_rgba4unorm";
        case 12:
            return "surface_r8unorm";
        case 13:
            return "surface_rg8unorm";
        case 14:
            return "surface_rgba16float";
        case 15:
            return "surface_rgba32float";
        default:
            return "surface_unknown";
    }
}

bool GR_Surface_IsInUse(int32_t id) {
    if (id < 0) return false;
    if (id == g_s.depthTarget) return true;
    for (int32_t t : g_s.targets)
        if (t == id) return true;
    for (const SurfaceStackEntry& e : g_s.stack)
        for (int32_t t : e.targets)
            if (t == id) return true;
    return false;
}

SurfaceRecord* GR_Surface_FreeTextures(int32_t id) {
    SurfaceRecord* r = GR_Surface_Find(id);
    if (!r) return nullptr;
    bool current = id == g_s.depthTarget;
    for (int32_t t : g_s.targets) current = current || t == id;
    if (current) GR_Surface_ResetTarget();
    FreePage(r->colourPage);
    FreePage(r->depthPage);
    return r;
}

void GR_Surface_Free(int32_t id, bool force) {
    if (!force && IsAppSurface(id)) return;
    if (!GR_Surface_Find(id)) return;
    VertexBuilder_Flush();
    GR_Surface_FreeTextures(id);
    RemoveRecord(id);
}

void GR_Surface_FreeAll() {
    std::vector<int32_t> ids;
    for (auto& kv : g_s.table) ids.push_back(kv.first);
    for (int32_t id : ids) GR_Surface_FreeTextures(id);
    for (auto& kv : g_s.table) delete kv.second;
    g_s.table.clear();
    ApplicationSurface.id = kApplicationSurfaceNone;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    if (GR_Surface_IsInUse(id)) {
        Error_Raise(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from "
            "the "
            "surface stack.");
        return false;
    }
    VertexBuilder_Flush();
    SurfaceRecord* r = GR_Surface_FreeTextures(id);
    if (!r) return false;
    r->colourPage = -1;
    r->width = r->height = 0;
    if (IsAppSurface(id)) ApplicationSurface.width = ApplicationSurface.height = 1;
    return GR_Surface_Create(width, height, id, kFormatRGBA8) >= 0;
}

namespace {

bool SetTarget(int32_t stage, int32_t id, int32_t depthId, GPUTexture* colourInPlace,
               GPUTexture* depthInPlace) {
    int32_t count = static_cast<int32_t>(g_s.stack.size());
    if (stage < 0 || stage > 3) {
        MainConsole->Output("surface_set_target failing as stage not valid %d %d\n", stage, count);
        return false;
    }
    if (stage == 0 && depthId == -1) depthId = id;
    bool changes = id != g_s.targets[stage] || (stage == 0 && depthId != g_s.depthTarget);
    if (changes) {
        if (!DisplayDevice.device) {
            MainConsole->Output("surface_set_target failing as graphics are not valid %d\n", count);
            return false;
        }
        VertexBuilder_Flush();
    }
    SurfaceRecord* rec = GR_Surface_Find(id);
    if (!rec) {
        Error_Raise("Trying to set a surface target that does not exist.");
        return false;
    }
    GPUTexture* depthTexture = nullptr;
    if (depthId != -1) {
        SurfaceRecord* d = GR_Surface_Find(depthId);
        if (!d) {
            Error_Raise("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depthTexture = PageTexture(d->depthPage);
    }
    if (colourInPlace) depthTexture = depthInPlace;
    GPUTexture* colour = colourInPlace ? colourInPlace : PageTexture(rec->colourPage);
    if (!colour) {
        MainConsole->Output("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (count > kSurfaceStackLimit) {
        Error_Raise(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (stage > 0) {
        if (!changes) return true;
        g_s.targets[stage] = id;
        return GR_D3D_SetRenderTarget(stage, colour, nullptr);
    }
    SurfaceStackEntry e{};
    GR_GetViewport(e.viewport);
    e.camera = Camera_SurfaceActive(e.area, e.view, e.projection);
    e.spriteCullOff = GR_GetSpriteCullingOff();
    std::memcpy(e.targets, g_s.targets, sizeof g_s.targets);
    e.targets[4] = g_s.depthTarget;
    g_s.stack.push_back(e);
    if (!changes) return true;
    // A refused level leaves the current targets as the entry saved them, so its reset pops nothing more.
    if (!GR_D3D_PushRenderTarget()) {
        Error_Raise(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, colour, depthTexture)) {
        MainConsole->Output("surface_set_target failing as SetRenderTarget failed %d\n",
                            static_cast<int32_t>(g_s.stack.size()));
        return false;
    }
    GR_D3D_SetViewport(0, 0, rec->width, rec->height);
    float w = static_cast<float>(rec->width), h = static_cast<float>(rec->height);
    Camera_ApplyDefaultView(0, 0, w, h, 0);
    g_s.targets[0] = id;
    g_s.depthTarget = depthId;
    GR_MarkTargetChanged();
    return true;
}

}  // namespace

bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId) {
    return SetTarget(stage, id, depthId, nullptr, nullptr);
}

bool GR_Surface_SetTargetDrawingInto(int32_t id, GPUTexture* colour, GPUTexture* depth) {
    return colour != nullptr && SetTarget(0, id, -1, colour, depth);
}

bool GR_Surface_ResetTarget() {
    if (g_s.stack.empty()) {
        Error_Raise("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry e = g_s.stack.back();
    bool changes = e.targets[4] != g_s.depthTarget;
    for (int i = 0; i < 4; ++i) changes = changes || e.targets[i] != g_s.targets[i];
    int32_t count = static_cast<int32_t>(g_s.stack.size());
    if (changes) {
        if (!DisplayDevice.device) {
            MainConsole->Output("surface_reset_target failing as graphics not valid %d\n", count);
            return false;
        }
        VertexBuilder_Flush();
        if (!GR_D3D_PopRenderTarget()) {
            MainConsole->Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", count);
            return false;
        }
    }
    g_s.stack.pop_back();
    std::memcpy(g_s.targets, e.targets, sizeof g_s.targets);
    g_s.depthTarget = e.targets[4];
    GR_SetSpriteCullingOff(e.spriteCullOff);
    if (g_GRDrawingGui && g_s.stack.empty()) {
        if (g_s.guiView) g_s.guiView();
        if (changes) GR_MarkTargetChanged();
        return true;
    }
    if (!changes) return true;
    GR_D3D_SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    Camera_RestoreForSurface(e.camera, e.area, e.view, e.projection);
    GR_MarkTargetChanged();
    return true;
}

bool GR_Surface_SwapColour(int32_t a, int32_t b) {
    SurfaceRecord *ra = GR_Surface_Find(a), *rb = GR_Surface_Find(b);
    if (!ra || !rb || ra == rb || ra->width != rb->width || ra->height != rb->height) return false;
    GPUTexture *ta = PageTexture(ra->colourPage), *tb = PageTexture(rb->colourPage);
    if (!ta || !tb || ta->kind != tb->kind || !ta->objects || !tb->objects ||
        (ta->objects->flags & kTexObjMultisampled) != (tb->objects->flags & kTexObjMultisampled))
        return false;
    // A level of the target stack below would draw into the old page again once popped to.
    if (GR_D3D_TargetHeldBelow(ta) || GR_D3D_TargetHeldBelow(tb)) return false;
    // Whichever of the two is drawn into now is drawn into under its surface's new page.
    const bool aBound =
        g_s.targets[0] == a || g_s.targets[1] == a || g_s.targets[2] == a || g_s.targets[3] == a;
    const bool bBound =
        g_s.targets[0] == b || g_s.targets[1] == b || g_s.targets[2] == b || g_s.targets[3] == b;
    if (aBound && bBound) return false;
    if (aBound && !GR_D3D_ReplaceRenderTarget(ta, tb)) return false;
    if (bBound && !GR_D3D_ReplaceRenderTarget(tb, ta)) return false;
    std::swap(ra->colourPage, rb->colourPage);
    return true;
}

int32_t GR_Surface_GetTarget() {
    return g_s.targets[0];
}

int32_t GR_Surface_GetTargetDepth() {
    return g_s.depthTarget;
}

int32_t GR_Surface_GetTargetExt(int32_t stage) {
    return stage >= 0 && stage < 4 ? g_s.targets[stage] : -1;
}

int32_t GR_Surface_Count() {
    return static_cast<int32_t>(g_s.table.size());
}

std::vector<int32_t> GR_Surface_Ids() {
    std::vector<int32_t> ids;
    for (const auto& kv : g_s.table) ids.push_back(kv.first);
    return ids;
}

int32_t GR_Surface_StackCount() {
    return static_cast<int32_t>(g_s.stack.size());
}

void GR_Surface_ForgetCamera(int32_t cameraId) {
    for (SurfaceStackEntry& e : g_s.stack)
        if (e.camera == cameraId) e.camera = -2;
}

uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!DisplayDevice.device || width <= 0 || height <= 0) return nullptr;
    VertexBuilder_Flush();
    SurfaceRecord* r = GR_Surface_Find(id);
    GPUTexture* t = r ? PageTexture(r->colourPage) : nullptr;
    if (!t) return nullptr;
    if (t->kind != kFormatRGBA8) {
        MainConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                            GR_Surface_FormatName(t->kind), "surface_rgba8unorm");
        return nullptr;
    }
    if (x < 0 || y < 0 || int64_t{x} + width > r->width || int64_t{y} + height > r->height)
        MainConsole->Output(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, width,
            height);
    // The read zero-fills whatever lies outside the texture.
    return GR_D3D_ReadTexturePixels(t, x, y, width, height);
}

// ---- drawing by id ----

namespace {
constexpr float kDegToRad = 0.017453292f;
}

void GR_Surface_Draw(int32_t id, float x, float y) {
    if (SurfaceRecord* r = GR_Surface_Find(id)) GR_Texture_Draw(r->colourPage, x, y);
}

void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha) {
    if (SurfaceRecord* r = GR_Surface_Find(id))
        GR_Texture_DrawExt(r->colourPage, 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha) {
    SurfaceRecord* r = GR_Surface_Find(id);
    if (!r || width <= 0 || height <= 0 || r->width <= 0 || r->height <= 0) return;
    GR_Texture_DrawExt(r->colourPage, 0, 0, x, y, width / static_cast<float>(r->width),
                       height / static_cast<float>(r->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha) {
    SurfaceRecord* r = GR_Surface_Find(id);
    if (!r) {
        Error_Raise("Trying to use non-existing surface.");
        return false;
    }
    GR_Texture_DrawPart(r->colourPage, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    if (SurfaceRecord* r = GR_Surface_Find(id))
        GR_Texture_DrawGeneral(r->colourPage, left, top, width, height, x, y, xscale, yscale,
                               angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour,
                          float alpha, float roomWidth, float roomHeight) {
    if (SurfaceRecord* r = GR_Surface_Find(id))
        GR_Texture_DrawTiled(r->colourPage, 0, 0, x, y, xscale, yscale, true, true, 0, 0, roomWidth,
                             roomHeight, colour, alpha);
}
