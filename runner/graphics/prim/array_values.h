// Array values the graphics built-ins answer with and read: arrays of reals.
#pragma once

#include <cstdint>

struct RValue;

// result becomes a new array of n elements, element i = values[i].
void RValue_MakeRealArray(RValue* result, int32_t n, const double* values);
// The array's length when the value holds an array, else -1.
int32_t RValue_ArrayLength(const RValue* value);
// The first n elements of an array value as numbers; false when the value is no array or holds
// fewer than n elements.
bool RValue_ReadNumbers(RValue* value, int32_t n, double* out);
