// The runner's growable byte stream in memory: little-endian numbers, length-prefixed strings,
// upper-case hexadecimal text and zlib blocks. Writes grow the buffer; reads never do.
#pragma once

#include <cstdint>

class CStream {
  public:
    explicit CStream(int64_t size = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    int64_t GetSize() const { return size; }
    int64_t Seek(int64_t offset, int32_t origin);

    int64_t WriteBytes(const void* data, int64_t n);
    void WriteInteger(int32_t v);
    void WriteInt64(int64_t v);
    void WriteDouble(double x);
    void WriteString(const char* text);

    int64_t ReadBytes(void* destination, int64_t n);
    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadDouble();
    // A new memory-manager text, or null for length 0 or when no full length word remains.
    char* ReadString();

    // The bytes before the position as upper-case hexadecimal; null when there are none.
    char* ConvertToHex() const;
    void ConvertFromHex(const char* text);

    bool notOwner = false;
    int64_t size = 0;
    int64_t position = 0;
    uint8_t* buffer = nullptr;

  private:
    // Makes room for n bytes at the position; false when the buffer cannot grow.
    bool Reserve(int64_t n);
    // Copies a fixed-width value at the position; fewer bytes remaining read as 0.
    bool ReadFixed(void* out, int32_t width);
};

// Inflates the zlib block at the source's position (a length word, then the data), or the whole
// source when the length is 0. A new stream at position 0, or null on damaged data.
CStream* ZDecompressStream(CStream* source);
