#include "runner/shell/input/io_messages.h"

#include <cmath>

#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"

namespace {

// The picture's pixel under a pixel of the window's client area: the window may show the picture
// stretched (a window manager gave the window another size than the picture's), and the pointer
// must answer where the picture shows things. The window pixel's middle is taken.
void OntoPicture(int32_t* x, int32_t* y) {
    const InputHooks& hooks = Input_Hooks();
    if (!hooks.clientToPicture) return;
    float sx = 1.0f, sy = 1.0f;
    hooks.clientToPicture(&sx, &sy);
    if (sx != 1.0f) *x = static_cast<int32_t>(std::floor((static_cast<float>(*x) + 0.5f) * sx));
    if (sy != 1.0f) *y = static_cast<int32_t>(std::floor((static_cast<float>(*y) + 0.5f) * sy));
}

bool PointerMessage(uint32_t message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
        case WM_MOUSEMOVE:
            return true;
        default:
            return false;
    }
}

int32_t Modifiers() {
    int32_t m = 0;
    if (OsWindow_GetKeyState(VK_SHIFT) < 0) m |= kIOModifierShift;
    if (OsWindow_GetKeyState(VK_MENU) < 0) m |= kIOModifierAlt;
    if (OsWindow_GetKeyState(VK_CONTROL) < 0) m |= kIOModifierControl;
    return m;
}

void Key(const OsMessage& msg, bool down) {
    const int32_t vk = static_cast<int32_t>(msg.wParam);
    if (vk == 229 || vk == 242) return;  // input-method processing, not keys
    const int32_t mods = Modifiers();
    const bool repeat = (msg.lParam & KF_REPEAT_BIT) != 0;
    const bool extended = (msg.lParam & KF_EXTENDED_BIT) != 0;
    auto send = [&](int32_t code) {
        if (down)
            IO_OnKeyDown(code, mods, repeat);
        else
            IO_OnKeyUp(code, mods);
    };
    send(vk);
    // The generic modifier comes with its sided code, which games may test as well.
    if (vk == VK_CONTROL) send(extended ? VK_RCONTROL : VK_LCONTROL);
    if (vk == VK_MENU) send(extended ? VK_RMENU : VK_LMENU);
}

int32_t XButton(const OsMessage& msg) {
    return OsHiWord(msg.wParam) == XBUTTON2 ? 5 : 4;
}

int FindPointerSlot(int32_t pointerId) {
    for (int i = 0; i < kTouchSlotCount; ++i)
        if (TouchSlot_IsActive(g_TouchSlots[i]) && g_TouchSlots[i].pointerId == pointerId) return i;
    return -1;
}

bool Pointer(const OsMessage& msg) {
    const int32_t id = static_cast<int32_t>(OsLoWord(msg.wParam));
    int32_t x = OsLoWordSigned(msg.lParam), y = OsHiWordSigned(msg.lParam);
    OntoPicture(&x, &y);
    int slot = -1;
    if (msg.message == WM_POINTERDOWN) {
        for (int i = 0; i < kTouchSlotCount && slot < 0; ++i)
            if (!TouchSlot_IsActive(g_TouchSlots[i])) slot = i;
    } else {
        slot = FindPointerSlot(id);
    }
    if (slot < 0) return false;
    TouchSlot& s = g_TouchSlots[slot];
    if (msg.message == WM_POINTERUP) {
        s.pointerId = -1;
        s.state = 0;
    } else {
        s.pointerId = id;
        s.x = x;
        s.y = y;
        s.state = msg.message == WM_POINTERDOWN ? kTouchStateDown : kTouchStateMoved;
    }
    if (slot < kIODeviceCount) {
        g_InputFrame.deviceX[slot] = x;
        g_InputFrame.deviceY[slot] = y;
        g_InputPending.deviceButtons[slot] = msg.message == WM_POINTERUP ? 0 : 1;
    }
    return true;
}

}  // namespace

bool IO_HandleWindowMessage(const OsMessage& msg) {
    int32_t x = OsLoWordSigned(msg.lParam), y = OsHiWordSigned(msg.lParam);
    if (PointerMessage(msg.message)) OntoPicture(&x, &y);
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (msg.message == WM_SYSKEYDOWN && msg.wParam == static_cast<uint64_t>(VK_F4)) return false;
            Key(msg, true);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Key(msg, false);
            return true;
        case WM_CHAR:
            IO_OnChar(static_cast<uint32_t>(msg.wParam & 0xFFFF));
            return true;
        case WM_LBUTTONDOWN:
            IO_OnMouseDown(1, x, y);
            return true;
        case WM_RBUTTONDOWN:
            IO_OnMouseDown(2, x, y);
            return true;
        case WM_MBUTTONDOWN:
            IO_OnMouseDown(3, x, y);
            return true;
        case WM_XBUTTONDOWN:
            IO_OnMouseDown(XButton(msg), x, y);
            return true;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            IO_OnMouseUp(1, x, y);
            return true;
        case WM_RBUTTONUP:
            IO_OnMouseUp(2, x, y);
            return true;
        case WM_MBUTTONUP:
            IO_OnMouseUp(3, x, y);
            return true;
        case WM_XBUTTONUP:
            IO_OnMouseUp(XButton(msg), x, y);
            return true;
        case WM_MOUSEMOVE:
            IO_OnMouseMove(x, y);
            return true;
        case WM_MOUSEWHEEL: {
            const int32_t delta = static_cast<int16_t>(OsHiWord(msg.wParam));
            if (delta == 0) return false;
            IO_SetPendingWheelDelta(0.0f, static_cast<float>(delta) / WHEEL_DELTA);
            if (delta > 0)
                IO_OnWheelUp();
            else
                IO_OnWheelDown();
            return true;
        }
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
            return Pointer(msg);
        case WM_ACTIVATEAPP:
            IO_ClearKeyboard();
            IO_ClearDeviceMouse(0);
            return true;
        default:
            return false;
    }
}
