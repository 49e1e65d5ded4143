#include "runner/library/ds/ds_entries.h"

#include "runner/core/error/error.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"

namespace {

// The structure an index names, checked exactly as a handle argument of a built-in is.
template <typename T>
T* ByHandle(int32_t index, ReferenceType type, DsTable<T>& table) {
    RValue handle;
    handle.flags = 0;
    handle.kind = VALUE_UNDEFINED;
    Ds_MakeHandle(handle, type, index);
    return Ds_HandleArg(&handle, 0, type, table);
}

// A key text as a value owned for the length of one call.
struct KeyValue {
    explicit KeyValue(const char* text) { RValue_InitString(&value, text); }
    ~KeyValue() { FreeValue(&value); }
    KeyValue(const KeyValue&) = delete;
    KeyValue& operator=(const KeyValue&) = delete;
    RValue value;
};

}  // namespace

void DsList_AddInt64(int32_t list, int64_t value) {
    CDS_List* l = ByHandle(list, REFTYPE_DS_LIST, DsListTable());
    if (!l) return;
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    AssignInt64(&v, value);
    l->Add(&v);
}

void DsList_AddMap(int32_t list, int32_t map) {
    DsLockScope lock;
    CDS_List* l = ByHandle(list, REFTYPE_DS_LIST, DsListTable());
    if (!l) return;
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    AssignReal(&v, map);
    l->Add(&v);
    l->items[l->count - 1].kind |= DS_MARK_MAP;
}

void DsList_Clear(int32_t list) {
    DsLockScope lock;
    if (CDS_List* l = ByHandle(list, REFTYPE_DS_LIST, DsListTable())) l->Clear();
}

bool DsMap_AddInt64(int32_t map, const char* key, int64_t value) {
    DsLockScope lock;
    CDS_Map* m = DsMapTable().Get(map);
    if (!m || !key) return false;
    const KeyValue k(key);
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    AssignInt64(&v, value);
    return m->Add(&k.value, &v);
}

bool DsMap_AddValue(int32_t map, const char* key, const RValue* value) {
    DsLockScope lock;
    CDS_Map* m = ByHandle(map, REFTYPE_DS_MAP, DsMapTable());
    if (!m || !key || !value) return false;
    const KeyValue k(key);
    return m->Add(&k.value, value);
}

bool DsMap_AddList(int32_t map, const char* key, int32_t list) {
    DsLockScope lock;
    CDS_Map* m = ByHandle(map, REFTYPE_DS_MAP, DsMapTable());
    if (!m || !key || !ByHandle(list, REFTYPE_DS_LIST, DsListTable())) return false;
    const KeyValue k(key);
    // Stored as ds_map_add_list stores it: the list's handle carrying the owned-list mark.
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    Ds_MakeHandle(v, REFTYPE_DS_LIST, list);
    v.kind = (v.kind & 0x0FFFFFFFu) | DS_MARK_LIST;
    return m->Add(&k.value, &v);
}

void DsMap_Clear(int32_t map) {
    DsLockScope lock;
    if (CDS_Map* m = ByHandle(map, REFTYPE_DS_MAP, DsMapTable())) m->Clear();
}

bool KKC_DsMapAdd(int32_t map, const RValue* key, const RValue* value) {
    DsLockScope lock;
    CDS_Map* m = DsMapTable().Get(map);
    if (!m) {
        Error_Raise("Data structure with index %d, does not exist", map);
        return false;
    }
    return m->Add(key, value);
}
