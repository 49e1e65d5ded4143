// Typed fields of saved-game records, written and read through a buffer's typed face. Reading
// fails once the buffer has run out or a value does not fit its type; after that every read
// answers false (zero values), so a record can be read whole and checked once.
#pragma once

#include <cstdint>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

inline void WriteNumber(IBuffer* b, BufferDataType type, double value) {
    RValue v = MakeReal(value);
    b->Write(type, &v);
}
inline void WriteS32(IBuffer* b, int32_t v) {
    WriteNumber(b, BUFFER_S32, v);
}
inline void WriteU32(IBuffer* b, uint32_t v) {
    WriteNumber(b, BUFFER_U32, v);
}
inline void WriteF32(IBuffer* b, float v) {
    WriteNumber(b, BUFFER_F32, v);
}

// Reads fail once the buffer has run out; after that every read answers false.
struct RecordReader {
    IBuffer* buffer;
    bool ok = true;

    double Number(BufferDataType type) {
        if (!ok) return 0.0;
        RValue v = MakeUnset();
        if (buffer->Read(type, &v) != 0) {
            ok = false;
            return 0.0;
        }
        uint32_t kind = v.kind & VALUE_KIND_MASK;
        if (kind == VALUE_INT64) return static_cast<double>(v.i64);
        if (kind == VALUE_INT32) return v.i32;
        if (kind == VALUE_REAL || kind == VALUE_BOOL) return v.real;
        ok = false;
        return 0.0;
    }
    int32_t S32() {
        double d = Number(BUFFER_S32);
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
            ok = false;
            return 0;
        }
        return static_cast<int32_t>(d);
    }
    uint32_t U32() {
        double d = Number(BUFFER_U32);
        if (!(d >= 0.0 && d <= 4294967295.0)) {
            ok = false;
            return 0;
        }
        return static_cast<uint32_t>(d);
    }
    float F32() { return static_cast<float>(Number(BUFFER_F32)); }
};
