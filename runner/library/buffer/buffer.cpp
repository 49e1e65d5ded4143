#include "runner/library/buffer/buffer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/memory/memory.h"

namespace {

// x reduced into 0 .. m - 1 (m > 0), also for negative x.
int64_t Mod(int64_t x, int64_t m) {
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

bool IsKnownType(int32_t t) {
    return t >= BUFFER_U8 && t <= BUFFER_TEXT;
}

bool IsText(int32_t t) {
    return t == BUFFER_STRING || t == BUFFER_TEXT;
}

// A value converted for storage: fixed-width bytes in `bytes`, or a text (its own bytes).
struct Encoded {
    uint8_t bytes[8];
    const uint8_t* data = nullptr;
    int64_t length = 0;
    std::string text;  // holds a rendered non-string value
};

// How a value is read for storage: as the built-ins read their arguments, so a real past 32 bits
// wraps (4294967596 stores 300's bytes) instead of saturating. A fill reads the 16- and 32-bit types
// with the signed conversion, where a write reads the unsigned ones unsigned.
enum class EncodeFor { Write, Fill };

// False for an unknown data type or a value without text.
bool Encode(int32_t t, const RValue* value, Encoded* out, EncodeFor use = EncodeFor::Write) {
    auto put = [out](const void* p, int64_t n) {
        std::memcpy(out->bytes, p, static_cast<size_t>(n));
        out->data = out->bytes;
        out->length = n;
    };
    auto* arg = const_cast<RValue*>(value);  // the helpers only read it
    auto int32Of = [arg] { return Arg_GetInt32(arg, 0); };
    auto uint32Of = [arg, use] {
        return use == EncodeFor::Fill ? static_cast<uint32_t>(Arg_GetInt32(arg, 0)) : Arg_GetUInt32(arg, 0);
    };
    switch (t) {
        case BUFFER_U8:
        case BUFFER_S8: {
            const auto v = static_cast<uint8_t>(int32Of());
            put(&v, 1);
            return true;
        }
        case BUFFER_U16: {
            const auto v = static_cast<uint16_t>(uint32Of());
            put(&v, 2);
            return true;
        }
        case BUFFER_S16: {
            const auto v = static_cast<uint16_t>(int32Of());
            put(&v, 2);
            return true;
        }
        case BUFFER_U32: {
            const uint32_t v = uint32Of();
            put(&v, 4);
            return true;
        }
        case BUFFER_S32: {
            const int32_t v = int32Of();
            put(&v, 4);
            return true;
        }
        case BUFFER_F16: {
            const uint16_t v = Half_FromFloat(Arg_GetReal(arg, 0));
            put(&v, 2);
            return true;
        }
        case BUFFER_F32: {
            const float v = Arg_GetFloat(arg, 0);
            put(&v, 4);
            return true;
        }
        case BUFFER_F64: {
            const double v = Arg_GetReal(arg, 0);
            put(&v, 8);
            return true;
        }
        case BUFFER_BOOL: {
            const uint8_t v = Arg_GetBool(arg, 0) ? 1 : 0;
            put(&v, 1);
            return true;
        }
        case BUFFER_U64: {
            const int64_t v = Arg_GetInt64(arg, 0);
            put(&v, 8);
            return true;
        }
        case BUFFER_STRING:
        case BUFFER_TEXT: {
            if (value == nullptr) return false;
            const char* text = RValue_StringText(value);
            if (text == nullptr) {
                if (RValue_Kind(value) == VALUE_STRING || RValue_Kind(value) == VALUE_UNSET) return false;
                ScopedTextCursor rendered(16);
                RValue_AppendText(&rendered.cursor, value);
                out->text = rendered.cursor.start;
                text = out->text.c_str();
            }
            out->data = reinterpret_cast<const uint8_t*>(text);
            out->length = static_cast<int64_t>(std::strlen(text)) + (t == BUFFER_STRING ? 1 : 0);
            return true;
        }
        default:
            return false;
    }
}

void SetInt32(RValue* result, int32_t v) {
    FreeValueIfCounted(result);
    result->i32 = v;
    result->kind = VALUE_INT32;
}

// Decodes Buffer_TypeSize(t) bytes into the result as the data type's value.
void Decode(int32_t t, const uint8_t* b, RValue* result) {
    switch (t) {
        case BUFFER_U8:
        case BUFFER_BOOL:
            SetInt32(result, b[0]);
            break;
        case BUFFER_S8:
            SetInt32(result, static_cast<int8_t>(b[0]));
            break;
        case BUFFER_U16: {
            uint16_t v;
            std::memcpy(&v, b, 2);
            SetInt32(result, v);
            break;
        }
        case BUFFER_S16: {
            int16_t v;
            std::memcpy(&v, b, 2);
            SetInt32(result, v);
            break;
        }
        case BUFFER_U32: {
            uint32_t v;
            std::memcpy(&v, b, 4);
            AssignInt64(result, v);
            break;
        }
        case BUFFER_S32: {
            int32_t v;
            std::memcpy(&v, b, 4);
            SetInt32(result, v);
            break;
        }
        case BUFFER_F16: {
            uint16_t v;
            std::memcpy(&v, b, 2);
            AssignReal(result, Half_ToFloat(v));
            break;
        }
        case BUFFER_F32: {
            float v;
            std::memcpy(&v, b, 4);
            AssignReal(result, v);
            break;
        }
        case BUFFER_F64: {
            double v;
            std::memcpy(&v, b, 8);
            AssignReal(result, v);
            break;
        }
        case BUFFER_U64: {
            int64_t v;
            std::memcpy(&v, b, 8);
            AssignInt64(result, v);
            break;
        }
        default:
            AssignReal(result, 0);
            break;
    }
}

// The text from `start` up to its first zero byte or `end`.
void AssignTextRun(RValue* result, const uint8_t* start, const uint8_t* end, int64_t* lengthOut) {
    const void* zero = std::memchr(start, 0, static_cast<size_t>(end - start));
    const auto* stop = zero ? static_cast<const uint8_t*>(zero) : end;
    const std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
    RValue_AssignString(result, text.c_str());
    *lengthOut = stop - start;
}

std::atomic<int64_t> g_totalBytes{0};
std::atomic<int64_t> g_totalLimit{kBufferTotalMaxBytes};

uint8_t* AllocBlock(int64_t bytes, bool zero) {
    return static_cast<uint8_t*>(
        MemoryManager_Alloc(static_cast<uint64_t>(std::max<int64_t>(bytes, 1)), __FILE__, __LINE__, zero));
}

uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
    const auto a = static_cast<uintptr_t>(alignment);
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

}  // namespace

bool Buffer_MayHold(const CBuffer* buffer, int64_t bytes) {
    if (bytes < 0 || bytes > kBufferMaxBytes) return false;
    const int64_t held = buffer && buffer->ownsMemory ? buffer->size : 0;
    const int64_t total = g_totalBytes.load() - held + bytes;
    if (bytes <= held || total <= g_totalLimit.load()) return true;
    if (DebugConsole)
        DebugConsole->Output("buffer: %lld bytes more would take all buffers past %lld bytes; refused\n",
                             static_cast<long long>(bytes - held),
                             static_cast<long long>(g_totalLimit.load()));
    return false;
}

int64_t Buffer_TotalBytes() {
    return g_totalBytes.load();
}

void Buffer_SetTotalLimit(int64_t bytes) {
    g_totalLimit.store(bytes);
}

int32_t Buffer_TypeSize(int32_t dataType) {
    switch (dataType) {
        case BUFFER_U8:
        case BUFFER_S8:
        case BUFFER_BOOL:
            return 1;
        case BUFFER_U16:
        case BUFFER_S16:
        case BUFFER_F16:
            return 2;
        case BUFFER_U32:
        case BUFFER_S32:
        case BUFFER_F32:
            return 4;
        case BUFFER_F64:
        case BUFFER_U64:
            return 8;
        default:
            return 0;
    }
}

int32_t Buffer_AlignmentFor(int32_t requested) {
    const auto low = static_cast<uint32_t>(requested) & 511u;
    return static_cast<int32_t>(std::bit_ceil(std::max(low, 1u)));
}

uint16_t Half_FromFloat(double x) {
    const auto f = static_cast<float>(x);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t e = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (e == 0xFF && mantissa != 0) return sign | 0x7E00;
    const float magnitude = f < 0 ? -f : f;
    if (magnitude >= 65520.0f) return sign | 0x7C00;
    if (e >= 113) {  // a normal half: magnitude from 2^-14 up
        uint32_t h = ((e - 112) << 10) | (mantissa >> 13);
        h += (mantissa >> 12) & 1;  // ties away from zero; a carry moves into the exponent
        return static_cast<uint16_t>(sign | h);
    }
    if (e < 102) return sign;  // below 2^-24
    uint32_t m = mantissa;
    if (m & 0x1000) m += 0x2000;
    m += 0x800000;
    return static_cast<uint16_t>(sign | (m >> (126 - e)));
}

float Half_ToFloat(uint16_t h) {
    const uint32_t sign = uint32_t{h & 0x8000u} << 16;
    uint32_t e = (h >> 10) & 0x1F;
    uint32_t m = h & 0x3FF;
    uint32_t bits;
    if (e == 0) {
        if (m == 0) {
            bits = sign;
        } else {
            e = 113;
            while ((m & 0x400) == 0) {
                m <<= 1;
                --e;
            }
            bits = sign | (e << 23) | ((m & 0x3FF) << 13);
        }
    } else if (e == 31) {
        bits = sign | 0x7F800000u | (m << 13);
    } else {
        bits = sign | ((e + 112) << 23) | (m << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// ---- construction ----

CBuffer::CBuffer() {
    ConstructValueReal(&scratch, 0);
}

CBuffer::CBuffer(int64_t bytes, int32_t kind, int32_t align)
    : size(std::max<int64_t>(bytes, 0)), alignment(Buffer_AlignmentFor(align)), type(kind) {
    ConstructValueReal(&scratch, 0);
    allocatedBytes = size + alignment;
    rawBlock = AllocBlock(allocatedBytes, true);
    g_totalBytes += size;
    data = AlignUp(rawBlock, alignment);
}

CBuffer::CBuffer(void* memory, int64_t bytes, int32_t kind, int32_t align, bool owns)
    : rawBlock(static_cast<uint8_t*>(memory)),
      data(static_cast<uint8_t*>(memory)),
      size(std::max<int64_t>(bytes, 0)),
      alignment(Buffer_AlignmentFor(align)),
      type(kind),
      ownsMemory(owns) {
    ConstructValueReal(&scratch, 0);
    allocatedBytes = size + alignment;
    if (ownsMemory) g_totalBytes += size;
}

CBuffer::~CBuffer() {
    if (ownsMemory) g_totalBytes -= size;
    if (ownsMemory && rawBlock) MemoryManager_Free(rawBlock, false);
    FreeValueIfCounted(&scratch);
    rawBlock = data = nullptr;
    size = allocatedBytes = usedSize = 0;
}

// ---- position helpers ----

void CBuffer::AlignPosition() {
    if (alignment <= 1) return;
    const int64_t a = alignment;
    position = ((position + alignPhase + a - 1) & ~(a - 1)) - alignPhase;
}

bool CBuffer::WrapPosition() {
    if (size <= 0) return false;
    if (position >= size) {
        const int64_t wraps = position / size;
        position -= wraps * size;
        alignPhase =
            static_cast<int32_t>((alignPhase + Mod(wraps, alignment) * (size % alignment)) % alignment);
    }
    return true;
}

void CBuffer::RaiseUsed(int64_t end) {
    usedSize = std::min(std::max(usedSize, end), size);
}

// ---- typed values ----

int CBuffer::Write(BufferDataType t, const RValue* value) {
    AlignPosition();
    if (position >= size) {
        if (type == kBufferWrap) {
            if (!WrapPosition()) return -2;
        } else if (type != kBufferGrow) {
            return -2;
        }
    }
    Encoded e;
    if (!IsKnownType(t) || !Encode(t, value, &e)) return -1;
    const int64_t n = e.length;
    if (position + n > size) {
        if (type == kBufferGrow) {
            int64_t grown = size > 0 ? size * 2 : 4;
            while (grown < position + n && grown <= kBufferMaxBytes) grown *= 2;
            if (!Buffer_MayHold(this, grown)) return -2;
            Resize(grown);
        } else if (type != kBufferWrap) {
            return -2;
        }
    }
    if (type == kBufferWrap) {
        for (int64_t i = 0; i < n; ++i) {
            data[position++] = e.data[i];
            if (position == size) {
                position = 0;
                alignPhase = static_cast<int32_t>((alignPhase + size) % alignment);
            }
        }
    } else {
        if (n > 0) std::memcpy(data + position, e.data, static_cast<size_t>(n));
        position += n;
    }
    RaiseUsed(position);
    return 0;
}

int CBuffer::Read(BufferDataType t, RValue* result) {
    AssignReal(result, 0);
    AlignPosition();
    if (position >= size && !(type == kBufferWrap && WrapPosition())) {
        AssignReal(result, -3);
        return -1;
    }
    if (IsText(t)) {
        int64_t length = 0;
        AssignTextRun(result, data + position, data + size, &length);
        position += length + 1;
        return 0;
    }
    const int32_t n = Buffer_TypeSize(t);
    if (n == 0) return -1;
    uint8_t bytes[8];
    if (type == kBufferWrap) {
        for (int32_t i = 0; i < n; ++i) {
            bytes[i] = data[position++];
            if (position == size) {
                position = 0;
                alignPhase = static_cast<int32_t>((alignPhase + size) % alignment);
            }
        }
    } else {
        if (position + n > size) {
            AssignReal(result, -3);
            return -1;
        }
        std::memcpy(bytes, data + position, static_cast<size_t>(n));
        position += n;
    }
    Decode(t, bytes, result);
    return 0;
}

int CBuffer::WriteString(const char* text) {
    RValue_AssignString(&scratch, text ? text : "");
    const int r = Write(BUFFER_STRING, &scratch);
    FreeValueIfCounted(&scratch);
    ConstructValueUnset(&scratch);
    return r;
}

char* CBuffer::ReadString() {
    char* copy = nullptr;
    if (Read(BUFFER_STRING, &scratch) == 0) {
        const char* text = RValue_StringText(&scratch);
        if (text) copy = String_Duplicate(text);
    }
    FreeValueIfCounted(&scratch);
    ConstructValueUnset(&scratch);
    return copy;
}

int CBuffer::WriteBytes(int32_t dataType, const void* bytes, int64_t count) {
    if (dataType != BUFFER_U8) return -4;
    if (count <= 0) return 0;
    if (bytes == nullptr) return -2;
    const int64_t start = std::max<int64_t>(position, 0);
    if (start + count > size) {
        if (type != kBufferGrow) return -2;
        const int64_t grown = std::max(size * 2, start + count);
        if (!Buffer_MayHold(this, grown)) return -2;
        Resize(grown);
    }
    std::memcpy(data + start, bytes, static_cast<size_t>(count));
    position = start + count;
    RaiseUsed(position);
    return 0;
}

int64_t CBuffer::Seek(int32_t base, int64_t offset) {
    switch (base) {
        case 0:
            position = std::max<int64_t>(offset, 0);
            alignPhase = 0;
            break;
        case 1:
            if (type == kBufferWrap) {
                if (size <= 0) break;
                const int64_t target = position + offset;
                const int64_t a = alignment;
                const int64_t sizeRem = size % a;
                const int64_t wraps = target < 0 ? (-target + size - 1) / size : target / size;
                if (target < 0) {
                    position = target + wraps * size;
                    alignPhase = static_cast<int32_t>(Mod(alignPhase - Mod(wraps, a) * sizeRem, a));
                } else {
                    position = target - wraps * size;
                    alignPhase = static_cast<int32_t>((alignPhase + Mod(wraps, a) * sizeRem) % a);
                }
            } else {
                position = std::max<int64_t>(position + offset, 0);
            }
            break;
        case 2:
            position = size - std::min(std::max<int64_t>(offset, 0), size);
            alignPhase = 0;
            break;
        default:
            break;
    }
    return position;
}

void CBuffer::Peek(int64_t offset, int32_t t, RValue* result) {
    if (offset < 0) return;
    const int32_t n = Buffer_TypeSize(t);
    if (type == kBufferWrap) {
        if (size <= 0) return;
        offset %= size;
    } else if (offset + n > size) {
        return;
    }
    if (IsText(t)) {
        int64_t length = 0;
        AssignTextRun(result, data + offset, data + size, &length);
        return;
    }
    if (n == 0) {
        AssignReal(result, 0);
        return;
    }
    uint8_t bytes[8];
    for (int32_t i = 0; i < n; ++i) bytes[i] = data[(offset + i) % size];
    Decode(t, bytes, result);
}

void CBuffer::Poke(int64_t offset, int32_t t, const RValue* value) {
    if (offset < 0 || !IsKnownType(t)) return;
    Encoded e;
    if (!Encode(t, value, &e)) return;
    const int64_t n = e.length;
    if (type == kBufferWrap) {
        if (size <= 0) return;
        offset %= size;
    } else if (offset >= size || offset + n > size) {
        return;  // a value is never written in part
    }
    RaiseUsed(offset + n);
    for (int64_t i = 0; i < n; ++i) data[(offset + i) % size] = e.data[i];
}

void CBuffer::Fill(int64_t offset, int64_t count, int32_t t, const RValue* value, int64_t stride,
                   bool zeroGaps) {
    if (size <= 0 || !IsKnownType(t)) return;
    Encoded e;
    if (!Encode(t, value, &e, EncodeFor::Fill)) return;
    int64_t elementLength = e.length;
    if (count < 0) count = size;
    if (type == kBufferWrap) {
        offset = Mod(offset, size);
    } else {
        if (offset < 0 || offset >= size) return;
        count = std::min(count, size - offset);
    }
    if (stride > 0) elementLength = std::min(elementLength, stride);
    if (elementLength <= 0) return;
    const int64_t a = alignment;
    auto nextStart = [&](int64_t at) {
        if (stride > 0) return at;
        return (at + a - 1) & ~(a - 1);
    };
    // cursor is counted from the offset on, continuing past the end of a wrap buffer.
    const int64_t end = offset + count;
    int64_t cursor = offset;
    auto put = [&](const uint8_t* bytes, int64_t n) {
        for (int64_t done = 0; done < n;) {
            const int64_t at = cursor % size;
            const int64_t piece = std::min(n - done, size - at);
            if (bytes)
                std::memcpy(data + at, bytes + done, static_cast<size_t>(piece));
            else
                std::memset(data + at, 0, static_cast<size_t>(piece));
            RaiseUsed(at + piece);
            done += piece;
            cursor += piece;
        }
    };
    auto gapTo = [&](int64_t target) {
        const int64_t gap = std::min(target, end) - cursor;
        if (gap <= 0) return;
        if (zeroGaps)
            put(nullptr, gap);
        else
            cursor += gap;
    };
    gapTo(nextStart(cursor));
    int64_t elementStart = cursor;
    while (end - cursor >= elementLength) {
        elementStart = cursor;
        put(e.data, elementLength);
        gapTo(stride > 0 ? elementStart + stride : nextStart(cursor));
    }
}

int64_t CBuffer::Resize(int64_t newSize) {
    if (newSize < 0) return usedSize;
    uint8_t* block = AllocBlock(newSize + alignment, false);
    uint8_t* aligned = AlignUp(block, alignment);
    const int64_t keep = std::min(size, newSize);
    if (keep > 0) std::memcpy(aligned, data, static_cast<size_t>(keep));
    if (newSize > keep) std::memset(aligned + keep, 0, static_cast<size_t>(newSize - keep));
    if (ownsMemory && rawBlock) MemoryManager_Free(rawBlock, false);
    g_totalBytes += newSize - (ownsMemory ? size : 0);
    rawBlock = block;
    data = aligned;
    ownsMemory = true;
    size = newSize;
    allocatedBytes = newSize + alignment;
    if (position >= newSize) {
        position = 0;
        alignPhase = 0;
    }
    usedSize = std::min(std::max(usedSize, position), newSize);
    return usedSize;
}

// ---- raw blocks ----

int64_t CBuffer::ReadBytes(void* destination, int64_t count, int64_t elementSize) {
    const int64_t n = count * elementSize;
    if (n <= 0 || destination == nullptr) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    if (type == kBufferWrap) {
        if (size <= 0) return 0;
        position = Mod(position, size);
        for (int64_t done = 0; done < n;) {
            const int64_t piece = std::min(n - done, size - position);
            std::memcpy(out + done, data + position, static_cast<size_t>(piece));
            done += piece;
            position = (position + piece) % size;
        }
        return n;
    }
    position = std::max<int64_t>(position, 0);
    if (position >= size) return 0;
    const int64_t copied = std::min(n, size - position);
    std::memcpy(out, data + position, static_cast<size_t>(copied));
    position += copied;
    return copied;
}

int64_t CBuffer::WriteElementBytes(const void* source, int64_t count, int64_t elementSize) {
    const int64_t n = count * elementSize;
    if (n <= 0 || source == nullptr) {
        RaiseUsed(position);
        return 0;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    int64_t written = 0;
    if (type == kBufferGrow) {
        position = std::max<int64_t>(position, 0);
        if (position + n > size && !Buffer_MayHold(this, position + n)) return 0;
        if (position + n > size) Resize(position + n);
        std::memcpy(data + position, in, static_cast<size_t>(n));
        position += n;
        written = n;
    } else if (size <= 0) {
        return 0;
    } else if (type == kBufferWrap) {
        position = Mod(position, size);
        while (written < n) {
            const int64_t piece = std::min(n - written, size - position);
            std::memcpy(data + position, in + written, static_cast<size_t>(piece));
            RaiseUsed(position + piece);
            written += piece;
            position = (position + piece) % size;
        }
    } else {
        position = std::max<int64_t>(position, 0);
        if (position < size) {
            written = std::min(n, size - position);
            std::memcpy(data + position, in, static_cast<size_t>(written));
            position += written;
        }
    }
    RaiseUsed(position);
    return written;
}

namespace {

// A copy that would go round a wrapping side past the rule is refused whole, with a line saying so.
bool RefusedGoingRound(int64_t count, int64_t blockSize) {
    if (Buffer_WrapCountAllowed(count, blockSize)) return false;
    MainConsole->Output(
        "Buffer copy of %lld bytes goes round a wrap buffer of %lld bytes past the %lld bytes "
        "one call copies; nothing is copied\n",
        static_cast<long long>(count), static_cast<long long>(blockSize),
        static_cast<long long>(Buffer_WrapCountLimit(blockSize)));
    return true;
}

// The copy rules shared by buffers and raw blocks once any growth is done; `used` may be null.
int64_t CopyRegion(uint8_t* destination, int64_t destinationSize, int64_t* used, const uint8_t* source,
                   int64_t sourceLength, int64_t sourceOffset, int64_t count, int64_t destinationOffset,
                   bool destinationWraps, bool sourceWraps) {
    count = Buffer_CopyCount(sourceLength, sourceOffset, count, sourceWraps);
    if (sourceWraps) {
        sourceOffset = Mod(sourceOffset, sourceLength);
        sourceWraps = sourceOffset + count > sourceLength;
        if (sourceWraps && RefusedGoingRound(count, sourceLength)) return -1;
    } else {
        sourceOffset = std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1);
    }
    if (destinationSize <= 0 || destination == nullptr) return -1;
    int64_t d = std::max<int64_t>(destinationOffset, 0);
    if (destinationWraps) {
        d = Mod(destinationOffset, destinationSize);
        destinationWraps = d + count > destinationSize;
        if (destinationWraps && RefusedGoingRound(count, destinationSize)) return -1;
    } else {
        if (d >= destinationSize) return -1;
        count = std::min(count, destinationSize - d);
    }
    auto raise = [&](int64_t end) {
        if (used) *used = std::min(std::max(*used, end), destinationSize);
    };
    if (!destinationWraps && !sourceWraps) {
        if (count > 0) std::memmove(destination + d, source + sourceOffset, static_cast<size_t>(count));
        raise(d + count);
        return d + count;
    }
    while (count > 0) {
        const int64_t piece = std::min({count, destinationSize - d, sourceLength - sourceOffset});
        std::memmove(destination + d, source + sourceOffset, static_cast<size_t>(piece));
        raise(d + piece);
        d = (d + piece) % destinationSize;
        sourceOffset = (sourceOffset + piece) % sourceLength;
        count -= piece;
    }
    return d;
}

}  // namespace

int64_t Buffer_CopyCount(int64_t sourceLength, int64_t sourceOffset, int64_t count, bool sourceWraps) {
    if (count < 0) count = sourceLength;
    if (sourceWraps || sourceLength < 1) return count;
    return std::min(count, sourceLength - std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1));
}

int64_t CBuffer::CopyFromMemory(CBuffer* destination, const void* source, int64_t sourceLength,
                                int64_t sourceOffset, int64_t count, int64_t destinationOffset, bool mayGrow,
                                bool destinationWraps, bool sourceWraps) {
    if (destination == nullptr || source == nullptr || sourceLength < 1) return -1;
    if (mayGrow && destination->type == kBufferGrow) {
        // The grown size follows the clamped source count; a copy the wrap rule refuses grows nothing.
        const int64_t n = Buffer_CopyCount(sourceLength, sourceOffset, count, sourceWraps);
        if (sourceWraps && Mod(sourceOffset, sourceLength) + n > sourceLength &&
            RefusedGoingRound(n, sourceLength))
            return -1;
        const int64_t d = std::max<int64_t>(destinationOffset, 0);
        if (destination->size < d + n && !Buffer_MayHold(destination, d + n)) return -1;
        if (destination->size < d + n) destination->Resize(d + n);
    }
    return CopyRegion(destination->data, destination->size, &destination->usedSize,
                      static_cast<const uint8_t*>(source), sourceLength, sourceOffset, count,
                      destinationOffset, destinationWraps, sourceWraps);
}

int64_t Buffer_CopyMemoryRegion(void* destination, int64_t destinationLength, const void* source,
                                int64_t sourceLength, int64_t sourceOffset, int64_t count,
                                int64_t destinationOffset, bool destinationWraps, bool sourceWraps) {
    if (destination == nullptr || source == nullptr || sourceLength < 1) return -1;
    return CopyRegion(static_cast<uint8_t*>(destination), destinationLength, nullptr,
                      static_cast<const uint8_t*>(source), sourceLength, sourceOffset, count,
                      destinationOffset, destinationWraps, sourceWraps);
}

void CBuffer::CopyTo(int64_t sourceOffset, int64_t count, CBuffer* destination, int64_t destinationOffset) {
    if (destination == nullptr) return;
    if (std::min(count, usedSize - std::min(sourceOffset, usedSize)) == 0) return;
    CopyFromMemory(destination, data, size, sourceOffset, count, destinationOffset,
                   destination->type == kBufferGrow, destination->type == kBufferWrap, type == kBufferWrap);
}

// ---- fast buffers: one byte at a time, a bounds test and a move ----

namespace {
// A fast buffer's byte: the low byte of the value read as a buffer_u8 is.
uint8_t FastByte(const RValue* value) {
    Encoded e;
    Encode(BUFFER_U8, value, &e);
    return e.bytes[0];
}
}  // namespace

int Buffer_Fast::Write(BufferDataType t, const RValue* value) {
    if (t != BUFFER_U8) return -4;
    if (position < 0 || position >= size) return -2;
    const uint8_t byte = FastByte(value);
    if (position >= usedSize) usedSize = position + 1;
    data[position++] = byte;
    return 0;
}

int Buffer_Fast::Read(BufferDataType t, RValue* result) {
    AssignReal(result, 0);
    if (t != BUFFER_U8) return -4;
    if (position < 0 || position >= size) return -2;
    AssignReal(result, data[position++]);
    return 0;
}

void Buffer_Fast::Peek(int64_t offset, int32_t t, RValue* result) {
    AssignReal(result, 0);
    if (t == BUFFER_U8 && offset >= 0 && offset < size) AssignReal(result, data[offset]);
}

void Buffer_Fast::Poke(int64_t offset, int32_t t, const RValue* value) {
    if (t != BUFFER_U8 || offset < 0 || offset >= size) return;
    const uint8_t byte = FastByte(value);
    if (usedSize < offset + 1) usedSize = offset + 1;
    data[offset] = byte;
}
