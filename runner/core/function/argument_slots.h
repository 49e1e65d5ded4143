// The argument block a built-in is handed: a built-in of a fixed count may read every slot it was
// registered with, so a shorter list is padded with undefined values. The built-in still sees the real
// argument count, and its own checks raise the error.
#pragma once

#include <cstdint>

#include "runner/core/function/function.h"

// Function_ArgumentSlots and Function_PadArguments sit in function.h, beside the inline call path.
