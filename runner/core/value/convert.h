// Conversions of script values, their text and buffer forms, value hashes, and the
// per-frame nursery for short-lived texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/value/value.h"

// ---- conversions (failures raise and return a neutral value when errors are suppressed) ----

bool RValue_ToBool(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
double RValue_ToReal(const RValue* v);
intptr_t RValue_ToPointer(const RValue* v);
// The whole number a pointer, int64, int32 or reference value carries (the last two from their low
// word, sign-extended); false for any other kind.
bool RValue_WholeWord(const RValue* v, int64_t* word);
// Whether the value is of a kind an id number is read from: real, text, int32, int64, bool or
// reference.
bool RValue_IsIdKind(const RValue* v);

// Truncation toward zero; NaN and values outside the range give INT32_MIN (INT64_MIN), as the
// processor's own conversion does, rather than undefined behaviour.
int32_t Real_TruncInt32(double d);
int64_t Real_TruncInt64(double d);

bool String_ParseReal(const char* text, double* result);
bool String_ParseBool(const char* text, bool* result);
bool String_ParseInt32(const char* text, int32_t* result);
bool String_ParseInt64(const char* text, int64_t* result);

// ---- hashes -------------------------------------------------------------------------------

uint64_t RValue_Hash(const RValue* v);
uint32_t RValue_Hash32(const RValue* v);

// ---- nesting -------------------------------------------------------------------------------

// Deepest nesting of arrays and structs that the value readers accept (buffer form, JSON) and the
// writers produce (text form, buffer form, JSON); the writers recurse on the native stack, so deeper
// values raise an error instead.
constexpr int32_t kMaxValueNesting = 1024;
// Whether one more array or struct may open inside `depth` open ones; raises when not.
bool RValue_NestingAllows(int32_t depth);

// ---- text form ----------------------------------------------------------------------------

// Text being built: always zero-terminated at `pos`; storage from the memory manager.
struct TextCursor {
    char* pos;
    char* start;
    size_t capacity;
};
// Makes an empty cursor with the given capacity (at least 1).
void TextCursor_Init(TextCursor* cursor, size_t capacity);
void TextCursor_Free(TextCursor* cursor);
// A cursor freed on every exit, a raise that unwinds included.
class ScopedTextCursor {
  public:
    explicit ScopedTextCursor(size_t capacity) { TextCursor_Init(&cursor, capacity); }
    ~ScopedTextCursor() { TextCursor_Free(&cursor); }
    ScopedTextCursor(const ScopedTextCursor&) = delete;
    ScopedTextCursor& operator=(const ScopedTextCursor&) = delete;
    TextCursor cursor;
};
void TextCursor_Append(TextCursor* cursor, const char* text);
void RValue_AppendText(TextCursor* cursor, const RValue* v);

struct TextBuffer {
    char* data;
    int32_t capacity;
    int32_t length;
};
char* TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* v);
void FreeTextBuffer(TextBuffer* buffer);

// Containers whose text is being produced, sorted by address, and the container depth.
struct TextVisitedSet {
    const void** items;
    int32_t count;
    int32_t capacity;
    int32_t depth;
};
extern TextVisitedSet g_TextVisited;
void VisitedSet_Add(const void* p);
bool VisitedSet_Contains(const void* p);
void VisitedSet_Remove(const void* p);
int VisitedSet_Compare(const void* a, const void* b);

// ---- buffer form --------------------------------------------------------------------------

// Typed buffer codes.
enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// The typed read/write face of a binary buffer; the buffer library implements it.
class IBuffer {
  public:
    virtual ~IBuffer() = default;
    // Writes a number value (real, int32, int64) in the given type; returns 0 on success.
    virtual int Write(BufferDataType type, const RValue* value) = 0;
    // Reads a value of the given type into `result` (a real, or int64 for 64-bit types).
    virtual int Read(BufferDataType type, RValue* result) = 0;
    virtual int WriteString(const char* text) = 0;
    // Returns a memory-manager copy of the text read (null at the end of the data).
    virtual char* ReadString() = 0;
};

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
// False when the buffer ran out or held a damaged value (v then holds what was read so far).
bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);
int32_t RValue_ReadInt32FromBuffer(IBuffer* buffer);

// ---- nursery ------------------------------------------------------------------------------

void* Nursery_Alloc(size_t n);
void Nursery_FreeLast(void* p);
void Nursery_Reset();

// ---- small text and memory operations -----------------------------------------------------

char* Str_IntToText(int32_t value, char* buffer, int radix);
size_t Str_BoundedLength(const char* text, size_t maximum);
const char* String_Empty();
void* Code_Alloc(size_t size);
void* Code_Realloc(void* block, size_t size);
void Console_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_RaiseText(const char* text);
