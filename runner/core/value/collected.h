// Collected objects as the value layer sees them. This is a narrow stand-in for the
// object base and collector: it keeps objects in a registry (no marking, no sweeping),
// keeps the write-owner stack, and its write barrier does nothing. The objects subsystem
// replaces these bodies with the real collector; the names stay.
#pragma once

#include <cstdint>

#include "runner/core/containers/hash_map.h"
#include "runner/core/value/value.h"

// Object kind numbers of the collected classes.
enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_PROPERTY_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY_HOLDER = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_PROTOTYPE = 29,
};

constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 1;

class KKObjectBase {
  public:
    KKObjectBase(uint32_t slotCapacity = 0, uint32_t defaultMemberKind = VALUE_UNSET);
    virtual ~KKObjectBase();

    KKObjectBase(const KKObjectBase&) = delete;
    KKObjectBase& operator=(const KKObjectBase&) = delete;

    // Own member cell of a variable id, null when absent.
    RValue* FindMapMember(int32_t id);
    // Own member cell, made with the default member kind when absent.
    RValue* FindOrAddOwnMember(int32_t id);

    KKObjectBase* prototype = nullptr;
    const char* className = nullptr;
    int32_t flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t objectKind = OBJECT_KIND_STRUCT;
    uint32_t defaultMemberKind;
    int32_t gcSlot = -1;  // index in the object registry, -1 when not registered

    // Variable id -> pooled member cell; made on first use. Cells never move.
    MemberMap* members = nullptr;
};

// Holder of one array record; owns the record and its items.
class GCArrayThing : public KKObjectBase {
  public:
    GCArrayThing();
    ~GCArrayThing() override;
    ScriptArray* array;
};

// Every collected object may stand as self; instances derive from the base alone.
inline CInstance* Object_AsSelf(KKObjectBase* obj) {
    return reinterpret_cast<CInstance*>(obj);
}
inline KKObjectBase* Self_AsObject(CInstance* self) {
    return reinterpret_cast<KKObjectBase*>(self);
}

inline bool Object_IsMethod(const KKObjectBase* obj) {
    return obj && obj->objectKind == OBJECT_KIND_METHOD;
}
// Kind word exactly 6 holding an accessor property object.
inline bool RValue_IsAccessorProperty(const RValue* v) {
    return v->kind == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_ACCESSOR;
}

// The global scope object, made by the game data loader; null until then.
extern KKObjectBase* g_pGlobalObject;

// Write-owner stack and write barrier.
void GC_PushWriteOwner(KKObjectBase* obj);
void GC_PopWriteOwners(int n);
KKObjectBase* GC_GetWriteOwner();
void GC_WriteBarrier(KKObjectBase* container, KKObjectBase* stored);

// Allocator of plain objects (kinds 0, 2, 4): made, registered and given its kind. The
// slot array is not kept here; members live in the member store.
KKObjectBase* KKObjectBase_New(uint32_t slotCount, uint32_t defaultMemberKind, int32_t objectKind,
                               bool allocateSlots);

// Registry of live collected objects (the collector's table stands in here).
int32_t GC_RegisterObject(KKObjectBase* obj);
// Deletes every registered object; for tests and shutdown until the collector exists.
void GC_FreeAllObjects();
int32_t GC_LiveObjectCount();

// Hooks the script object model installs. Unset hooks behave as for a struct with no
// usable member: no text, no number.
// Text form of a struct through its toString member; true when `result` received a value.
extern bool (*Struct_ToStringHook)(KKObjectBase* obj, RValue* result);
// Converts a struct to a primitive (hint 0 = number): result code 0 ok, 1 failure, 2 unwinding.
extern int (*JS_ToPrimitiveHook)(RValue* result, const RValue* value, int hint);
// Instance id of an instance object (object kind 1).
extern int32_t (*Instance_GetIdHook)(KKObjectBase* instance);
