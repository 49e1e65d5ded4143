#include "runner/core/containers/rvalue_pool.h"

#include <cstdlib>

#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"

namespace {

// Sanitizer builds take every cell from the C heap and give it straight back, so that a stale member
// pointer is caught rather than reading a recycled cell.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCellsOnHeap = true;
#else
constexpr bool kCellsOnHeap = false;
#endif

struct RValuePool {
    // Cells never handed out; an unregistered pool, guarded by its own lock.
    CValueCellBucket blocks;
    // Cells given back. Main thread only, so no lock.
    RValue* recycled = nullptr;
    int64_t recycledCount = 0;
};
RValuePool g_Pool;

RValue*& NextOf(RValue* cell) {
    return *reinterpret_cast<RValue**>(cell);
}

}  // namespace

RValue* RValuePool_Alloc() {
    if constexpr (kCellsOnHeap) return static_cast<RValue*>(std::malloc(sizeof(RValue)));
    if (RValue* cell = g_Pool.recycled) {
        g_Pool.recycled = NextOf(cell);
        --g_Pool.recycledCount;
        return cell;
    }
    return static_cast<RValue*>(g_Pool.blocks.Alloc(false));
}

void RValuePool_Free(RValue* cell, RValueCellChain* chain) {
    if (!cell) return;
    if (chain) {
        NextOf(cell) = nullptr;
        if (chain->tail)
            NextOf(chain->tail) = cell;
        else
            chain->head = cell;
        chain->tail = cell;
        ++chain->count;
        return;
    }
    if constexpr (kCellsOnHeap) {
        std::free(cell);
        return;
    }
    NextOf(cell) = g_Pool.recycled;
    g_Pool.recycled = cell;
    ++g_Pool.recycledCount;
}

void RValuePool_SpliceChain(RValueCellChain* chain) {
    if (!chain->head) return;
    if constexpr (kCellsOnHeap) {
        for (RValue* cell = chain->head; cell;) {
            RValue* next = NextOf(cell);
            std::free(cell);
            cell = next;
        }
        *chain = RValueCellChain{};
        return;
    }
    NextOf(chain->tail) = g_Pool.recycled;
    g_Pool.recycled = chain->head;
    g_Pool.recycledCount += chain->count;
    *chain = RValueCellChain{};
}

int64_t RValuePool_GetMemoryUsage() {
    SlimLockGuard guard(&g_Pool.blocks.lock);
    return (static_cast<int64_t>(g_Pool.blocks.freeCount) + g_Pool.recycledCount) * 16;
}

int64_t RValuePool_RecycledCount() {
    return g_Pool.recycledCount;
}

bool RValuePool_RecyclesCells() {
    return !kCellsOnHeap;
}
