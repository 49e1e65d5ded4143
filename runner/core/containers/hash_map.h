// The runner's open-addressing hash maps: power-of-two capacity, Robin Hood probing, doubling above
// 0.6 load, and a hash of 0 marking an empty entry. Their entry order decides observable orders
// (member order of structs), so the probing rules are kept exactly.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/core/memory/memory.h"

struct RValue;
class KKObjectBase;

inline uint32_t HashMap_HashInt(int32_t k) {
    return static_cast<uint32_t>(k) * 0x9E3779B1u + 1u;
}
inline uint32_t Hash_Int(int32_t k) {
    return HashMap_HashInt(k);
}
inline bool Hash_IntKeysEqual(int32_t a, int32_t b) {
    return a == b;
}
inline bool Hash_PtrKeysEqual(const void* a, const void* b) {
    return a == b;
}
inline uint32_t PtrHashMap_Hash(const void* p) {
    uint64_t a = reinterpret_cast<uintptr_t>(p);
    return static_cast<uint32_t>(((a >> 6) * 7 + 1) & 0x7FFFFFFF);
}

namespace hashmap_detail {
inline int32_t MemberHash(int32_t k) {
    return static_cast<int32_t>((static_cast<uint32_t>(k) + 1u) & 0x7FFFFFFF);
}
// One 64-byte block in every 2^37 bytes of address space hashes to 0, the empty mark; it takes 1.
// Member and integer keys reach 0 only for values that are never real ids.
inline int32_t PtrHash(void* p) {
    const auto h = static_cast<int32_t>(PtrHashMap_Hash(p));
    return h == 0 ? 1 : h;
}
inline int32_t IntHash(int32_t k) {
    return static_cast<int32_t>(HashMap_HashInt(k) & 0x7FFFFFFF);
}
}  // namespace hashmap_detail

// One map of the scheme. CompareKeys is false where the hash is a bijection of the key, so equal
// hashes mean equal keys.
template <typename K, typename V, int32_t (*HashOf)(K), bool CompareKeys>
class RobinHoodMap {
  public:
    struct Entry {
        V value;
        K key;
        int32_t hash;  // 0 = empty
    };
    // Called with the old entry when a value is replaced or an entry removed.
    using EntryHook = void (*)(K key, V value);

    explicit RobinHoodMap(int32_t initialCapacity = 8) { Allocate(initialCapacity); }
    ~RobinHoodMap() { MemoryManager_FreeDefault(entries); }
    RobinHoodMap(const RobinHoodMap&) = delete;
    RobinHoodMap& operator=(const RobinHoodMap&) = delete;

    V Find(K key) const {
        int32_t h = HashOf(key);
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            const Entry& e = entries[i];
            if (e.hash == h && (!CompareKeys || e.key == key)) return e.value;
            if (e.hash == 0 || ProbeDistance(i, e.hash) < d) return V{};
            i = (i + 1) & mask;
        }
    }

    void Insert(K key, V value) {
        if (used > growThreshold) Rebuild(capacity * 2, false);
        Place(Entry{value, key, HashOf(key)});
    }

    // Removes a key; false when it is absent.
    bool Remove(K key) {
        int32_t h = HashOf(key);
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            Entry& e = entries[i];
            if (e.hash == h && (!CompareKeys || e.key == key)) break;
            if (e.hash == 0 || ProbeDistance(i, e.hash) < d) return false;
            i = (i + 1) & mask;
        }
        if (hook) hook(entries[i].key, entries[i].value);
        ++removals;
        for (;;) {
            int32_t next = (i + 1) & mask;
            Entry& n = entries[next];
            if (n.hash == 0 || ProbeDistance(next, n.hash) == 0) break;
            entries[i] = n;
            i = next;
        }
        entries[i] = Entry{};
        --used;
        return true;
    }

    // The root container's rule after a removal: shrink to the smallest power of two that holds the
    // entries at 0.6 load (at least 8) once a quarter or less is used.
    void ShrinkAfterRemove() {
        if (used * 4 >= capacity) return;
        int32_t want = static_cast<int32_t>(used * 1.6666666);
        if (want < 8) want = 8;
        int32_t cap = 1;
        while (cap < want) cap *= 2;
        if (cap <= capacity) Rebuild(cap, true);
    }

    // Empties the map, keeping its table.
    void Clear() {
        std::memset(static_cast<void*>(entries), 0, sizeof(Entry) * capacity);
        used = 0;
    }

    template <typename F>
    void ForEach(F&& f) const {
        for (int32_t i = 0; i < capacity; ++i)
            if (entries[i].hash) f(entries[i].key, entries[i].value);
    }

    int32_t ProbeDistance(int32_t slot, int32_t hash) const {
        return (capacity + slot - (hash & mask)) & mask;
    }

    int32_t capacity = 0;
    int32_t used = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Entry* entries = nullptr;
    EntryHook hook = nullptr;
    // For a walk spread over time (the collector's): every removal moves entries back by at most
    // one slot; a rebuild, or an insertion whose probe wraps past the last slot, reorders them.
    uint32_t removals = 0;
    uint32_t reorders = 0;

  private:
    void Allocate(int32_t cap) {
        capacity = cap;
        mask = cap - 1;
        growThreshold = static_cast<int32_t>(cap * 0.6);
        entries = static_cast<Entry*>(
            MemoryManager_Alloc(sizeof(Entry) * static_cast<uint64_t>(cap), __FILE__, __LINE__, true));
    }
    void Rebuild(int32_t cap, bool callHook) {
        ++reorders;
        Entry* old = entries;
        int32_t oldCap = capacity;
        Allocate(cap);
        used = 0;
        for (int32_t i = 0; i < oldCap; ++i) {
            if (!old[i].hash) continue;
            if (callHook && hook) hook(old[i].key, old[i].value);
            Place(old[i]);
        }
        MemoryManager_FreeDefault(old);
    }
    // Robin Hood insertion: the carried entry takes the slot of any resident nearer its home, which
    // then travels on; an equal key has its value replaced.
    void Place(Entry carried) {
        ++used;
        int32_t i = carried.hash & mask;
        for (int32_t d = 0;; ++d) {
            Entry& e = entries[i];
            if (e.hash == 0) {
                e = carried;
                return;
            }
            int32_t resident = ProbeDistance(i, e.hash);
            if (resident < d) {
                Entry t = e;
                e = carried;
                carried = t;
                d = resident;
            } else if (e.hash == carried.hash && (!CompareKeys || e.key == carried.key) && resident == d) {
                if (hook) hook(e.key, e.value);
                e.value = carried.value;
                --used;
                return;
            }
            i = (i + 1) & mask;
            if (i == 0) ++reorders;
        }
    }
};

// Variable id -> pooled value cell of a collected object's member.
using MemberMap = RobinHoodMap<int32_t, RValue*, hashmap_detail::MemberHash, false>;
// Pointer -> pointer: object containers (capacity 8) and the collector's remembered sets (16).
using PtrHashMap = RobinHoodMap<void*, void*, hashmap_detail::PtrHash, true>;
// int32 -> object: the static structs of script functions.
using IntObjectMap = RobinHoodMap<int32_t, KKObjectBase*, hashmap_detail::IntHash, true>;
