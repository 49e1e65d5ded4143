// The few calls the overlay makes that the packaged GUI library (1.86) does not have yet, written over
// what it does have: named keys with input events, the key modifiers, a separator with a caption,
// tab stops and overlapping tree nodes.
#pragma once

#include <imgui.h>

#include <cstdint>

// Named keys. The packaged library reads keys from io.KeysDown indexed by the application's own
// numbers, so these numbers are those indices; io.KeyMap points the library's navigation keys at them.
enum OverlayKey : int32_t {
    OverlayKey_None = 0,
    OverlayKey_Tab,
    OverlayKey_LeftArrow,
    OverlayKey_RightArrow,
    OverlayKey_UpArrow,
    OverlayKey_DownArrow,
    OverlayKey_PageUp,
    OverlayKey_PageDown,
    OverlayKey_Home,
    OverlayKey_End,
    OverlayKey_Insert,
    OverlayKey_Delete,
    OverlayKey_Backspace,
    OverlayKey_Space,
    OverlayKey_Enter,
    OverlayKey_Escape,
    OverlayKey_Pause,
    OverlayKey_PrintScreen,
    OverlayKey_0,                            // 0 ... 9 follow in order
    OverlayKey_A = OverlayKey_0 + 10,        // A ... Z follow in order
    OverlayKey_Keypad0 = OverlayKey_A + 26,  // Keypad0 ... Keypad9 follow in order
    OverlayKey_KeypadDecimal = OverlayKey_Keypad0 + 10,
    OverlayKey_KeypadDivide,
    OverlayKey_KeypadMultiply,
    OverlayKey_KeypadSubtract,
    OverlayKey_KeypadAdd,
    OverlayKey_F1,  // F1 ... F12 follow in order
    OverlayKey_LeftShift = OverlayKey_F1 + 12,
    OverlayKey_LeftCtrl,
    OverlayKey_LeftAlt,
    OverlayKey_LeftSuper,
    OverlayKey_RightShift,
    OverlayKey_RightCtrl,
    OverlayKey_RightAlt,
    OverlayKey_RightSuper,
    OverlayKey_Semicolon,
    OverlayKey_Equal,
    OverlayKey_Comma,
    OverlayKey_Minus,
    OverlayKey_Period,
    OverlayKey_Slash,
    OverlayKey_GraveAccent,
    OverlayKey_LeftBracket,
    OverlayKey_Backslash,
    OverlayKey_RightBracket,
    OverlayKey_Apostrophe,
    OverlayKey_Count,
    // Modifier pseudo-keys: they set the io's modifier flags rather than a key.
    OverlayMod_Ctrl = 0x1000,
    OverlayMod_Shift,
    OverlayMod_Alt,
    OverlayMod_Super,
};

// Points the library's own key enum at the named keys above (once per context).
void ImGuiCompat_SetupKeyMap();
// The input events of newer versions, written straight into the io.
void ImGuiCompat_AddKeyEvent(int32_t key, bool down);
void ImGuiCompat_AddMousePosEvent(float x, float y);
void ImGuiCompat_AddMouseButtonEvent(int32_t button, bool down);
void ImGuiCompat_AddMouseWheelEvent(float horizontal, float vertical);
bool ImGuiCompat_IsKeyPressed(int32_t key, bool repeat);

// A horizontal line with a caption placed at align (0 start, 0.5 centre, 1 end) of the line.
void ImGuiCompat_SeparatorText(const char* label, float align);

inline void ImGuiCompat_PushTabStop(bool on) {
    ImGui::PushAllowKeyboardFocus(on);
}
inline void ImGuiCompat_PopTabStop() {
    ImGui::PopAllowKeyboardFocus();
}
constexpr ImGuiTreeNodeFlags ImGuiCompat_TreeNodeAllowOverlap = ImGuiTreeNodeFlags_AllowItemOverlap;
