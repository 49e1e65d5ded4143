#include "runner/library/ds/ds_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/shell/platform/random.h"

namespace {
void FillZero(RValue* from, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        from[i].bits = 0;
        from[i].flags = 0;
        from[i].kind = VALUE_REAL;
    }
}
}  // namespace

CDS_List::~CDS_List() {
    Clear();
    std::free(items);
    items = nullptr;
}

bool CDS_List::Reserve(int64_t slots) {
    if (slots <= capacity) return true;
    slots = std::min<int64_t>(slots, kDsListMaxItems);
    if (slots <= capacity) return false;
    auto* grown = static_cast<RValue*>(std::realloc(items, sizeof(RValue) * static_cast<size_t>(slots)));
    if (!grown) return false;
    items = grown;
    FillZero(items + capacity, static_cast<int32_t>(slots) - capacity);
    capacity = static_cast<int32_t>(slots);
    return true;
}

void CDS_List::RaiseCannotGrow(int64_t wanted) {
    Error_Raise("DS_LIST cannot grow to %lld items (a list holds at most %d)\n",
                static_cast<long long>(wanted), kDsListMaxItems);
}

void CDS_List::Add(const RValue* value) {
    if (count >= capacity && !Reserve(int64_t{capacity} + std::max(16, capacity / 8)))
        return RaiseCannotGrow(int64_t{count} + 1);
    proxy.AttachFor(value, DS_KIND_LIST, this);
    DS_StoreValue(&items[count], value, proxy.proxy);
    ++count;
}

void CDS_List::Set(int32_t index, const RValue* value, RValue* out) {
    if (index < 0) return Error_Raise("DS_LIST index is negative (%d)\n", index);
    if (index >= count) {
        const int64_t grown = int64_t{index} + 1;
        if (grown >= capacity && (index >= kDsListMaxItems || !Reserve(grown + 16)))
            return RaiseCannotGrow(grown);
        count = index + 1;
    }
    if (out) {
        FreeValueIfCounted(out);
        ConstructValueCopy(out, &items[index]);
    }
    proxy.AttachFor(value, DS_KIND_LIST, this);
    DS_StoreValue(&items[index], value, proxy.proxy);
}

void CDS_List::Insert(int32_t index, const RValue* value) {
    if (index < 0 || index > count) return;
    if (count >= capacity && !Reserve(int64_t{count} + 16)) return RaiseCannotGrow(int64_t{count} + 1);
    std::memmove(static_cast<void*>(&items[index + 1]), &items[index], sizeof(RValue) * (count - index));
    GC_NoteMovedValues(proxy.proxy, &items[index + 1], count - index);
    FillZero(&items[index], 1);
    proxy.AttachFor(value, DS_KIND_LIST, this);
    DS_StoreValue(&items[index], value, proxy.proxy);
    ++count;
}

void CDS_List::Delete(int32_t index) {
    if (index < 0 || index >= count) return;
    FreeValueIfCounted(&items[index]);
    std::memmove(static_cast<void*>(&items[index]), &items[index + 1], sizeof(RValue) * (count - index - 1));
    GC_NoteMovedValues(proxy.proxy, &items[index], count - index - 1);
    --count;
    FillZero(&items[count], 1);
}

void CDS_List::Replace(int32_t index, const RValue* value) {
    if (index < 0 || index >= count)
        return Error_Raise("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
    proxy.AttachFor(value, DS_KIND_LIST, this);
    DS_StoreValue(&items[index], value, proxy.proxy);
}

RValue* CDS_List::GetItem(int32_t index) {
    return index >= 0 && index < count ? &items[index] : nullptr;
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (DS_Compare(&items[i], value) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    const int32_t sign = ascending ? 1 : -1;
    // -2 (undefined against a number) counts as less. The comparison is no strict weak order for
    // every mix of kinds; a merge sort stays inside the items whatever it answers.
    std::stable_sort(items, items + count,
                     [sign](const RValue& a, const RValue& b) { return DS_Compare(&a, &b) * sign < 0; });
    GC_NoteMovedValues(proxy.proxy, items, count);
}

void CDS_List::Shuffle() {
    if (count <= 0) return;
    for (int32_t step = 0; step < count * 8; ++step) {
        const uint32_t first = Random_IntBelow(count);
        const uint32_t second = Random_IntBelow(count);
        std::swap(items[first], items[second]);
    }
    GC_NoteMovedValues(proxy.proxy, items, count);
}

void CDS_List::Release() {
    for (int32_t i = 0; i < capacity; ++i) FreeValueIfCounted(&items[i]);
    FillZero(items, capacity);
    count = 0;
}

void CDS_List::Clear() {
    DsLockScope lock;
    clearing = true;
    for (int32_t i = 0; i < count; ++i) DS_DestroyMarked(&items[i]);
    clearing = false;
    Release();
    proxy.Detach();
}

void CDS_List::Copy(const CDS_List* source) {
    if (!source) return Clear();
    if (source == this) return;
    // Marked items are copied with their marks: both lists then own the same nested structures.
    Release();
    if (!Reserve(source->capacity) && capacity < source->count) {
        count = 0;
        return RaiseCannotGrow(source->count);
    }
    if (source->proxy.proxy) proxy.Attach(DS_KIND_LIST, this);
    for (int32_t i = 0; i < source->count; ++i) DS_StoreValue(&items[i], &source->items[i], proxy.proxy);
    count = source->count;
}

int32_t DsList_Create() {
    DsLockScope lock;
    const int32_t index = DsListTable().Alloc();
    DsListTable().entries[index] = new CDS_List();
    return index;
}

CDS_List* DsList_Find(int32_t index) {
    return DsListTable().Get(index);
}
