#include "runner/graphics/view/view_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/core/compiled/compiled.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/window_views.h"

GuiTransformState g_GRGui;

namespace {

ViewSetupHooks g_hooks;
float g_windowView[5] = {};
float g_placement[3] = {};
float g_guiRect[4] = {};

struct CachedCamera {
    float view[16], projection[16];
    float x, y, w, h, angle;
    int64_t stamp = -1;
};
CachedCamera g_cache[16];

int64_t Frame() {
    return g_hooks.frameNumber ? g_hooks.frameNumber() : 0;
}
bool Near(float a, float b) {
    return std::fabs(static_cast<double>(a) - b) <= ScriptEpsilon;
}

}  // namespace

void View_SetHooks(const ViewSetupHooks& hooks) {
    g_hooks = hooks;
}

const ViewSetupHooks& View_Hooks() {
    return g_hooks;
}

void Room_UpdateViews() {
    bool viewsOn = false;
    int32_t rw = 0, rh = 0;
    bool room = g_hooks.room && g_hooks.room(&viewsOn, &rw, &rh);
    if (!room || !viewsOn || g_hooks.roomView == nullptr) {
        for (uint32_t n = 0; n < 8; ++n) GR_Window_ClearViewPort(n);
        g_GRWindowPortScaleX = g_GRWindowPortScaleY = 1.0f;
        return;
    }
    RoomViewInfo v[8];
    for (int32_t n = 0; n < 8; ++n) {
        if (!g_hooks.roomView(n, &v[n])) v[n] = RoomViewInfo{};
        // The camera's update script reads the view it serves in view_current.
        if (v[n].visible && v[n].cameraId != -1)
            if (CCamera* c = g_CameraManager.GetCamera(v[n].cameraId)) {
                Room_SetViewCurrent(n);
                c->Update();
                Room_SetViewCurrent(0);
            }
    }
    // Every camera has moved before any view records what its camera sees: a camera that serves two
    // views, or one a later view's script moves, shows its final place in each.
    for (int32_t n = 0; n < 8; ++n) {
        if (const CCamera* c = g_CameraManager.GetCamera(v[n].cameraId)) {
            v[n].x = c->viewRectX;
            v[n].y = c->viewRectY;
            v[n].width = c->viewRectWidth;
            v[n].height = c->viewRectHeight;
            v[n].angle = c->angle;
        }
    }
    // Ports are placed from the surface's origin, not from the leftmost port: the extents start at 0,
    // as the display size does, so that a lone port right of x 0 stays on the surface.
    float right = -999999, bottom = -999999, left = 0, top = 0;
    for (int32_t n = 0; n < 8; ++n) {
        if (!v[n].visible) {
            GR_Window_ClearViewPort(static_cast<uint32_t>(n));
            continue;
        }
        GR_Window_SetViewPort(static_cast<uint32_t>(n), v[n].portX, v[n].portY, v[n].portWidth,
                              v[n].portHeight, v[n].x, v[n].y, v[n].width, v[n].height, v[n].angle,
                              v[n].surfaceId, v[n].cameraId);
        right = std::max(right, v[n].portX + v[n].portWidth);
        bottom = std::max(bottom, v[n].portY + v[n].portHeight);
        left = std::min(left, v[n].portX);
        top = std::min(top, v[n].portY);
    }
    // Without a visible view (or with empty extents) the ports scale nothing.
    g_GRWindowPortScaleX =
        right > left ? static_cast<float>(ApplicationSurface.width) / (right - left) : 1.0f;
    g_GRWindowPortScaleY =
        bottom > top ? static_cast<float>(ApplicationSurface.height) / (bottom - top) : 1.0f;
}

void Room_ApplyDisplaySize() {
    bool viewsOn = false;
    int32_t rw = 0, rh = 0;
    if (!g_hooks.room || !g_hooks.room(&viewsOn, &rw, &rh)) return;
    float w = static_cast<float>(rw), h = static_cast<float>(rh);
    if (viewsOn) {
        w = h = 8;
        RoomViewInfo v;
        for (int32_t n = 0; n < 8 && g_hooks.roomView; ++n) {
            if (!g_hooks.roomView(n, &v) || !v.visible) continue;
            w = std::max(w, v.portX + v.portWidth);
            h = std::max(h, v.portY + v.portHeight);
        }
    }
    int32_t maxW = INT32_MAX, maxH = INT32_MAX;
    if (g_hooks.maxDisplaySize) g_hooks.maxDisplaySize(&maxW, &maxH);
    int32_t iw = static_cast<int32_t>(std::min<float>(w, static_cast<float>(maxW)));
    int32_t ih = static_cast<int32_t>(std::min<float>(h, static_cast<float>(maxH)));
    if (iw != ApplicationSurface.createdWidth || ih != ApplicationSurface.createdHeight) GR_SetGameSize(iw, ih);
}

void GR_GetGuiSize(float* width, float* height) {
    float fw = ApplicationSurface.width > 0 ? static_cast<float>(ApplicationSurface.width)
                                            : static_cast<float>(g_GRWindow.windowWidth);
    float fh = ApplicationSurface.height > 0 ? static_cast<float>(ApplicationSurface.height)
                                             : static_cast<float>(g_GRWindow.windowHeight);
    *width = g_GRGui.width < 0 ? fw : g_GRGui.width;
    *height = g_GRGui.height < 0 ? fh : g_GRGui.height;
}

void GR_BuildGuiTransform(float view[16], float inverse[16], float* xscale, float* yscale, float* xoffset,
                          float* yoffset) {
    Matrix_Identity(view);
    Matrix_Identity(inverse);
    float gw, gh;
    GR_GetGuiSize(&gw, &gh);
    int32_t l, t, r, b;
    GR_Window_GetAppSurfaceRect(&l, &t, &r, &b);
    float ww = static_cast<float>(g_GRWindow.windowWidth), wh = static_cast<float>(g_GRWindow.windowHeight);
    if (g_GRGui.maximise) {
        constexpr int64_t kNone = INT64_C(2147483648);
        *xoffset = g_GRGui.maxXOffset != kNone ? static_cast<float>(g_GRGui.maxXOffset) - std::floor(ww / 2)
                                               : -std::floor(ww / 2);
        *yoffset = g_GRGui.maxYOffset != kNone ? static_cast<float>(g_GRGui.maxYOffset) - std::floor(wh / 2)
                                               : -std::floor(wh / 2);
        *xscale = g_GRGui.maxXScale;
        *yscale = g_GRGui.maxYScale;
    } else {
        *xscale = gw != 0 ? static_cast<float>(r - l) / gw : 1.0f;
        *yscale = gh != 0 ? static_cast<float>(b - t) / gh : 1.0f;
        *xoffset = -static_cast<float>(r - l) / 2;
        *yoffset = -static_cast<float>(b - t) / 2;
    }
    view[0] = *xscale;
    view[5] = *yscale;
    view[12] = *xoffset;
    view[13] = *yoffset;
    view[14] = 16000;
    inverse[0] = *xscale != 0 ? 1 / *xscale : 0;
    inverse[5] = *yscale != 0 ? 1 / *yscale : 0;
    inverse[12] = *xscale != 0 ? -(ww / 2 + *xoffset) / *xscale : 0;
    inverse[13] = *yscale != 0 ? -(wh / 2 + *yoffset) / *yscale : 0;
    inverse[14] = -1;
}

void GR_ApplyGuiTransform() {
    float view[16], xs, ys, xo, yo;
    GR_BuildGuiTransform(view, g_GRGui.inverseView, &xs, &ys, &xo, &yo);
    GR_SetMatrix(kMatrixView, view);
    // What the GUI shows, in GUI units, for culling.
    const float w = static_cast<float>(g_GRWindow.windowWidth),
                h = static_cast<float>(g_GRWindow.windowHeight);
    if (xs == 0 || ys == 0) return;
    g_guiRect[0] = std::floor((-w / 2 - xo) / xs);
    g_guiRect[2] = std::ceil((w / 2 - xo) / xs);
    g_guiRect[1] = std::floor((-h / 2 - yo) / ys);
    g_guiRect[3] = std::ceil((h / 2 - yo) / ys);
    GR_SetCullRect(g_guiRect[0], g_guiRect[1], g_guiRect[2] - g_guiRect[0], g_guiRect[3] - g_guiRect[1], 0);
}

void GR_GetGuiViewRect(float* left, float* top, float* right, float* bottom) {
    *left = g_guiRect[0];
    *top = g_guiRect[1];
    *right = g_guiRect[2];
    *bottom = g_guiRect[3];
}

// The window's viewport and an orthographic projection of the whole window: a letterboxed GUI is
// placed by the view matrix's offsets, so the projection never shrinks to the surface's rectangle.
void GR_RestoreGuiTransform() {
    GR_D3D_SetViewport(0, 0, g_GRWindow.windowWidth, g_GRWindow.windowHeight);
    float projection[16];
    Matrix_BuildOrtho(projection, static_cast<float>(g_GRWindow.windowWidth),
                      -static_cast<float>(g_GRWindow.windowHeight), 1, 32000);
    GR_SetMatrix(kMatrixProjection, projection);
    GR_ApplyGuiTransform();
}

namespace {

// The camera's view area and angle, as a set-up gives them.
void SetArea(CCamera* c, const float area[5]) {
    float* const fields[5] = {&c->viewRectX, &c->viewRectY, &c->viewRectWidth, &c->viewRectHeight, &c->angle};
    for (int i = 0; i < 5; ++i) *fields[i] = area[i];
}

}  // namespace

void Camera_SetupView2D(float x, float y, float w, float h, float angle, int32_t camera) {
    CCamera* c = camera < 0 ? nullptr : g_CameraManager.GetCamera(camera);
    if (!c) return;
    if (!c->IsOrthographic()) {
        float view[16], projection[16];
        const float rad = -angle * 3.14159265358979f / 180.0f;
        const float eye[3] = {x + w / 2, y + h / 2, -w}, at[3] = {x + w / 2, y + h / 2, 0};
        const float up[3] = {std::sin(rad), std::cos(rad), 0};
        Matrix_BuildLookAt(view, eye, at, up);
        Matrix_BuildPerspective(projection, 1, w != 0 ? -h / w : 0, 1, 32000);
        c->SetViewMatrix(view);
        c->SetProjMatrix(projection);
        c->Apply();
        const float values[5] = {x, y, w, h, angle};
        std::memcpy(g_windowView, values, sizeof g_windowView);
        // The camera's own perspective matrices stay in force; only the area is recorded.
        GR_RecordViewArea(x, y, w, h, angle);
        return;
    }
    for (auto& e : g_cache) {
        if (e.stamp < 0) continue;
        if (Near(e.h, h) && Near(e.w, w) && Near(e.x, x) && Near(e.y, y) && Near(e.angle, angle)) {
            c->SetViewMatrix(e.view);
            c->SetProjMatrix(e.projection);
            const float cached[5] = {e.x, e.y, e.w, e.h, e.angle};
            SetArea(c, cached);
            e.stamp = Frame();
            c->Apply();
            return;
        }
    }
    const float area[5] = {x, y, w, h, angle};
    SetArea(c, area);
    c->BuildOrtho(x + w / 2, y + h / 2);
    c->Apply();
    CachedCamera* slot = nullptr;
    for (auto& e : g_cache) {
        if (e.stamp < 0) {
            slot = &e;
            break;
        }
    }
    if (slot == nullptr) {
        slot = &g_cache[0];
        for (auto& e : g_cache)
            if (e.stamp < slot->stamp) slot = &e;
    }
    c->GetViewMatrix(slot->view);
    c->GetProjMatrix(slot->projection);
    slot->x = x;
    slot->y = y;
    slot->w = w;
    slot->h = h;
    slot->angle = angle;
    slot->stamp = Frame();
}

int32_t Camera_ApplyDefaultView(float x, float y, float w, float h, float angle) {
    const CCamera* active = g_CameraManager.GetActiveCamera();
    const int32_t previous = active ? active->id : -1;
    int32_t camera = defaultCameraId;
    if (camera < 0 || !g_CameraManager.GetCamera(camera)) camera = g_CameraManager.GetSpareCamera()->id;
    Camera_SetupView2D(x, y, w, h, angle, camera);
    g_CameraManager.SetActiveCamera(camera);
    return previous;
}

void Camera_ResetViewCache() {
    for (auto& e : g_cache) e.stamp = -1;
}
const float* Camera_WindowViewValues() {
    return g_windowView;
}

namespace {

// Whether the quad of the whole texture over (x, y, w, h) would copy it texel for texel into the
// current target: one target of the texture's size and kind, the quad over all of it through the
// current matrices, the viewport and scissor covering it, and states that pass texels unchanged
// (no user shader, blend, alpha test, fog, stencil or depth test, every channel written).
bool QuadIsPlainCopy(GPUTexture* texture, float x, float y, float w, float h) {
    const RenderTargetLevel& level = GR_D3D_CurrentRenderTargets();
    GPUTexture* target = level.colour[0];
    if (!target || target == texture || level.colour[1] || level.colour[2] || level.colour[3]) return false;
    if (texture->width != target->width || texture->height != target->height ||
        texture->kind != target->kind || texture->sampleCount != 1 || target->sampleCount != 1)
        return false;
    if (x != 0 || y != 0 || w != static_cast<float>(target->width) || h != static_cast<float>(target->height))
        return false;
    if (KKC_ShaderCurrent() != -1) return false;
    using RS = RenderStateManager;
    if (RS::GetRenderState(kRS_AlphaBlendEnable) || RS::GetRenderState(kRS_AlphaTestEnable) ||
        RS::GetRenderState(kRS_FogEnable) || RS::GetRenderState(kRS_StencilEnable) ||
        RS::GetRenderState(kRS_ZEnable) || RS::GetRenderState(kRS_ColourWriteEnable) != 15)
        return false;
    int32_t viewport[4], scissor[4];
    GR_D3D_GetRecordedViewport(viewport);
    GR_D3D_GetRecordedScissor(scissor);
    for (const int32_t* r : {viewport, scissor})
        if (r[0] > 0 || r[1] > 0 || r[0] + r[2] < target->width || r[1] + r[3] < target->height) return false;
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != target->width || viewport[3] != target->height)
        return false;
    // The corners (x, y) and (x + w, y + h) at depth 0 must land on clip (-1, 1) and (1, -1).
    float m[16];
    GR_GetMatrix(kMatrixWorldViewProj, m);
    const float corners[2][2] = {{x, y}, {x + w, y + h}}, want[2][2] = {{-1, 1}, {1, -1}};
    for (int k = 0; k < 2; ++k) {
        const float px = corners[k][0], py = corners[k][1];
        const float cx = px * m[0] + py * m[4] + m[12], cy = px * m[1] + py * m[5] + m[13];
        const float cw = px * m[3] + py * m[7] + m[15];
        if (std::fabs(cw - 1) > 1e-6f || std::fabs(cx - want[k][0]) > 1e-5f ||
            std::fabs(cy - want[k][1]) > 1e-5f)
            return false;
    }
    return true;
}

}  // namespace

bool GR_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                               bool resetStates, bool placeOnly) {
    VertexBuilder_Flush();
    GPUTexture* texture = GR_Surface_GetGPUTexture(surface);
    if (texture == nullptr) return false;
    RenderStateManager::Data::Entry states{};
    ShaderRecord* shader = Shader_GetPending();
    if (resetStates) {
        RenderStateManager::SaveState(&states);
        for (int32_t s : {8, 1, 21, 13, 12, 5, 25}) RenderStateManager::SetRenderState(s, 0);
        // A shader the game left set draws its own things, not the frame onto the window.
        Shader_SetPending(nullptr);
        Shader_ApplyPending();
    }
    float sw = static_cast<float>(GR_Surface_GetWidth(surface)),
          sh = static_cast<float>(GR_Surface_GetHeight(surface));
    if (keepAspect && sw > 0 && sh > 0) {
        if (h > w * sh / sw) {
            float ch = sh / sw * w;
            y += (h - ch) / 2;
            h = ch;
        } else {
            float cw = sw / sh * h;
            x += (w - cw) / 2;
            w = cw;
        }
    }
    const bool plain = QuadIsPlainCopy(texture, x, y, w, h);
    if (plain && !placeOnly) {
        // The same pixels for a fraction of the work: a copy instead of a full-screen pass.
        GR_D3D_CopyTexture(GR_D3D_CurrentRenderTargets().colour[0], texture);
    } else if (!placeOnly) {
        const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        GR_Texture_DrawQuad(texture, corners, 0, 0, 1, 1, white);
        VertexBuilder_Flush();
    }
    if (resetStates) {
        g_placement[0] = x;
        g_placement[1] = x + w;
        g_placement[2] = static_cast<float>(g_GRWindow.windowHeight);
        RenderStateManager::RestoreState(states, false);
        RenderStateManager::Flush();
        Shader_SetPending(shader);
        Shader_ApplyPending();
    }
    return plain;
}

void GR_GetAppSurfacePlacement(float out[3]) {
    std::memcpy(out, g_placement, sizeof g_placement);
}
