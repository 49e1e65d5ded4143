// What the FlexPanel window drew, for the overlay's unit and end-to-end tests.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "runner/debug/overlay/flex_panel_view.h"

// The colours of the node boxes in the window's last drawing, in drawing order (runs of one colour
// count once).
inline std::vector<uint32_t> FlexPanelBoxColours() {
    std::vector<uint32_t> out;
    ImGuiWindow* window = ImGui::FindWindowByName("FlexPanel");
    if (!window) return out;
    const uint32_t* begin = std::begin(kFlexPanelNodeColours);
    const uint32_t* end = std::end(kFlexPanelNodeColours);
    for (const ImDrawVert& v : window->DrawList->VtxBuffer)
        if (std::find(begin, end, v.col) != end && (out.empty() || out.back() != v.col)) out.push_back(v.col);
    return out;
}

// The first n node colours: what a tree of n nodes is drawn in.
inline std::vector<uint32_t> FirstNodeColours(size_t n) {
    return std::vector<uint32_t>(kFlexPanelNodeColours, kFlexPanelNodeColours + n);
}
