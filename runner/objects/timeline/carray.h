// Arrays of pointers with a virtual release step: the plain array only forgets an element, the
// owning variant deletes it. The timeline, room and event tables keep their entries in them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

template <typename T>
class cArray {
  public:
    cArray() = default;
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;
    virtual ~cArray() { Clear(); }

    // False when the index is outside or there are no items; otherwise the place becomes null.
    virtual bool ReleaseAt(uint64_t index) {
        if (index >= count || items == nullptr) return false;
        items[index] = nullptr;
        return true;
    }

    void Clear() {
        if (count == 0) return;
        for (uint64_t i = 0; i < count; ++i) ReleaseAt(i);
        std::free(items);
        items = nullptr;
        count = 0;
    }

    // Shrinking releases the dropped places; new places are null.
    void SetLength(uint64_t n) {
        if (n == count) return;
        for (uint64_t i = n; i < count; ++i) ReleaseAt(i);
        if (n > 0) {
            T* grown = static_cast<T*>(std::realloc(items, n * sizeof(T)));
            if (grown == nullptr) std::abort();
            items = grown;
            for (uint64_t i = count; i < n; ++i) items[i] = nullptr;
        } else {
            std::free(items);
            items = nullptr;
        }
        count = n;
    }

    T Get(int64_t index) const {
        if (index < 0 || static_cast<uint64_t>(index) >= count || items == nullptr) return nullptr;
        return items[index];
    }

    uint64_t count = 0;
    T* items = nullptr;
};

template <typename T>
class cOwningArrayDelete : public cArray<T> {
  public:
    ~cOwningArrayDelete() override { this->Clear(); }

    bool ReleaseAt(uint64_t index) override {
        if (index >= this->count || this->items == nullptr) return false;
        delete this->items[index];
        this->items[index] = nullptr;
        return true;
    }
};
