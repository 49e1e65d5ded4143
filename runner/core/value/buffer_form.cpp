// Values in binary buffers: the kind word, then the payload by kind; arrays recursively.
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"

namespace {

void WriteInteger(IBuffer* buffer, BufferDataType type, int64_t value) {
    RValue v = MakeInt64(value);
    buffer->Write(type, &v);
}

// False (after raising) when an array nests deeper than a reader accepts; an array that holds
// itself ends here too.
bool WriteValue(const RValue* v, IBuffer* buffer, int depth) {
    if (RValue_Kind(v) == VALUE_ARRAY && !RValue_NestingAllows(depth)) return false;
    WriteInteger(buffer, BUFFER_U32, v->kind);
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            RValue d = MakeReal(v->real);
            buffer->Write(BUFFER_F64, &d);
            break;
        }
        case VALUE_STRING:
            buffer->WriteString(v->str ? v->str->text : nullptr);
            break;
        case VALUE_ARRAY: {
            // An array without a record is written as an empty one, so the reader's count
            // always follows the kind.
            int32_t length = v->arr ? v->arr->length : 0;
            WriteInteger(buffer, BUFFER_S32, length);
            for (int32_t i = 0; i < length; ++i)
                if (!WriteValue(&v->arr->items[i], buffer, depth + 1)) return false;
            break;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            WriteInteger(buffer, BUFFER_U64, v->i64);
            break;
        case VALUE_INT32:
            WriteInteger(buffer, BUFFER_S32, v->i32);
            break;
        default:
            break;
    }
    return true;
}

bool ReadNumber(IBuffer* buffer, BufferDataType type, RValue* out) {
    *out = MakeUnset();
    return buffer->Read(type, out) == 0;
}

int64_t ReadInteger(IBuffer* buffer, BufferDataType type, bool* ok) {
    RValue v;
    *ok = ReadNumber(buffer, type, &v);
    if (!*ok) return 0;
    if (RValue_Kind(&v) == VALUE_INT64) return v.i64;
    if (RValue_Kind(&v) == VALUE_INT32) return v.i32;
    double d = v.real;
    return (d >= -9223372036854775808.0 && d < 9223372036854775808.0) ? static_cast<int64_t>(d) : 0;
}

// Reads one value into `v` (treated as uninitialised); false when the buffer ran out.
bool ReadValue(RValue* v, IBuffer* buffer, int depth) {
    bool ok;
    auto kind = static_cast<uint32_t>(ReadInteger(buffer, BUFFER_S32, &ok));
    v->bits = 0;
    v->kind = VALUE_UNDEFINED;
    if (!ok) return false;
    v->kind = kind;
    switch (kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            RValue d;
            if (!ReadNumber(buffer, BUFFER_F64, &d)) return false;
            v->real = RValue_Kind(&d) == VALUE_INT64 ? static_cast<double>(d.i64) : d.real;
            return true;
        }
        case VALUE_STRING: {
            char* text = buffer->ReadString();
            v->kind = VALUE_UNDEFINED;
            if (!text) return false;  // the data ended before the text
            RValue_AssignString(v, text);
            MemoryManager_FreeDefault(text);
            v->kind = kind;
            return true;
        }
        case VALUE_ARRAY: {
            // Deeper arrays from a damaged buffer read as undefined.
            if (depth >= kMaxValueNesting) {
                v->kind = VALUE_UNDEFINED;
                return false;
            }
            v->arr = Array_Create();
            int64_t count = ReadInteger(buffer, BUFFER_S32, &ok);
            if (!ok) return false;
            ScriptArray* arr = v->arr;
            // Items are sized as they arrive, so a damaged count cannot claim memory it has no
            // data for.
            int32_t capacity = 0;
            for (int64_t i = 0; i < count; ++i) {
                if (arr->length == capacity) {
                    int64_t wanted = capacity ? int64_t{capacity} * 2 : (count < 64 ? count : 64);
                    if (wanted > count) wanted = count;
                    void* grown = MemoryManager_Realloc(
                        arr->items, static_cast<uint64_t>(wanted) * sizeof(RValue), "Code_Main", 2343);
                    if (!grown) return false;
                    arr->items = static_cast<RValue*>(grown);
                    capacity = static_cast<int32_t>(wanted);
                }
                RValue* item = &arr->items[arr->length];
                item->flags = 0;
                bool itemOk = ReadValue(item, buffer, depth + 1);
                ++arr->length;
                if (!itemOk) return false;
            }
            return true;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            v->i64 = ReadInteger(buffer, BUFFER_U64, &ok);
            return ok;
        case VALUE_INT32:
            v->i32 = static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32, &ok));
            return ok;
        default:
            return true;
    }
}

}  // namespace

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) {
    WriteValue(v, buffer, 0);
}

bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) {
    return ReadValue(v, buffer, 0);
}

int32_t RValue_ReadInt32FromBuffer(IBuffer* buffer) {
    bool ok;
    return static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32, &ok));
}
