// Start-up of the rollback layer: its device reads, its variables and a clean context.
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/window/window_views.h"
#include "runner/net/rollback/inputs.h"
#include "runner/net/rollback/session.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/run/run.h"

namespace {

// Gamepad reads go through the gamepad built-ins, which own the mapping of the gp_* codes.
double CallPad(const char* name, int32_t keycode) {
    int32_t id = -1;
    if (!Function_FindIdByName(name, &id)) return 0.0;
    RValue args[2] = {MakeReal(0), MakeReal(keycode)};
    RValue* pointers[2] = {&args[0], &args[1]};
    RValue result;
    result.flags = 0;
    result.bits = 0;
    result.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&result};
    Function_CallByIndex(nullptr, nullptr, result, 2, id, pointers);
    return RValue_ToReal(&result);
}

bool PadButton(int32_t keycode, int32_t which) {
    static const char* const kNames[] = {"gamepad_button_check", "gamepad_button_check_pressed",
                                         "gamepad_button_check_released"};
    return CallPad(kNames[which < 0 || which > 2 ? 0 : which], keycode) != 0.0;
}

float PadValue(int32_t keycode) {
    const bool axis = keycode >= 0x8011 && keycode <= 0x8014;
    return static_cast<float>(CallPad(axis ? "gamepad_axis_value" : "gamepad_button_value", keycode));
}

}  // namespace

void Rollback_Install() {
    // A new runner starts without a session; objects of an earlier run are not touched again.
    g_Rollback.eventParam = nullptr;
    Rollback_Shutdown();
    Run_SetFrameCallback(nullptr);
    Run_SetRollbackActive(false);
    Run_SetFrameNumber(0);
    Run_SetConfirmedFrame(0);
    RollbackInputDevices devices;
    devices.keyHeld = IO_KeyDown;
    devices.keyPressed = IO_KeyPressed;
    devices.keyReleased = IO_KeyReleased;
    devices.mouseHeld = [](int32_t b) { return IO_GetMouseButtonDown(b, 0); };
    devices.mousePressed = [](int32_t b) { return IO_GetMouseButtonPressed(b, 0); };
    devices.mouseReleased = [](int32_t b) { return IO_GetMouseButtonReleased(b, 0); };
    devices.wheelUp = [] { return IO_MouseWheelUp(0); };
    devices.wheelDown = [] { return IO_MouseWheelDown(0); };
    devices.windowMouseX = [] { return Input_DeviceMouseRawX(0); };
    devices.windowMouseY = [] { return Input_DeviceMouseRawY(0); };
    devices.toRoom = GR_Window_ToRoomCoords;
    devices.gamepadPresent = [] { return Gamepad_DeviceCount() > 0; };
    devices.padButton = PadButton;
    devices.padValue = PadValue;
    RollbackInputs::SetDevices(devices);
    Rollback_RegisterVariables();
}
