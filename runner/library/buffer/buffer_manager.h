// The buffer table: the indices scripts hold as buffer references, and the buffer built-ins.
#pragma once

#include <cstdint>

class CBuffer;
struct RValue;

// Reserves the first free slot (the table grows to 32, then doubles) and returns its index.
int32_t BufferManager_AllocIndex();
// A new buffer in the first free slot; -1 for a size that is negative or above the cap, or an
// unknown type (which raises, using up no slot).
int32_t BufferManager_CreateBuffer(int64_t size, int32_t type, int32_t alignment);
// A buffer over memory (type 3 copies it into a new fast buffer); its used size is the size.
int32_t BufferManager_WrapMemory(void* memory, int64_t size, bool owns, int32_t type, int32_t alignment);
// Stores a finished buffer in a new slot.
int32_t BufferManager_Adopt(CBuffer* buffer);
// The buffer of a slot; null for an index outside the table or an empty slot.
CBuffer* BufferManager_GetBuffer(int32_t index);
// Typed and raw writes for runner callers; an invalid index raises and gives -1.
int32_t BufferManager_WriteValue(int32_t index, int32_t dataType, const RValue* value);
int32_t BufferManager_WriteBytes(int32_t index, const void* data, int64_t size);
void BufferManager_FreeBuffer(int32_t index);
// Destroys every buffer (game end and restart).
void BufferManager_FreeAll();
// Table length.
int32_t BufferManager_Count();
// Number of live buffers, the last used index and the table length.
int32_t BufferManager_CountLive(int32_t* lastIndex, int32_t* tableLength);

// The bytes of a buffer as the renderer's vertex built-ins read them (start-up hands this to
// VertexBuffer_SetBinaryBufferLookup): false when the index names no buffer.
bool BufferManager_GetBytes(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                            int32_t* type);

// Registers the buffer_* built-ins.
void BufferManager_Register();
