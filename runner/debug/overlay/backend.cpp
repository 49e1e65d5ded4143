// The overlay's platform and renderer backends: the GUI is fed from the runner's input state and drawn
// through the runner's vertex batcher and render states, not through a separate device path.
#include <imgui.h>

#include <algorithm>

#include "platform/window/codes.h"
#include "runner/debug/overlay/imgui_compat.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/general/general.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/run/run.h"

namespace {

GPUTexture* g_fontTexture = nullptr;

// The most indices one reservation takes: whole triangles within the batcher's limit.
constexpr int32_t kMaxIndicesPerReservation = VertexBuilder_MaxVerts - VertexBuilder_MaxVerts % 3;

}  // namespace

void DebugOverlay_SetScreenCamera(int32_t w, int32_t h) {
    float projection[16], view[16], world[16];
    Matrix_BuildOrtho(projection, static_cast<float>(w), static_cast<float>(-h), 1.0f, 32000.0f);
    Matrix_Identity(world);
    Matrix_Identity(view);
    const float fw = w > 0 ? static_cast<float>(w) : 1.0f, fh = h > 0 ? static_cast<float>(h) : 1.0f;
    // The halves are whole pixels (an odd size rounds toward zero), so pixel edges stay on pixel
    // edges in a window of odd size too.
    view[12] = -static_cast<float>(w / 2) - 1.0f / fw;
    view[13] = -static_cast<float>(h / 2) + 1.0f / fh;
    view[14] = 16000.0f;
    GR_SetViewProjMatrices(world, view, projection);
}

void ScreenSpace_Begin(ScreenSpaceState* s) {
    RenderStateManager::PushState();
    s->depth = RenderStateManager::GetRenderState(kRS_ZEnable);
    s->cull = RenderStateManager::GetRenderState(kRS_CullMode);
    s->lighting = RenderStateManager::GetRenderState(kRS_Lighting);
    s->fog = RenderStateManager::GetRenderState(kRS_FogEnable);
    GR_GetMatrix(kMatrixView, s->view);
    GR_GetMatrix(kMatrixProjection, s->projection);
    DebugOverlay_SetupRenderState(nullptr, 0, 0);
}

void ScreenSpace_End(const ScreenSpaceState& s) {
    // Vertices still waiting go out under the screen-space states they were made for.
    VertexBuilder_Flush();
    RenderStateManager::SetRenderState(kRS_ZEnable, s.depth);
    RenderStateManager::SetRenderState(kRS_CullMode, s.cull);
    RenderStateManager::SetRenderState(kRS_Lighting, s.lighting);
    RenderStateManager::SetRenderState(kRS_FogEnable, s.fog);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
    GR_SetViewProjMatrices(nullptr, s.view, s.projection);
    RenderStateManager::PopState(true);
}

int32_t DebugOverlay_VirtualKeyToImGuiKey(int32_t vk) {
    if (vk >= '0' && vk <= '9') return OverlayKey_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return OverlayKey_A + (vk - 'A');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return OverlayKey_Keypad0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk < VK_F1 + 12) return OverlayKey_F1 + (vk - VK_F1);
    switch (vk) {
        case VK_TAB:
            return OverlayKey_Tab;
        case VK_LEFT:
            return OverlayKey_LeftArrow;
        case VK_RIGHT:
            return OverlayKey_RightArrow;
        case VK_UP:
            return OverlayKey_UpArrow;
        case VK_DOWN:
            return OverlayKey_DownArrow;
        case VK_PRIOR:
            return OverlayKey_PageUp;
        case VK_NEXT:
            return OverlayKey_PageDown;
        case VK_HOME:
            return OverlayKey_Home;
        case VK_END:
            return OverlayKey_End;
        case VK_INSERT:
            return OverlayKey_Insert;
        case VK_DELETE:
            return OverlayKey_Delete;
        case VK_BACK:
            return OverlayKey_Backspace;
        case VK_SPACE:
            return OverlayKey_Space;
        case VK_RETURN:
            return OverlayKey_Enter;
        case VK_ESCAPE:
            return OverlayKey_Escape;
        case VK_PAUSE:
            return OverlayKey_Pause;
        case VK_SNAPSHOT:
            return OverlayKey_PrintScreen;
        case VK_DECIMAL:
            return OverlayKey_KeypadDecimal;
        case VK_DIVIDE:
            return OverlayKey_KeypadDivide;
        case VK_MULTIPLY:
            return OverlayKey_KeypadMultiply;
        case VK_SUBTRACT:
            return OverlayKey_KeypadSubtract;
        case VK_ADD:
            return OverlayKey_KeypadAdd;
        case VK_LSHIFT:
            return OverlayKey_LeftShift;
        case VK_LCONTROL:
            return OverlayKey_LeftCtrl;
        case VK_LMENU:
            return OverlayKey_LeftAlt;
        case VK_LWIN:
            return OverlayKey_LeftSuper;
        case VK_RSHIFT:
            return OverlayKey_RightShift;
        case VK_RCONTROL:
            return OverlayKey_RightCtrl;
        case VK_RMENU:
            return OverlayKey_RightAlt;
        case VK_RWIN:
            return OverlayKey_RightSuper;
        case VK_OEM_1:
            return OverlayKey_Semicolon;
        case VK_OEM_PLUS:
            return OverlayKey_Equal;
        case VK_OEM_COMMA:
            return OverlayKey_Comma;
        case VK_OEM_MINUS:
            return OverlayKey_Minus;
        case VK_OEM_PERIOD:
            return OverlayKey_Period;
        case VK_OEM_2:
            return OverlayKey_Slash;
        case VK_OEM_3:
            return OverlayKey_GraveAccent;
        case VK_OEM_4:
            return OverlayKey_LeftBracket;
        case VK_OEM_5:
            return OverlayKey_Backslash;
        case VK_OEM_6:
            return OverlayKey_RightBracket;
        case VK_OEM_7:
            return OverlayKey_Apostrophe;
        default:
            return OverlayKey_None;
    }
}

void DebugOverlay_FeedInput() {
    ImGuiIO& io = ImGui::GetIO();
    const float scale = g_DebugOverlay.scale > 0 ? g_DebugOverlay.scale : 1.0f;
    io.DisplaySize = ImVec2(static_cast<float>(GR_D3D_GetWindowWidth()) / scale,
                            static_cast<float>(GR_D3D_GetWindowHeight()) / scale);
    // The time between the starts of the last two frames.
    const int64_t delta = g_Run.frameDelta;
    // The library refuses a zero step; the first frame has no previous one to measure from.
    io.DeltaTime = delta > 0 ? static_cast<float>(delta) / 1000000.0f : 1.0f / 60.0f;
    ImGuiCompat_AddMousePosEvent(static_cast<float>(Input_DeviceMouseRawX(0)) / scale,
                                 static_cast<float>(Input_DeviceMouseRawY(0)) / scale);
    for (int32_t b = 0; b < 3; ++b) ImGuiCompat_AddMouseButtonEvent(b, IO_GetMouseButtonDown(b + 1, 0));
    ImGuiCompat_AddMouseWheelEvent(IO_GetWheelDeltaX(0), IO_GetWheelDeltaY(0));
    for (int32_t c = 0; c < 256; ++c) {
        const int32_t key = DebugOverlay_VirtualKeyToImGuiKey(c);
        const bool down = IO_KeyDown(c);
        if (down) {
            ImGuiCompat_AddKeyEvent(OverlayMod_Ctrl, IO_KeyDown(VK_CONTROL));
            ImGuiCompat_AddKeyEvent(OverlayMod_Shift, IO_KeyDown(VK_SHIFT));
            ImGuiCompat_AddKeyEvent(OverlayMod_Alt, IO_KeyDown(VK_MENU));
            ImGuiCompat_AddKeyEvent(OverlayMod_Super, IO_KeyDown(VK_LWIN) || IO_KeyDown(VK_RWIN));
        }
        ImGuiCompat_AddKeyEvent(key, down);
    }
}

void DebugOverlay_AddInputCharacter(int32_t code) {
    if (!g_OverlayFrame.initialised) return;
    ImGui::GetIO().AddInputCharacterUTF16(static_cast<ImWchar16>(code));
}

void DebugOverlay_CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!pixels || width <= 0 || height <= 0) return;
    TextureInfo info;
    g_fontTexture = GR_D3D_CreateTextureFromPixels(pixels, static_cast<size_t>(width) * height * 4, width,
                                                   height, &info, kFormatRGBA8);
    io.Fonts->SetTexID(static_cast<ImTextureID>(g_fontTexture));
}

GPUTexture* DebugOverlay_FontTexture() {
    return g_fontTexture;
}

void DebugOverlay_ForgetFontTexture() {
    if (g_fontTexture) {
        VertexBuilder_ForgetTexture(g_fontTexture);
        GR_D3D_FreeTexture(g_fontTexture);
    }
    g_fontTexture = nullptr;
    if (g_OverlayFrame.initialised) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void DebugOverlay_SetupRenderState(ImDrawData*, int32_t, int32_t) {
    DebugOverlay_SetScreenCamera(GR_D3D_GetWindowWidth(), GR_D3D_GetWindowHeight());
    RenderStateManager::SetRenderState(kRS_CullMode, 0);
    RenderStateManager::SetRenderState(kRS_ZEnable, 0);
    RenderStateManager::SetRenderState(kRS_Lighting, 0);
    RenderStateManager::SetRenderState(kRS_FogEnable, 0);
    RenderStateManager::SetRenderState(kRS_AlphaBlendEnable, 1);
}

void DebugOverlay_RenderDrawData(ImDrawData* data) {
    if (!data) return;
    const int32_t fbWidth = static_cast<int32_t>(data->DisplaySize.x * data->FramebufferScale.x);
    const int32_t fbHeight = static_cast<int32_t>(data->DisplaySize.y * data->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;
    ScreenSpaceState saved;
    ScreenSpace_Begin(&saved);
    const ImVec2 offset = data->DisplayPos;
    const ImVec2 scale = data->FramebufferScale;
    for (int32_t n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (int32_t c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    DebugOverlay_SetupRenderState(data, fbWidth, fbHeight);
                else
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            const float minX = (cmd.ClipRect.x - offset.x) * scale.x,
                        minY = (cmd.ClipRect.y - offset.y) * scale.y;
            const float maxX = (cmd.ClipRect.z - offset.x) * scale.x,
                        maxY = (cmd.ClipRect.w - offset.y) * scale.y;
            if (maxX <= minX || maxY <= minY) continue;
            VertexBuilder_Flush();
            GR_D3D_SetScissor(static_cast<int32_t>(minX), static_cast<int32_t>(minY),
                              static_cast<int32_t>(maxX - minX), static_cast<int32_t>(maxY - minY));
            auto* texture = static_cast<GPUTexture*>(cmd.TextureId);
            const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
            // Vertices are expanded from the indices, so no index buffer is needed.
            for (int32_t done = 0; done < static_cast<int32_t>(cmd.ElemCount);) {
                const int32_t n =
                    std::min<int32_t>(static_cast<int32_t>(cmd.ElemCount) - done, kMaxIndicesPerReservation);
                auto* out = static_cast<VertexTextured*>(
                    VertexBuilder_AllocVerts(kPrimTriangleList, texture, kVertexFormatTextured, n));
                if (!out) break;
                for (int32_t k = 0; k < n; ++k) {
                    const ImDrawVert& v = vertices[indices[done + k]];
                    out[k] =
                        VertexTextured_At(v.pos.x * scale.x, v.pos.y * scale.y, 0.0f, v.col, v.uv.x, v.uv.y);
                }
                done += n;
            }
        }
    }
    ScreenSpace_End(saved);
    GR_D3D_SetScissor(0, 0, GR_D3D_GetWindowWidth(), GR_D3D_GetWindowHeight());
}
