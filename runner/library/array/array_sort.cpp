// A merge sort that only ever reads and writes inside its buffers, so a comparison that answers
// inconsistently gives some order of the same elements, never a read outside them.
#include "runner/library/array/array_sort.h"

#include <algorithm>
#include <vector>

namespace {

// Counted copies, released also when a comparison raises.
struct OwnedValues {
    std::vector<RValue> values;
    ~OwnedValues() {
        for (RValue& v : values) FreeValueIfCounted(&v);
    }
};

void MergeSort(std::vector<RValue>& items, const ArrayComparison& compare) {
    const size_t n = items.size();
    std::vector<RValue> scratch(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t mid = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t i = low, j = mid, out = low;
            while (i < mid && j < high)
                scratch[out++] = compare(&items[j], &items[i]) < 0 ? items[j++] : items[i++];
            while (i < mid) scratch[out++] = items[i++];
            while (j < high) scratch[out++] = items[j++];
        }
        // Plain copies of the same payloads: the counted copies move between the two buffers.
        items.swap(scratch);
    }
}

}  // namespace

void Array_Sort(RValue* arrayValue, const ArrayComparison& compare) {
    ScriptArray* arr = arrayValue->arr;
    if (!arr || arr->length < 2) return;
    OwnedValues sorted;
    sorted.values.resize(static_cast<size_t>(arr->length));
    for (int32_t i = 0; i < arr->length; ++i) {
        sorted.values[static_cast<size_t>(i)].flags = 0;
        ConstructValueCopy(&sorted.values[static_cast<size_t>(i)], &arr->items[i]);
    }
    MergeSort(sorted.values, compare);
    // A comparison may have changed the array's length; only elements that still exist are written.
    const int32_t count = std::min<int32_t>(arr->length, static_cast<int32_t>(sorted.values.size()));
    for (int32_t i = 0; i < count; ++i)
        Array_SetElement(arrayValue, &sorted.values[static_cast<size_t>(i)], nullptr, i);
}
