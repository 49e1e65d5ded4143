#include "runner/library/ds/ds_core.h"

#include <cmath>
#include <utility>
#include <vector>

#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_sequences.h"
#include "runner/core/value/value_compare.h"
#include "runner/shell/async/async_queue.h"

double DsPrecision = 0.00000001;

double DS_SetPrecision(double x) {
    DsPrecision = std::fabs(x);
    return DsPrecision;
}

int32_t DS_Compare(const RValue* a, const RValue* b) {
    return RValue_Compare(a, b, DsPrecision, false);
}

// ---- lock --------------------------------------------------------------------------------------

namespace {
Mutex* g_dsMutex = nullptr;

Mutex* DsMutex() {
    // Made once by the first locker; the runner's main thread locks it long before any producer.
    static Mutex* made = [] {
        g_dsMutex = new Mutex();
        g_dsMutex->Init("DsMutex");
        return g_dsMutex;
    }();
    return made;
}
}  // namespace

void Ds_Lock() {
    DsMutex()->Lock();
}
void Ds_Unlock() {
    DsMutex()->Unlock();
}

// ---- proxy -------------------------------------------------------------------------------------

namespace {
// The structure's own proxy field, so a proxy freed while attached can make its structure forget it.
DsProxySlot* ProxySlotOf(int32_t kind, void* structure) {
    if (!structure) return nullptr;
    if (kind == DS_KIND_MAP) return &static_cast<CDS_Map*>(structure)->proxy;
    if (kind == DS_KIND_LIST) return &static_cast<CDS_List*>(structure)->proxy;
    if (kind == DS_KIND_GRID) return &static_cast<CDS_Grid*>(structure)->proxy;
    if (kind == DS_KIND_STACK) return &static_cast<CDS_Stack*>(structure)->proxy;
    if (kind == DS_KIND_QUEUE) return &static_cast<CDS_Queue*>(structure)->proxy;
    if (kind == DS_KIND_PRIORITY) return &static_cast<CDS_Priority*>(structure)->proxy;
    return nullptr;
}

void ForgetStructure(DS_GCProxy* proxy) {
    DsProxySlot* slot = ProxySlotOf(proxy->structureKind, proxy->structure);
    if (slot && slot->proxy == proxy) slot->proxy = nullptr;
    proxy->structureKind = DS_KIND_DETACHED;
    proxy->structure = nullptr;
}
}  // namespace

DS_GCProxy::DS_GCProxy(int32_t kind, void* owner) : structureKind(kind), structure(owner) {
    objectKind = OBJECT_KIND_CONTAINER;
    GC_RegisterObject(this);
    GC_AddRoot(this);
}

bool DS_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    GCScanPart(nullptr, GC_SCAN_OWN);
    if (structureKind == DS_KIND_PRIORITY) GCScanPart(nullptr, GC_SCAN_OWN_2);
    return true;
}

void DS_GCProxy::GCScanPart(GCScanCursor* cursor, int32_t part) {
    if (part != GC_SCAN_OWN && part != GC_SCAN_OWN_2) return KKObjectBase::GCScanPart(cursor, part);
    if (structureKind == DS_KIND_MAP) {
        // Whole buckets at a time: nodes never change bucket, and the bucket count is fixed.
        auto* map = static_cast<CDS_Map*>(structure);
        if (!map->table.buckets) {
            int64_t visited = 1;
            for (DsMapNode* n = map->table.listed.first; n; n = n->next, ++visited) {
                RValue_PushOnMarkStack(&n->entry.key);
                RValue_PushOnMarkStack(&n->entry.value);
            }
            return GC_AddScanWork(visited);
        }
        const int32_t buckets = map->table.mask + 1;
        int32_t b = cursor ? static_cast<int32_t>(std::min<int64_t>(cursor->index, buckets)) : 0;
        int64_t visited = 0;
        for (; b < buckets && visited < GC_SCAN_CHUNK; ++b, ++visited)
            for (DsMapNode* n = map->table.buckets[b].first; n; n = n->next, ++visited) {
                RValue_PushOnMarkStack(&n->entry.key);
                RValue_PushOnMarkStack(&n->entry.value);
            }
        GC_AddScanWork(visited);
        if (b < buckets) GC_ContinueScan(this, part, b, 0, 0, cursor);
    } else if (structureKind == DS_KIND_LIST) {
        auto* list = static_cast<CDS_List*>(structure);
        GC_ScanValues(this, part, list->items, list->count, cursor);
    } else if (structureKind == DS_KIND_GRID) {
        auto* grid = static_cast<CDS_Grid*>(structure);
        GC_ScanValues(this, part, grid->cells, grid->cells ? DsGrid_CellCount(grid->width, grid->height) : 0,
                      cursor);
    } else if (structureKind == DS_KIND_STACK) {
        auto* stack = static_cast<CDS_Stack*>(structure);
        GC_ScanValues(this, part, stack->slots.items, stack->count, cursor);
    } else if (structureKind == DS_KIND_QUEUE) {
        // Slots below the head are empty, so the scan runs over [0, tail).
        auto* queue = static_cast<CDS_Queue*>(structure);
        GC_ScanValues(this, part, queue->slots.items, queue->tail, cursor);
    } else if (structureKind == DS_KIND_PRIORITY) {
        auto* priority = static_cast<CDS_Priority*>(structure);
        const DsSlots& slots = part == GC_SCAN_OWN ? priority->values : priority->priorities;
        GC_ScanValues(this, part, slots.items, priority->count, cursor);
    }
}

void DS_GCProxy::Free(bool keepTable) {
    // Freed while still attached (every object freed at once): the structure must forget it.
    ForgetStructure(this);
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void DS_GCProxy::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    delete this;
}

void DS_GCProxy::ClearWeakRefs() {
    ForgetStructure(this);
    KKObjectBase::ClearWeakRefs();
}

bool DS_IsCollectable(const RValue* value) {
    const uint32_t k = RValue_Kind(value);
    return k < 32 && ((1u << k) & 0x844u) != 0;
}

void DsProxySlot::Attach(int32_t kind, void* structure) {
    if (!proxy) proxy = new DS_GCProxy(kind, structure);
}

void DsProxySlot::AttachFor(const RValue* value, int32_t kind, void* structure) {
    if (!proxy && DS_IsCollectable(value)) Attach(kind, structure);
}

void DsProxySlot::Detach() {
    DS_GCProxy* p = proxy;
    if (!p) return;
    proxy = nullptr;
    p->structureKind = DS_KIND_DETACHED;
    p->structure = nullptr;
    GC_RemoveRoot(p);
    if (!GC_IsRunning()) delete p;
}

// ---- slots -------------------------------------------------------------------------------------

void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* owner) {
    // The source may live inside what the slot releases: read it first.
    const RValue source = *value;
    WriteOwnerScope scope(owner);
    // Counted before the old content is released, so storing a slot into itself keeps it alive.
    RValue copy;
    ConstructValueCopy(&copy, &source);
    FreeValueIfCounted(slot);
    *slot = copy;
}

void DS_ReleaseValue(RValue* slot) {
    FreeValueIfCounted(slot);
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNDEFINED;
}

void DS_CopyOut(RValue* result, const RValue* stored) {
    FreeValueIfCounted(result);
    ConstructValueCopy(result, stored);
    result->kind &= 0x00FFFFFFu;
}

// ---- tables ------------------------------------------------------------------------------------

DsTable<CDS_Map>& DsMapTable() {
    static DsTable<CDS_Map> table;
    return table;
}
DsTable<CDS_List>& DsListTable() {
    static DsTable<CDS_List> table;
    return table;
}

namespace {
// Empties the slot before deleting, so a second reference met during the destruction finds it free.
template <typename T>
void DestroyAt(DsTable<T>& table, int32_t index) {
    T* structure = table.Get(index);
    if (!structure || structure->clearing) return;
    table.entries[index] = nullptr;
    delete structure;
}
}  // namespace

void DsMap_Destroy(int32_t index) {
    DsLockScope lock;
    DestroyAt(DsMapTable(), index);
}
void DsList_Destroy(int32_t index) {
    DsLockScope lock;
    DestroyAt(DsListTable(), index);
}

int32_t DsMap_Stats(int32_t* highest, int32_t* length) {
    return DsTable_Stats(DsMapTable(), highest, length);
}
int32_t DsList_Stats(int32_t* highest, int32_t* length) {
    return DsTable_Stats(DsListTable(), highest, length);
}

// ---- nested structures -------------------------------------------------------------------------

namespace {
// The index a marked value names; -1 when its kind holds no number (a marked text owns nothing).
int32_t MarkedIndex(const RValue* value) {
    switch (RValue_Kind(value)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return RValue_ToInt32(value);
        default:
            return -1;
    }
}
}  // namespace

namespace {
// Structures owned by marks, waiting to be destroyed: a structure destroyed while another is being
// destroyed leaves its own marked structures here instead of destroying them from inside, so a
// script's chain nested as deep as it likes is taken level by level without running off the native
// stack. Only the thread holding the data-structure lock touches it.
struct MarkedDestruction {
    std::vector<std::pair<bool, int32_t>> pending;  // (a map, its index)
    bool draining = false;
};
MarkedDestruction g_MarkedDestruction;
}  // namespace

void DS_DestroyMarked(const RValue* value) {
    if (!(value->kind & DS_MARKS)) return;
    DsLockScope lock;
    MarkedDestruction& d = g_MarkedDestruction;
    d.pending.emplace_back((value->kind & DS_MARK_MAP) != 0, MarkedIndex(value));
    if (d.draining) return;
    d.draining = true;
    struct Done {
        MarkedDestruction& d;
        ~Done() {
            d.pending.clear();
            d.draining = false;
        }
    } done{d};
    while (!d.pending.empty()) {
        const auto [map, index] = d.pending.back();
        d.pending.pop_back();
        if (map)
            DestroyAt(DsMapTable(), index);
        else
            DestroyAt(DsListTable(), index);
    }
}

void DS_FreeAll() {
    DsLockScope lock;
    auto& maps = DsMapTable();
    for (int32_t i = 0; i < maps.length; ++i) DestroyAt(maps, i);
    auto& lists = DsListTable();
    for (int32_t i = 0; i < lists.length; ++i) DestroyAt(lists, i);
    for (int32_t i = 0; i < DsStackTable().length; ++i) DsStackTable().Destroy(i);
    for (int32_t i = 0; i < DsQueueTable().length; ++i) DsQueueTable().Destroy(i);
    for (int32_t i = 0; i < DsGridTable().length; ++i) DsGridTable().Destroy(i);
    for (int32_t i = 0; i < DsPriorityTable().length; ++i) DsPriorityTable().Destroy(i);
    g_AsyncLoadMap = -1;
}
