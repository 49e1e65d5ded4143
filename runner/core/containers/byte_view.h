// Bounds-checked little-endian reads over a file image held in memory (the game data file, a
// recorded run): every read answers false, zero or a null text rather than step outside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteView {
  public:
    ByteView() = default;
    ByteView(const uint8_t* image, size_t size) : image_(image), size_(size) {}

    const uint8_t* Image() const { return image_; }
    size_t Size() const { return size_; }
    bool Has(size_t offset, size_t length) const { return offset <= size_ && size_ - offset >= length; }

    template <typename T>
    bool Read(size_t offset, T* out) const {
        if (!Has(offset, sizeof(T))) return false;
        std::memcpy(out, image_ + offset, sizeof(T));
        return true;
    }
    bool U8(size_t offset, uint8_t* out) const { return Read(offset, out); }
    bool U16(size_t offset, uint16_t* out) const { return Read(offset, out); }
    bool U32(size_t offset, uint32_t* out) const { return Read(offset, out); }
    bool I32(size_t offset, int32_t* out) const { return Read(offset, out); }
    bool U64(size_t offset, uint64_t* out) const { return Read(offset, out); }
    bool F32(size_t offset, float* out) const { return Read(offset, out); }

    // The zero-terminated text at a file offset; null for offset 0, an offset outside the image, or
    // a text that runs off its end.
    const char* Text(uint32_t offset) const {
        if (offset == 0 || offset >= size_) return nullptr;
        const void* end = std::memchr(image_ + offset, 0, size_ - offset);
        return end ? reinterpret_cast<const char*>(image_ + offset) : nullptr;
    }
    // A u32 count followed by count u32 words at offset, all inside the image.
    bool List(size_t offset, uint32_t* count) const {
        if (!U32(offset, count)) return false;
        return (size_ - offset - 4) / 4 >= *count;
    }

  private:
    const uint8_t* image_ = nullptr;
    size_t size_ = 0;
};

// Reads a record through a window of a view, value after value from `at` or at given offsets. A
// read that leaves the window yields zero and clears ok, and so does every read after it: a record
// is read straight through and checked once at the end. A reader that refuses the record says why
// and where with Fail; the first refusal is the one kept.
struct ByteCursor {
    ByteView view;
    size_t at = 0;
    size_t begin = 0, end = 0;  // the window, file offsets
    bool ok = true;
    const char* failure = nullptr;  // the reader's first refusal, null while there is none
    size_t failedAt = 0;            // the file offset it was met at

    ByteCursor(ByteView file, size_t start) : view(file), at(start), begin(0), end(file.Size()) {}
    ByteCursor(ByteView file, size_t start, size_t windowBegin, size_t windowEnd)
        : view(file), at(start), begin(windowBegin), end(windowEnd < file.Size() ? windowEnd : file.Size()) {}

    // Answers false, so that a reader can return it.
    bool Fail(const char* why, size_t offset) {
        if (!failure) {
            failure = why;
            failedAt = offset;
        }
        return false;
    }
    bool Fail(const char* why) { return Fail(why, at); }

    bool Within(size_t offset, size_t length) const {
        return offset >= begin && offset <= end && end - offset >= length;
    }

    // The value at a window offset; the cursor stays where it is.
    template <typename T>
    bool ReadAt(size_t offset, T* out) {
        if (ok && Within(offset, sizeof(T)) && view.Read(offset, out)) return true;
        ok = false;
        return false;
    }
    template <typename T>
    T At(size_t offset) {
        T value{};
        ReadAt(offset, &value);
        return value;
    }

    // The value at the cursor, which moves past it.
    template <typename T>
    bool Next(T* out) {
        const bool read = ReadAt(at, out);
        at += sizeof(T);
        return read;
    }
    template <typename T>
    T Next() {
        T value{};
        Next(&value);
        return value;
    }
    int32_t I32() { return Next<int32_t>(); }
    uint32_t U32() { return Next<uint32_t>(); }
    float F32() { return Next<float>(); }
    // A u32 text offset at the cursor and the view's text there (null for 0 or no text).
    const char* Text() { return view.Text(U32()); }
    // The next n bytes, null when they leave the window.
    const uint8_t* Bytes(size_t n) {
        if (!ok || !Within(at, n)) {
            ok = false;
            return nullptr;
        }
        const uint8_t* bytes = view.Image() + at;
        at += n;
        return bytes;
    }
};
