// The FlexPanel window's Draw: the editor in the left column, the laid-out tree in the right one.
#include "runner/debug/overlay/flex_panel_view.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/debug/overlay/windows.h"
#include "runner/world/flex/flex_node.h"

namespace {

const char kDefaultLayout[] = R"({
    "width": 250,
    "height": 475,
    "padding": 10,
    "nodes": [
        {
            "flex": 1,
            "rowGap": 10,
            "nodes": [
                { "height": 60 },
                { "flex": 1, "marginInline": 10 },
                { "flex": 2, "marginInline": 10 },
                {
                    "position": "absolute",
                    "width": "100%",
                    "bottom": 0,
                    "height": 64,
                    "flexDirection": "row",
                    "alignItems": "center",
                    "justifyContent": "space-around",
                    "nodes": [
                        { "width": 40, "height": 40 },
                        { "width": 40, "height": 40 },
                        { "width": 40, "height": 40 },
                        { "width": 40, "height": 40 }
                    ]
                }
            ]
        }
    ]
}
)";

void MeasureBelow(YGNodeConstRef node, float x, float y, int32_t* maxX, int32_t* maxY) {
    const size_t n = YGNodeGetChildCount(node);
    for (size_t i = 0; i < n; ++i) {
        YGNodeConstRef child = YGNodeGetChild(const_cast<YGNodeRef>(node), i);
        const float cx = x + YGNodeLayoutGetLeft(child), cy = y + YGNodeLayoutGetTop(child);
        *maxX = std::max(*maxX, static_cast<int32_t>(cx + YGNodeLayoutGetWidth(child)));
        *maxY = std::max(*maxY, static_cast<int32_t>(cy + YGNodeLayoutGetHeight(child)));
        MeasureBelow(child, cx, cy, maxX, maxY);
    }
}

}  // namespace

const uint32_t kFlexPanelNodeColours[14] = {0xff808080, 0xff000080, 0xff008000, 0xff800000, 0xff008080,
                                            0xff808000, 0xff800080, 0xffc0c0c0, 0xff0000c0, 0xff00c000,
                                            0xffc00000, 0xff00c0c0, 0xffc0c000, 0xffc000c0};

void DebugFlexPanel_MeasureExtent(YGNodeConstRef root, int32_t* maxX, int32_t* maxY) {
    *maxX = *maxY = -1;
    if (root) MeasureBelow(root, YGNodeLayoutGetLeft(root), YGNodeLayoutGetTop(root), maxX, maxY);
}

float DebugFlexPanel_FitScale(int32_t maxX, int32_t maxY, float availableX, float availableY) {
    float s = 1.0f;
    // An empty extent needs no scaling (and is never divided by).
    if (maxX > 0 && static_cast<float>(maxX) > availableX) s = availableX / static_cast<float>(maxX);
    if (maxY > 0 && static_cast<float>(maxY) > availableY) s *= availableY / static_cast<float>(maxY);
    return s;
}

int32_t DebugFlexPanel_DrawNode(YGNodeConstRef node, const ImVec2& origin, ImDrawList* list, float scale,
                                int32_t counter) {
    const ImVec2 topLeft(origin.x + YGNodeLayoutGetLeft(node) * scale,
                         origin.y + YGNodeLayoutGetTop(node) * scale);
    const ImVec2 bottomRight(topLeft.x + YGNodeLayoutGetWidth(node) * scale,
                             topLeft.y + YGNodeLayoutGetHeight(node) * scale);
    list->AddRectFilled(topLeft, bottomRight, kFlexPanelNodeColours[counter % 14]);
    list->AddRect(topLeft, bottomRight, 0xff000000u, 0.0f, 0, 1.0f);
    ++counter;
    const size_t n = YGNodeGetChildCount(const_cast<YGNodeRef>(node));
    for (size_t i = 0; i < n; ++i)
        counter = DebugFlexPanel_DrawNode(YGNodeGetChild(const_cast<YGNodeRef>(node), i), topLeft, list,
                                          scale, counter);
    return counter;
}

ZVFlexPanelView::ZVFlexPanelView() : ZVDebugWindowBase("FlexPanel", kDebugWindowFlexPanel) {
    source = new char[kSourceCapacity];
    std::snprintf(source, kSourceCapacity, "%s", kDefaultLayout);
}

ZVFlexPanelView::~ZVFlexPanelView() {
    delete[] source;
}

void ZVFlexPanelView::KeepRoot() {
    if (root && rootGeneration_ == FlexPanel_TableGeneration() && FlexPanel_GetNode(rootId_) == root) return;
    root = FlexPanel_NewNode();
    const FlexNodeInfo* info = FlexPanel_Info(root);
    rootId_ = info ? info->id : -1;
    rootGeneration_ = FlexPanel_TableGeneration();
    changed = true;
}

void ZVFlexPanelView::Apply() {
    errorText.clear();
    std::vector<YGNodeRef> before;
    for (size_t i = 0; i < YGNodeGetChildCount(root); ++i) before.push_back(YGNodeGetChild(root, i));
    // Text that is no JSON leaves the tree with the last layout that parsed.
    FlexPanel_ApplyJson(root, source, &errorText);
    // Children a new "nodes" list replaced are the window's own: they go rather than stay in the table.
    for (YGNodeRef child : before)
        if (YGNodeGetParent(child) != root) FlexPanel_DeleteNode(child, true);
}

void ZVFlexPanelView::Draw() {
    KeepRoot();
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("FlexPanel", &open)) {
        ImGui::Columns(2);
        ImGui::BeginGroup();
        const ImVec2 a = ImGui::GetContentRegionAvail();
        // The editor is left out on a frame that applies the source (the first among them).
        if (!changed && ImGui::InputTextMultiline(
                            "##flexpanelsource", source, static_cast<size_t>(sourceCapacity),
                            ImVec2(-FLT_MIN, a.y - ImGui::GetFontSize()), ImGuiInputTextFlags_AllowTabInput))
            changed = true;
        if (changed && root) {
            Apply();
            changed = false;
        }
        ImGui::Text("%s", errorText.empty() ? "ok" : errorText.c_str());
        ImGui::EndGroup();
        ImGui::NextColumn();
        const ImVec2 b = ImGui::GetContentRegionAvail();
        if (root) {
            YGNodeCalculateLayout(root, 1920, 1080, YGDirectionLTR);
            int32_t maxX = -1, maxY = -1;
            DebugFlexPanel_MeasureExtent(root, &maxX, &maxY);
            DebugFlexPanel_DrawNode(root, ImGui::GetCursorScreenPos(), ImGui::GetWindowDrawList(),
                                    DebugFlexPanel_FitScale(maxX, maxY, b.x, b.y), 0);
        }
    }
    SaveCollapsedState();
    ImGui::End();
}

ZVDebugWindowBase* DebugOverlay_MakeFlexPanelWindow() {
    return new ZVFlexPanelView();
}
