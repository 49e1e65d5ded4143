// The script value: a 16-byte tagged value passed by pointer everywhere in the runner,
// with its two reference-counted payload records and the operations that make, copy,
// assign and release values, plus indexed access to array elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class KKObjectBase;
class GCArrayThing;
class CInstance;
struct RValue;
struct ScriptArray;

// Kinds held in the low 24 bits of the kind word.
enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t VALUE_KIND_MASK = 0xFFFFFF;
// Kinds 1, 2 and 6 hold pointers that are released or collected.
constexpr uint32_t VALUE_COUNTED_MASK = 0x46;
// Whole-value marker for array index arguments.
constexpr int32_t ARRAY_INDEX_NONE = static_cast<int32_t>(0x80000000u);

// Flags word.
constexpr uint32_t VALUE_FLAG_OWNS_POINTER = 8;  // kind 3: releasing deletes the object
constexpr uint32_t PROPERTY_ENUMERABLE = 1;
constexpr uint32_t PROPERTY_CONFIGURABLE = 2;
constexpr uint32_t PROPERTY_WRITABLE = 4;

// Reference type keys (kind 15 payload high word, and argument checks).
using ReferenceType = int32_t;
enum : ReferenceType {
    REFTYPE_INSTANCE = 0x4000001,
    REFTYPE_DS_LIST = 0x2000001,
    REFTYPE_DS_MAP = 0x2000002,
    REFTYPE_DS_GRID = 0x2000004,
    REFTYPE_DS_QUEUE = 0x2000008,
    REFTYPE_DS_STACK = 0x2000010,
    REFTYPE_DS_PRIORITY = 0x2000020,
    REFTYPE_OBJECT = 0x1000000,
    REFTYPE_SPRITE = 0x1000001,
    REFTYPE_SOUND = 0x1000002,
    REFTYPE_ROOM = 0x1000003,
    REFTYPE_PATH = 0x1000004,
    REFTYPE_SCRIPT = 0x1000005,
    REFTYPE_FONT = 0x1000006,
    REFTYPE_TIMELINE = 0x1000007,
    REFTYPE_SHADER = 0x1000008,
    REFTYPE_SEQUENCE = 0x1000009,
    REFTYPE_ANIMCURVE = 0x100000a,
    REFTYPE_PARTICLE_SYSTEM_RESOURCE = 0x100000b,
    REFTYPE_TILEMAP = 0x100000c,
    REFTYPE_TILESET = 0x100000d,
    REFTYPE_DBGREF = 0x4000002,
    REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004,
    REFTYPE_PARTICLE_EMITTER = 0x4000008,
    REFTYPE_PARTICLE_TYPE = 0x4000010,
    REFTYPE_BUFFER = 0x8000001,
    REFTYPE_VERTEX_BUFFER = 0x8000002,
    REFTYPE_VERTEX_FORMAT = 0x8000003,
    REFTYPE_SURFACE = 0x8000004,
    REFTYPE_TIME_SOURCE = 0x8000005,
    REFTYPE_LAYER = 0x8000006,
    REFTYPE_FLEXPANEL = 0x8000007,
};

// Shared text record. Bit 31 of the length marks constant text the record does not own.
struct CountedString {
    const char* text;
    int32_t refCount;  // changed atomically; the last decrement frees under MemoryManager_Lock
    int32_t length;
};
constexpr uint32_t COUNTED_STRING_CONSTANT = 0x80000000u;
inline int32_t CountedString_Length(const CountedString* s) {
    return s ? s->length & 0x7FFFFFFF : 0;
}

// Array record, owned by its collected holder; the count only serves copy-on-write.
struct ScriptArray {
    GCArrayThing* holder;
    RValue* items;
    int64_t ownerStamp;
    int32_t refCount;
    uint8_t flags;
    int32_t length;
};
constexpr uint8_t ARRAY_FLAG_IMMUTABLE = 1;

struct RValue {
    union {
        double real;
        int32_t i32;
        int64_t i64;
        uint64_t bits;
        void* ptr;
        CountedString* str;
        ScriptArray* arr;
        KKObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes");
static_assert(offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12, "RValue layout");

inline uint32_t RValue_Kind(const RValue* v) {
    return v->kind & VALUE_KIND_MASK;
}
inline bool RValue_IsCountedKind(uint32_t kind) {
    return ((1u << (kind & 31)) & VALUE_COUNTED_MASK) != 0;
}
inline bool RValue_IsCounted(const RValue* v) {
    return RValue_IsCountedKind(v->kind);
}

// A compiled script function: (self, other, result, argc, args) -> result.
using CompiledFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc,
                                     RValue** args);

// ---- run-time state -------------------------------------------------------------------

// Copy-on-write switch of arrays (from the options chunk; on until that is read).
extern bool g_ArrayCopyOnWrite;
// Stamp of the current array owner, set per call frame by the bytecode machine.
extern int64_t g_CurrentArrayOwner;
// Object whose member is being accessed (set by the variable readers), or null.
extern KKObjectBase* g_CurrentAccessOwner;
// Holder of the array last reached by an indexed write, null after a read.
extern GCArrayThing* g_LastIndexedContainer;

// Filled by indexed reads and writes that miss instead of raising.
struct ArrayIndexErrorState {
    uint8_t raised;
    int32_t index;
    int32_t index2;  // always 0
    int32_t length;  // 0 when the value is not an array
    int32_t marker;  // always -1
};
extern ArrayIndexErrorState g_ArrayIndexError;

// ---- release, copy, assignment --------------------------------------------------------

// Releases what the value holds; a kind-3 value with VALUE_FLAG_OWNS_POINTER deletes its
// object, which must then be a KKObjectBase.
void FreeValue(RValue* v);
inline void FreeValueIfCounted(RValue* v) {
    if (RValue_IsCounted(v)) FreeValue(v);
}
// Releases a value when its scope ends, also when a raise unwinds through it.
struct ValueReleaseGuard {
    RValue* value;
    ~ValueReleaseGuard() { FreeValueIfCounted(value); }
};

// Copies the payload of a counted source; the caller has set the destination's kind and flags.
void CopyValue(RValue* dst, const RValue* src);

inline void ConstructValueCopy(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_IsCounted(src))
        CopyValue(dst, src);
    else
        dst->bits = src->bits;
}

void AssignValue(RValue* dst, const RValue* src);
inline void RValue_Assign(RValue* dst, const RValue* src) {
    AssignValue(dst, src);
}

// Constructors for an uninitialised destination: they leave the flags word alone.
inline void ConstructValueUnset(RValue* v) {
    v->bits = 0;
    v->kind = VALUE_UNSET;
}
inline void ConstructValueReal(RValue* v, double d) {
    v->real = d;
    v->kind = VALUE_REAL;
}
inline void ConstructValueFromInt(RValue* v, int32_t i) {
    ConstructValueReal(v, static_cast<double>(i));
}
inline void ConstructValueInt32(RValue* v, int32_t i) {
    v->bits = 0;
    v->i32 = i;
    v->kind = VALUE_INT32;
}
inline void ConstructValueInt64(RValue* v, int64_t i) {
    v->i64 = i;
    v->kind = VALUE_INT64;
}
inline void ConstructValueBool(RValue* v, uint8_t b) {
    v->real = static_cast<double>(b);
    v->kind = VALUE_BOOL;
}
void ConstructValueRef(RValue* v, int32_t assetId);
inline void SetValueToObject(RValue* v, KKObjectBase* obj) {
    v->obj = obj;
    v->kind = VALUE_OBJECT;
}

// Whole values with the flags word cleared, for a fresh slot or one already released:
// `RValue v = MakeReal(1.0);`.
inline RValue MakeUnset() {
    RValue v;
    v.flags = 0;
    ConstructValueUnset(&v);
    return v;
}
inline RValue MakeUndefined() {
    RValue v;
    v.flags = 0;
    v.bits = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}
inline RValue MakeReal(double d) {
    RValue v;
    v.flags = 0;
    ConstructValueReal(&v, d);
    return v;
}
inline RValue MakeBool(uint8_t b) {
    RValue v;
    v.flags = 0;
    ConstructValueBool(&v, b);
    return v;
}
inline RValue MakeInt64(int64_t i) {
    RValue v;
    v.flags = 0;
    ConstructValueInt64(&v, i);
    return v;
}
// A reference: the reference type in the high word of the payload, the index in the low word.
inline RValue MakeRef(ReferenceType type, int32_t index) {
    RValue v;
    v.bits = (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(index);
    v.flags = 0;
    v.kind = VALUE_REF;
    return v;
}

// Assignments of a plain datum: release the destination, then write kind and payload.
void AssignReal(RValue* v, double d);
void AssignInt(RValue* v, int32_t i);
void AssignInt64(RValue* v, int64_t i);
void AssignBool(RValue* v, bool b);

inline KKObjectBase* ValueAsObject(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
}

// ---- strings --------------------------------------------------------------------------

void RValue_InitConstString(RValue* v, const char* text);
void RValue_InitString(RValue* v, const char* text);
void RValue_AssignString(RValue* v, const char* text);
void RValue_SetStringRecordCopy(RValue* v, const CountedString* record);
void RValue_ConcatString(RValue* left, const RValue* right);
void ReleaseStringRecord(CountedString* record);
char* String_Duplicate(const char* text);
// Text of a string value, or null (not a string, null record or null text).
inline const char* RValue_StringText(const RValue* v) {
    return RValue_Kind(v) == VALUE_STRING && v->str ? v->str->text : nullptr;
}
// Text of a string value, or "" for anything else.
inline const char* RValue_GetStringOrEmpty(const RValue* v) {
    const char* text = RValue_StringText(v);
    return text ? text : "";
}
// Hands its argument back: for callers that need a function value that changes nothing.
inline void* Debug_PassThrough(void* p) {
    return p;
}

// ---- arrays and indexed access --------------------------------------------------------

// Results of the reads below must be initialised values: their old content is released
// before the answer is stored. Element pointers for writing are null for a negative index
// (and for an immutable array when the error is suppressed): callers must not store then.
ScriptArray* Array_Create();
// Makes `result` hold a new empty array stamped with the current owner; returns its record.
ScriptArray* Array_NewResult(RValue& result);
// A new array of count cells in out (its old content released); fill sets each fresh cell.
void Array_MakeValue(RValue* out, int32_t count, const std::function<void(RValue* cell, int32_t index)>& fill);
ScriptArray* Array_CloneRange(ScriptArray* src, int64_t owner, int32_t start, int32_t count);
RValue* Array_ElementForWrite(RValue* v, int32_t index);
RValue* GetArrayElementForWrite(RValue* v, int32_t index);
void Array_SetElementInValue(RValue* target, RValue* source, CInstance* self, int32_t index);
void Array_SetElement(RValue* arrayValue, RValue* source, CInstance* self, int32_t index);
RValue* Array_ElementOrNull(RValue* v, int32_t index);
bool Variable_GetIndexed(RValue* result, RValue* value, CInstance* self, int32_t index, bool forWrite,
                         bool grow);
void Value_ReadThroughProperty(RValue* result, RValue* value, CInstance* self, int32_t index);
void Value_WriteThroughProperty(RValue* element, RValue* source, CInstance* self, int32_t index);
// An accessor property (object kind 4): members 0, 1, 2 hold store, getter and setter.
KKObjectBase* Property_Create(KKObjectBase* store, CompiledFunction getter, CompiledFunction setter);

// ---- names ----------------------------------------------------------------------------

const char* RValue_KindName(const RValue* v);
const char* RefType_Name(ReferenceType key);
ReferenceType RefType_FromName(const char* name);
