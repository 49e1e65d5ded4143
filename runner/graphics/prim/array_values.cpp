#include "runner/graphics/prim/array_values.h"

#include <cmath>
#include <cstring>

#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

void RValue_MakeRealArray(RValue* result, int32_t n, const double* values) {
    Array_MakeValue(result, n, [&](RValue* cell, int32_t i) {
        FreeValueIfCounted(cell);
        ConstructValueReal(cell, values[i]);
    });
}

int32_t RValue_ArrayLength(const RValue* value) {
    if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return -1;
    return value->arr->length;
}

bool RValue_ReadNumbers(RValue* value, int32_t n, double* out) {
    if (RValue_ArrayLength(value) < n) return false;
    for (int32_t i = 0; i < n; ++i) {
        RValue* cell = Array_ElementOrNull(value, i);
        out[i] = cell ? RValue_ToReal(cell) : 0.0;
    }
    return true;
}

void RValue_MakeMixedArray(RValue* result, int32_t n, const double* values, const char* const* texts) {
    RValue_MakeRealArray(result, n, values);
    WriteOwnerScope owner(result->arr->holder);
    for (int32_t i = 0; i < n; ++i)
        if (texts[i] != nullptr)
            if (RValue* cell = Array_ElementForWrite(result, i)) RValue_AssignString(cell, texts[i]);
}

void RValue_ArrayPush(RValue* array, const RValue* value) {
    if (RValue_ArrayLength(array) < 0) return;
    WriteOwnerScope owner(array->arr->holder);
    if (RValue* cell = Array_ElementForWrite(array, array->arr->length)) AssignValue(cell, value);
}

void RValue_CopyPayload(RValue* target, const RValue* source) {
    CopyValue(target, source);
}

namespace {
// IEEE half precision to single.
float HalfToFloat(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1u, exponent = (h >> 10) & 0x1Fu, mantissa = h & 0x3FFu;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? NAN : INFINITY;
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    return sign ? -magnitude : magnitude;
}
uint32_t Nibble(uint32_t word, int shift) {
    uint32_t v = static_cast<uint32_t>(static_cast<float>((word >> shift) & 0xFu) / 15.0f * 255.0f);
    return v > 255 ? 255 : v;
}
}  // namespace

int32_t GR_PixelToValue(RValue* result, const uint8_t* pixel, uint32_t format) {
    FreeValueIfCounted(result);
    ConstructValueReal(result, 0.0);
    if (pixel == nullptr) return 0;
    double four[4] = {0, 0, 0, 0};
    switch (format) {
        case 6: {
            uint32_t w;
            std::memcpy(&w, pixel, 4);
            result->real = w;
            return 1;
        }
        case 9:
        case 14: {
            const int n = format == 9 ? 1 : 4;
            for (int i = 0; i < n; ++i) {
                uint16_t h;
                std::memcpy(&h, pixel + 2 * i, 2);
                four[i] = HalfToFloat(h);
            }
            RValue_MakeRealArray(result, 4, four);
            return 1;
        }
        case 10:
        case 15: {
            const int n = format == 10 ? 1 : 4;
            for (int i = 0; i < n; ++i) {
                float f;
                std::memcpy(&f, pixel + 4 * i, 4);
                four[i] = f;
            }
            RValue_MakeRealArray(result, 4, four);
            return 1;
        }
        case 11: {
            uint16_t w;
            std::memcpy(&w, pixel, 2);
            result->real = (Nibble(w, 12) << 24) | (Nibble(w, 0) << 16) | (Nibble(w, 4) << 8) | Nibble(w, 8);
            return 1;
        }
        case 12:
            result->real = pixel[0];
            return 1;
        case 13: {
            uint16_t w;
            std::memcpy(&w, pixel, 2);
            result->real = w;
            return 1;
        }
        default:
            return -1;
    }
}
