// Release, copy and assignment of script values, strings, and kind/reference names.
#include "runner/core/value/value.h"

#include <atomic>
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"

bool g_ArrayCopyOnWrite = true;
int64_t g_CurrentArrayOwner = 0;
KKObjectBase* g_CurrentAccessOwner = nullptr;
GCArrayThing* g_LastIndexedContainer = nullptr;
ArrayIndexErrorState g_ArrayIndexError = {};

namespace {

// String counts are shared with the collector thread's hand-backs: change them atomically.
inline void StringRecord_AddRef(CountedString* s) {
    std::atomic_ref<int32_t>(s->refCount).fetch_add(1, std::memory_order_relaxed);
}

CountedString* StringRecord_New(const char* text, int32_t length) {
    auto* rec =
        static_cast<CountedString*>(MemoryManager_Alloc(sizeof(CountedString), __FILE__, __LINE__, false));
    rec->text = text;
    rec->refCount = 1;
    rec->length = length;
    return rec;
}

}  // namespace

void ReleaseStringRecord(CountedString* record) {
    if (!record) return;
    if (std::atomic_ref<int32_t>(record->refCount).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The last reference: the free itself stays under the string lock.
    MemoryManager_Lock();
    if (!(static_cast<uint32_t>(record->length) & COUNTED_STRING_CONSTANT))
        MemoryManager_FreeDefault(const_cast<char*>(record->text));
    record->text = nullptr;
    record->length = 0;
    MemoryManager_FreeDefault(record);
    MemoryManager_Unlock();
}

void FreeValue(RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_STRING:
            ReleaseStringRecord(v->str);
            v->str = nullptr;
            break;
        case VALUE_ARRAY:
            if (g_ArrayCopyOnWrite && v->arr) {
                --v->arr->refCount;
                if (v->arr->ownerStamp == 0) v->arr->ownerStamp = g_CurrentArrayOwner;
            }
            break;
        case VALUE_PTR:
            if ((v->flags & VALUE_FLAG_OWNS_POINTER) && v->ptr) delete static_cast<KKObjectBase*>(v->ptr);
            break;
        default:
            break;
    }
}

void CopyValue(RValue* dst, const RValue* src) {
    dst->bits = src->bits;
    switch (src->kind & VALUE_KIND_MASK) {
        case VALUE_STRING:
            if (src->str) StringRecord_AddRef(src->str);
            break;
        case VALUE_ARRAY:
            if (ScriptArray* arr = src->arr) {
                if (g_ArrayCopyOnWrite) {
                    ++arr->refCount;
                    if (arr->ownerStamp == 0) arr->ownerStamp = g_CurrentArrayOwner;
                }
                GC_WriteBarrier(GC_GetWriteOwner(), arr->holder);
            }
            break;
        case VALUE_OBJECT:
            if (src->obj) GC_WriteBarrier(GC_GetWriteOwner(), src->obj);
            break;
        default:
            break;
    }
}

void AssignValue(RValue* dst, const RValue* src) {
    if (dst == src) return;
    // The source may live inside what the destination releases: read it first.
    RValue temp = *src;
    FreeValueIfCounted(dst);
    ConstructValueCopy(dst, &temp);
}

void ConstructValueRef(RValue* v, int32_t assetId) {
    uint32_t top = static_cast<uint32_t>(assetId) >> 24;
    uint32_t type =
        top == 14 ? static_cast<uint32_t>(REFTYPE_INSTANCE) : static_cast<uint32_t>(REFTYPE_OBJECT) + top;
    v->bits = (static_cast<uint64_t>(type) << 32) | (static_cast<uint32_t>(assetId) & 0xFFFFFFu);
    v->kind = VALUE_REF;
}

void AssignReal(RValue* v, double d) {
    FreeValueIfCounted(v);
    v->real = d;
    v->kind = VALUE_REAL;
}

void AssignInt(RValue* v, int32_t i) {
    AssignReal(v, static_cast<double>(i));
}

void AssignInt64(RValue* v, int64_t i) {
    FreeValueIfCounted(v);
    v->i64 = i;
    v->kind = VALUE_INT64;
}

void AssignBool(RValue* v, bool b) {
    FreeValueIfCounted(v);
    v->real = b ? 1.0 : 0.0;
    v->kind = VALUE_BOOL;
}

// ---- strings --------------------------------------------------------------------------

char* String_Duplicate(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager_Alloc(n, "VM_Exec", 13108, false));
    std::memcpy(copy, text, n);
    return copy;
}

void RValue_InitConstString(RValue* v, const char* text) {
    v->str = text ? StringRecord_New(text, static_cast<int32_t>(std::strlen(text) | COUNTED_STRING_CONSTANT))
                  : StringRecord_New(nullptr, 0);
    v->kind = VALUE_STRING;
}

void RValue_InitString(RValue* v, const char* text) {
    v->str = text ? StringRecord_New(String_Duplicate(text), static_cast<int32_t>(std::strlen(text)))
                  : StringRecord_New(nullptr, 0);
    v->kind = VALUE_STRING;
}

void RValue_AssignString(RValue* v, const char* text) {
    // The text may belong to the string being released.
    char* copy = String_Duplicate(text);
    FreeValueIfCounted(v);
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_STRING;
    v->str =
        copy ? StringRecord_New(copy, static_cast<int32_t>(std::strlen(copy))) : StringRecord_New(nullptr, 0);
}

void RValue_SetStringRecordCopy(RValue* v, const CountedString* record) {
    // The keeper goes on owning its record and text; the value gets its own copy of the
    // text, so releasing either never frees the other's. Constant text is shared as is.
    const char* text = record ? record->text : nullptr;
    int32_t length = record ? record->length : 0;
    CountedString* fresh;
    if (text && (static_cast<uint32_t>(length) & COUNTED_STRING_CONSTANT)) {
        fresh = StringRecord_New(text, length);
    } else {
        int32_t n = length & 0x7FFFFFFF;
        char* copy = nullptr;
        if (text) {
            copy = static_cast<char*>(
                MemoryManager_Alloc(static_cast<uint64_t>(n) + 1, "VM_Exec", 13108, false));
            std::memcpy(copy, text, n);
            copy[n] = 0;
        }
        fresh = StringRecord_New(copy, text ? n : 0);
    }
    FreeValueIfCounted(v);
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_STRING;
    v->str = fresh;
}

void RValue_ConcatString(RValue* left, const RValue* right) {
    CountedString* l = RValue_Kind(left) == VALUE_STRING ? left->str : nullptr;
    CountedString* r = RValue_Kind(right) == VALUE_STRING ? right->str : nullptr;
    int32_t n1 = l && l->text ? CountedString_Length(l) : 0;
    int32_t n2 = r && r->text ? CountedString_Length(r) : 0;
    uint64_t total = static_cast<uint64_t>(n1) + static_cast<uint64_t>(n2);
    char* text = static_cast<char*>(MemoryManager_Alloc(total + 1, "Code_Main", 1988, false));
    if (n1) std::memcpy(text, l->text, n1);
    if (n2) std::memcpy(text + n1, r->text, n2);
    text[total] = 0;
    CountedString* fresh = StringRecord_New(text, static_cast<int32_t>(total & 0x7FFFFFFF));
    if (l)
        ReleaseStringRecord(l);
    else
        FreeValueIfCounted(left);
    left->str = fresh;
    left->kind = VALUE_STRING;
}

// ---- names ----------------------------------------------------------------------------

namespace {

const char* const kKindNames[16] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                    "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                    "null",   "bool",   "iterator", "ref"};

struct RefTypeName {
    const char* name;
    ReferenceType key;
};

const RefTypeName kRefTypes[32] = {
    {"instance", REFTYPE_INSTANCE},
    {"ds_list", REFTYPE_DS_LIST},
    {"ds_map", REFTYPE_DS_MAP},
    {"ds_grid", REFTYPE_DS_GRID},
    {"ds_queue", REFTYPE_DS_QUEUE},
    {"ds_stack", REFTYPE_DS_STACK},
    {"ds_priority", REFTYPE_DS_PRIORITY},
    {"object", REFTYPE_OBJECT},
    {"sprite", REFTYPE_SPRITE},
    {"sound", REFTYPE_SOUND},
    {"room", REFTYPE_ROOM},
    {"path", REFTYPE_PATH},
    {"script", REFTYPE_SCRIPT},
    {"font", REFTYPE_FONT},
    {"timeline", REFTYPE_TIMELINE},
    {"shader", REFTYPE_SHADER},
    {"sequence", REFTYPE_SEQUENCE},
    {"animcurve", REFTYPE_ANIMCURVE},
    {"particle_system_resource", REFTYPE_PARTICLE_SYSTEM_RESOURCE},
    {"dbgref", REFTYPE_DBGREF},
    {"particle_system_instance", REFTYPE_PARTICLE_SYSTEM_INSTANCE},
    {"particle_emitter", REFTYPE_PARTICLE_EMITTER},
    {"particle_type", REFTYPE_PARTICLE_TYPE},
    {"buffer", REFTYPE_BUFFER},
    {"vertex_buffer", REFTYPE_VERTEX_BUFFER},
    {"vertex_format", REFTYPE_VERTEX_FORMAT},
    {"surface", REFTYPE_SURFACE},
    {"time_source", REFTYPE_TIME_SOURCE},
    {"layer", REFTYPE_LAYER},
    {"flexpanel", REFTYPE_FLEXPANEL},
    {"tilemap", REFTYPE_TILEMAP},
    {"tileset", REFTYPE_TILESET},
};

}  // namespace

const char* RValue_KindName(const RValue* v) {
    uint32_t kind = v->kind & VALUE_KIND_MASK;
    if (kind == VALUE_OBJECT && Object_IsMethod(v->obj)) return "method";
    return kind < 16 ? kKindNames[kind] : "unknown";
}

const char* RefType_Name(ReferenceType key) {
    for (const RefTypeName& t : kRefTypes)
        if (t.key == key) return t.name;
    return "unknown";
}

ReferenceType RefType_FromName(const char* name) {
    if (!name) return -1;
    for (const RefTypeName& t : kRefTypes)
        if (std::strcmp(t.name, name) == 0) return t.key;
    return -1;
}
