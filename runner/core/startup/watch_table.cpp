#include "runner/core/startup/watch_table.h"

#include <cstring>

WatchRecord g_WatchTable[kWatchTableSize];
int32_t g_WatchPollCounter = 0;
bool g_WatchDisabled = false;

namespace {
// Free from process start, before the runner starts the machine: a link served earlier finds no
// record that looks used.
const bool kWatchTableStarted = (WatchTable_Init(), true);
}  // namespace

void WatchTable_Init() {
    for (WatchRecord& r : g_WatchTable) r = WatchRecord{kWatchFree, 0, nullptr, 0};
    g_WatchPollCounter = 0;
}

void WatchTable_Reset() {
    for (WatchRecord& r : g_WatchTable) r.address = kWatchFree;
}

bool WatchTable_Add(void* address, uint32_t size, void* owner) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    if (!address || at == kWatchFree) return false;
    for (const WatchRecord& r : g_WatchTable)
        if (r.address == at) return false;
    for (int32_t i = 0; i < kWatchTableSize - 1; ++i) {
        WatchRecord& r = g_WatchTable[i];
        if (r.address != kWatchFree) continue;
        uint32_t value = 0;
        std::memcpy(&value, address, size < sizeof(value) ? size : sizeof(value));
        r = WatchRecord{at, size, owner, value};
        return true;
    }
    return false;
}

void WatchTable_Clear() {
    if (g_WatchDisabled) return;
    for (const WatchRecord& r : g_WatchTable) {
        if (r.address == kWatchFree) continue;
        // A watch narrower than the pattern gets only its own bytes.
        const uint32_t pattern = kWatchClearPattern;
        std::memcpy(reinterpret_cast<void*>(r.address), &pattern,
                    r.size < sizeof(pattern) ? r.size : sizeof(pattern));
    }
}
