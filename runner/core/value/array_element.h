// The cell of an array reached for a nested store: the array's own storage, not a copy.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// The cell at index of the array itself (no copy made), the array grown to reach it and stamped with
// the current owner; null for a negative index, an immutable array or no memory.
RValue* Array_GrowForElement(ScriptArray* arr, int32_t index);
