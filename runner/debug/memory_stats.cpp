#include "runner/debug/memory_stats.h"

#include <malloc.h>

#include <atomic>

#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/memory/memory.h"

namespace {
std::atomic<int64_t> g_peak{0};
}  // namespace

void Debug_GetMemoryStats(int64_t* used, int64_t* pooled, int64_t* peak) {
    const struct mallinfo2 info = mallinfo2();
    const int64_t heap = static_cast<int64_t>(info.uordblks + info.hblkhd);
    const int64_t managerPooled = MemoryManager_GetPooledBytes(), values = RValuePool_GetMemoryUsage();
    const int64_t inUse = heap - managerPooled - values;
    int64_t seen = g_peak.load();
    while (inUse > seen && !g_peak.compare_exchange_weak(seen, inUse)) {
    }
    if (used) *used = inUse;
    if (pooled) *pooled = managerPooled + values;
    if (peak) *peak = g_peak.load();
}
