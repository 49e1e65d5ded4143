// Graphics start-up and shutdown, the frame bracket, the drawable size, viewport, depth and 2-D view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/job/shared_block.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

struct FrameState {
    int32_t renderWidth = 0, renderHeight = 0;
    int32_t viewport[4] = {0, 0, 0, 0};
    float view[5] = {0, 0, 0, 0, 0};
    bool projectionOrthographic = true;
    float projectionNear = 1.0f, projectionFar = 32000.0f;
    float cull[4] = {0, 0, 0, 0};
    bool spriteCullingOff = false;
    float planes[24] = {};
    float drawDepth = 0;
    int32_t whiteTextureId = -1;
    GPUTexture* whiteTexture = nullptr;
    int64_t presentTime = 0;
    bool targetChanged = false;
};
FrameState g_frame;

void BuildViewMatrices(float x, float y, float w, float h, float angle, float view[16],
                       float projection[16]) {
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
    const float at[3] = {x + w / 2, y + h / 2, 0.0f};
    const float up[3] = {std::sin(-angle * kPi / 180.0f), std::cos(-angle * kPi / 180.0f), 0.0f};
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    g_frame.projectionOrthographic = true;
    g_frame.projectionNear = 1.0f;
    g_frame.projectionFar = 32000.0f;
}

void SetViewportRecord(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_frame.viewport[0] = x;
    g_frame.viewport[1] = y;
    g_frame.viewport[2] = w;
    g_frame.viewport[3] = h;
    GR_D3D_SetViewportAndScissor(x, y, w, h);
}

// General 4 x 4 inverse by cofactors; false for a singular matrix.
bool Invert4(const float* m, float* out) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    double det =
        double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] + double(m[3]) * inv[12];
    if (det == 0) return false;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
    return true;
}

// Image of a clip-space point (row vector, no w division) through m.
void MapPoint(const float* m, float x, float y, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + m[12 + c];
}

GR_RoomSizeHook g_roomSize = nullptr;

}  // namespace

void GR_SetRoomSizeHook(GR_RoomSizeHook hook) {
    g_roomSize = hook;
}

void GR_UpdateViewFromMatrices(const float* view, const float* projection, const float* inverseView,
                               const float* inverseViewProj) {
    if (!view || !projection) return;
    if (projection[2 * 4 + 3] != 0) {
        int32_t w = 1, h = 1;
        if (g_roomSize) g_roomSize(&w, &h);
        g_frame.view[0] = g_frame.view[1] = 0;
        g_frame.view[2] = static_cast<float>(w);
        g_frame.view[3] = static_cast<float>(h);
        g_frame.view[4] = 0;
        GR_SetCullRect(0, 0, g_frame.view[2], g_frame.view[3], 0);
        return;
    }
    float iv[16], ivp[16], vp[16];
    if (!inverseView) {
        if (!Invert4(view, iv)) return;
        inverseView = iv;
    }
    if (!inverseViewProj) {
        Matrix_Multiply(vp, view, projection);
        if (!Invert4(vp, ivp)) return;
        inverseViewProj = ivp;
    }
    float l[3], r[3], b[3], t[3];
    MapPoint(inverseViewProj, -1, 0, l);
    MapPoint(inverseViewProj, 1, 0, r);
    MapPoint(inverseViewProj, 0, -1, b);
    MapPoint(inverseViewProj, 0, 1, t);
    auto dist = [](const float* a, const float* c) {
        return std::sqrt((a[0] - c[0]) * (a[0] - c[0]) + (a[1] - c[1]) * (a[1] - c[1]) +
                         (a[2] - c[2]) * (a[2] - c[2]));
    };
    float width = dist(l, r), height = dist(b, t);
    float x = inverseView[12] - width / 2, y = inverseView[13] - height / 2;
    // Measured down the screen (clip y = +1 is the top), so that an unrotated view reads 0 degrees, as
    // GR_SetView made it.
    float v[2] = {b[0] - t[0], b[1] - t[1]};
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    float angle = 0;
    if (len > 0) {
        float cy = v[1] / len;
        cy = cy < -1 ? -1 : (cy > 1 ? 1 : cy);
        angle = std::acos(cy) * 180.0f / kPi;
        if (v[0] / len > 0) angle = 360.0f - angle;
    }
    GR_RecordViewArea(x, y, width, height, angle);
}

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t displayFlags) {
    // The window is made before the device: its client area, as the shared block holds it, caps the
    // size drawn into.
    int32_t clientWidth = 0, clientHeight = 0;
    if (const SharedRunnerBlock* block = SharedRunnerBlock_Get()) {
        clientWidth = __atomic_load_n(&block->clientWidth, __ATOMIC_SEQ_CST);
        clientHeight = __atomic_load_n(&block->clientHeight, __ATOMIC_SEQ_CST);
    }
    if (clientWidth > 0 && width >= clientWidth) width = clientWidth;
    if (clientHeight > 0 && height >= clientHeight) height = clientHeight;
    g_frame.renderWidth = width;
    g_frame.renderHeight = height;
    GR_D3D_InitDisplay(window, width, height, displayFlags);
    float identity[16];
    Matrix_Identity(identity);
    GR_SetMatrix(kMatrixWorld, identity);
    GR_Texture_ForgetAll();
    g_frame.whiteTextureId = -1;  // the table that held it was emptied
    g_frame.whiteTexture = nullptr;
    RenderStateManager::SetDefaults();
    GpuDevice* dev = DisplayDevice.device;
    if (dev) {
        VertexBuilder_SetTextureStage(0);
        StateManager_Reset();
        RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
        GR_D3D_SetTexture(0, nullptr);
        RenderStateManager::SetTextureInterpolation((displayFlags & kDisplayInterpolate) != 0);
        VertexBuilder_Flush();
        RenderStateManager::FlushAll();
        // Over the whole back buffer the clear is the device's own, not a drawn strip, which would
        // build the built-in shaders and a rasteriser variant before anything is drawn.
        SetViewportRecord(0, 0, DisplayDevice.backBufferWidth, DisplayDevice.backBufferHeight);
    }
    GR_D3D_Clear(0, 1.0f, 0, 7);
    if (dev) {
        VertexBuilder_Flush();
        SetViewportRecord(0, 0, g_GRWindow.windowWidth, g_GRWindow.windowHeight);
    }
    GR_SetView(0, 0, static_cast<float>(g_GRWindow.windowWidth), static_cast<float>(g_GRWindow.windowHeight),
               0);
    if (g_frame.whiteTextureId < 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_frame.whiteTextureId = GR_Texture_AddFromPixels(1, 1, &white, 4, kFormatRGBA8);
        if (g_frame.whiteTextureId >= 0) {
            GR_Texture_GetForDraw(g_frame.whiteTextureId, false, false, true, false);
            g_frame.whiteTexture = GR_Texture_GetD3DTexture(g_frame.whiteTextureId);
        }
    }
    // Start-up without a device is a failure the caller must hear about, with the reason.
    if (!dev) {
        MainConsole->Output("Graphics start-up failed: no graphics device could be made (%s)\n",
                            GR_D3D_StartupError().c_str());
        return false;
    }
    return true;
}

void GR_Shutdown() {
    // Every page's own texture (the white one among them) and every surface go with the device: the
    // next start-up only forgets the table, so anything left here would never be freed.
    GR_Texture_FreeAll();
    g_frame.whiteTextureId = -1;
    g_frame.whiteTexture = nullptr;
    // The game's shaders hold device objects too; the next game data load builds the table again.
    Shader_FreeAll();
    GR_D3D_Shutdown();
}

GPUTexture* GR_GetWhiteTexture() {
    return g_frame.whiteTexture;
}

int32_t GR_GetWhiteTextureId() {
    return g_frame.whiteTextureId;
}

bool Start_Frame() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_START_FRAME);
    if (!DisplayDevice.device) return false;
    GR_D3D_BeginScene();
    return true;
}

bool End_Frame(bool present) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_END_FRAME);
    if (!DisplayDevice.device) return false;
    GR_D3D_EndScene();
    if (present) {
        const int64_t start = GR_PacerNow();
        GR_D3D_Present();
        g_frame.presentTime = GR_PacerNow() - start - g_GRPacer.lastWaitDuration;
    } else {
        GR_D3D_WaitForVsync();
        g_frame.presentTime = 0;
    }
    return true;
}

int64_t GR_GetPresentTime() {
    return g_frame.presentTime;
}

void GR_SetRenderSize(int32_t width, int32_t height) {
    if (g_GRWindow.clientWidth > 0 && width > g_GRWindow.clientWidth) width = g_GRWindow.clientWidth;
    if (g_GRWindow.clientHeight > 0 && height > g_GRWindow.clientHeight) height = g_GRWindow.clientHeight;
    if (width == g_frame.renderWidth && height == g_frame.renderHeight) return;
    g_frame.renderWidth = width;
    g_frame.renderHeight = height;
    if (DisplayDevice.device) {
        VertexBuilder_Flush();
        SetViewportRecord(0, 0, width, height);
    }
    GR_SetView(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void GR_GetRenderSize(int32_t* width, int32_t* height) {
    if (width) *width = g_frame.renderWidth;
    if (height) *height = g_frame.renderHeight;
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!DisplayDevice.device) return;
    VertexBuilder_Flush();
    SetViewportRecord(x, y, width, height);
}

void GR_GetViewport(int32_t out[4]) {
    std::memcpy(out, g_frame.viewport, sizeof g_frame.viewport);
}

void GR_RecordViewArea(float x, float y, float w, float h, float angle) {
    g_frame.view[0] = x;
    g_frame.view[1] = y;
    g_frame.view[2] = w;
    g_frame.view[3] = h;
    g_frame.view[4] = angle;
    GR_SetCullRect(x, y, w, h, angle);
}

void GR_SetView(float x, float y, float w, float h, float angle) {
    GR_RecordViewArea(x, y, w, h, angle);
    float view[16], projection[16];
    BuildViewMatrices(x, y, w, h, angle, view, projection);
    GR_SetViewProjMatrices(nullptr, view, projection);
}

void GR_SetViewForRect(float x, float y, float w, float h, float angle) {
    float view[16], projection[16];
    BuildViewMatrices(x, y, w, h, angle, view, projection);
    GR_SetMatrix(kMatrixView, view);
    GR_MarkTargetChanged();
    GR_SetMatrix(kMatrixProjection, projection);
    GR_MarkTargetChanged();
    g_frame.spriteCullingOff = true;
}

void GR_GetView(float out[5]) {
    std::memcpy(out, g_frame.view, sizeof g_frame.view);
}

void GR_SetCullRect(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        g_frame.cull[0] = x - 0.999f;
        g_frame.cull[1] = y - 0.999f;
        g_frame.cull[2] = x + w + 0.999f;
        g_frame.cull[3] = y + h + 0.999f;
        return;
    }
    float s = std::fabs(std::sin(angle * kPi / 180.0f)), c = std::fabs(std::cos(angle * kPi / 180.0f));
    float W = c * w + s * h, H = s * w + c * h;
    g_frame.cull[0] = x + (w - W) / 2;
    g_frame.cull[1] = y + (h - H) / 2;
    g_frame.cull[2] = x + (w + W) / 2;
    g_frame.cull[3] = y + (h + H) / 2;
}

void GR_GetCullRect(float out[4]) {
    std::memcpy(out, g_frame.cull, sizeof g_frame.cull);
}

void GR_ExtractFrustumPlanes(float planes[24], const float m[16]) {
    auto col = [m](int c, int r) { return m[r * 4 + c]; };
    for (int p = 0; p < 6; ++p) {
        float v[4];
        for (int r = 0; r < 4; ++r) {
            float c0 = col(0, r), c1 = col(1, r), c2 = col(2, r), c3 = col(3, r);
            switch (p) {
                case 0:
                    v[r] = c3 + c0;
                    break;  // left
                case 1:
                    v[r] = c3 - c0;
                    break;  // right
                case 2:
                    v[r] = c3 - c1;
                    break;  // top
                case 3:
                    v[r] = c3 + c1;
                    break;  // bottom
                case 4:
                    v[r] = c2;
                    break;  // near
                default:
                    v[r] = c3 - c2;
                    break;  // far
            }
        }
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0)
            for (float& e : v) e /= len;
        std::memcpy(planes + p * 4, v, sizeof v);
    }
}

const float* GR_GetFrustumPlanes() {
    if (g_GRMatricesChanged) {
        float view[16], projection[16], vp[16];
        GR_GetMatrix(kMatrixView, view);
        GR_GetMatrix(kMatrixProjection, projection);
        Matrix_Multiply(vp, view, projection);
        GR_ExtractFrustumPlanes(g_frame.planes, vp);
        g_GRMatricesChanged = false;
    }
    return g_frame.planes;
}

float GR_ClampDepth(float z) {
    return z < -16000.0f ? -16000.0f : (z > 16000.0f ? 16000.0f : z);
}

void GR_SetDepth(float z) {
    GR_SetDepthUnclamped(GR_ClampDepth(z));
}

void GR_SetDepthUnclamped(float z) {
    g_frame.drawDepth = z;
}

float GR_GetDepth() {
    return g_frame.drawDepth;
}

void GR_MarkTargetChanged() {
    g_frame.targetChanged = true;
}

bool GR_ReadPixel(int32_t x, int32_t y, uint32_t* out) {
    int32_t w = 1, h = 1;
    uint32_t kind = kFormatRGBA8;
    uint8_t* px = GR_D3D_ReadScreenPixels(x, y, &w, &h, &kind);
    if (!px) {
        if (out) *out = 0;
        return false;
    }
    uint32_t v = 0;
    std::memcpy(&v, px, std::min<uint32_t>(4, Surface_FormatBytesPerPixel(kind)));
    MemoryManager_Free(px, false);
    if (out) *out = v;
    return true;
}

bool GR_GetSpriteCullingOff() {
    return g_frame.spriteCullingOff;
}

void GR_SetSpriteCullingOff(bool off) {
    g_frame.spriteCullingOff = off;
}
