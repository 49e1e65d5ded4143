#include "runner/debug/overlay/imgui_compat.h"

void ImGuiCompat_SetupKeyMap() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = OverlayKey_Tab;
    io.KeyMap[ImGuiKey_LeftArrow] = OverlayKey_LeftArrow;
    io.KeyMap[ImGuiKey_RightArrow] = OverlayKey_RightArrow;
    io.KeyMap[ImGuiKey_UpArrow] = OverlayKey_UpArrow;
    io.KeyMap[ImGuiKey_DownArrow] = OverlayKey_DownArrow;
    io.KeyMap[ImGuiKey_PageUp] = OverlayKey_PageUp;
    io.KeyMap[ImGuiKey_PageDown] = OverlayKey_PageDown;
    io.KeyMap[ImGuiKey_Home] = OverlayKey_Home;
    io.KeyMap[ImGuiKey_End] = OverlayKey_End;
    io.KeyMap[ImGuiKey_Insert] = OverlayKey_Insert;
    io.KeyMap[ImGuiKey_Delete] = OverlayKey_Delete;
    io.KeyMap[ImGuiKey_Backspace] = OverlayKey_Backspace;
    io.KeyMap[ImGuiKey_Space] = OverlayKey_Space;
    io.KeyMap[ImGuiKey_Enter] = OverlayKey_Enter;
    io.KeyMap[ImGuiKey_Escape] = OverlayKey_Escape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = OverlayKey_Enter;
    io.KeyMap[ImGuiKey_A] = OverlayKey_A;
    io.KeyMap[ImGuiKey_C] = OverlayKey_A + ('C' - 'A');
    io.KeyMap[ImGuiKey_V] = OverlayKey_A + ('V' - 'A');
    io.KeyMap[ImGuiKey_X] = OverlayKey_A + ('X' - 'A');
    io.KeyMap[ImGuiKey_Y] = OverlayKey_A + ('Y' - 'A');
    io.KeyMap[ImGuiKey_Z] = OverlayKey_A + ('Z' - 'A');
}

void ImGuiCompat_AddKeyEvent(int32_t key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    switch (key) {
        case OverlayKey_None:
            return;
        case OverlayMod_Ctrl:
            io.KeyCtrl = down;
            return;
        case OverlayMod_Shift:
            io.KeyShift = down;
            return;
        case OverlayMod_Alt:
            io.KeyAlt = down;
            return;
        case OverlayMod_Super:
            io.KeySuper = down;
            return;
        default:
            if (key > 0 && key < OverlayKey_Count) io.KeysDown[key] = down;
    }
}

void ImGuiCompat_AddMousePosEvent(float x, float y) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
}

void ImGuiCompat_AddMouseButtonEvent(int32_t button, bool down) {
    if (button >= 0 && button < 5) ImGui::GetIO().MouseDown[button] = down;
}

void ImGuiCompat_AddMouseWheelEvent(float horizontal, float vertical) {
    ImGuiIO& io = ImGui::GetIO();
    io.MouseWheelH += horizontal;
    io.MouseWheel += vertical;
}

bool ImGuiCompat_IsKeyPressed(int32_t key, bool repeat) {
    return key > 0 && key < OverlayKey_Count && ImGui::IsKeyPressed(key, repeat);
}

void ImGuiCompat_SeparatorText(const char* label, float align) {
    const char* text = label ? label : "";
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float gap = style.ItemSpacing.x;
    const float room = width - size.x - 2 * gap;
    const float textX = pos.x + gap + (room > 0 ? room * align : 0);
    const float lineY = pos.y + size.y * 0.5f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Separator);
    if (textX - gap > pos.x) list->AddLine(ImVec2(pos.x, lineY), ImVec2(textX - gap, lineY), colour);
    if (textX + size.x + gap < pos.x + width)
        list->AddLine(ImVec2(textX + size.x + gap, lineY), ImVec2(pos.x + width, lineY), colour);
    list->AddText(ImVec2(textX, pos.y), ImGui::GetColorU32(ImGuiCol_Text), text);
    ImGui::Dummy(ImVec2(width, size.y));
}
