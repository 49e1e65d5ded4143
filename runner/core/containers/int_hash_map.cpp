#include "runner/core/containers/int_hash_map.h"

#include <cstdlib>

IntHashMap::~IntHashMap() {
    std::free(slots_);
}

int32_t IntHashMap::HashInt(int32_t key) {
    const uint32_t h = (static_cast<uint32_t>(key) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu;
    // Hash 0 marks an empty slot, so the one key that hashes to it is stored under 1 instead.
    return h == 0 ? 1 : static_cast<int32_t>(h);
}

void IntHashMap::Init(int32_t capacity) {
    std::free(slots_);
    int32_t c = 8;
    while (c < capacity) c <<= 1;
    capacity_ = c;
    mask_ = c - 1;
    count_ = 0;
    threshold_ = static_cast<int32_t>(c * 0.6);
    slots_ = static_cast<Slot*>(std::calloc(static_cast<size_t>(c), sizeof(Slot)));
}

void IntHashMap::FreeSlots() {
    if (slots_ && callback)
        for (int32_t i = 0; i < capacity_; ++i)
            if (slots_[i].hash != 0) callback(slots_[i].value, slots_[i].key);
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = mask_ = count_ = threshold_ = 0;
}

void IntHashMap::Grow() {
    Slot* old = slots_;
    const int32_t oldCapacity = capacity_;
    slots_ = nullptr;
    Init(oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) {
            ++count_;
            Place(old[i].key, old[i].hash, old[i].value);
        }
    std::free(old);
}

void IntHashMap::Insert(int32_t key, void* value) {
    if (!slots_) Init(8);
    if (count_ > threshold_) Grow();
    ++count_;
    Place(key, HashInt(key), value);
}

// Robin Hood placement of an entry already counted; an equal key is replaced.
void IntHashMap::Place(int32_t key, int32_t hash, void* value) {
    int32_t i = hash & mask_;
    int32_t dist = 0;
    for (;;) {
        Slot& s = slots_[i];
        if (s.hash == 0) {
            s = {value, key, hash};
            return;
        }
        const int32_t resident = Distance(i, s.hash);
        if (resident == dist && s.hash == hash && s.key == key) {
            if (callback) callback(s.value, s.key);
            s.value = value;
            --count_;
            return;
        }
        if (resident < dist) {
            Slot displaced = s;
            s = {value, key, hash};
            key = displaced.key;
            hash = displaced.hash;
            value = displaced.value;
            dist = resident;
        }
        i = (i + 1) & mask_;
        ++dist;
    }
}

// Keys are compared as well as hashes: two keys may share the 31-bit hash.
int32_t IntHashMap::FindSlot(int32_t key) const {
    if (!slots_) return -1;
    const int32_t hash = HashInt(key);
    int32_t i = hash & mask_;
    for (int32_t dist = 0; dist <= capacity_; ++dist) {
        const Slot& s = slots_[i];
        if (s.hash == 0 || Distance(i, s.hash) < dist) return -1;
        if (s.hash == hash && s.key == key) return i;
        i = (i + 1) & mask_;
    }
    return -1;
}

void* IntHashMap::Find(int32_t key) const {
    const int32_t i = FindSlot(key);
    return i < 0 ? nullptr : slots_[i].value;
}

bool IntHashMap::Remove(int32_t key) {
    int32_t i = FindSlot(key);
    if (i < 0) return false;
    if (callback) callback(slots_[i].value, slots_[i].key);
    for (;;) {
        const int32_t next = (i + 1) & mask_;
        if (slots_[next].hash == 0 || Distance(next, slots_[next].hash) == 0) break;
        slots_[i] = slots_[next];
        i = next;
    }
    slots_[i].hash = 0;
    --count_;
    return true;
}
