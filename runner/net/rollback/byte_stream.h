// The byte layer of rollback state streams: little-endian fields packed without gaps (alignment 1),
// written into a growing block and read back from a block with every read checked against its end.
// A read past the end answers zero values and marks the reader failed, so a damaged stream is found
// by one check after a record instead of a crash.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RollbackByteWriter {
  public:
    RollbackByteWriter() { bytes_.reserve(128); }

    void U8(uint8_t v) { bytes_.push_back(v); }
    void I16(int16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void U64(uint64_t v) { Raw(&v, 8); }
    // The characters and one zero byte; a null text is written as the empty text.
    void Text(const char* text) {
        if (text) Raw(text, std::strlen(text));
        U8(0);
    }
    void Raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    // Overwrites an int32 written earlier (a count known only after its entries).
    void PatchI32(size_t position, int32_t v) { std::memcpy(bytes_.data() + position, &v, 4); }

    size_t Position() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

class RollbackByteReader {
  public:
    RollbackByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return Get<uint8_t>(); }
    int16_t I16() { return Get<int16_t>(); }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t I32() { return Get<int32_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    // Text up to its zero byte; a text without one fails the reader and reads as "".
    std::string Text() {
        if (!ok_) return {};
        const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (!end) {
            ok_ = false;
            pos_ = size_;
            return {};
        }
        const size_t n = static_cast<const uint8_t*>(end) - (data_ + pos_);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n + 1;
        return s;
    }
    bool Raw(void* out, size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            pos_ = size_;
            return false;
        }
        if (n) std::memcpy(out, data_ + pos_, n);  // an empty read may come with no buffer at all
        pos_ += n;
        return true;
    }
    // Whether n more bytes are there (without reading them).
    bool Has(size_t n) const { return ok_ && n <= size_ - pos_; }

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }

  private:
    // A field of the stream; zero once the reader has failed.
    template <typename T>
    T Get() {
        T v{};
        Raw(&v, sizeof v);
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
