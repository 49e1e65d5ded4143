// Text -> int32 map with Robin Hood open addressing. Keys are not copied or freed by the map; an
// optional release function hears about an entry that an insertion of an equal key replaces.
#pragma once

#include <cstdint>

struct StringIndexSlot {
    int32_t value;
    const char* key;
    int32_t hash;  // 31-bit hash of the key, never 0 for a key; 0 marks an empty slot
};

class StringIndexMap {
  public:
    using ReleaseFn = void (*)(const char* key, int32_t value);

    StringIndexMap();
    ~StringIndexMap();
    StringIndexMap(const StringIndexMap&) = delete;
    StringIndexMap& operator=(const StringIndexMap&) = delete;

    void Insert(const char* key, int32_t value);
    // The value of the key (texts compared), or null.
    const int32_t* Find(const char* key) const;
    void Clear();  // back to the fresh state: capacity 8, no entries

    void SetRelease(ReleaseFn release) { release_ = release; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowThreshold() const { return threshold_; }
    const StringIndexSlot* Slots() const { return slots_; }

    static int32_t Hash(const char* key);

  private:
    void Allocate(int32_t capacity);
    void Grow();
    void Place(const char* key, int32_t value, int32_t hash);

    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t mask_ = 0;
    int32_t threshold_ = 0;
    StringIndexSlot* slots_ = nullptr;
    ReleaseFn release_ = nullptr;
};

// 32-bit MurmurHash3 (x86 variant) of a byte range.
uint32_t MurmurHash3_x86_32(const void* data, int32_t length, uint32_t seed);
