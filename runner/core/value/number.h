// Number/text conversions with the script-object rules, and the CRC-32 functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/value/value.h"

// Result codes of the script-object conversions.
enum ConversionResult : int {
    CONVERSION_OK = 0,
    CONVERSION_FAILED = 1,
    CONVERSION_UNWINDING = 2,
};

// Any value to a number: a real, or an int64 for some hexadecimal texts.
int F_JS_ToNumber(RValue* result, const RValue* value, bool int64Hex);
// Shortest read-back-exact text (precision <= 0) or `precision` significant digits.
// Returns the end of the written text, or null when `size` is too small.
char* Number_ToShortestText(char* buffer, const double* value, int precision, int size);

bool Text_IsWhiteSpace(uint32_t codePoint);
bool Text_IsHexDigit(int ch, int count);
bool Real_IsInfOrNaN(const double* value);

void Hash_InitCRC32Table();
uint32_t Hash_CRC32Bytes(const void* data, int32_t length);
uint32_t Hash_CRC32String(const char* text);
