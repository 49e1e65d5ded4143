// Registration of the keyboard, mouse, clipboard and window-handle built-ins and of the input
// built-in variables; the start-up calls them with the built-in groups.
#pragma once

void Input_RegisterBuiltins();
void Input_RegisterBuiltinVariables();

// keyboard_check and the other keyboard, wheel and input-clearing built-ins.
void Input_RegisterKeyboardBuiltins();
// The win8_* and uwp_* built-ins, which only say that they are not supported here.
void Input_RegisterPlatformStubs();
