#include "runner/library/buffer/buffer_manager.h"

#include <mutex>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_async.h"
#include "runner/library/buffer/gif_writer.h"

namespace {

// Marks a slot taken while its buffer is being built.
CBuffer* const kReserved = reinterpret_cast<CBuffer*>(uintptr_t{1});

// "Buffer_Alloc": the table, its growth, reservations and frees. Lookups take it too, so a reader
// never sees the array while another thread grows it.
std::mutex g_alloc;
std::vector<CBuffer*> g_table;

CBuffer* Live(CBuffer* b) {
    return b == kReserved ? nullptr : b;
}

CBuffer* MakeBuffer(int64_t size, int32_t type, int32_t alignment) {
    if (type == kBufferFast) return new Buffer_Fast(size, type, alignment);
    return new Buffer_Standard(size, type, alignment);
}

void Store(int32_t index, CBuffer* buffer) {
    std::lock_guard<std::mutex> guard(g_alloc);
    g_table[static_cast<size_t>(index)] = buffer;
}

BufferVertexLookup g_vertexLookup = nullptr;

}  // namespace

void Buffer_SetVertexLookup(BufferVertexLookup lookup) {
    g_vertexLookup = lookup;
}

bool Buffer_FindVertexBuffer(int32_t index, BufferVertexSource* out) {
    *out = BufferVertexSource{};
    return g_vertexLookup != nullptr && g_vertexLookup(index, out);
}

int32_t BufferManager_AllocIndex() {
    std::lock_guard<std::mutex> guard(g_alloc);
    for (size_t i = 0; i < g_table.size(); ++i) {
        if (g_table[i] == nullptr) {
            g_table[i] = kReserved;
            return static_cast<int32_t>(i);
        }
    }
    const size_t first = g_table.size();
    g_table.resize(first == 0 ? 32 : first * 2, nullptr);
    g_table[first] = kReserved;
    return static_cast<int32_t>(first);
}

int32_t BufferManager_CreateBuffer(int64_t size, int32_t type, int32_t alignment) {
    if (type < kBufferFixed || type > kBufferVBuffer) {
        Error_Raise(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
    if (!Buffer_MayHold(nullptr, size)) return -1;
    const int32_t index = BufferManager_AllocIndex();
    Store(index, MakeBuffer(size, type, alignment));
    return index;
}

int32_t BufferManager_WrapMemory(void* memory, int64_t size, bool owns, int32_t type, int32_t alignment) {
    if (memory == nullptr || !Buffer_MayHold(nullptr, owns ? size : 0) || size > kBufferMaxBytes) return -1;
    CBuffer* buffer;
    if (type == kBufferFast) {
        buffer = new Buffer_Fast(size, type, alignment);
        buffer->WriteBytes(BUFFER_U8, memory, size);
        if (owns) MemoryManager_Free(memory, false);
    } else {
        buffer = new Buffer_Standard(memory, size, type, alignment, owns);
    }
    buffer->usedSize = size;
    return BufferManager_Adopt(buffer);
}

int32_t BufferManager_Adopt(CBuffer* buffer) {
    const int32_t index = BufferManager_AllocIndex();
    Store(index, buffer);
    return index;
}

CBuffer* BufferManager_GetBuffer(int32_t index) {
    std::lock_guard<std::mutex> guard(g_alloc);
    if (index < 0 || static_cast<size_t>(index) >= g_table.size()) return nullptr;
    return Live(g_table[static_cast<size_t>(index)]);
}

int32_t BufferManager_WriteValue(int32_t index, int32_t dataType, const RValue* value) {
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) {
        Error_Raise("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->Write(static_cast<BufferDataType>(dataType), value);
}

int32_t BufferManager_WriteBytes(int32_t index, const void* data, int64_t size) {
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) {
        Error_Raise("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->WriteBytes(BUFFER_U8, data, size);
}

void BufferManager_FreeBuffer(int32_t index) {
    CBuffer* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_alloc);
        if (index < 0 || static_cast<size_t>(index) >= g_table.size()) return;
        gone = Live(g_table[static_cast<size_t>(index)]);
        g_table[static_cast<size_t>(index)] = nullptr;
    }
    delete gone;
}

void BufferManager_FreeAll() {
    // Pending group entries and open animations name slots that go now.
    BufferAsync_Reset();
    Gif_FreeAll();
    std::vector<CBuffer*> gone;
    {
        std::lock_guard<std::mutex> guard(g_alloc);
        gone.swap(g_table);
    }
    for (CBuffer* b : gone) delete Live(b);
}

int32_t BufferManager_Count() {
    std::lock_guard<std::mutex> guard(g_alloc);
    return static_cast<int32_t>(g_table.size());
}

int32_t BufferManager_CountLive(int32_t* lastIndex, int32_t* tableLength) {
    std::lock_guard<std::mutex> guard(g_alloc);
    int32_t count = 0, last = -1;
    for (size_t i = 0; i < g_table.size(); ++i) {
        if (Live(g_table[i])) {
            ++count;
            last = static_cast<int32_t>(i);
        }
    }
    if (lastIndex) *lastIndex = last;
    if (tableLength) *tableLength = static_cast<int32_t>(g_table.size());
    return count;
}

bool BufferManager_GetBytes(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                            int32_t* type) {
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) return false;
    if (data) *data = b->data;
    if (size) *size = static_cast<uint64_t>(b->size);
    if (used) *used = static_cast<uint64_t>(b->usedSize);
    if (type) *type = b->type;
    return true;
}
