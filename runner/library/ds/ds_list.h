// The growable list of script values behind ds_list handles.
#pragma once

#include <cstdint>

#include "runner/library/ds/ds_core.h"

// The most items a list holds (1 GiB of values): a position from a script never asks for more.
constexpr int32_t kDsListMaxItems = 1 << 26;

class CDS_List {
  public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy; the capacity grows by max(16, capacity / 8).
    void Add(const RValue* value);
    // A negative index raises "DS_LIST index is negative (%d)\n" and changes nothing; an index at or
    // past the end grows the list (real 0 between). `out` first receives a copy of the old slot. An
    // index the list cannot grow to (kDsListMaxItems, or no memory) raises and changes nothing.
    void Set(int32_t index, const RValue* value, RValue* out = nullptr);
    // Index 0 to count (count appends); any other index does nothing.
    void Insert(int32_t index, const RValue* value);
    // Index inside the list: released, later items move down; nothing otherwise.
    void Delete(int32_t index);
    // Index inside the list; otherwise raises the out-of-bounds error and changes nothing.
    void Replace(int32_t index, const RValue* value);
    RValue* GetItem(int32_t index);
    // First item equal under DsPrecision, else -1.
    int32_t FindIndex(const RValue* value) const;
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Sort(bool ascending);
    void Shuffle();
    // Destroys the structures marked items own, releases every item, detaches the proxy.
    void Clear();
    // Becomes a copy of the source (null: cleared); marked items keep their marks, so both lists own
    // the same nested structures.
    void Copy(const CDS_List* source);

    int32_t count = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;
    DsProxySlot proxy;
    bool clearing = false;  // a nested destruction reaching this list only releases the value

  private:
    // Room for `slots` items, at most kDsListMaxItems; false (nothing changed) when no room is added.
    bool Reserve(int64_t slots);
    // Raises the error of a list that cannot grow to `items`.
    static void RaiseCannotGrow(int64_t items);
    void Release();
};

// A new list's index (ds_list_create, under the lock), and a list by index (null when none).
int32_t DsList_Create();
CDS_List* DsList_Find(int32_t index);
// Destroys the list and empties its slot; nothing for an empty or unknown slot.
void DsList_Destroy(int32_t index);
