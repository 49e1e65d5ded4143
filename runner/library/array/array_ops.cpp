// Offset/length walks and length changes of arrays.
#include "runner/library/array/array_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"

namespace {

// NaN reads as 0 so that it never reaches an integer conversion.
double Finite(double d) {
    return std::isnan(d) ? 0.0 : d;
}

}  // namespace

int32_t Array_OffsetStart(int32_t length, double offset) {
    offset = Finite(offset);
    double start =
        offset >= 0 ? std::min(offset, static_cast<double>(length)) : std::max(offset + length, 0.0);
    return static_cast<int32_t>(start);
}

ArrayWalk Array_RangeWalk(int32_t arrayLength, bool hasOffset, double offset, bool hasLength, double wanted) {
    ArrayWalk walk{Array_OffsetStart(arrayLength, hasOffset ? offset : 0.0), 1, 0};
    wanted = hasLength ? Finite(wanted) : static_cast<double>(arrayLength);
    double available;
    if (wanted >= 0) {
        available = static_cast<double>(arrayLength) - walk.start;
    } else {
        walk.step = -1;
        wanted = -wanted;
        available = static_cast<double>(walk.start) + 1;
    }
    walk.count = static_cast<int32_t>(std::min(wanted, available));
    // A backward walk has no element at the length itself: it begins at the last element.
    if (walk.step < 0 && walk.start >= arrayLength) {
        walk.start = arrayLength - 1;
        walk.count = std::max(walk.count - 1, 0);
    }
    return walk;
}

ArrayWalk Array_ArgsWalk(int32_t arrayLength, int32_t argc, RValue* args, int32_t first) {
    const bool hasOffset = argc > first;
    const bool hasLength = argc > first + 1;
    return Array_RangeWalk(arrayLength, hasOffset, hasOffset ? Arg_GetReal(args, first) : 0.0, hasLength,
                           hasLength ? Arg_GetReal(args, first + 1) : 0.0);
}

bool Array_Resize(ScriptArray* arr, int64_t length) {
    if (length < 0) length = 0;
    if (length > 0x7FFFFFFF) return false;
    const int32_t old = arr->length;
    if (length < old) {
        for (int32_t i = static_cast<int32_t>(length); i < old; ++i) FreeValueIfCounted(&arr->items[i]);
        std::memset(static_cast<void*>(arr->items + length), 0,
                    static_cast<size_t>(old - length) * sizeof(RValue));
        arr->length = static_cast<int32_t>(length);
        return true;
    }
    if (length == old) return true;
    if (MemoryManager_BlockSize(arr->items) < static_cast<uint64_t>(length) * sizeof(RValue)) {
        void* grown = MemoryManager_Realloc(arr->items, static_cast<uint64_t>(length) * sizeof(RValue),
                                            "Code_Main", __LINE__);
        if (!grown) return false;
        arr->items = static_cast<RValue*>(grown);
    }
    std::memset(static_cast<void*>(arr->items + old), 0, static_cast<size_t>(length - old) * sizeof(RValue));
    arr->length = static_cast<int32_t>(length);
    return true;
}

void Array_ResultUndefined(RValue& result) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
}
