// The argument block a built-in is handed: a built-in of a fixed count may read every slot it was
// registered with, so a shorter list is padded with undefined values. The built-in still sees the real
// argument count, and its own checks raise the error.
#pragma once

#include <cstdint>

#include "runner/core/function/function.h"

// How many slots a call of `entry` with argc arguments hands over: argc, or the registered count when
// that is more.
int32_t Function_ArgumentSlots(const FunctionEntry* entry, int32_t argc);
// Fills slots [argc, slots) with undefined values.
void Function_PadArguments(RValue* values, int32_t argc, int32_t slots);
