// Integer-keyed map of pointers: open addressing with Robin Hood probing and a 0.6 load limit.
#pragma once

#include <cstdint>

class IntHashMap {
  public:
    struct Slot {
        void* value;
        int32_t key;
        int32_t hash;  // 0: empty
    };
    // Called for an entry that is replaced or removed, and for every entry when the slots are freed.
    using EntryCallback = void (*)(void* value, int32_t key);

    explicit IntHashMap(int32_t capacity = 8) { Init(capacity); }
    ~IntHashMap();
    IntHashMap(const IntHashMap&) = delete;
    IntHashMap& operator=(const IntHashMap&) = delete;

    // Drops the slots (without callbacks) and starts again empty at the given power-of-two capacity.
    void Init(int32_t capacity = 8);
    // Calls the callback for every occupied slot, then frees the slot array; Init makes it usable.
    void FreeSlots();
    void Insert(int32_t key, void* value);
    void* Find(int32_t key) const;
    bool Remove(int32_t key);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    static int32_t HashInt(int32_t key);

    template <typename F>
    void ForEach(F&& f) const {
        for (int32_t i = 0; i < capacity_; ++i)
            if (slots_[i].hash != 0) f(slots_[i].key, slots_[i].value);
    }

    EntryCallback callback = nullptr;

  private:
    int32_t Distance(int32_t index, int32_t hash) const {
        return (index + capacity_ - (hash & mask_)) & mask_;
    }
    int32_t FindSlot(int32_t key) const;
    void Place(int32_t key, int32_t hash, void* value);
    void Grow();

    Slot* slots_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t mask_ = 0;
    int32_t threshold_ = 0;
};
