// Bounds-checked little-endian reads from the game data image for the chunk readers of objects and
// rooms: every read answers false rather than step outside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ChunkImage {
    const uint8_t* image = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t length) const { return offset <= size && size - offset >= length; }
    template <typename T>
    bool Read(size_t offset, T* out) const {
        if (!Has(offset, sizeof(T))) return false;
        std::memcpy(out, image + offset, sizeof(T));
        return true;
    }
    // The zero-terminated text at a file offset; null for offset 0 or a text not inside the image.
    const char* Text(uint32_t offset) const {
        if (offset == 0 || offset >= size) return nullptr;
        const void* end = std::memchr(image + offset, 0, size - offset);
        return end ? reinterpret_cast<const char*>(image + offset) : nullptr;
    }
};

// One record being read: an image and the record's file offset.
struct ObjectRecordReader {
    const ChunkImage& file;
    size_t offset;
    int32_t formatVersion;
};
