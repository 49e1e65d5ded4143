// The base of every collected script object: member storage (slot array and member map), the
// prototype chain, weak back-pointers, per-kind recycling, and the small collected classes of the
// core (method values, weak references, array holders, object sets).
#pragma once

#include <cstdint>

#include "runner/core/containers/hash_map.h"
#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"

struct GCReleaseList;
class CWeakRef;
class CScript;

// Object kind numbers of the collected classes (17, 19, 24 and 25 are unused).
enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_PROPERTY_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY_HOLDER = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIPFILE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
};
constexpr int32_t OBJECT_KIND_COUNT = 30;

// Object flags.
constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 1;
constexpr int32_t OBJECT_FLAG_DISPOSED = 2;     // its dispose method has run since it was last marked
constexpr int32_t OBJECT_FLAG_CONSTRUCTOR = 4;  // method value: the function is a constructor
constexpr int32_t OBJECT_FLAG_ON_MARK_STACK = 16;
constexpr int32_t OBJECT_FLAG_REMEMBERED = 32;  // in at least one remembered set
// Part of its children were pushed by the running marking pass and the rest wait for a later mark
// item: values it moves in place must be pushed (GC_NoteMovedValues). Cleared when marking ends.
constexpr int32_t OBJECT_FLAG_PARTLY_SCANNED = 64;

// The parts of an object whose children a marking pass may push a chunk at a time.
enum : int32_t {
    GC_SCAN_MEMBERS = 0,  // the member map
    GC_SCAN_SLOTS = 1,    // the slot array
    GC_SCAN_OWN = 2,      // the first storage of a derived class (array items, set, structure)
    GC_SCAN_OWN_2 = 3,    // its second storage (a priority queue's priorities)
};

// Where the scan of one part stands between two mark items. For a hash map part the map's removal
// and reorder counts are kept, so the scan can step back over entries moved behind it.
struct GCScanCursor {
    KKObjectBase* obj;
    int64_t index;
    uint32_t removals;
    uint32_t reorders;
    int32_t part;
};

class KKObjectBase;

// Property-protocol hooks (installed by the script object model).
using PropertyGetHook = void (*)(KKObjectBase* obj, RValue* result, const char* name);
using PropertyDeleteHook = bool (*)(KKObjectBase* obj, RValue* result, const char* name, bool strict);
using PropertyDefineHook = int (*)(KKObjectBase* obj, const char* name, RValue* value, bool throwOnRefusal);

// One entry of a native class's property table.
struct ObjectPropertyEntry {
    const char* name;
    CompiledFunction getter;
    CompiledFunction setter;
};

class CInstanceBase {
  public:
    virtual ~CInstanceBase() = default;
    virtual RValue* FindOrAddMember(int32_t id) = 0;
    virtual RValue* FindOrAddOwnMember(int32_t id) = 0;

    RValue* slotArray = nullptr;  // cells indexed by variable id; absent for most objects
};

class KKObjectBase : public CInstanceBase {
  public:
    // Not registered with the collector: registering constructors and KKObjectBase_New do that.
    explicit KKObjectBase(uint32_t slotCapacity = 0, uint32_t defaultMemberKind = VALUE_UNSET);
    ~KKObjectBase() override;

    KKObjectBase(const KKObjectBase&) = delete;
    KKObjectBase& operator=(const KKObjectBase&) = delete;

    // Member map, then the prototype chain, else a new own cell; an accessor property yields its
    // value in a nursery temporary.
    RValue* FindOrAddMember(int32_t id) override;
    // Own member cell, made with the default member kind when absent.
    RValue* FindOrAddOwnMember(int32_t id) override;
    // Marks this object for the running pass and pushes what it references; false when skipped.
    virtual bool GCMark(uint32_t* bitmap, int32_t bitmapBits);
    virtual bool GCMarkSelf(uint32_t* bitmap, int32_t bitmapBits);
    virtual bool GCMarkChildren();
    // Pushes the next chunk of the cursor's part.
    void GCScanPart(GCScanCursor* cursor);
    // Pushes a chunk of one part's children, from the cursor or, without one, from the start; a
    // derived class scans its own parts and passes the others to its base.
    virtual void GCScanPart(GCScanCursor* cursor, int32_t part);
    // Releases the members; kinds other than 0, 2 and 4 delete themselves.
    virtual void Free(bool keepTable);
    // As Free, on the collector thread: counted cells go to the release list.
    virtual void FreeToCollector(bool keepTable, GCReleaseList* list);
    // Nulls the target of every weak reference to this object.
    virtual void ClearWeakRefs();
    // Cell of the object's dispose method, or null.
    virtual RValue* FindDisposeMethod();

    RValue* FindOrAddMapMember(int32_t id) { return FindOrAddOwnMember(id); }
    // Slot cell when a slot array exists (ids below slotCount), else the own member.
    RValue* GetOrAddMember(int32_t id);
    RValue* FindOrAddMemberByName(const char* name);
    RValue* FindMapMember(int32_t id);
    RValue* FindMember(const char* name);
    bool HasMapMember(const char* name);
    void AddWeakRef(CWeakRef* ref);
    void ReleaseMembers(bool keepTable, GCReleaseList* list);
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    void SetPrototype(KKObjectBase* proto) { prototype = proto; }
    // Pushes an object on the running pass's mark stack.
    static void PushOnMarkStack(KKObjectBase* obj, bool forced);

    // Member setters: nothing unless extensible; the cell's flags become `propertyFlags`.
    void AddIntegerById(int32_t id, int32_t value, uint32_t propertyFlags);
    void AddNumberById(int32_t id, double value, uint32_t propertyFlags);
    void AddBoolById(int32_t id, int32_t value, uint32_t propertyFlags);
    void AddInteger(const char* name, int32_t value, uint32_t propertyFlags);
    void AddNumber(const char* name, double value, uint32_t propertyFlags);
    void AddBool(const char* name, int32_t value, uint32_t propertyFlags);
    void AddInt64(const char* name, int64_t value, uint32_t propertyFlags);
    void AddPointer(const char* name, void* value, uint32_t propertyFlags);
    void AddString(const char* name, const char* text, uint32_t propertyFlags);
    void AddObject(const char* name, KKObjectBase* object, uint32_t propertyFlags);
    void AddValue(const char* name, const RValue* value, uint32_t propertyFlags);

    // Makes this object a native script-visible struct sharing the holder's prototype, which is
    // made on first use with one accessor per table entry.
    void InitWithPrototype(KKObjectBase** prototypeHolder, const char* classText,
                           const char* prototypeClassText, const ObjectPropertyEntry* table, int32_t count);

    KKObjectBase* nextFree = nullptr;
    KKObjectBase* prevFree = nullptr;
    KKObjectBase* prototype = nullptr;
    const char* className = nullptr;
    PropertyGetHook getOwnPropertyHook = nullptr;
    PropertyDeleteHook deletePropertyHook = nullptr;
    PropertyDefineHook defineOwnPropertyHook = nullptr;
    MemberMap* members = nullptr;  // variable id -> pooled cell; made on first use; cells never move
    CWeakRef** weakRefs = nullptr;
    uint32_t weakRefCount = 0;
    uint32_t slotCount;
    uint32_t slotCapacity;
    int32_t flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t markStamp = 0;
    int32_t generation = 0;
    uint32_t creationPass;
    int32_t gcSlot = -1;  // index in the object table, -1 when not registered
    int32_t objectKind = OBJECT_KIND_STRUCT;
    uint32_t defaultMemberKind;
};

constexpr int32_t kBuiltinIndexUnknown = -1;
constexpr int32_t kBuiltinIndexNone = -2;

// Method value.
class CScriptRef : public KKObjectBase {
  public:
    explicit CScriptRef(uint32_t slotCount = 0, uint32_t defaultKind = VALUE_UNSET);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;

    CScript* script = nullptr;
    BuiltinFunction builtin = nullptr;
    // The function-table entry `builtin` runs as, for its argument count and its name in errors:
    // kBuiltinIndexUnknown until looked up, kBuiltinIndexNone for a native outside the table.
    int32_t builtinIndex = kBuiltinIndexUnknown;
    CompiledFunction compiled = nullptr;
    RValue value;      // unset by default
    RValue boundSelf;  // object value when bound, unset otherwise
    KKObjectBase* staticStruct = nullptr;
};

// Weak reference; `target` is null once the target is freed.
class CWeakRef : public KKObjectBase {
  public:
    CWeakRef();
    void Free(bool keepTable) override;
    void ClearWeakRefs() override;
    // Leaves the old target's back-pointer list when the target changes; does not register with
    // the new one (callers call AddWeakRef on it next).
    void SetTarget(KKObjectBase* newTarget);
    // Getter of the `ref` member.
    static RValue* GetRefProperty(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

    KKObjectBase* target = nullptr;

  private:
    void Unlink();
};

// Holder of one array record; owns the record and its items.
class GCArrayThing : public KKObjectBase {
  public:
    GCArrayThing();
    ~GCArrayThing() override;
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    using KKObjectBase::GCScanPart;
    void GCScanPart(GCScanCursor* cursor, int32_t part) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;
    ScriptArray* array;
};

// A collected set of objects (key = value = the object).
class GCObjectContainer : public KKObjectBase {
  public:
    GCObjectContainer();
    ~GCObjectContainer() override;
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    using KKObjectBase::GCScanPart;
    void GCScanPart(GCScanCursor* cursor, int32_t part) override;
    void Insert(KKObjectBase* obj);
    bool Remove(KKObjectBase* obj);
    PtrHashMap* set;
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
inline uint32_t RValue_GetKind(const RValue* v) {
    return v->kind & VALUE_KIND_MASK;
}

// A method value, or a number / script reference naming a built-in or an existing script.
bool Value_IsCallable(const RValue* v);

// Allocator of plain objects (kinds 0, 2, 4), reusing a recycled object of the kind when one is
// kept. The object is registered with the collector.
KKObjectBase* KKObjectBase_New(uint32_t slotCount, uint32_t defaultMemberKind, int32_t objectKind,
                               bool allocateSlots);
// Kinds whose freed objects are kept for reuse: structs, property pairs, accessors.
inline bool KKObjectBase_IsRecyclableKind(int32_t kind) {
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_PROPERTY_PAIR || kind == OBJECT_KIND_ACCESSOR;
}
// Pushes a freed plain object on the recycling list of its kind.
void KKObjectBase_Recycle(KKObjectBase* obj);
// Puts a chain of freed objects (head..tail, linked by nextFree) in front of a kind's list.
void KKObjectBase_SpliceRecycled(int32_t objectKind, KKObjectBase* head, KKObjectBase* tail);
// Deletes every recycled object (game end).
void KKObjectBase_FreeRecycledObjects();
// Deletes recycled objects, list by list from the head, while the budget lasts (the spare time of a
// frame); answers the microseconds left.
int64_t KKObjectBase_TrimRecycled(int64_t budgetMicroseconds);
int32_t KKObjectBase_RecycledCount(int32_t objectKind);

// The global scope object, made by the game data loader; null until then.
extern KKObjectBase* g_GlobalObject;

// What the objects need of the instances, which install it.
struct ObjectBaseHooks {
    // Instance id of an instance object (object kind 1); unset: an instance converts to a number as
    // a struct does.
    int32_t (*instanceId)(KKObjectBase* instance) = nullptr;
};
extern ObjectBaseHooks g_ObjectBaseHooks;
