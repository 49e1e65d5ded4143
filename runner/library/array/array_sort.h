// Sorting of array elements with a comparison that may be inconsistent (script functions, mixed
// kinds): the sort stays inside the elements whatever the comparison answers.
#pragma once

#include <cstdint>
#include <functional>

#include "runner/core/value/value.h"

// Negative: a goes first; positive: b goes first; 0: equal (their order is kept).
using ArrayComparison = std::function<int32_t(const RValue* a, const RValue* b)>;

// Sorts the array's elements in place. The comparison works on copies kept apart from the array,
// which is written only when the sort is done: a comparison that raises leaves the array as it was.
void Array_Sort(RValue* arrayValue, const ArrayComparison& compare);
