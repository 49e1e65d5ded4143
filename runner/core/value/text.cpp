// Text form of values, growable text, the visited set used to stop at cycles, and small
// text and memory helpers.
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"

TextVisitedSet g_TextVisited = {};

// ---- text cursor ------------------------------------------------------------------------------

void TextCursor_Init(TextCursor* cursor, size_t capacity) {
    if (capacity == 0) capacity = 1;
    cursor->start = static_cast<char*>(MemoryManager_Alloc(capacity, "Code_Main", 1417, false));
    cursor->start[0] = 0;
    cursor->pos = cursor->start;
    cursor->capacity = capacity;
}

void TextCursor_Free(TextCursor* cursor) {
    MemoryManager_FreeDefault(cursor->start);
    cursor->start = cursor->pos = nullptr;
    cursor->capacity = 0;
}

namespace {

void TextCursor_AppendBytes(TextCursor* cursor, const char* text, size_t needed) {
    size_t used = static_cast<size_t>(cursor->pos - cursor->start);
    if (cursor->capacity < used + needed + 1) {
        size_t capacity = cursor->capacity * 2;
        if (capacity < used + needed + 1) capacity = used + needed + 1;
        char* grown = static_cast<char*>(MemoryManager_Realloc(cursor->start, capacity, "Code_Main", 1417));
        if (!grown) return;
        cursor->start = grown;
        cursor->pos = grown + used;
        cursor->capacity = capacity;
    }
    std::memcpy(cursor->pos, text, needed);
    cursor->pos += needed;
    *cursor->pos = 0;
}

// Containers being rendered, counted across the toString calls that reset the container depth.
int32_t g_textNesting = 0;

// Restores the depth and leaves the visited set even when rendering unwinds with an error.
class VisitScope {
  public:
    explicit VisitScope(const void* p) : p_(p), depth_(g_TextVisited.depth) {
        VisitedSet_Add(p);
        ++g_textNesting;
    }
    ~VisitScope() {
        --g_textNesting;
        g_TextVisited.depth = depth_;
        VisitedSet_Remove(p_);
    }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;

  private:
    const void* p_;
    int32_t depth_;
};

void AppendReal(TextCursor* cursor, double d) {
    if (std::isnan(d)) {
        TextCursor_Append(cursor, "NaN");
        return;
    }
    if (std::isinf(d)) {
        TextCursor_Append(cursor, d < 0 ? "-inf" : "inf");
        return;
    }
    char text[512];
    // Truncation that overflows gives INT64_MIN, which never equals such a value.
    int64_t whole = Real_TruncInt64(d);
    if (static_cast<double>(whole) == d)
        std::snprintf(text, sizeof text, "%" PRId64, whole);
    else
        std::snprintf(text, sizeof text, "%.2f", d);
    TextCursor_Append(cursor, text);
}

void AppendArray(TextCursor* cursor, const RValue* v) {
    ScriptArray* arr = v->arr;
    if (!arr || VisitedSet_Contains(arr)) {
        TextCursor_Append(cursor, "\"Warning: recursive array found\"");
        return;
    }
    if (!RValue_NestingAllows(g_textNesting)) return;
    VisitScope scope(arr);
    TextCursor_Append(cursor, "[ ");
    ++g_TextVisited.depth;
    for (int32_t i = 0; i < arr->length; ++i) {
        if (i) TextCursor_Append(cursor, ",");
        RValue item = MakeUnset();
        ValueReleaseGuard release{&item};
        Variable_GetIndexed(&item, const_cast<RValue*>(v), nullptr, i, false, false);
        RValue_AppendText(cursor, &item);
    }
    TextCursor_Append(cursor, " ]");
}

void AppendStruct(TextCursor* cursor, KKObjectBase* obj) {
    if (!obj) {
        TextCursor_Append(cursor, "null");
        return;
    }
    if (VisitedSet_Contains(obj)) {
        TextCursor_Append(cursor, "\"Warning: recursive struct found\"");
        return;
    }
    if (!RValue_NestingAllows(g_textNesting)) return;
    VisitScope scope(obj);
    RValue text = MakeUnset();
    ValueReleaseGuard release{&text};
    g_TextVisited.depth = 0;
    bool got = Struct_Text(obj, &text);
    if (got && RValue_Kind(&text) == VALUE_STRING && text.str && text.str->text)
        TextCursor_Append(cursor, text.str->text);
}

}  // namespace

void TextCursor_Append(TextCursor* cursor, const char* text) {
    TextCursor_AppendBytes(cursor, text, std::strlen(text));
}

bool RValue_NestingAllows(int32_t depth) {
    if (depth < kMaxValueNesting) return true;
    Error_Raise("value nested deeper than %d levels", kMaxValueNesting);
    return false;
}

void RValue_AppendText(TextCursor* cursor, const RValue* v) {
    char text[256];
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
            AppendReal(cursor, v->real);
            break;
        case VALUE_STRING: {
            if (!v->str || !v->str->text) break;
            bool quoted = g_TextVisited.depth > 0;
            if (quoted) TextCursor_Append(cursor, "\"");
            TextCursor_AppendBytes(cursor, v->str->text, std::strlen(v->str->text));
            if (quoted) TextCursor_Append(cursor, "\"");
            break;
        }
        case VALUE_ARRAY:
            AppendArray(cursor, v);
            break;
        case VALUE_PTR:
            if (v->ptr) {
                // As the Windows C library writes "%p": 16 upper-case digits, no prefix.
                std::snprintf(text, sizeof text, "%016llX",
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v->ptr)));
                TextCursor_Append(cursor, text);
            } else {
                TextCursor_Append(cursor, "null");
            }
            break;
        case VALUE_UNDEFINED:
            TextCursor_Append(cursor, "undefined");
            break;
        case VALUE_OBJECT:
            AppendStruct(cursor, v->obj);
            break;
        case VALUE_INT32:
            std::snprintf(text, sizeof text, "%d", v->i32);
            TextCursor_Append(cursor, text);
            break;
        case VALUE_INT64:
            std::snprintf(text, sizeof text, "%" PRId64, v->i64);
            TextCursor_Append(cursor, text);
            break;
        case VALUE_BOOL:
            TextCursor_Append(cursor, v->real != 0.0 ? "1" : "0");
            break;
        case VALUE_REF:
            std::snprintf(text, sizeof text, "ref %s %d",
                          RefType_Name(static_cast<ReferenceType>(v->bits >> 32)),
                          static_cast<int32_t>(static_cast<uint32_t>(v->bits)));
            TextCursor_Append(cursor, text);
            break;
        case VALUE_UNSET:
            Error_Raise("STRING argument is unset");
            break;
        default:
            break;
    }
}

// ---- text buffer ------------------------------------------------------------------------------

char* TextBuffer_Reserve(TextBuffer* buffer, int32_t n) {
    if (static_cast<int64_t>(buffer->capacity) - buffer->length - 1 < n) {
        int64_t capacity = (buffer->capacity ? buffer->capacity : static_cast<int64_t>(n)) * 3 / 2;
        int64_t wanted = (static_cast<int64_t>(n) + buffer->length) * 3 / 2;
        if (capacity < wanted) capacity = wanted;
        if (capacity > INT32_MAX) return nullptr;
        auto* data = static_cast<char*>(Code_Alloc(static_cast<size_t>(capacity)));
        if (!data) return nullptr;
        if (buffer->data) std::memcpy(data, buffer->data, buffer->capacity);
        MemoryManager_FreeDefault(buffer->data);
        buffer->data = data;
        buffer->capacity = static_cast<int32_t>(capacity);
    }
    return buffer->data + buffer->length;
}

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* v) {
    ScopedTextCursor text(256);
    RValue_AppendText(&text.cursor, v);
    auto length = static_cast<int32_t>(text.cursor.pos - text.cursor.start);
    if (char* out = TextBuffer_Reserve(buffer, length + 1)) {
        std::memcpy(out, text.cursor.start, static_cast<size_t>(length) + 1);
        buffer->length += length;
    }
}

void FreeTextBuffer(TextBuffer* buffer) {
    MemoryManager_FreeDefault(buffer->data);
    buffer->data = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}

// ---- visited set ------------------------------------------------------------------------------

int VisitedSet_Compare(const void* a, const void* b) {
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

namespace {
// First position whose entry is above p (after equal entries).
int32_t VisitedSet_UpperBound(const void* p) {
    int32_t lo = 0, hi = g_TextVisited.count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (VisitedSet_Compare(g_TextVisited.items[mid], p) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
}  // namespace

void VisitedSet_Add(const void* p) {
    TextVisitedSet& set = g_TextVisited;
    if (set.count == set.capacity) {
        int32_t capacity = set.capacity ? set.capacity * 3 / 2 : 10;
        void* grown = MemoryManager_Realloc(set.items, static_cast<uint64_t>(capacity) * sizeof(void*),
                                            __FILE__, __LINE__);
        if (!grown) return;
        set.items = static_cast<const void**>(grown);
        set.capacity = capacity;
    }
    int32_t at = VisitedSet_UpperBound(p);
    std::memmove(set.items + at + 1, set.items + at, static_cast<size_t>(set.count - at) * sizeof(void*));
    set.items[at] = p;
    ++set.count;
}

bool VisitedSet_Contains(const void* p) {
    int32_t at = VisitedSet_UpperBound(p);
    return at > 0 && g_TextVisited.items[at - 1] == p;
}

void VisitedSet_Remove(const void* p) {
    TextVisitedSet& set = g_TextVisited;
    int32_t at = VisitedSet_UpperBound(p);
    if (at == 0 || set.items[at - 1] != p) {
        DebugConsole->Output("This should not happen\n");
        return;
    }
    std::memmove(set.items + at - 1, set.items + at, static_cast<size_t>(set.count - at) * sizeof(void*));
    --set.count;
}

// ---- small text and memory operations -----------------------------------------------------------

char* Str_IntToText(int32_t value, char* buffer, int radix) {
    char* out = buffer;
    if (radix < 2 || radix > 36) {
        *out = 0;
        return buffer;
    }
    // Negative numbers get a sign in base 10 only; other bases show the 32-bit pattern.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (radix == 10 && value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[33];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
        magnitude /= radix;
    } while (magnitude);
    while (n) *out++ = digits[--n];
    *out = 0;
    return buffer;
}

size_t Str_BoundedLength(const char* text, size_t maximum) {
    return strnlen(text, maximum);
}

const char* String_Empty() {
    static const char empty[1] = {0};
    return empty;
}

void* Code_Alloc(size_t size) {
    return MemoryManager_Alloc(size, "Code_Main", 1988, false);
}

void* Code_Realloc(void* block, size_t size) {
    return MemoryManager_Realloc(block, size, "Code_Main", 1993);
}

void Console_DebugPrintf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    DebugConsole->Output("%s", line);
}

void Error_RaiseText(const char* text) {
    Error_Raise("%s", text);
}
