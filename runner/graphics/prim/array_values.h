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
// result becomes a new array of n elements: texts[i] when it is not null, else values[i].
void RValue_MakeMixedArray(RValue* result, int32_t n, const double* values, const char* const* texts);
// Appends a copy of value when array holds an array; otherwise nothing.
void RValue_ArrayPush(RValue* array, const RValue* value);
// Copies the payload of a string, array or object source as the value copy does.
void RValue_CopyPayload(RValue* target, const RValue* source);
// One pixel of a surface of the given format as a value: 1 done, 0 no pixel bytes, -1 a format
// without a conversion (the result stays real 0).
int32_t GR_PixelToValue(RValue* result, const uint8_t* pixel, uint32_t format);
