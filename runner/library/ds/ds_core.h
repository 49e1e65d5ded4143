// What every data structure shares: the comparison precision, the data-structure lock, the index
// tables behind script handles, value slots and their collector proxy, and the destruction of the
// lists and maps that a list or map owns through marked values.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"

class CDS_List;
class CDS_Map;

// Kind-word marks of a value that holds the index of a structure its list or map owns.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARKS = DS_MARK_MAP | DS_MARK_LIST;

// Structure kinds as the proxy names them, and as ds_exists numbers them.
enum DsKind : int32_t {
    DS_KIND_DETACHED = -1,
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// ---- precision ---------------------------------------------------------------------------------

// Tolerance of every search, lookup and sort of the data structures.
extern double DsPrecision;
// Stores |x| and returns it.
double DS_SetPrecision(double x);
// The data structures' comparison: DsPrecision, never raising.
int32_t DS_Compare(const RValue* a, const RValue* b);

// ---- the data-structure lock -------------------------------------------------------------------

// "DsMutex": recursive, made by the first lock.
void Ds_Lock();
void Ds_Unlock();
// Holds the lock until the scope ends, also when a raise unwinds through it.
class DsLockScope {
  public:
    DsLockScope() { Ds_Lock(); }
    ~DsLockScope() { Ds_Unlock(); }
    DsLockScope(const DsLockScope&) = delete;
    DsLockScope& operator=(const DsLockScope&) = delete;
};

// ---- collector proxy ---------------------------------------------------------------------------

// The collected object that keeps the structs and arrays a structure holds reachable: a root while
// attached.
class DS_GCProxy : public KKObjectBase {
  public:
    DS_GCProxy(int32_t kind, void* structure);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    using KKObjectBase::GCScanPart;
    void GCScanPart(GCScanCursor* cursor, int32_t part) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;
    void ClearWeakRefs() override;

    int32_t structureKind;
    void* structure;
};

// The proxy field of every list and map, with the attach-on-demand rule.
struct DsProxySlot {
    DS_GCProxy* proxy = nullptr;
    // Attaches a proxy when none is there and the value is collectable.
    void AttachFor(const RValue* value, int32_t kind, void* structure);
    void Attach(int32_t kind, void* structure);
    // Out of the root set; the collector reclaims it (deleted here when no collector runs).
    void Detach();
};

bool DS_IsCollectable(const RValue* value);

// Releases the slot's value and stores a copy of `value` (kind and flags words as they are, marks
// included) with `owner` as the collector's write owner. `value` may live in the slot itself.
void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* owner);
// Releases the value and leaves undefined.
void DS_ReleaseValue(RValue* slot);
// A copy of a stored value for a script: the marks cleared.
void DS_CopyOut(RValue* result, const RValue* stored);

// ---- index tables ------------------------------------------------------------------------------

// Slots handed out lowest free first; tables grow by 16 and never shrink.
template <typename T>
struct DsTable {
    std::vector<T*> entries;  // capacity slots; null: free
    int32_t length = 0;

    int32_t Alloc() {
        for (int32_t i = 0; i < length; ++i)
            if (!entries[i]) return i;
        if (length >= static_cast<int32_t>(entries.size())) entries.resize(length + 16, nullptr);
        return length++;
    }
    T* Get(int32_t index) const { return index >= 0 && index < length ? entries[index] : nullptr; }
    // Puts the structure in the lowest free slot; its index.
    int32_t Add(T* structure) {
        const int32_t index = Alloc();
        entries[index] = structure;
        return index;
    }
    // Empties the slot, then deletes its structure; nothing for an empty or unknown slot.
    void Destroy(int32_t index) {
        T* structure = Get(index);
        if (!structure) return;
        entries[index] = nullptr;
        delete structure;
    }
    void* const* Raw() const { return reinterpret_cast<void* const*>(entries.data()); }
};

// Usage counts of a table: live slots, the highest live index (-1 when none), and its length.
template <typename T>
int32_t DsTable_Stats(const DsTable<T>& table, int32_t* highest, int32_t* length) {
    int32_t live = 0;
    *highest = -1;
    for (int32_t i = 0; i < table.length; ++i) {
        if (!table.entries[i]) continue;
        ++live;
        *highest = i;
    }
    *length = table.length;
    return live;
}

DsTable<CDS_Map>& DsMapTable();
DsTable<CDS_List>& DsListTable();

// ---- nested destruction ------------------------------------------------------------------------

// For a value marked as owning a structure: destroys that structure and empties its slot, unless
// the slot is empty already or the structure is being cleared further up the chain (then the value
// is only released by its caller).
void DS_DestroyMarked(const RValue* value);

// Usage counts of a table: live slots, the highest live index (-1 when none), and its length.
int32_t DsMap_Stats(int32_t* highest, int32_t* length);
int32_t DsList_Stats(int32_t* highest, int32_t* length);

// Destroys every list and map (shutdown and game change), maps first.
void DS_FreeAll();
