#include "runner/library/buffer/buffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "runner/core/memory/memory.h"

namespace {

std::mutex g_tableLock;
std::vector<IBuffer*> g_buffers;

}  // namespace

IBuffer::IBuffer(uint64_t bytes, int32_t kind, int32_t align)
    : size(bytes), type(kind), alignment(std::max(1, align)) {
    data = static_cast<uint8_t*>(MemoryManager_Alloc(std::max<uint64_t>(bytes, 1), __FILE__, __LINE__, true));
}

IBuffer::~IBuffer() {
    MemoryManager_Free(data, false);
}

int32_t IBuffer::WriteBytes(int32_t valueType, const void* bytes, uint64_t count) {
    if (valueType != 1) return -4;
    if (count == 0) return 0;
    if (bytes == nullptr) return -2;
    const uint64_t end = position + count;
    if (end > size) {
        if (type != kBufferGrow) return -2;
        const uint64_t grown = std::max(size * 2, end);
        if (grown > kBufferMaxBytes) return -2;
        data = static_cast<uint8_t*>(MemoryManager_Realloc(data, grown, __FILE__, __LINE__));
        std::memset(data + size, 0, grown - size);
        size = grown;
    }
    std::memcpy(data + position, bytes, count);
    position = end;
    usedSize = std::min(size, std::max(usedSize, position));
    return 0;
}

int32_t BufferManager_CreateBuffer(int64_t size, int32_t type, int32_t alignment) {
    if (size < 0 || static_cast<uint64_t>(size) > kBufferMaxBytes || type < kBufferFixed ||
        type > kBufferFast)
        return -1;
    auto* buffer = new IBuffer(static_cast<uint64_t>(size), type, alignment);
    std::lock_guard<std::mutex> guard(g_tableLock);
    for (size_t i = 0; i < g_buffers.size(); ++i) {
        if (g_buffers[i] == nullptr) {
            g_buffers[i] = buffer;
            return static_cast<int32_t>(i);
        }
    }
    g_buffers.push_back(buffer);
    return static_cast<int32_t>(g_buffers.size() - 1);
}

IBuffer* BufferManager_GetBuffer(int32_t index) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    if (index < 0 || static_cast<size_t>(index) >= g_buffers.size()) return nullptr;
    return g_buffers[static_cast<size_t>(index)];
}

void BufferManager_FreeBuffer(int32_t index) {
    IBuffer* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        if (index < 0 || static_cast<size_t>(index) >= g_buffers.size()) return;
        std::swap(gone, g_buffers[static_cast<size_t>(index)]);
    }
    delete gone;
}

void BufferManager_FreeAll() {
    std::vector<IBuffer*> gone;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        gone.swap(g_buffers);
    }
    for (IBuffer* b : gone) delete b;
}

int32_t BufferManager_Count() {
    std::lock_guard<std::mutex> guard(g_tableLock);
    return static_cast<int32_t>(g_buffers.size());
}

bool BufferManager_GetBytes(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                            int32_t* type) {
    IBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) return false;
    if (data) *data = b->data;
    if (size) *size = b->size;
    if (used) *used = b->usedSize;
    if (type) *type = b->type;
    return true;
}
