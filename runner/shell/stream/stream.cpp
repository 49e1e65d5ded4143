#include "runner/shell/stream/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"

CStream::CStream(int64_t initialSize) {
    if (initialSize > 0) {
        buffer = static_cast<uint8_t*>(
            MemoryManager_Alloc(static_cast<uint64_t>(initialSize), __FILE__, __LINE__, true));
        if (buffer) size = initialSize;
    }
}

CStream::~CStream() {
    if (!notOwner) {
        if (buffer) MemoryManager_FreeDefault(buffer);
        buffer = nullptr;
        size = 0;
    }
}

int64_t CStream::Seek(int64_t offset, int32_t origin) {
    switch (origin) {
        case 0:
            position = offset;
            break;
        case 1:
            position += offset;
            break;
        case 2:
            position = size + offset;
            break;
        default:
            break;
    }
    return position;
}

bool CStream::Reserve(int64_t n) {
    if (position < 0) return false;
    if (size - position >= n) return true;
    if (notOwner) return false;
    const int64_t want = std::max(2 * size, position + n);
    if (want > INT32_MAX) return false;  // sizes are 32-bit
    auto* grown =
        static_cast<uint8_t*>(MemoryManager_Realloc(buffer, static_cast<uint64_t>(want), __FILE__, __LINE__));
    if (!grown) return false;
    buffer = grown;
    size = want;
    return true;
}

int64_t CStream::WriteBytes(const void* data, int64_t n) {
    if (n <= 0 || !data) return 0;
    if (!Reserve(n)) return 0;
    std::memcpy(buffer + position, data, static_cast<size_t>(n));
    position += n;
    return n;
}

void CStream::WriteInteger(int32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    WriteBytes(b, 4);
}

void CStream::WriteInt64(int64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    WriteBytes(b, 8);
}

void CStream::WriteDouble(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    WriteInt64(static_cast<int64_t>(bits));
}

void CStream::WriteString(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    WriteInteger(static_cast<int32_t>(n));
    WriteBytes(text, static_cast<int64_t>(n));
}

int64_t CStream::ReadBytes(void* destination, int64_t n) {
    if (!destination || position < 0 || position >= size || n <= 0) return 0;
    n = std::min(n, size - position);
    std::memcpy(destination, buffer + position, static_cast<size_t>(n));
    position += n;
    return n;
}

bool CStream::ReadFixed(void* out, int32_t width) {
    std::memset(out, 0, static_cast<size_t>(width));
    if (position < 0 || position >= size) return false;
    // A value that would cross the end is not read: it was never fully written.
    if (size - position < width) {
        position = size;
        return false;
    }
    std::memcpy(out, buffer + position, static_cast<size_t>(width));
    position += width;
    return true;
}

int32_t CStream::ReadInteger() {
    uint8_t b[4];
    ReadFixed(b, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
    return static_cast<int32_t>(v);
}

int64_t CStream::ReadInt64() {
    uint8_t b[8];
    ReadFixed(b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return static_cast<int64_t>(v);
}

double CStream::ReadDouble() {
    const uint64_t bits = static_cast<uint64_t>(ReadInt64());
    double x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

char* CStream::ReadString() {
    const int32_t length = ReadInteger();
    if (length <= 0) return nullptr;
    const int64_t remaining = std::max<int64_t>(size - position, 0);
    const int64_t n = std::min<int64_t>(length, remaining);
    auto* text =
        static_cast<char*>(MemoryManager_Alloc(static_cast<uint64_t>(n) + 1, __FILE__, __LINE__, true));
    if (!text) return nullptr;
    if (n > 0) {
        std::memcpy(text, buffer + position, static_cast<size_t>(n));
        position += n;
    }
    return text;
}

char* CStream::ConvertToHex() const {
    if (position <= 0 || !buffer) return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    const int64_t n = std::min(position, size);
    auto* text =
        static_cast<char*>(MemoryManager_Alloc(static_cast<uint64_t>(2 * n + 1), __FILE__, __LINE__, false));
    if (!text) return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = kDigits[buffer[i] >> 4];
        text[2 * i + 1] = kDigits[buffer[i] & 15];
    }
    text[2 * n] = 0;
    return text;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void CStream::ConvertFromHex(const char* text) {
    if (!text || !*text || notOwner) return;
    size_t pairs = 0;
    while (text[2 * pairs] && text[2 * pairs + 1] && HexDigit(text[2 * pairs]) >= 0 &&
           HexDigit(text[2 * pairs + 1]) >= 0)
        ++pairs;
    if (pairs > INT32_MAX) return;
    if (pairs == 0) {
        if (buffer) MemoryManager_FreeDefault(buffer);
        buffer = nullptr;
    } else {
        auto* resized = static_cast<uint8_t*>(MemoryManager_Realloc(buffer, pairs, __FILE__, __LINE__));
        if (!resized) return;
        buffer = resized;
    }
    for (size_t i = 0; i < pairs; ++i)
        buffer[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    size = static_cast<int64_t>(pairs);
    position = 0;
}

namespace {
voidpf ZAlloc(voidpf, uInt items, uInt itemSize) {
    return MemoryManager_Alloc(static_cast<uint64_t>(items) * itemSize, __FILE__, __LINE__, false);
}
void ZFree(voidpf, voidpf block) {
    MemoryManager_FreeDefault(block);
}
}  // namespace

CStream* ZDecompressStream(CStream* source) {
    if (!source) return nullptr;
    auto* out = new CStream(0);
    int32_t n = 0;
    if (source->position < source->size) n = source->ReadInteger();
    const uint8_t* input;
    int64_t inputLength;
    if (n != 0) {
        // A length beyond the bytes that follow is cut to them; the inflation then reports the
        // missing end as damage.
        const int64_t left = std::max<int64_t>(source->size - source->position, 0);
        inputLength = std::clamp<int64_t>(n, 0, left);
        input = source->buffer ? source->buffer + source->position : nullptr;
        source->position += inputLength;
    } else {
        input = source->buffer;
        inputLength = source->size;
        source->position = source->size;
    }
    MainConsole->Output("ZDecompressStream %d\n", n);

    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    const bool initialised = inflateInit(&z) == Z_OK;
    bool ok = initialised;
    int ret = Z_OK;
    uint8_t window[16384];
    int64_t consumed = 0;
    while (ok && ret != Z_STREAM_END) {
        if (consumed >= inputLength) {
            ok = false;  // the data ended before the stream did
            break;
        }
        const int64_t piece = std::min<int64_t>(inputLength - consumed, 16384);
        z.next_in = const_cast<Bytef*>(input + consumed);
        z.avail_in = static_cast<uInt>(piece);
        do {
            z.next_out = window;
            z.avail_out = sizeof(window);
            ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const int64_t produced = static_cast<int64_t>(sizeof(window) - z.avail_out);
            if (produced > 0 && out->WriteBytes(window, produced) != produced) {
                ok = false;
                break;
            }
        } while (z.avail_out == 0 && ret != Z_STREAM_END);
        consumed += piece - z.avail_in;
        // inflate stops short of a full window only once its input is used up or the stream ended.
        if (ok && ret != Z_STREAM_END && z.avail_in != 0) ok = false;
    }
    if (initialised) inflateEnd(&z);
    if (!ok) {
        delete out;
        return nullptr;
    }
    MainConsole->Output("Done ZDecompressStream\n");
    out->position = 0;
    return out;
}
