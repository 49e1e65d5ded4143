// Binary buffers: blocks of bytes scripts address by an index into the buffer table. Only what the
// renderer's built-ins read is here so far: the table, a buffer's bytes and sizes, and writing raw
// bytes at the seek position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/value/convert.h"

// Buffer types: a fixed buffer neither grows nor wraps.
constexpr int32_t kBufferFixed = 0;
constexpr int32_t kBufferGrow = 1;
constexpr int32_t kBufferWrap = 2;
constexpr int32_t kBufferFast = 3;

// Largest block a buffer may hold; sizes from scripts are checked against it in 64 bits before
// anything is allocated.
constexpr uint64_t kBufferMaxBytes = 0x40000000u;

// A buffer of the table; it is also the typed read/write face the value code writes through.
class CBuffer : public IBuffer {
  public:
    CBuffer(uint64_t size, int32_t type, int32_t alignment);
    ~CBuffer() override;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    int Write(BufferDataType type, const RValue* value) override;
    int Read(BufferDataType type, RValue* result) override;
    int WriteString(const char* text) override;
    char* ReadString() override;

    // Copies count bytes of value type 1 (unsigned 8-bit) at the seek position and advances it,
    // raising the used size to the position. 0 when written; -4 for another value type; -2 when the
    // bytes do not fit a buffer that cannot grow (or growing would pass the cap). Nothing is written
    // on a refusal.
    int32_t WriteBytes(int32_t valueType, const void* bytes, uint64_t count);

    uint8_t* data = nullptr;  // zero-filled at creation and when grown
    uint64_t size = 0;
    int32_t type = kBufferFixed;
    int32_t alignment = 1;
    uint64_t position = 0;
    uint64_t usedSize = 0;
};

// A new buffer in the first free slot; -1 when the size is negative or above the cap, or the type
// is not one of the four.
int32_t BufferManager_CreateBuffer(int64_t size, int32_t type, int32_t alignment);
// The buffer of a slot; null for an index outside the table or an empty slot.
CBuffer* BufferManager_GetBuffer(int32_t index);
void BufferManager_FreeBuffer(int32_t index);
// Destroys every buffer (game end and restart).
void BufferManager_FreeAll();
int32_t BufferManager_Count();

// The bytes of a buffer as the renderer's vertex built-ins read them (start-up hands this to
// VertexBuffer_SetBinaryBufferLookup): false when the index names no buffer.
bool BufferManager_GetBytes(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                            int32_t* type);
