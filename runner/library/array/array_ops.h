// Array engine operations shared by the array built-ins (and the string built-ins' array
// selections): the offset/length walk, resizing, and making new result arrays.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// A walk over an array: `count` elements from `start`, moving by `step` (+1 or -1). It never
// leaves the array.
struct ArrayWalk {
    int32_t start;
    int32_t step;
    int32_t count;
    int32_t At(int32_t k) const { return start + step * k; }
    // First index of the block the walk covers (the lowest index).
    int32_t BlockStart() const { return step > 0 ? start : start - count + 1; }
};

// Start index of an offset: 0 or more is capped at the length, negative counts from the end.
int32_t Array_OffsetStart(int32_t length, double offset);
// The walk of (offset, length) over an array of `arrayLength` elements. Absent arguments take the
// whole array forward.
ArrayWalk Array_RangeWalk(int32_t arrayLength, bool hasOffset, double offset, bool hasLength, double wanted);
// The walk given by arguments `first` (offset) and `first + 1` (length) when the count reaches them.
ArrayWalk Array_ArgsWalk(int32_t arrayLength, int32_t argc, RValue* args, int32_t first);

// Sets the length: values past the new end are released, new elements are the real 0. False when
// memory ran out (nothing changed then).
bool Array_Resize(ScriptArray* arr, int64_t length);
// Releases what `result` holds and makes it undefined.
void Array_ResultUndefined(RValue& result);
