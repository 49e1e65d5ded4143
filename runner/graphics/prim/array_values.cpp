#include "runner/graphics/prim/array_values.h"

#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

void RValue_MakeRealArray(RValue* result, int32_t n, const double* values) {
    RValue array;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    array.arr = Array_Create();
    array.arr->ownerStamp = g_CurrentArrayOwner;
    ValueReleaseGuard guard{&array};
    {
        WriteOwnerScope owner(array.arr->holder);
        // From the last index so the array is sized once.
        for (int32_t i = n; i-- > 0;)
            if (RValue* cell = Array_ElementForWrite(&array, i)) {
                FreeValueIfCounted(cell);
                ConstructValueReal(cell, values[i]);
            }
    }
    FreeValueIfCounted(result);
    ConstructValueCopy(result, &array);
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
