// Bytes in memory with the typed reads and writes of a binary buffer, for tests of saved records.
#pragma once

#include <cstring>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"

// Bytes in memory with the typed reads and writes of a binary buffer.
class MemoryBuffer : public IBuffer {
  public:
    int Write(BufferDataType type, const RValue* v) override {
        double d = RValue_Kind(v) == VALUE_INT64 ? static_cast<double>(v->i64) : v->real;
        switch (type) {
            case BUFFER_S32:
                return Put(static_cast<int32_t>(d));
            case BUFFER_U32:
                return Put(static_cast<uint32_t>(d));
            case BUFFER_F32:
                return Put(static_cast<float>(d));
            case BUFFER_F64:
                return Put(d);
            default:
                return Put(static_cast<int64_t>(v->i64));
        }
    }
    int Read(BufferDataType type, RValue* out) override {
        switch (type) {
            case BUFFER_S32:
                return Get<int32_t>(out);
            case BUFFER_U32:
                return Get<uint32_t>(out);
            case BUFFER_F32:
                return Get<float>(out);
            case BUFFER_F64:
                return Get<double>(out);
            default: {
                int64_t v;
                if (!Take(&v, 8)) return -1;
                ConstructValueInt64(out, v);
                return 0;
            }
        }
    }
    int WriteString(const char* text) override {
        size_t n = std::strlen(text ? text : "") + 1;
        bytes.insert(bytes.end(), text ? text : "", (text ? text : "") + n);
        return 0;
    }
    char* ReadString() override {
        if (at >= bytes.size()) return nullptr;
        const void* end = std::memchr(bytes.data() + at, 0, bytes.size() - at);
        if (!end) return nullptr;
        size_t n = static_cast<const char*>(end) - reinterpret_cast<const char*>(bytes.data()) - at + 1;
        auto* copy = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(copy, bytes.data() + at, n);
        at += n;
        return copy;
    }

    std::vector<uint8_t> bytes;
    size_t at = 0;

  private:
    template <typename T>
    int Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
        return 0;
    }
    bool Take(void* out, size_t n) {
        if (bytes.size() - at < n) return false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
    template <typename T>
    int Get(RValue* out) {
        T v;
        if (!Take(&v, sizeof v)) return -1;
        ConstructValueReal(out, static_cast<double>(v));
        return 0;
    }
};
