#include "runner/shell/input/io_dispatch.h"

#include "runner/core/code/profile_sections.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"

namespace {

InputEventWorld g_world;
IOMousePosition g_mouse;

constexpr uint32_t kNotLive = kIOInstanceDestroyed | kIOInstanceDeactivated | kIOInstanceDestroyPending;

bool Live(CInstance* inst) {
    return (g_world.instanceFlags(inst) & kNotLive) == 0;
}

int64_t TakeStamp() {
    return g_world.takeDispatchStamp ? g_world.takeDispatchStamp() : 0;
}

bool Ready() {
    return g_world.forEachInstanceWithEvent && g_world.instanceFlags && g_world.eventStamp &&
           g_world.performEvent;
}

// The cursor as the instance sees it: GUI-over-GUI layers take the GUI transform of the raw point.
void CursorFor(CInstance* inst, float* x, float* y) {
    if (g_world.instanceFlags(inst) & kIOInstanceGuiOverGui) {
        Input_DeviceToGui(static_cast<float>(g_mouse.mouseRawX), static_cast<float>(g_mouse.mouseRawY), x, y);
    } else {
        *x = static_cast<float>(g_mouse.mouseRoomX);
        *y = static_cast<float>(g_mouse.mouseRoomY);
    }
}

bool UnderCursor(CInstance* inst) {
    if (!g_world.collidesWithPoint) return false;
    float x, y;
    CursorFor(inst, &x, &y);
    return g_world.collidesWithPoint(inst, x, y, true);
}

struct Pass {
    int32_t type, subtype;
    int64_t stamp;
    bool underCursor;
};

void RunIfEligible(CInstance* inst, void* context) {
    const Pass& pass = *static_cast<const Pass*>(context);
    if (!Live(inst) || g_world.eventStamp(inst) > pass.stamp) return;
    if (pass.underCursor && !UnderCursor(inst)) return;
    g_world.performEvent(inst, inst, pass.type, pass.subtype);
}

void RunPass(int32_t type, int32_t subtype, bool underCursor) {
    if (!Ready()) return;
    Pass pass{type, subtype, TakeStamp(), underCursor};
    g_world.forEachInstanceWithEvent(type, subtype, RunIfEligible, &pass);
}

void TestMouseOver(CInstance* inst, void* context) {
    const int64_t stamp = *static_cast<const int64_t*>(context);
    if (!Live(inst) || g_world.eventStamp(inst) >= stamp) return;
    g_world.setEventStamp(inst, stamp);  // an object with both events is tested once
    const uint16_t s = UnderCursor(inst) ? 1 : 2;
    const uint16_t before = g_world.mouseOverState(inst);
    g_world.setMouseOverState(inst, static_cast<uint16_t>((((before & 3) ^ s) << 2) | s));
}

struct CrossingPass {
    int64_t stamp;
    int32_t subtype;
    uint16_t bits;
};

void RunCrossing(CInstance* inst, void* context) {
    const CrossingPass& pass = *static_cast<const CrossingPass*>(context);
    if (!Live(inst) || g_world.eventStamp(inst) > pass.stamp) return;
    if ((g_world.mouseOverState(inst) & pass.bits) != pass.bits) return;
    g_world.performEvent(inst, inst, kEventMouse, pass.subtype);
}

}  // namespace

void Input_SetEventWorld(const InputEventWorld& world) {
    g_world = world;
}

const InputEventWorld& Input_EventWorld() {
    return g_world;
}

IOMousePosition IO_GetDispatchMousePosition() {
    return g_mouse;
}

void IO_PerformEventForAll(int32_t type, int32_t subtype) {
    RunPass(type, subtype, false);
}
void IO_PerformKeyboardEventForAll(int32_t key) {
    IO_PerformEventForAll(kEventKeyboard, key);
}
void IO_PerformKeyPressEventForAll(int32_t key) {
    IO_PerformEventForAll(kEventKeyPress, key);
}
void IO_PerformKeyReleaseEventForAll(int32_t key) {
    IO_PerformEventForAll(kEventKeyRelease, key);
}
void IO_PerformMouseEventForAll(int32_t subtype) {
    IO_PerformEventForAll(kEventMouse, subtype);
}

void IO_MouseEventUnderCursor(int32_t subtype) {
    RunPass(kEventMouse, subtype, true);
}

void IO_MouseEnterLeave() {
    if (!Ready() || !g_world.setEventStamp || !g_world.mouseOverState || !g_world.setMouseOverState) return;
    int64_t s1 = TakeStamp();
    g_world.forEachInstanceWithEvent(kEventMouse, kMouseEnter, TestMouseOver, &s1);
    g_world.forEachInstanceWithEvent(kEventMouse, kMouseLeave, TestMouseOver, &s1);
    CrossingPass enter{TakeStamp(), kMouseEnter, 0x4 | 0x1};
    g_world.forEachInstanceWithEvent(kEventMouse, kMouseEnter, RunCrossing, &enter);
    CrossingPass leave{TakeStamp(), kMouseLeave, 0x8 | 0x2};
    g_world.forEachInstanceWithEvent(kEventMouse, kMouseLeave, RunCrossing, &leave);
}

void IO_DispatchKeyboardEvents() {
    if (g_world.overlayWantsKeyboard && g_world.overlayWantsKeyboard()) return;
    const InputFrameState& f = g_InputFrame;
    bool anyHeld = f.anyKeyHeld || f.anyKeyPressed;
    bool anyPressed = f.anyKeyPressed;
    bool anyReleased = f.anyKeyReleased;
    // Codes 0-7 are no key, any key and the mouse buttons: they get no events of their own.
    for (int k = 8; k < kIOKeyCount; ++k) {
        if (f.keyHeld[k] || f.keyPressed[k]) {
            IO_PerformKeyboardEventForAll(k);
            anyHeld = true;
            if (f.keyPressed[k]) {
                IO_PerformKeyPressEventForAll(k);
                anyPressed = true;
            }
        }
        if (f.keyReleased[k]) {
            IO_PerformKeyReleaseEventForAll(k);
            anyReleased = true;
        }
    }
    IO_PerformKeyboardEventForAll(anyHeld ? 1 : 0);
    IO_PerformKeyPressEventForAll(anyPressed ? 1 : 0);
    IO_PerformKeyReleaseEventForAll(anyReleased ? 1 : 0);
}

void IO_DispatchMouseEvents() {
    if (g_MainWindow.window && !OsWindow_IsVisible(g_MainWindow.window)) return;
    if (g_world.overlayWantsMouse && g_world.overlayWantsMouse()) return;
    const ProfileScope section(6, 9);

    Gesture_Step();

    const InputHooks& hooks = Input_Hooks();
    g_mouse.mouseRawX = Input_DeviceMouseRawX(0);
    g_mouse.mouseRawY = Input_DeviceMouseRawY(0);
    g_mouse.mouseRoomX = hooks.mouseRoomX ? hooks.mouseRoomX(0) : g_mouse.mouseRawX;
    g_mouse.mouseRoomY = hooks.mouseRoomY ? hooks.mouseRoomY(0) : g_mouse.mouseRawY;

    for (int b = 1; b <= 3; ++b) {
        if (!IO_GetMouseButtonPressed(b, 0)) continue;
        IO_MouseEventUnderCursor(b + 3);
        IO_PerformMouseEventForAll(b + 52);
    }
    bool anyDown = false;
    for (int b = 1; b <= 3; ++b) {
        if (!IO_GetMouseButtonDown(b, 0) && !IO_GetMouseButtonPressed(b, 0)) continue;
        anyDown = true;
        IO_MouseEventUnderCursor(b - 1);
        IO_PerformMouseEventForAll(b + 49);
    }
    if (!anyDown) IO_MouseEventUnderCursor(kMouseNoButton);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_GetMouseButtonReleased(b, 0)) continue;
        IO_MouseEventUnderCursor(b + 6);
        IO_PerformMouseEventForAll(b + 55);
    }
    IO_MouseEnterLeave();
    if (IO_MouseWheelUp(0)) IO_PerformMouseEventForAll(kMouseWheelUp);
    if (IO_MouseWheelDown(0)) IO_PerformMouseEventForAll(kMouseWheelDown);
}
