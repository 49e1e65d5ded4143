// The Texture window: any texture page with its size, group and mip count, drawn on a checkerboard
// (or with its alpha as grey levels) with point sampling, and a magnifying tooltip under the mouse.
#include <imgui.h>

#include <algorithm>

#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texgroup/texture_group.h"

namespace {

class ZVTextureView final : public ZVDebugWindowBase {
  public:
    ZVTextureView() : ZVDebugWindowBase("Texture", kDebugWindowTexture) {}
    void Draw() override;

    int32_t textureIndex = 0;
    bool gridEnable = true;
    bool drawAlphaEnable = false;
    bool tooltipZoomEnable = true;
    int32_t savedBlend[4] = {};    // source, source alpha, destination, destination alpha
    int32_t savedFilters[2] = {};  // magnification, minification of stage 0
    float dark[3] = {0.125f, 0.125f, 0.125f};
    float light[3] = {0.5f, 0.5f, 0.5f};
    int32_t zoom = 1;

  private:
    void DrawPageArea(TexturePage* page);
};

ZVTextureView* Owner(const ImDrawCmd* cmd) {
    return static_cast<ZVTextureView*>(cmd->UserCallbackData);
}

// What was batched before a callback is drawn with the states it was made under.
void DebugTexture_SaveSamplers(const ImDrawList*, const ImDrawCmd* cmd) {
    VertexBuilder_Flush();
    ZVTextureView* w = Owner(cmd);
    w->savedFilters[0] = static_cast<int32_t>(RenderStateManager::GetSamplerState(0, kSS_MagFilter));
    w->savedFilters[1] = static_cast<int32_t>(RenderStateManager::GetSamplerState(0, kSS_MinFilter));
    RenderStateManager::SetSamplerState(0, kSS_MagFilter, 0);
    RenderStateManager::SetSamplerState(0, kSS_MinFilter, 0);
}

constexpr int32_t kBlendStates[4] = {kRS_SrcBlend, kRS_SrcBlendAlpha, kRS_DestBlend, kRS_DestBlendAlpha};

void DebugTexture_SaveBlend(const ImDrawList*, const ImDrawCmd* cmd) {
    ZVTextureView* w = Owner(cmd);
    for (int32_t i = 0; i < 4; ++i)
        w->savedBlend[i] = static_cast<int32_t>(RenderStateManager::GetRenderState(kBlendStates[i]));
}

// The image darkens the white underlay by its alpha, showing the alpha channel as grey levels.
void DebugTexture_SetAlphaBlend(const ImDrawList*, const ImDrawCmd*) {
    VertexBuilder_Flush();
    const uint32_t factors[4] = {1, 1, 5, 2};
    for (int32_t i = 0; i < 4; ++i) RenderStateManager::SetRenderState(kBlendStates[i], factors[i]);
}

void DebugTexture_RestoreBlend(const ImDrawList*, const ImDrawCmd* cmd) {
    VertexBuilder_Flush();
    ZVTextureView* w = Owner(cmd);
    for (int32_t i = 0; i < 4; ++i)
        RenderStateManager::SetRenderState(kBlendStates[i], static_cast<uint32_t>(w->savedBlend[i]));
}

void DebugTexture_RestoreSamplers(const ImDrawList*, const ImDrawCmd* cmd) {
    VertexBuilder_Flush();
    ZVTextureView* w = Owner(cmd);
    RenderStateManager::SetSamplerState(0, kSS_MagFilter, static_cast<uint32_t>(w->savedFilters[0]));
    RenderStateManager::SetSamplerState(0, kSS_MinFilter, static_cast<uint32_t>(w->savedFilters[1]));
}

uint32_t Packed(const float c[3]) {
    auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
    return channel(c[0]) | channel(c[1]) << 8 | channel(c[2]) << 16 | 0xFF000000u;
}

// Squares of side s from the top left, the first light; the last ones may overhang the edges.
void Checkerboard(ImDrawList* list, ImVec2 p, float w, float h, float s, uint32_t lightColour,
                  uint32_t darkColour) {
    int32_t row = 0;
    for (float y = 0; y < h; y += s, ++row) {
        int32_t column = 0;
        for (float x = 0; x < w; x += s, ++column)
            list->AddRectFilled(ImVec2(p.x + x, p.y + y), ImVec2(p.x + x + s, p.y + y + s),
                                (row + column) % 2 == 0 ? lightColour : darkColour);
    }
}

// The page drawn at p over size, texture coordinates uv0 ... uv1, between the state callbacks.
template <typename DrawImage>
void DrawPage(ZVTextureView* view, ImDrawList* list, ImVec2 p, ImVec2 size, float square, DrawImage image) {
    list->AddCallback(DebugTexture_SaveSamplers, view);
    list->AddCallback(DebugTexture_SaveBlend, view);
    if (view->gridEnable)
        Checkerboard(list, p, size.x, size.y, square, Packed(view->light), Packed(view->dark));
    if (view->drawAlphaEnable) {
        list->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), 0xFFFFFFFFu);
        list->AddCallback(DebugTexture_SetAlphaBlend, view);
    }
    image();
    list->AddCallback(DebugTexture_RestoreBlend, view);
    list->AddCallback(DebugTexture_RestoreSamplers, view);
}

void ZVTextureView::DrawPageArea(TexturePage* page) {
    const int32_t contentWidth =
        static_cast<int32_t>(ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x);
    const int32_t d = TextureView_DisplayWidth(contentWidth);
    // A page without a size has nothing to scale.
    if (d <= 0 || page->width <= 0 || !page->texture) return;
    const float dw = static_cast<float>(d);
    const float dh = static_cast<float>(page->height) * dw / static_cast<float>(page->width);
    ImTextureID texture = static_cast<ImTextureID>(page->texture);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    DrawPage(this, list, p, ImVec2(dw, dh), 32, [&] {
        list->AddImage(texture, p, ImVec2(p.x + dw, p.y + dh), ImVec2(0, 0), ImVec2(1, 1), 0xFFFFFFFFu);
    });
    ImGui::Dummy(ImVec2(dw, dh));
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (!tooltipZoomEnable || mouse.x < p.x || mouse.y < p.y || mouse.x >= p.x + dw || mouse.y >= p.y + dh)
        return;
    const float v = static_cast<float>(1 << zoom);
    const float w = 128.0f / v;
    const ImVec2 q(std::clamp(mouse.x - p.x - w / 2, 0.0f, std::max(dw - w, 0.0f)),
                   std::clamp(mouse.y - p.y - w / 2, 0.0f, std::max(dh - w, 0.0f)));
    const float h = std::min(v * 64.0f, 256.0f);
    ImGui::BeginTooltip();
    ImDrawList* tip = ImGui::GetWindowDrawList();
    const ImVec2 t = ImGui::GetCursorScreenPos();
    DrawPage(this, tip, t, ImVec2(h, h), 16, [&] {
        ImGui::Image(texture, ImVec2(h, h), ImVec2(q.x / dw, q.y / dh),
                     ImVec2((q.x + w) / dw, (q.y + w) / dh), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
    });
    ImGui::EndTooltip();
}

void ZVTextureView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Textures", &open)) {
        ImGui::Columns(2);
        TexturePage* page = GR_Texture_GetForDraw(textureIndex, false, false, false, true);
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        ImGui::SliderInt("##1", &textureIndex, 0, GR_Texture_Count() - 1, "%d");
        ImGui::NextColumn();
        if (!page) {
            ImGui::TextUnformatted("texture is NULL");
        } else {
            const TextureGroup* group = TextureGroup_Get(page->group);
            OverlayRow("width", "%d", page->width);
            OverlayRow("height", "%d", page->height);
            OverlayRow("group", "%s", group ? group->name.c_str() : "<unknown>");
            OverlayRow("index in group", "%d", page->groupSlot);
            OverlayRow("num mips", "%d", page->mipLevels);
            ImGui::Columns(1);
            ImGui::Checkbox("Grid Enable", &gridEnable);
            ImGui::SameLine();
            ImGui::ColorEdit3("dark", dark, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::ColorEdit3("light", light, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::Checkbox("Draw Alpha Enable", &drawAlphaEnable);
            ImGui::SameLine();
            ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoomEnable);
            ImGui::TextUnformatted("zoom");
            ImGui::SameLine();
            ImGui::SliderInt("##2", &zoom, 1, 5, "%d");
            zoom = std::clamp(zoom, 1, 5);
            DrawPageArea(page);
        }
    }
    SaveCollapsedState();
    ImGui::End();
}

}  // namespace

int32_t TextureView_DisplayWidth(int32_t contentWidth) {
    int32_t d = 1;
    while (d < contentWidth && d < (1 << 29)) d <<= 1;
    return d / 2;
}

ZVDebugWindowBase* DebugOverlay_MakeTextureWindow() {
    return new ZVTextureView();
}
