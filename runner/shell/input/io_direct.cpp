#include "runner/shell/input/io_direct.h"

#include "platform/window/window.h"

namespace {

uint8_t g_injectedKeys[255];
bool g_virtualKeyboardShown = true;

bool Injectable(int32_t key) {
    return key >= 1 && key <= 254;
}

void InjectKey(int32_t key, bool down) {
    OsWindow_InjectKey(OsWindow_Main(), key, down);
}

}  // namespace

bool IO_KeyDownDirect(int32_t key) {
    if (key == 0) return false;
    if (key != 1) return OsWindow_GetKeyState(key) < 0;
    // Any key: codes 1-7 are mouse buttons and cancel, 255 is no key.
    for (int k = 8; k <= 254; ++k)
        if (OsWindow_GetKeyState(k) < 0) return true;
    return false;
}

bool IO_GetNumLock() {
    // Positive: toggled on and not being held.
    return OsWindow_GetKeyState(VK_NUMLOCK) > 0;
}

void IO_SetNumLock(bool on) {
    if (IO_GetNumLock() == on) return;
    InjectKey(VK_NUMLOCK, true);
    InjectKey(VK_NUMLOCK, false);
}

void IO_PressKey(int32_t virtualKey) {
    if (!Injectable(virtualKey)) return;
    InjectKey(virtualKey, true);
    g_injectedKeys[virtualKey] = 1;
}

void IO_ReleaseKey(int32_t virtualKey) {
    if (!Injectable(virtualKey)) return;
    InjectKey(virtualKey, false);
    g_injectedKeys[virtualKey] = 0;
}

bool IO_IsKeyInjected(int32_t virtualKey) {
    return Injectable(virtualKey) && g_injectedKeys[virtualKey];
}

void IO_ReleaseInjectedKeys() {
    for (int k = 1; k <= 254; ++k)
        if (g_injectedKeys[k]) IO_ReleaseKey(k);
}

// The window layer keeps no input-method context apart from the window, so showing and hiding
// the on-screen keyboard only changes what keyboard_virtual_status reports.
void IO_VirtualKeyboardShow() {
    g_virtualKeyboardShown = true;
}
void IO_VirtualKeyboardHide() {
    g_virtualKeyboardShown = false;
}
bool IO_VirtualKeyboardShown() {
    return g_virtualKeyboardShown;
}

bool Window_HasFocus() {
    OsWindow* w = OsWindow_Main();
    return w && OsWindow_HasFocus(w);
}
