// Byte buffers of the debugger link: a growable writer for answers and a bounded reader for what a
// peer sends. Every word is little-endian and packed. The reader never reads past its end: a read
// that does not fit answers false, leaves its output at zero and marks the reader failed, so a
// damaged packet ends its handling instead of being read further.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class PacketWriter {
  public:
    template <typename T>
    void Write(T value) {
        const size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }
    void WriteU32(uint32_t v) { Write(v); }
    void WriteS32(int32_t v) { Write(v); }
    void WriteU64(uint64_t v) { Write(v); }
    void WriteF32(float v) { Write(v); }
    void WriteF64(double v) { Write(v); }
    void WriteBytes(const void* data, size_t n) {
        const size_t at = bytes_.size();
        bytes_.resize(at + n);
        if (n) std::memcpy(bytes_.data() + at, data, n);
    }
    // u32 byte count with the terminator, then the text and its zero; a missing text is "<null>".
    void WriteString(const char* text) {
        if (!text) text = "<null>";
        const size_t n = std::strlen(text) + 1;
        WriteU32(static_cast<uint32_t>(n));
        WriteBytes(text, n);
    }
    // A u32 placeholder whose value is filled in later.
    size_t Placeholder() {
        const size_t at = bytes_.size();
        WriteU32(0);
        return at;
    }
    void Patch(size_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
    size_t Size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

class PacketReader {
  public:
    PacketReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    bool Read(T* out) {
        *out = T{};
        if (failed_ || size_ - at_ < sizeof(T)) {
            failed_ = true;
            return false;
        }
        std::memcpy(out, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // One value, 0 when it does not fit.
    template <typename T>
    T Take() {
        T v;
        Read(&v);
        return v;
    }
    uint32_t U32() { return Take<uint32_t>(); }
    int32_t S32() { return Take<int32_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    double F64() { return Take<double>(); }
    // n bytes in place; null (and failed) when fewer remain.
    const uint8_t* Bytes(size_t n) {
        if (failed_ || size_ - at_ < n) {
            failed_ = true;
            return nullptr;
        }
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    // A text as the writer writes it; the count must fit the packet and the last byte must be the
    // terminator.
    bool String(std::string* out) {
        out->clear();
        const uint32_t n = U32();
        const uint8_t* p = Bytes(n);
        if (!p || n == 0 || p[n - 1] != 0) {
            failed_ = true;
            return false;
        }
        out->assign(reinterpret_cast<const char*>(p), n - 1);
        return true;
    }
    // Whether count items of at least itemSize bytes each can still be present: a count a peer
    // sends is checked against the bytes left before anything is made for it.
    bool CountFits(uint32_t count, size_t itemSize) {
        if (failed_) return false;
        if (itemSize && count > (size_ - at_) / itemSize) {
            failed_ = true;
            return false;
        }
        return true;
    }
    bool Skip(size_t n) { return Bytes(n) != nullptr || n == 0; }
    bool Failed() const { return failed_; }
    size_t Position() const { return at_; }
    size_t Remaining() const { return size_ - at_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};
