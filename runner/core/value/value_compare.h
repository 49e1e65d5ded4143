// The three-way comparison of two script values that the data structures' searches, sorts and key
// lookups use.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// -1 first orders before second, 0 equal, 1 after or merely different, -2 undefined against a
// number, a reference or an object. `epsilon` is the tolerance of comparisons involving a real;
// `raise` lets illegal array use and failed string conversions raise their runtime errors. An unset
// operand against a number, array or object always raises. The operands are never changed.
int32_t RValue_Compare(const RValue* first, const RValue* second, double epsilon, bool raise);
