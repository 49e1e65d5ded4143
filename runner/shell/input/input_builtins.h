// Registration of the keyboard, mouse, clipboard and window-handle built-ins and of the input
// built-in variables; the start-up calls them with the built-in groups.
#pragma once

void Input_RegisterBuiltins();
void Input_RegisterBuiltinVariables();
