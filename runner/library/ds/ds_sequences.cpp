#include "runner/library/ds/ds_sequences.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runner/core/gc/collector.h"

// ---- slots -------------------------------------------------------------------------------------

void DsSlots::Reserve(int32_t slots) {
    if (slots <= capacity) return;
    auto* grown = static_cast<RValue*>(std::realloc(items, sizeof(RValue) * static_cast<size_t>(slots)));
    if (!grown) std::abort();
    items = grown;
    std::memset(static_cast<void*>(items + capacity), 0,
                sizeof(RValue) * static_cast<size_t>(slots - capacity));
    capacity = slots;
}

void DsSlots::Release(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        FreeValueIfCounted(&items[i]);
        std::memset(static_cast<void*>(&items[i]), 0, sizeof(RValue));
    }
}

void DsSlots::Free() {
    Release(0, capacity);
    std::free(items);
    items = nullptr;
    capacity = 0;
}

void DsSlots::CopyFrom(const DsSlots& source, DS_GCProxy* owner) {
    Free();
    Reserve(source.capacity);
    for (int32_t i = 0; i < source.capacity; ++i) DS_StoreValue(&items[i], &source.items[i], owner);
}

namespace {
// Moves a slot's value to `out` (ownership passes) and leaves the real 0 behind.
void TakeSlot(RValue* slot, RValue* out) {
    FreeValueIfCounted(out);
    *out = *slot;
    std::memset(static_cast<void*>(slot), 0, sizeof(RValue));
}
}  // namespace

// ---- stack -------------------------------------------------------------------------------------

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::Push(const RValue* value) {
    if (count >= slots.capacity) slots.Reserve(count + 16);
    proxy.AttachFor(value, DS_KIND_STACK, this);
    DS_StoreValue(&slots.items[count], value, proxy.proxy);
    ++count;
}

bool CDS_Stack::Pop(RValue* out) {
    if (!count) return false;
    --count;
    TakeSlot(&slots.items[count], out);
    return true;
}

void CDS_Stack::Clear() {
    slots.Free();
    count = 0;
    proxy.Detach();
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == this) return;
    if (source->proxy.proxy) proxy.Attach(DS_KIND_STACK, this);
    slots.CopyFrom(source->slots, proxy.proxy);
    count = source->count;
}

// ---- queue -------------------------------------------------------------------------------------

CDS_Queue::~CDS_Queue() {
    Clear();
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (tail >= slots.capacity) slots.Reserve(tail + 16);
    proxy.AttachFor(value, DS_KIND_QUEUE, this);
    DS_StoreValue(&slots.items[tail], value, proxy.proxy);
    ++tail;
}

bool CDS_Queue::Dequeue(RValue* out) {
    if (head >= tail) return false;
    TakeSlot(&slots.items[head], out);
    ++head;
    if (head > 16 && head > tail / 2) {
        const int32_t live = tail - head;
        std::memmove(static_cast<void*>(slots.items), &slots.items[head],
                     sizeof(RValue) * static_cast<size_t>(live));
        GC_NoteMovedValues(proxy.proxy, slots.items, live);
        std::memset(static_cast<void*>(&slots.items[live]), 0,
                    sizeof(RValue) * static_cast<size_t>(tail - live));
        tail = live;
        head = 0;
    }
    return true;
}

void CDS_Queue::Clear() {
    slots.Free();
    tail = head = 0;
    proxy.Detach();
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == this) return;
    if (source->proxy.proxy) proxy.Attach(DS_KIND_QUEUE, this);
    slots.CopyFrom(source->slots, proxy.proxy);
    tail = source->tail;
    head = source->head;
}

// ---- priority queue ----------------------------------------------------------------------------

CDS_Priority::~CDS_Priority() {
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (count >= values.capacity) {
        values.Reserve(count + 16);
        priorities.Reserve(count + 16);
    }
    proxy.AttachFor(value, DS_KIND_PRIORITY, this);
    proxy.AttachFor(priority, DS_KIND_PRIORITY, this);
    DS_StoreValue(&values.items[count], value, proxy.proxy);
    DS_StoreValue(&priorities.items[count], priority, proxy.proxy);
    ++count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (DS_Compare(&values.items[i], value) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Best(bool max) const {
    if (!count) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        const int32_t c = DS_Compare(&priorities.items[i], &priorities.items[best]);
        if (max ? c > 0 : c < 0) best = i;
    }
    return best;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = IndexOf(value);
    if (i < 0) return;
    proxy.AttachFor(priority, DS_KIND_PRIORITY, this);
    DS_StoreValue(&priorities.items[i], priority, proxy.proxy);
}

RValue* CDS_Priority::FindPriority(const RValue* value) {
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &priorities.items[i];
}

RValue* CDS_Priority::Find(bool max) {
    const int32_t i = Best(max);
    return i < 0 ? nullptr : &values.items[i];
}

void CDS_Priority::RemoveAt(int32_t i) {
    values.Release(i, i + 1);
    priorities.Release(i, i + 1);
    --count;
    if (i == count) return;
    std::swap(values.items[i], values.items[count]);
    std::swap(priorities.items[i], priorities.items[count]);
    GC_NoteMovedValues(proxy.proxy, &values.items[i], 1);
    GC_NoteMovedValues(proxy.proxy, &priorities.items[i], 1);
}

void CDS_Priority::Delete(bool max, RValue* out) {
    FreeValueIfCounted(out);
    ConstructValueReal(out, 0);
    const int32_t i = Best(max);
    if (i < 0) return;
    TakeSlot(&values.items[i], out);
    RemoveAt(i);
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::Clear() {
    values.Free();
    priorities.Free();
    count = 0;
    proxy.Detach();
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == this) return;
    if (source->proxy.proxy) proxy.Attach(DS_KIND_PRIORITY, this);
    values.CopyFrom(source->values, proxy.proxy);
    priorities.CopyFrom(source->priorities, proxy.proxy);
    count = source->count;
}

// ---- tables ------------------------------------------------------------------------------------

DsTable<CDS_Stack>& DsStackTable() {
    static DsTable<CDS_Stack> table;
    return table;
}
DsTable<CDS_Queue>& DsQueueTable() {
    static DsTable<CDS_Queue> table;
    return table;
}
DsTable<CDS_Priority>& DsPriorityTable() {
    static DsTable<CDS_Priority> table;
    return table;
}
