// Calls into native library functions in each form an extension function may have: up to four
// arguments, each a number (double) or a text (zero-terminated UTF-8), or five to sixteen numbers;
// the result a number or a text. 86 forms in all, each one C++ call site with exactly those types,
// so the platform's calling convention places every argument.
#pragma once

#include <cstdint>

constexpr int32_t kNativeMaxArgs = 16;
constexpr int32_t kNativeMaxMixedArgs = 4;

struct NativeCallResult {
    double number = 0;
    const char* text = nullptr;  // owned by the library
};

// Whether a form exists for n arguments with these text positions (bit i: argument i is text).
bool NativeCall_HasForm(int32_t n, uint32_t textMask);

// Calls entry with n arguments: argument i is texts[i] when bit i of textMask is set, else
// numbers[i]. False (nothing called) for a form that does not exist.
bool NativeCall_Invoke(void* entry, int32_t n, uint32_t textMask, bool returnsText, const double* numbers,
                       const char* const* texts, NativeCallResult* out);
