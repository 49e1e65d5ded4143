// The stack, queue and priority queue of script values behind ds_stack, ds_queue and ds_priority
// handles.
#pragma once

#include <cstdint>

#include "runner/library/ds/ds_core.h"

// A growable array of value slots; slots past what a structure uses hold the real 0.
struct DsSlots {
    RValue* items = nullptr;
    int32_t capacity = 0;

    // Grows to at least `slots`, new slots the real 0.
    void Reserve(int32_t slots);
    // Releases slots [from, to) and leaves the real 0 in them.
    void Release(int32_t from, int32_t to);
    // Releases every slot and frees the array.
    void Free();
    // Becomes a copy of every slot of the source.
    void CopyFrom(const DsSlots& source, DS_GCProxy* owner);
};

class CDS_Stack {
  public:
    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The top value passes to `out`; false when empty.
    bool Pop(RValue* out);
    RValue* Top() { return count ? &slots.items[count - 1] : nullptr; }
    int32_t Size() const { return count; }
    void Clear();
    void Copy(const CDS_Stack* source);

    int32_t count = 0;
    DsSlots slots;
    DsProxySlot proxy;
};

class CDS_Queue {
  public:
    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The head value passes to `out`; false when empty. Compacts once the head is far along.
    bool Dequeue(RValue* out);
    RValue* Head() { return head < tail ? &slots.items[head] : nullptr; }
    RValue* Tail() { return head < tail ? &slots.items[tail - 1] : nullptr; }
    int32_t Size() const { return tail - head; }
    void Clear();
    void Copy(const CDS_Queue* source);

    int32_t tail = 0;  // the slot the next enqueue fills
    int32_t head = 0;  // the next value to dequeue
    DsSlots slots;
    DsProxySlot proxy;
};

class CDS_Priority {
  public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals `value`: its new priority; nothing when none.
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value);
    // The value of the highest (lowest) priority, the first in array order among equals; null when empty.
    RValue* Find(bool max);
    // `out` takes the real 0, then, when not empty, the best value, whose entry is removed.
    void Delete(bool max, RValue* out);
    void DeleteValue(const RValue* value);
    int32_t Size() const { return count; }
    void Clear();
    void Copy(const CDS_Priority* source);

    int32_t count = 0;
    DsSlots values;
    DsSlots priorities;
    DsProxySlot proxy;

  private:
    int32_t IndexOf(const RValue* value) const;
    int32_t Best(bool max) const;
    // Releases entry i and moves the last entry into its place.
    void RemoveAt(int32_t i);
};

DsTable<CDS_Stack>& DsStackTable();
DsTable<CDS_Queue>& DsQueueTable();
DsTable<CDS_Priority>& DsPriorityTable();

void DsSequences_RegisterBuiltins();
