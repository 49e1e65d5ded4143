#include "runner/library/buffer/buffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "runner/core/memory/memory.h"

namespace {

std::mutex g_tableLock;
std::vector<CBuffer*> g_buffers;

}  // namespace

CBuffer::CBuffer(uint64_t bytes, int32_t kind, int32_t align)
    : size(bytes), type(kind), alignment(std::max(1, align)) {
    data = static_cast<uint8_t*>(MemoryManager_Alloc(std::max<uint64_t>(bytes, 1), __FILE__, __LINE__, true));
}

CBuffer::~CBuffer() {
    MemoryManager_Free(data, false);
}

int32_t CBuffer::WriteBytes(int32_t valueType, const void* bytes, uint64_t count) {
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

namespace {

// Bytes of one value of a typed code; 0 for a code these buffers do not read or write.
size_t TypedSize(BufferDataType type) {
    switch (type) {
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

}  // namespace

int CBuffer::Write(BufferDataType kind, const RValue* value) {
    uint8_t bytes[8];
    switch (kind) {
        case BUFFER_U32:
        case BUFFER_S32: {
            const uint32_t v = static_cast<uint32_t>(RValue_ToInt64(value));
            std::memcpy(bytes, &v, 4);
            break;
        }
        case BUFFER_F32: {
            const float v = static_cast<float>(RValue_ToReal(value));
            std::memcpy(bytes, &v, 4);
            break;
        }
        case BUFFER_F64: {
            const double v = RValue_ToReal(value);
            std::memcpy(bytes, &v, 8);
            break;
        }
        case BUFFER_U64: {
            const int64_t v = RValue_ToInt64(value);
            std::memcpy(bytes, &v, 8);
            break;
        }
        default:
            return -4;
    }
    return WriteBytes(1, bytes, TypedSize(kind));
}

int CBuffer::Read(BufferDataType kind, RValue* result) {
    const size_t n = TypedSize(kind);
    if (n == 0) return -4;
    if (position > usedSize || usedSize - position < n) return -3;
    const uint8_t* at = data + position;
    position += n;
    switch (kind) {
        case BUFFER_U32: {
            uint32_t v;
            std::memcpy(&v, at, 4);
            ConstructValueReal(result, static_cast<double>(v));
            break;
        }
        case BUFFER_S32: {
            int32_t v;
            std::memcpy(&v, at, 4);
            ConstructValueReal(result, static_cast<double>(v));
            break;
        }
        case BUFFER_F32: {
            float v;
            std::memcpy(&v, at, 4);
            ConstructValueReal(result, static_cast<double>(v));
            break;
        }
        case BUFFER_F64: {
            double v;
            std::memcpy(&v, at, 8);
            ConstructValueReal(result, v);
            break;
        }
        default: {
            int64_t v;
            std::memcpy(&v, at, 8);
            ConstructValueInt64(result, v);
            break;
        }
    }
    return 0;
}

int CBuffer::WriteString(const char* text) {
    const char* t = text ? text : "";
    return WriteBytes(1, t, std::strlen(t) + 1);
}

char* CBuffer::ReadString() {
    if (position >= usedSize) return nullptr;
    const uint8_t* start = data + position;
    const void* end = std::memchr(start, 0, usedSize - position);
    // A text without its terminator runs to the end of the used bytes.
    const size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - start)
                              : static_cast<size_t>(usedSize - position);
    char* copy = static_cast<char*>(MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, start, length);
    copy[length] = 0;
    position += length + (end ? 1 : 0);
    return copy;
}

int32_t BufferManager_CreateBuffer(int64_t size, int32_t type, int32_t alignment) {
    if (size < 0 || static_cast<uint64_t>(size) > kBufferMaxBytes || type < kBufferFixed ||
        type > kBufferFast)
        return -1;
    auto* buffer = new CBuffer(static_cast<uint64_t>(size), type, alignment);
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

CBuffer* BufferManager_GetBuffer(int32_t index) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    if (index < 0 || static_cast<size_t>(index) >= g_buffers.size()) return nullptr;
    return g_buffers[static_cast<size_t>(index)];
}

void BufferManager_FreeBuffer(int32_t index) {
    CBuffer* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        if (index < 0 || static_cast<size_t>(index) >= g_buffers.size()) return;
        std::swap(gone, g_buffers[static_cast<size_t>(index)]);
    }
    delete gone;
}

void BufferManager_FreeAll() {
    std::vector<CBuffer*> gone;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        gone.swap(g_buffers);
    }
    for (CBuffer* b : gone) delete b;
}

int32_t BufferManager_Count() {
    std::lock_guard<std::mutex> guard(g_tableLock);
    return static_cast<int32_t>(g_buffers.size());
}

bool BufferManager_GetBytes(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                            int32_t* type) {
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) return false;
    if (data) *data = b->data;
    if (size) *size = b->size;
    if (used) *used = b->usedSize;
    if (type) *type = b->type;
    return true;
}
