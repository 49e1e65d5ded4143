// cArray: the runner's array of pointers to T. The plain array only forgets its entries; the owning
// variant also destroys the elements it lets go. Storage comes from the memory manager. Timelines,
// rooms and the frame's pending lists keep their entries in them.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/core/memory/memory.h"

template <typename T>
class cArray {
  public:
    cArray() = default;
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;
    virtual ~cArray() { Clear(); }

    // Lets go of one entry; false when the index is outside the length or there is no storage.
    virtual bool ReleaseAt(int64_t index) {
        if (index < 0 || index >= length || !data) return false;
        data[index] = nullptr;
        return true;
    }

    // Entries at n and above are released; new entries are null; 0 frees the storage.
    void SetLength(int64_t n) {
        if (n < 0) n = 0;
        for (int64_t i = n; i < length; ++i) ReleaseAt(i);
        if (n == 0) {
            FreeStorage();
            return;
        }
        auto* grown = static_cast<T**>(
            MemoryManager_Realloc(data, static_cast<uint64_t>(n) * sizeof(T*), __FILE__, __LINE__));
        if (!grown) return;  // the old storage and length stay as they were
        data = grown;
        if (n > length) std::memset(data + length, 0, static_cast<size_t>(n - length) * sizeof(T*));
        length = n;
    }

    // Releases every entry, frees the storage and sets the length to 0.
    void Clear() {
        for (int64_t i = 0; i < length; ++i) ReleaseAt(i);
        FreeStorage();
    }

    // The entry at index, or null outside the length.
    T* Get(int64_t index) const {
        if (index < 0 || index >= length || !data) return nullptr;
        return data[index];
    }

    T*& operator[](int64_t index) { return data[index]; }
    T* operator[](int64_t index) const { return data[index]; }

    int64_t length = 0;
    T** data = nullptr;

  private:
    void FreeStorage() {
        if (data) MemoryManager_FreeDefault(data);
        data = nullptr;
        length = 0;
    }
};

template <typename T>
class cOwningArrayDelete : public cArray<T> {
  public:
    // The base destructor would only reach the base's ReleaseAt; the elements go here.
    ~cOwningArrayDelete() override { this->Clear(); }

    bool ReleaseAt(int64_t index) override {
        if (index < 0 || index >= this->length || !this->data) return false;
        T* element = this->data[index];
        this->data[index] = nullptr;
        delete element;
        return true;
    }
};
