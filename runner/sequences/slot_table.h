// The slot rule the curve and sequence tables share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The index of the first empty slot; when every slot is in use the slots double (from 1).
template <typename T>
size_t Slots_FirstEmpty(std::vector<T*>& slots) {
    auto empty = std::find(slots.begin(), slots.end(), nullptr);
    if (empty != slots.end()) return static_cast<size_t>(empty - slots.begin());
    const size_t used = slots.size();
    slots.resize(used == 0 ? 1 : used * 2, nullptr);
    return used;
}
