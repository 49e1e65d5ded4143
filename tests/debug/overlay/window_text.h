// The text an overlay window renders, drawn once in an overlay frame of its own. The GUI's log
// ends at a window's end and goes to the clipboard, so it is taken per window.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "runner/debug/overlay/overlay.h"

inline std::string OverlayWindow_DrawnText(const char* name) {
    static std::string captured;
    captured.clear();
    DebugOverlay_BeginFrame();
    ImGuiIO& io = ImGui::GetIO();
    auto* savedSet = io.SetClipboardTextFn;
    io.SetClipboardTextFn = [](void*, const char* text) { captured += text; };
    for (ZVDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next)
        if (std::strcmp(w->name, name) == 0) {
            ImGui::LogToClipboard();
            w->PrepareWindow();
            w->Draw();
            if (GImGui->LogEnabled) ImGui::LogFinish();
            break;
        }
    io.SetClipboardTextFn = savedSet;
    DebugOverlay_EndFrame();
    return captured;
}
