#include "runner/debug/overlay/virtual_keys_draw.h"

#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"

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
