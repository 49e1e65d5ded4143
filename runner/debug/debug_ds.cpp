// The debugger's view into data structures: a window of a structure's contents for the IDE's
// inspector, and the setters it edits elements through. Every index and position is checked against
// the live structure; nothing outside it is read or written.
#include <algorithm>

#include "runner/debug/debug_writers.h"
#include "runner/debug/packet_buffer.h"
#include "runner/library/ds/ds_types.h"
#include "runner/core/error/console.h"

namespace {

constexpr int32_t kWholeStructureLimit = 50;
constexpr int32_t kWholeGridLimit = 400;
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// u32 size, u32 n; the number of elements the caller writes from *start (negative: none).
int32_t WriteWindow(PacketWriter* out, int32_t size, int32_t* start) {
    int32_t n = 0;
    if (*start < 0) {
        n = size <= kWholeStructureLimit ? size : 0;
        *start = 0;
    } else {
        n = std::min(size - *start, kWholeStructureLimit);
    }
    out->WriteU32(static_cast<uint32_t>(size));
    out->WriteU32(static_cast<uint32_t>(n));
    return n;
}

void WriteList(PacketWriter* out, CDS_List* list, int32_t start) {
    const int32_t n = WriteWindow(out, list->Size(), &start);
    for (int32_t i = 0; i < n; ++i) DebugWrite_Value(out, &list->items[start + i]);
}

void WriteMap(PacketWriter* out, CDS_Map* map, int32_t start) {
    DsLockScope lock;
    const int32_t size = map->Size();
    const int32_t n = WriteWindow(out, size, &start);
    int32_t index = 0;
    int32_t written = 0;
    map->ForEach([&](DsMapEntry* entry) {
        if (index++ < start || written >= n) return;
        DebugWrite_Value(out, &entry->key);
        DebugWrite_Value(out, &entry->value);
        ++written;
    });
    if (written < n && DebugConsole)
        DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, n);
}

void WriteStack(PacketWriter* out, CDS_Stack* stack, int32_t start) {
    const int32_t n = WriteWindow(out, stack->Size(), &start);
    for (int32_t i = 0; i < n; ++i) DebugWrite_Value(out, &stack->slots.items[stack->count - 1 - start - i]);
}

void WriteQueue(PacketWriter* out, CDS_Queue* queue, int32_t start) {
    const int32_t n = WriteWindow(out, queue->Size(), &start);
    for (int32_t i = 0; i < n; ++i) DebugWrite_Value(out, &queue->slots.items[queue->head + start + i]);
}

void WritePriority(PacketWriter* out, CDS_Priority* priority, int32_t start) {
    const int32_t n = WriteWindow(out, priority->Size(), &start);
    for (int32_t i = 0; i < n; ++i) {
        DebugWrite_Value(out, &priority->values.items[start + i]);
        out->WriteF64(priority->priorities.items[start + i].real);
    }
}

void WriteGrid(PacketWriter* out, CDS_Grid* grid, int32_t start) {
    out->WriteU32(static_cast<uint32_t>(grid->width));
    out->WriteU32(static_cast<uint32_t>(grid->height));
    int32_t columns = 1;
    if (start < 0) {
        start = 0;
        columns = static_cast<int64_t>(grid->width) * grid->height <= kWholeGridLimit ? grid->width : 0;
    } else if (start >= grid->width) {
        columns = 0;  // a column outside the grid has no cells to show
    }
    if (!grid->cells) columns = 0;
    out->WriteU32(static_cast<uint32_t>(columns));
    for (int32_t x = start; x < start + columns; ++x)
        for (int32_t y = 0; y < grid->height; ++y) DebugWrite_Value(out, grid->Cell(x, y));
}

// The slot's value released and a copy of the new one stored, the structure its owner.
template <typename T>
bool StoreInto(T* structure, int32_t kind, RValue* slot, const RValue* value) {
    structure->proxy.AttachFor(value, kind, structure);
    DS_StoreValue(slot, value, structure->proxy.proxy);
    return true;
}

}  // namespace

void DebugWrite_DsContents(PacketWriter* out, uint32_t kind, int32_t index, int32_t start) {
    switch (kind) {
        case 0:
            if (CDS_List* list = DsListTable().Get(index)) return WriteList(out, list, start);
            break;
        case 1:
            if (CDS_Map* map = DsMapTable().Get(index)) return WriteMap(out, map, start);
            break;
        case 2:
            if (CDS_Stack* stack = DsStackTable().Get(index)) return WriteStack(out, stack, start);
            break;
        case 3:
            if (CDS_Queue* queue = DsQueueTable().Get(index)) return WriteQueue(out, queue, start);
            break;
        case 4:
            if (CDS_Priority* priority = DsPriorityTable().Get(index)) return WritePriority(out, priority, start);
            break;
        case 5:
            if (CDS_Grid* grid = DsGridTable().Get(index)) return WriteGrid(out, grid, start);
            break;
        default: break;
    }
    out->WriteU32(kMissing);
}

bool DebugSet_ListItem(int32_t index, int32_t position, const RValue* value) {
    CDS_List* list = DsListTable().Get(index);
    if (!list || position < 0 || position >= list->Size()) return false;
    return StoreInto(list, DS_KIND_LIST, &list->items[position], value);
}

bool DebugSet_MapValue(int32_t index, int32_t position, const RValue* value) {
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    if (!map || position < 0 || position >= map->Size()) return false;
    RValue* slot = nullptr;
    int32_t at = 0;
    map->ForEach([&](DsMapEntry* entry) {
        if (at++ == position) slot = &entry->value;
    });
    return slot && StoreInto(map, DS_KIND_MAP, slot, value);
}

bool DebugSet_StackItem(int32_t index, int32_t position, const RValue* value) {
    CDS_Stack* stack = DsStackTable().Get(index);
    if (!stack || position < 0 || position >= stack->Size()) return false;
    return StoreInto(stack, DS_KIND_STACK, &stack->slots.items[stack->count - position - 1], value);
}

bool DebugSet_QueueItem(int32_t index, int32_t position, const RValue* value) {
    CDS_Queue* queue = DsQueueTable().Get(index);
    if (!queue || position < 0 || position >= queue->Size()) return false;
    return StoreInto(queue, DS_KIND_QUEUE, &queue->slots.items[queue->head + position], value);
}

bool DebugSet_PriorityItem(int32_t index, int32_t position, const RValue* value) {
    CDS_Priority* priority = DsPriorityTable().Get(index);
    if (!priority || position < 0 || position >= priority->Size()) return false;
    return StoreInto(priority, DS_KIND_PRIORITY, &priority->values.items[position], value);
}

bool DebugSet_GridCell(int32_t index, int32_t column, int32_t row, const RValue* value) {
    CDS_Grid* grid = DsGridTable().Get(index);
    if (!grid || !grid->Inside(column, row)) return false;
    grid->Store(grid->Cell(column, row), value);
    return true;
}
