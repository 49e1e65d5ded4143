// Usage of a table of pointers where a null entry is an empty slot: live entries, the highest live
// index (-1 when none) and the table's length, each output when asked for.
#pragma once

#include <cstdint>
#include <vector>

template <typename T>
int32_t World_TableStats(const std::vector<T*>& table, int32_t* highestIndex, int32_t* length) {
    int32_t count = 0, highest = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) continue;
        ++count;
        highest = static_cast<int32_t>(i);
    }
    if (highestIndex) *highestIndex = highest;
    if (length) *length = static_cast<int32_t>(table.size());
    return count;
}
