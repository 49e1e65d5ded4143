// The collected object base: members, prototype lookup, setters, weak back-pointers, recycling
// of plain objects, and the method value, weak reference, array holder and object set classes.
#include "runner/core/gc/object_base.h"

#include <algorithm>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/call/call.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"

KKObjectBase* g_GlobalObject = nullptr;

ObjectBaseHooks g_ObjectBaseHooks;

namespace {

// Main recycling lists of plain objects, one per kind.
KKObjectBase* g_RecycleHead[OBJECT_KIND_COUNT] = {};

// Releases a cell's content and leaves it undefined.
void ReleaseCell(RValue* cell) {
    FreeValueIfCounted(cell);
    cell->bits = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNDEFINED;
}

// On the freeing thread (a release list given) strings and arrays are handed back instead: their
// counts belong to the main thread.
void ReleaseCellOrHand(RValue* cell, GCReleaseList* list) {
    uint32_t kind = RValue_Kind(cell);
    if (list && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
        // Should the list not grow, the value is leaked rather than released here.
        list->AddValue(cell);
        cell->bits = 0;
        cell->flags = 0;
        cell->kind = VALUE_UNDEFINED;
        return;
    }
    ReleaseCell(cell);
}

void ReleaseSlotArray(KKObjectBase* obj, GCReleaseList* list) {
    if (!obj->slotArray) return;
    for (uint32_t i = 0; i < obj->slotCapacity; ++i) ReleaseCellOrHand(&obj->slotArray[i], list);
    MemoryManager_FreeDefault(obj->slotArray);
    obj->slotArray = nullptr;
}

bool InSlots(const KKObjectBase* obj, int32_t id) {
    return obj->slotArray && id >= 0 && static_cast<uint32_t>(id) < obj->slotCount;
}

// Id of a name for writing (made when new) and for looking up (none when never named).
int32_t IdOfName(const char* name) {
    return name ? Variable_FindIdByName(name) : kVariableIdNone;
}
int32_t LookupIdOfName(const char* name) {
    return name ? Variable_FindIdByNameAndKind(name, 0) : kVariableIdNone;
}

// Cell a setter writes, old counted content released; null when the object takes no members.
RValue* SetterCell(KKObjectBase* obj, int32_t id) {
    if (!obj->IsExtensible() || id < 0) return nullptr;
    RValue* cell = obj->GetOrAddMember(id);
    FreeValueIfCounted(cell);
    return cell;
}

void RemoveWeakRef(KKObjectBase* target, CWeakRef* ref) {
    for (uint32_t i = 0; i < target->weakRefCount; ++i) {
        if (target->weakRefs[i] != ref) continue;
        target->weakRefs[i] = target->weakRefs[target->weakRefCount - 1];
        --target->weakRefCount;
        return;
    }
}

}  // namespace

// ---- base ------------------------------------------------------------------------------

KKObjectBase::KKObjectBase(uint32_t capacity, uint32_t defaultKind)
    : slotCount(capacity),
      slotCapacity(capacity),
      creationPass(g_GCState.pass),
      defaultMemberKind(defaultKind) {}

KKObjectBase::~KKObjectBase() {
    // Deleted by an owner while still known to the collector: take it out first.
    if (gcSlot >= 0 ||
        (flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_ON_MARK_STACK | OBJECT_FLAG_PARTLY_SCANNED)))
        GC_UnregisterObject(this);
    if (members) {
        members->ForEach([](int32_t, RValue* cell) {
            ReleaseCell(cell);
            RValuePool_Free(cell, nullptr);
        });
        delete members;
        members = nullptr;
    }
    ReleaseSlotArray(this, nullptr);
    MemoryManager_FreeDefault(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
    prototype = nullptr;
}

RValue* KKObjectBase::FindOrAddOwnMember(int32_t id) {
    if (RValue* found = FindMapMember(id)) return found;
    if (!members) members = new MemberMap(8);
    RValue* cell = RValuePool_Alloc();
    cell->bits = 0;
    cell->flags = 0;
    cell->kind = defaultMemberKind;
    members->Insert(id, cell);
    return cell;
}

RValue* KKObjectBase::FindOrAddMember(int32_t id) {
    if (!members) members = new MemberMap(8);
    RValue* cell = members->Find(id);
    for (KKObjectBase* p = prototype; !cell && p; p = p->prototype)
        if (p->members) cell = p->members->Find(id);
    if (!cell) cell = FindOrAddOwnMember(id);
    if (RValue_IsAccessorProperty(cell)) {
        // The accessor's value, not the accessor: a temporary that lives until the frame ends.
        auto* temp = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        if (!temp) return cell;
        *temp = MakeUnset();
        Value_ReadThroughProperty(temp, cell, Object_AsSelf(this), ARRAY_INDEX_NONE);
        return temp;
    }
    return cell;
}

RValue* KKObjectBase::GetOrAddMember(int32_t id) {
    // Ids beyond the slot array go to the member map rather than past the array's end.
    if (InSlots(this, id)) return &slotArray[id];
    return FindOrAddOwnMember(id);
}

RValue* KKObjectBase::FindOrAddMemberByName(const char* name) {
    int32_t id = IdOfName(name);
    return id < 0 ? nullptr : GetOrAddMember(id);
}

RValue* KKObjectBase::FindMapMember(int32_t id) {
    return members ? members->Find(id) : nullptr;
}

RValue* KKObjectBase::FindMember(const char* name) {
    int32_t id = LookupIdOfName(name);
    if (id < 0) return nullptr;
    if (InSlots(this, id)) return &slotArray[id];
    return FindMapMember(id);
}

bool KKObjectBase::HasMapMember(const char* name) {
    int32_t id = LookupIdOfName(name);
    if (id < 0) return false;
    RValue* cell = FindMapMember(id);
    return cell && RValue_Kind(cell) != VALUE_UNSET;
}

void KKObjectBase::AddWeakRef(CWeakRef* ref) {
    auto* grown = static_cast<CWeakRef**>(MemoryManager_Realloc(
        weakRefs, sizeof(CWeakRef*) * (static_cast<uint64_t>(weakRefCount) + 1), __FILE__, __LINE__));
    if (!grown) return;
    weakRefs = grown;
    weakRefs[weakRefCount++] = ref;
    GC_WriteBarrier(this, ref);
}

void KKObjectBase::ReleaseMembers(bool keepTable, GCReleaseList* list) {
    ReleaseSlotArray(this, list);
    slotCapacity = slotCount = 0;
    if (members) {
        RValueCellChain* chain = list ? &list->cells : nullptr;
        members->ForEach([list, chain](int32_t, RValue* cell) {
            uint32_t kind = RValue_Kind(cell);
            if (list && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                // Counts change on the main thread only.
                list->AddDecref(cell, true);
                return;
            }
            ReleaseCell(cell);
            RValuePool_Free(cell, chain);
        });
        if (keepTable && members->capacity == 8) {
            members->Clear();
        } else {
            delete members;
            members = nullptr;
        }
    }
    prototype = nullptr;
}

bool KKObjectBase::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!g_GCState.forceMark && generation > g_GCState.markBound) return false;
    g_GCState.forceMark = false;
    if (markStamp >= g_GCState.pass) return false;
    markStamp = g_GCState.pass;
    ++g_GCState.touchedCount;
    flags &= ~OBJECT_FLAG_DISPOSED;  // alive again: its dispose method may run again later
    if (gcSlot >= 0 && gcSlot < bitmapBits) bitmap[gcSlot >> 5] |= 1u << (gcSlot & 31);
    if (prototype) GC_PushOnMarkStack(prototype, false);
    GCScanPart(nullptr, GC_SCAN_MEMBERS);
    GCScanPart(nullptr, GC_SCAN_SLOTS);
    for (uint32_t i = 0; i < weakRefCount; ++i) GC_PushOnMarkStack(weakRefs[i], false);
    return true;
}

void KKObjectBase::GCScanPart(GCScanCursor* cursor) {
    GCScanPart(cursor, cursor->part);
}

void KKObjectBase::GCScanPart(GCScanCursor* cursor, int32_t part) {
    if (part == GC_SCAN_MEMBERS)
        GC_ScanMap(this, part, members, cursor,
                   [](const MemberMap::Entry& e) { RValue_PushOnMarkStack(e.value); });
    else if (part == GC_SCAN_SLOTS && slotArray)
        GC_ScanValues(this, part, slotArray, slotCount, cursor);
}

void KKObjectBase::PushOnMarkStack(KKObjectBase* obj, bool forced) {
    GC_PushOnMarkStack(obj, forced);
}

bool KKObjectBase::GCMarkSelf(uint32_t* bitmap, int32_t bitmapBits) {
    if (markStamp >= g_GCState.pass) return false;
    markStamp = g_GCState.pass;
    if (gcSlot >= 0 && gcSlot < bitmapBits) bitmap[gcSlot >> 5] |= 1u << (gcSlot & 31);
    return true;
}

bool KKObjectBase::GCMarkChildren() {
    auto markHeld = [](const RValue* cell) {
        uint32_t kind = RValue_Kind(cell);
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && cell->obj)
            cell->obj->GCMarkSelf(g_GCMarkBitmap, g_GCMarkBitmapBits);
    };
    if (prototype) prototype->GCMarkSelf(g_GCMarkBitmap, g_GCMarkBitmapBits);
    if (members) members->ForEach([&](int32_t, RValue* cell) { markHeld(cell); });
    if (slotArray)
        for (uint32_t i = 0; i < slotCount; ++i) markHeld(&slotArray[i]);
    return true;
}

void KKObjectBase::Free(bool keepTable) {
    ReleaseMembers(keepTable, nullptr);
    if (!KKObjectBase_IsRecyclableKind(objectKind)) delete this;
}

void KKObjectBase::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    if (!KKObjectBase_IsRecyclableKind(objectKind)) delete this;
}

void KKObjectBase::ClearWeakRefs() {
    for (uint32_t i = 0; i < weakRefCount; ++i) weakRefs[i]->target = nullptr;
    MemoryManager_FreeDefault(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
}

RValue* KKObjectBase::FindDisposeMethod() {
    int32_t id = g_GCState.disposeVariableId;
    if (id < 0 || (g_GCHooks.gameRunning && !g_GCHooks.gameRunning())) return nullptr;
    RValue* cell = InSlots(this, id) ? &slotArray[id] : FindMapMember(id);
    return cell && RValue_Kind(cell) == VALUE_OBJECT ? cell : nullptr;
}

// ---- setters ---------------------------------------------------------------------------

void KKObjectBase::AddIntegerById(int32_t id, int32_t value, uint32_t propertyFlags) {
    AddNumberById(id, static_cast<double>(value), propertyFlags);
}

void KKObjectBase::AddNumberById(int32_t id, double value, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, id)) {
        ConstructValueReal(cell, value);
        cell->flags = propertyFlags;
    }
}

void KKObjectBase::AddBoolById(int32_t id, int32_t value, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, id)) {
        ConstructValueBool(cell, (value & 0xFF) != 0 ? 1 : 0);
        cell->flags = propertyFlags;
    }
}

void KKObjectBase::AddInteger(const char* name, int32_t value, uint32_t propertyFlags) {
    AddNumberById(IdOfName(name), static_cast<double>(value), propertyFlags);
}

void KKObjectBase::AddNumber(const char* name, double value, uint32_t propertyFlags) {
    AddNumberById(IdOfName(name), value, propertyFlags);
}

void KKObjectBase::AddBool(const char* name, int32_t value, uint32_t propertyFlags) {
    AddBoolById(IdOfName(name), value, propertyFlags);
}

void KKObjectBase::AddInt64(const char* name, int64_t value, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, IdOfName(name))) {
        ConstructValueInt64(cell, value);
        cell->flags = propertyFlags;
    }
}

void KKObjectBase::AddPointer(const char* name, void* value, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, IdOfName(name))) {
        cell->ptr = value;
        cell->kind = VALUE_PTR;
        cell->flags = propertyFlags;
    }
}

void KKObjectBase::AddString(const char* name, const char* text, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, IdOfName(name))) {
        cell->bits = 0;
        cell->kind = VALUE_UNDEFINED;
        RValue_InitString(cell, text);
        cell->flags = propertyFlags;
    }
}

void KKObjectBase::AddObject(const char* name, KKObjectBase* object, uint32_t propertyFlags) {
    if (RValue* cell = SetterCell(this, IdOfName(name))) {
        SetValueToObject(cell, object);
        cell->flags = propertyFlags;
        GC_WriteBarrier(this, object);
    }
}

void KKObjectBase::AddValue(const char* name, const RValue* value, uint32_t propertyFlags) {
    if (!IsExtensible()) return;
    RValue copy = *value;  // the value may live in the cell released below
    RValue* cell = SetterCell(this, IdOfName(name));
    if (!cell) return;
    GC_PushWriteOwner(this);
    ConstructValueCopy(cell, &copy);
    GC_PopWriteOwners(1);
    cell->flags = propertyFlags;
}

void KKObjectBase::InitWithPrototype(KKObjectBase** holder, const char* classText,
                                     const char* prototypeClassText, const ObjectPropertyEntry* table,
                                     int32_t count) {
    flags |= OBJECT_FLAG_EXTENSIBLE;
    getOwnPropertyHook = F_JS_GetOwnProperty;
    deletePropertyHook = F_JS_Delete;
    defineOwnPropertyHook = F_JS_DefineOwnProperty;
    className = classText;
    if (!holder) return;
    if (!*holder) {
        KKObjectBase* proto = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        proto->flags |= OBJECT_FLAG_EXTENSIBLE;
        proto->prototype = Object_EnsurePrototype();
        proto->className = prototypeClassText;
        proto->objectKind = OBJECT_KIND_PROTOTYPE;
        proto->getOwnPropertyHook = F_JS_GetOwnProperty;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = BuiltinVar_FindIndex(table[i].name);
            if (id < 0) id = Variable_FindIdByName(table[i].name);
            if (id < 0) continue;
            RValue* cell = proto->GetOrAddMember(id);
            FreeValueIfCounted(cell);
            cell->bits = 0;
            cell->kind = VALUE_UNDEFINED;
            if (KKObjectBase* accessor = Property_Create(nullptr, table[i].getter, table[i].setter)) {
                SetValueToObject(cell, accessor);
                cell->flags = 0;
                GC_WriteBarrier(proto, accessor);
            }
        }
        GC_AddRoot(proto);  // shared by every object of the class: never collected
        *holder = proto;
    }
    prototype = *holder;
    GC_WriteBarrier(this, prototype);
}

// ---- queries ---------------------------------------------------------------------------

bool Value_IsCallable(const RValue* v) {
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_OBJECT) return Object_IsMethod(v->obj);
    int64_t n;
    if (kind == VALUE_REF) {
        if (static_cast<int32_t>(v->bits >> 32) != REFTYPE_SCRIPT) return false;
        n = static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
    } else if (kind <= 13 && ((1u << kind) & 0x2481u)) {
        if (kind == VALUE_INT32)
            n = v->i32;
        else if (kind == VALUE_INT64)
            n = static_cast<int32_t>(v->i64);
        else
            n = Real_TruncInt32(v->real);  // NaN and huge numbers name nothing
    } else {
        return false;
    }
    if (n >= 0 && n < Function_Count()) return true;
    return n >= 100000 && Script_GetRecord(static_cast<int32_t>(n - 100000)) != nullptr;
}

// ---- allocation and recycling ----------------------------------------------------------

KKObjectBase* KKObjectBase_New(uint32_t count, uint32_t defaultKind, int32_t objectKind, bool allocateSlots) {
    KKObjectBase* obj = nullptr;
    bool recyclable = objectKind >= 0 && objectKind < OBJECT_KIND_COUNT;
    if (recyclable && g_RecycleHead[objectKind]) {
        obj = g_RecycleHead[objectKind];
        g_RecycleHead[objectKind] = obj->nextFree;
        if (obj->nextFree) obj->nextFree->prevFree = nullptr;
        if (count > obj->slotCapacity) {
            if (allocateSlots && obj->slotArray) {
                auto* grown = static_cast<RValue*>(MemoryManager_Realloc(
                    obj->slotArray, sizeof(RValue) * static_cast<uint64_t>(count), __FILE__, __LINE__));
                if (grown) {
                    std::memset(static_cast<void*>(grown + obj->slotCapacity), 0,
                                sizeof(RValue) * (count - obj->slotCapacity));
                    obj->slotArray = grown;
                    obj->slotCapacity = count;
                }
            } else {
                obj->slotCapacity = count;
            }
        }
        obj->slotCount = count;
        obj->defaultMemberKind = defaultKind;
        obj->objectKind = objectKind;
        obj->nextFree = obj->prevFree = obj->prototype = nullptr;
        if (defaultKind != VALUE_UNDEFINED && obj->slotArray)
            for (uint32_t i = 0; i < obj->slotCapacity; ++i) obj->slotArray[i].kind = defaultKind;
    } else {
        obj = new KKObjectBase(count, defaultKind);
        obj->objectKind = objectKind;
    }
    if (allocateSlots && !obj->slotArray && count > 0) {
        obj->slotArray = static_cast<RValue*>(
            MemoryManager_Alloc(sizeof(RValue) * static_cast<uint64_t>(count), __FILE__, __LINE__, true));
        obj->slotCapacity = count;
        if (defaultKind != VALUE_UNDEFINED)
            for (uint32_t i = 0; i < count; ++i) obj->slotArray[i].kind = defaultKind;
    }
    obj->flags = OBJECT_FLAG_EXTENSIBLE;
    GC_RegisterObject(obj);
    return obj;
}

void KKObjectBase_Recycle(KKObjectBase* obj) {
    int32_t kind = obj->objectKind;
    obj->prevFree = nullptr;
    obj->nextFree = g_RecycleHead[kind];
    if (obj->nextFree) obj->nextFree->prevFree = obj;
    g_RecycleHead[kind] = obj;
}

// Puts a chain of freed objects (head..tail, linked by nextFree) in front of a kind's list.
void KKObjectBase_SpliceRecycled(int32_t kind, KKObjectBase* head, KKObjectBase* tail) {
    if (!head) return;
    tail->nextFree = g_RecycleHead[kind];
    if (g_RecycleHead[kind]) g_RecycleHead[kind]->prevFree = tail;
    head->prevFree = nullptr;
    g_RecycleHead[kind] = head;
}

void KKObjectBase_FreeRecycledObjects() {
    for (auto& head : g_RecycleHead) {
        while (KKObjectBase* obj = head) {
            head = obj->nextFree;
            delete obj;
        }
    }
}

int64_t KKObjectBase_TrimRecycled(int64_t budgetMicroseconds) {
    const int64_t start = GC_Now();
    int32_t deleted = 0;
    for (auto& head : g_RecycleHead) {
        while (KKObjectBase* obj = head) {
            head = obj->nextFree;
            if (head) head->prevFree = nullptr;
            delete obj;
            // The clock is read every 8 deletions only: it costs more than a deletion.
            if (++deleted % 8 == 0 && GC_Now() - start > budgetMicroseconds) return 0;
        }
    }
    return std::max<int64_t>(0, budgetMicroseconds + start - GC_Now());
}

int32_t KKObjectBase_RecycledCount(int32_t kind) {
    int32_t n = 0;
    if (kind >= 0 && kind < OBJECT_KIND_COUNT)
        for (KKObjectBase* obj = g_RecycleHead[kind]; obj; obj = obj->nextFree) ++n;
    return n;
}

// ---- method values ---------------------------------------------------------------------

CScriptRef::CScriptRef(uint32_t count, uint32_t defaultKind) : KKObjectBase(count, defaultKind) {
    value = MakeUnset();
    boundSelf = MakeUnset();
    prototype = Script_MethodPrototype();
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_METHOD;
}

bool CScriptRef::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    RValue_PushOnMarkStack(&value);
    RValue_PushOnMarkStack(&boundSelf);
    if (staticStruct) GC_PushOnMarkStack(staticStruct, false);
    return true;
}

void CScriptRef::Free(bool keepTable) {
    ClearWeakRefs();
    FreeValueIfCounted(&value);
    ConstructValueUnset(&value);
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void CScriptRef::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseCellOrHand(&value, list);
    ConstructValueUnset(&value);
    ReleaseMembers(keepTable, list);
    delete this;
}

// ---- weak references -------------------------------------------------------------------

CWeakRef::CWeakRef() : KKObjectBase(0, VALUE_UNSET) {
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_WEAKREF;
    Struct_SetupGenericObjectOn(this);
    className = "WeakRef";
    if (!IsExtensible()) return;
    int32_t id = Variable_FindIdByName("ref");
    if (id < 0) return;
    RValue* cell = GetOrAddMember(id);
    FreeValueIfCounted(cell);
    if (KKObjectBase* accessor = Property_Create(this, &CWeakRef::GetRefProperty, nullptr)) {
        SetValueToObject(cell, accessor);
        cell->flags = 0;
        GC_WriteBarrier(this, accessor);
    }
}

void CWeakRef::Unlink() {
    if (target) RemoveWeakRef(target, this);
    target = nullptr;
}

void CWeakRef::SetTarget(KKObjectBase* newTarget) {
    if (target && target != newTarget) RemoveWeakRef(target, this);
    target = newTarget;
}

void CWeakRef::ClearWeakRefs() {
    Unlink();
    KKObjectBase::ClearWeakRefs();
}

void CWeakRef::Free(bool keepTable) {
    ClearWeakRefs();
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

RValue* CWeakRef::GetRefProperty(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
    if (argc > 0 && args && args[0] && RValue_Kind(args[0]) == VALUE_INT64 &&
        args[0]->i64 != ARRAY_INDEX_NONE) {
        Error_Raise("trying to index a property which is not an array");
        return result;
    }
    KKObjectBase* obj = Self_AsObject(self);
    auto* ref = obj && obj->objectKind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(obj) : nullptr;
    FreeValueIfCounted(result);
    if (ref && ref->target && !GC_IsCondemned(ref->target)) {
        SetValueToObject(result, ref->target);
        result->flags = 0;
    } else {
        result->bits = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
    }
    return result;
}

// ---- array holders ---------------------------------------------------------------------

GCArrayThing::GCArrayThing() : KKObjectBase(0, VALUE_UNSET) {
    array = static_cast<ScriptArray*>(MemoryManager_Alloc(sizeof(ScriptArray), __FILE__, __LINE__, true));
    array->holder = this;
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_ARRAY_HOLDER;
}

GCArrayThing::~GCArrayThing() {
    if (array) {
        for (int32_t i = 0; i < array->length; ++i) ReleaseCell(&array->items[i]);
        MemoryManager_FreeDefault(array->items);
        MemoryManager_FreeDefault(array);
        array = nullptr;
    }
}

bool GCArrayThing::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    GCScanPart(nullptr, GC_SCAN_OWN);
    return true;
}

void GCArrayThing::GCScanPart(GCScanCursor* cursor, int32_t part) {
    if (part != GC_SCAN_OWN) return KKObjectBase::GCScanPart(cursor, part);
    if (array) GC_ScanValues(this, part, array->items, array->length, cursor);
}

void GCArrayThing::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    if (!list) {
        delete this;
        return;
    }
    if (array) {
        for (int32_t i = 0; i < array->length; ++i) {
            RValue* item = &array->items[i];
            uint32_t kind = RValue_Kind(item);
            if (kind == VALUE_STRING || kind == VALUE_ARRAY)
                list->AddDecref(item, false);
            else
                ReleaseCell(item);
        }
        // The items stay until the main thread has decremented them; the holder goes one batch later.
        array->length = 0;
    }
    list->AddHolder(this);
}

// ---- object sets -----------------------------------------------------------------------

GCObjectContainer::GCObjectContainer() : KKObjectBase(0, VALUE_UNSET), set(new PtrHashMap(8)) {
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer() {
    delete set;
    set = nullptr;
}

bool GCObjectContainer::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    GCScanPart(nullptr, GC_SCAN_OWN);
    return true;
}

void GCObjectContainer::GCScanPart(GCScanCursor* cursor, int32_t part) {
    if (part != GC_SCAN_OWN) return KKObjectBase::GCScanPart(cursor, part);
    GC_ScanMap(this, part, set, cursor, [](const PtrHashMap::Entry& e) {
        GC_PushOnMarkStack(static_cast<KKObjectBase*>(e.key), false);
    });
}

void GCObjectContainer::Insert(KKObjectBase* obj) {
    if (!set->Find(obj)) set->Insert(obj, obj);
}

bool GCObjectContainer::Remove(KKObjectBase* obj) {
    if (!set->Remove(obj)) return false;
    set->ShrinkAfterRemove();
    return true;
}
