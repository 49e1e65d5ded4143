#include "runner/core/variable/string_index_map.h"

#include <cstring>

#include "runner/core/memory/memory.h"

uint32_t MurmurHash3_x86_32(const void* data, int32_t length, uint32_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    for (int32_t i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
        case 3:
            k ^= static_cast<uint32_t>(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= static_cast<uint32_t>(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int32_t StringIndexMap::Hash(const char* key) {
    const auto h = static_cast<int32_t>(MurmurHash3_x86_32(key, static_cast<int32_t>(std::strlen(key)), 0) &
                                        0x7FFFFFFFu);
    // 0 marks an empty slot, so a key hashing to it (the empty name does) takes 1 instead.
    return h == 0 ? 1 : h;
}

StringIndexMap::StringIndexMap() {
    Allocate(8);
}

StringIndexMap::~StringIndexMap() {
    MemoryManager_FreeDefault(slots_);
}

void StringIndexMap::Allocate(int32_t capacity) {
    capacity_ = capacity;
    mask_ = capacity - 1;
    threshold_ = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
    count_ = 0;
    slots_ = static_cast<StringIndexSlot*>(MemoryManager_Alloc(
        sizeof(StringIndexSlot) * static_cast<uint64_t>(capacity), "MemoryManager", 94, true));
}

void StringIndexMap::Clear() {
    MemoryManager_FreeDefault(slots_);
    Allocate(8);
}

void StringIndexMap::Grow() {
    StringIndexSlot* old = slots_;
    const int32_t oldCapacity = capacity_;
    Allocate(capacity_ * 2);
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].hash != 0) Place(old[i].key, old[i].value, old[i].hash);
    }
    MemoryManager_FreeDefault(old);
}

void StringIndexMap::Insert(const char* key, int32_t value) {
    if (count_ > threshold_) Grow();
    Place(key, value, Hash(key));
}

void StringIndexMap::Place(const char* key, int32_t value, int32_t hash) {
    ++count_;
    StringIndexSlot travelling{value, key, hash};
    int32_t pos = hash & mask_;
    int32_t dist = 0;
    for (;;) {
        StringIndexSlot& slot = slots_[pos];
        if (slot.hash == 0) {
            slot = travelling;
            return;
        }
        const int32_t residentDist = (capacity_ + pos - (slot.hash & mask_)) & mask_;
        if (residentDist < dist) {
            StringIndexSlot resident = slot;
            slot = travelling;
            travelling = resident;
            dist = residentDist;
        } else if (residentDist == dist && slot.hash == travelling.hash &&
                   std::strcmp(slot.key, travelling.key) == 0) {
            if (release_) release_(slot.key, slot.value);
            slot.key = travelling.key;
            slot.value = travelling.value;
            --count_;
            return;
        }
        pos = (pos + 1) & mask_;
        ++dist;
    }
}

const int32_t* StringIndexMap::Find(const char* key) const {
    if (!key) return nullptr;
    const int32_t hash = Hash(key);
    int32_t pos = hash & mask_;
    for (int32_t dist = 0; dist < capacity_; ++dist) {
        const StringIndexSlot& slot = slots_[pos];
        if (slot.hash == 0) return nullptr;
        if (((capacity_ + pos - (slot.hash & mask_)) & mask_) < dist) return nullptr;
        if (slot.hash == hash && std::strcmp(slot.key, key) == 0) return &slot.value;
        pos = (pos + 1) & mask_;
    }
    return nullptr;
}
