// Registration of the keyboard, mouse, clipboard and window-handle built-ins and of the input
// built-in variables; the start-up calls them with the built-in groups.
#pragma once

// Every input built-in at once (tests); the start-up registers each part with its own group:
// the key, mouse-button, numlock and virtual-keyboard built-ins with the interaction group, the
// device-mouse built-ins with the application group, the clipboard and window handles with the
// general group.
void Input_RegisterBuiltins();
void Input_RegisterInteractionBuiltins();
void Input_RegisterDeviceMouseBuiltins();
void Input_RegisterMiscBuiltins();
void Input_RegisterBuiltinVariables();

#include <cstdint>

struct RValue;

// The mouse-button tests of mouse_check_button and device_mouse_check_button and their pressed and
// released forms: button 0 is "none of 1-5", -1 "any of them", 1-5 that button, anything else 0.
// The result is real 1 or 0.
void IO_CheckMouseButton(RValue& result, int32_t button, int32_t device);
void IO_CheckMouseButtonPressed(RValue& result, int32_t button, int32_t device);
void IO_CheckMouseButtonReleased(RValue& result, int32_t button, int32_t device);

// keyboard_check and the other keyboard, wheel and input-clearing built-ins.
void Input_RegisterKeyboardBuiltins();
// The win8_* and uwp_* built-ins, which only say that they are not supported here.
void Input_RegisterPlatformStubs();
