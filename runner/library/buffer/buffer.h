// Binary buffers: blocks of bytes with a type, an alignment, a read/write position and a used size,
// read and written as typed values or raw bytes, saved and loaded, encoded, hashed and compressed.
// Scripts address them by an index into the buffer table (buffer_manager.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

// Buffer types: a fixed buffer neither grows nor wraps; a vertex buffer behaves as a fixed one.
constexpr int32_t kBufferFixed = 0;
constexpr int32_t kBufferGrow = 1;
constexpr int32_t kBufferWrap = 2;
constexpr int32_t kBufferFast = 3;
constexpr int32_t kBufferVBuffer = 4;

// Largest block a buffer may hold; sizes from scripts and growth after a far seek are checked
// against it in 64 bits before anything is allocated.
constexpr int64_t kBufferMaxBytes = 0x40000000;
// All buffers together: one call may grow one buffer to kBufferMaxBytes, but not every buffer.
constexpr int64_t kBufferTotalMaxBytes = 2 * kBufferMaxBytes;
// The work one call may do on a buffer that wraps (or a copy that strides), in bytes: such a call
// would otherwise go round the same bytes without bound.
constexpr int64_t kBufferMaxCallBytes = 64LL * 1024 * 1024;
// The one rule for every region that may go round a wrap block (fills, copies, digests, and whatever
// is copied into or out of one): its count may reach the block's size, or kBufferMaxCallBytes on a
// smaller block. The largest count allowed, and whether a count is within it.
inline int64_t Buffer_WrapCountLimit(int64_t blockSize) {
    return blockSize > kBufferMaxCallBytes ? blockSize : kBufferMaxCallBytes;
}
inline bool Buffer_WrapCountAllowed(int64_t count, int64_t blockSize) {
    return count <= Buffer_WrapCountLimit(blockSize);
}

class CBuffer;
// Whether `buffer` (null: a buffer yet to be made) may hold `bytes`: within kBufferMaxBytes and within
// the total of all buffers. A refusal by the total prints one console line.
bool Buffer_MayHold(const CBuffer* buffer, int64_t bytes);
// The bytes all buffers hold, and the total they may hold (tests lower it).
int64_t Buffer_TotalBytes();
void Buffer_SetTotalLimit(int64_t bytes);

// Bytes of one value of a buffer data type; 0 for the texts and unknown numbers.
int32_t Buffer_TypeSize(int32_t dataType);
// The alignment a request gives: its low nine bits rounded up to a power of two, at least 1.
int32_t Buffer_AlignmentFor(int32_t requested);

// What the surface transfers need of the renderer; start-up installs it. Unset members make every
// surface look missing.
struct BufferSurfaceHooks {
    bool (*exists)(int32_t surface) = nullptr;
    // The whole colour texture (depth false) or depth texture as 32-bit floats, in a memory-manager
    // block the caller frees; its size and bytes per pixel. Null when it cannot be read.
    uint8_t* (*read)(int32_t surface, bool depth, int32_t* width, int32_t* height,
                     int32_t* bytesPerPixel) = nullptr;
    // Size and bytes per pixel of the colour or depth texture; false when there is none.
    bool (*describe)(int32_t surface, bool depth, int32_t* width, int32_t* height,
                     int32_t* bytesPerPixel) = nullptr;
    // Overwrites the whole texture with width x height x bytes per pixel bytes.
    bool (*write)(int32_t surface, bool depth, const uint8_t* pixels) = nullptr;
    // The colour texture's format and the display name of a format.
    uint32_t (*format)(int32_t surface) = nullptr;
    const char* (*formatName)(uint32_t format) = nullptr;
};
void Buffer_SetSurfaceHooks(const BufferSurfaceHooks& hooks);
const BufferSurfaceHooks& Buffer_SurfaceHooks();

// A vertex buffer as the buffer built-ins copy it; the renderer's lookup is installed at start-up.
struct BufferVertexSource {
    const uint8_t* data = nullptr;
    int64_t vertexCount = 0;  // whole vertices the data holds
    int32_t vertexSize = 0;   // the format's stride; 0 when the buffer has no format
    bool frozen = false;
};
using BufferVertexLookup = bool (*)(int32_t index, BufferVertexSource* out);
void Buffer_SetVertexLookup(BufferVertexLookup lookup);
// False when no vertex buffer has the index (or no lookup is installed).
bool Buffer_FindVertexBuffer(int32_t index, BufferVertexSource* out);

uint16_t Half_FromFloat(double x);
float Half_ToFloat(uint16_t h);

// The runner's buffer. The core's IBuffer is the typed face the value code writes through; this is
// the one class behind it, with the fast variant below.
class CBuffer : public IBuffer {
  public:
    // An empty grow buffer with no block.
    CBuffer();
    // A zero-filled block of size bytes (the caller keeps size within the cap).
    CBuffer(int64_t size, int32_t type, int32_t alignment);
    // A buffer over the caller's memory, used in place; freed with the buffer only when owns is set.
    CBuffer(void* memory, int64_t size, int32_t type, int32_t alignment, bool owns);
    ~CBuffer() override;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Typed values at the position: 0, -1 bad data type or no text, -2 no room.
    int Write(BufferDataType type, const RValue* value) override;
    // 0, or -1 with the result real -3 for a read outside a non-wrapping buffer.
    int Read(BufferDataType type, RValue* result) override;
    int WriteString(const char* text) override;
    char* ReadString() override;
    // Raw bytes of data type 1 at the position: 0, -2 no room, -4 another data type.
    virtual int WriteBytes(int32_t dataType, const void* bytes, int64_t count);
    virtual int64_t Seek(int32_t base, int64_t offset);
    // Random access; out of range leaves the result (or the buffer) unchanged.
    virtual void Peek(int64_t offset, int32_t dataType, RValue* result);
    virtual void Poke(int64_t offset, int32_t dataType, const RValue* value);
    void Fill(int64_t offset, int64_t count, int32_t dataType, const RValue* value, int64_t stride,
              bool zeroGaps);
    // Replaces the block; the used size afterwards, or nothing changed for a negative size.
    int64_t Resize(int64_t newSize);

    // Raw blocks for the runner's packet and archive code: bytes copied / written.
    int64_t ReadBytes(void* destination, int64_t count, int64_t elementSize);
    int64_t WriteElementBytes(const void* source, int64_t count, int64_t elementSize);

    bool SaveToFile(const char* name, int64_t offset, int64_t count);
    bool LoadFromFile(const char* name, int64_t sourceOffset, int64_t sourceCount, int64_t destinationOffset);
    void Base64Encode(RValue* result, int64_t offset, int64_t count);
    bool Base64Decode(const char* text, int64_t destinationOffset, int64_t count);
    void MD5(RValue* result, int64_t offset, int64_t count);
    void SHA1(RValue* result, int64_t offset, int64_t count);
    void CRC32(RValue* result, int64_t offset, int64_t count);
    // Surface pixels appended at the position, or written from an offset.
    void GetSurface(int32_t surface);
    bool GetSurfaceDepth(int32_t surface);
    void SetSurface(int32_t surface, int64_t offset);
    bool SetSurfaceDepth(int32_t surface, int64_t offset);
    void CopyTo(int64_t sourceOffset, int64_t count, CBuffer* destination, int64_t destinationOffset);
    // A new memory-manager block the caller owns, or null; its length in *outSize.
    uint8_t* Compress(int64_t offset, int64_t count, int64_t* outSize);
    uint8_t* Decompress(int64_t* outSize);

    // The destination offset after the copy, or -1 (also when the copy would go round a wrapping side
    // past the rule of Buffer_WrapCountAllowed, with a console line).
    static int64_t CopyFromMemory(CBuffer* destination, const void* source, int64_t sourceLength,
                                  int64_t sourceOffset, int64_t count, int64_t destinationOffset,
                                  bool mayGrow, bool destinationWraps, bool sourceWraps);

    uint8_t* rawBlock = nullptr;
    int64_t allocatedBytes = 0;
    uint8_t* data = nullptr;
    int64_t size = 0;
    int32_t alignment = 1;
    int32_t type = kBufferGrow;
    int64_t position = 0;
    int64_t usedSize = 0;
    int32_t alignPhase = 0;  // wrap buffers: (completed wraps x size) mod alignment
    RValue scratch{};
    bool ownsMemory = true;
    int32_t asyncUseCount = 0;  // pending asynchronous loads that hold the buffer

  protected:
    void AlignPosition();
    // Position moved back inside a wrap buffer, the phase following; false for a size of 0.
    bool WrapPosition();
    void RaiseUsed(int64_t end);
    // Runs fn(offset, length) over the region by the size rule, in pieces across a wrap; false (and no
    // piece) for a size of 0 or a count past the rule of Buffer_WrapCountAllowed.
    template <typename Fn>
    bool ForEachSizeRegionPiece(int64_t offset, int64_t count, Fn fn) const;
    // Appends the texture's rows whole while they fit; false when the surface or its pixels are missing.
    bool AppendSurfaceRows(int32_t surface, bool depth);
    // The region by the used-size rule; false when it is empty.
    bool UsedRegion(int64_t* offset, int64_t* count) const;
};

// Types 0, 1, 2 and 4.
class Buffer_Standard : public CBuffer {
  public:
    using CBuffer::CBuffer;
};

// Type 3: byte values only, no alignment, growth or wrap.
class Buffer_Fast : public CBuffer {
  public:
    using CBuffer::CBuffer;
    int Write(BufferDataType type, const RValue* value) override;
    int Read(BufferDataType type, RValue* result) override;
    void Peek(int64_t offset, int32_t dataType, RValue* result) override;
    void Poke(int64_t offset, int32_t dataType, const RValue* value) override;
};

// The count a copy out of a block of sourceLength bytes moves: a negative count is the whole block; a
// source that does not wrap cuts it at its end, a wrapping one keeps it (going round).
int64_t Buffer_CopyCount(int64_t sourceLength, int64_t sourceOffset, int64_t count, bool sourceWraps);

// Copies between raw blocks under the rules of CBuffer::CopyFromMemory, without growth or used size.
int64_t Buffer_CopyMemoryRegion(void* destination, int64_t destinationLength, const void* source,
                                int64_t sourceLength, int64_t sourceOffset, int64_t count,
                                int64_t destinationOffset, bool destinationWraps, bool sourceWraps);

#include "runner/library/buffer/buffer_manager.h"
