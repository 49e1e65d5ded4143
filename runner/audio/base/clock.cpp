#include "runner/audio/base/clock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<int64_t (*)(void*)> g_now{nullptr};
std::atomic<void*> g_nowUser{nullptr};
std::atomic<int64_t> g_tickTime{0};
}  // namespace

int64_t Clock_MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t Clock_NowNs() {
    auto now = g_now.load(std::memory_order_acquire);
    if (now) return now(g_nowUser.load(std::memory_order_acquire));
    return Clock_MonotonicNs();
}

void Clock_SetSource(int64_t (*now)(void* user), void* user) {
    g_nowUser.store(user, std::memory_order_release);
    g_now.store(now, std::memory_order_release);
}

int64_t KKAL_GetTickTime() {
    return g_tickTime.load(std::memory_order_relaxed);
}
void KKAL_SetTickTime(int64_t ns) {
    g_tickTime.store(ns, std::memory_order_relaxed);
}
