#include "runner/debug/overlay/virtual_keys_draw.h"

#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"
#include "runner/shell/input/virtual_keys.h"

namespace {

ScreenSpaceState g_saved;

}  // namespace

void VirtualKeys_BeginDraw(GPUTexture* texture) {
    ScreenSpace_Begin(&g_saved);
    GR_D3D_SetTexture(0, texture);
}

void VirtualKeys_EndDraw() {
    VertexBuilder_Flush();
    GR_D3D_SetTexture(0, nullptr);
    ScreenSpace_End(g_saved);
}

void IO_DrawVirtualKeys() {
    const VirtualKey* keys = VirtualKey_Table();
    if (!keys) return;
    int32_t shown = 0;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i)
        if ((keys[i].flags & kVirtualKeyInUse) && (keys[i].flags & kVirtualKeyShown)) ++shown;
    if (shown == 0) return;

    const float windowWidth = static_cast<float>(GR_Window_GetClientWidth());
    const float windowHeight = static_cast<float>(GR_Window_GetClientHeight());
    // Keys are placed in GUI space: the set GUI size, else the window's.
    float guiWidth = g_GRGui.width > 0 ? g_GRGui.width : windowWidth;
    float guiHeight = g_GRGui.height > 0 ? g_GRGui.height : windowHeight;
    if (guiWidth <= 0 || guiHeight <= 0) return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    const float offsetX = static_cast<float>(left), offsetY = static_cast<float>(top);
    const float scaleX = (windowWidth - 2 * offsetX) / guiWidth, scaleY = (windowHeight - 2 * offsetY) / guiHeight;

    VirtualKeys_BeginDraw(GR_GetWhiteTexture());
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, GR_GetWhiteTexture(), kVertexFormatTextured, 6 * shown));
    if (out) {
        constexpr uint32_t kWhite = 0xffffffffu;
        for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
            const VirtualKey& k = keys[i];
            if (!(k.flags & kVirtualKeyInUse) || !(k.flags & kVirtualKeyShown)) continue;
            const float x0 = k.left * scaleX + offsetX, y0 = k.top * scaleY + offsetY;
            const float x1 = k.right * scaleX + offsetX, y1 = k.bottom * scaleY + offsetY;
            *out++ = VertexTextured_At(x0, y0, 0.0f, kWhite, 0, 0);
            *out++ = VertexTextured_At(x1, y0, 0.0f, kWhite, 1, 0);
            *out++ = VertexTextured_At(x0, y1, 0.0f, kWhite, 0, 1);
            *out++ = VertexTextured_At(x1, y0, 0.0f, kWhite, 1, 0);
            *out++ = VertexTextured_At(x1, y1, 0.0f, kWhite, 1, 1);
            *out++ = VertexTextured_At(x0, y1, 0.0f, kWhite, 0, 1);
        }
    }
    VirtualKeys_EndDraw();
}
