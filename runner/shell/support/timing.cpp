#include "runner/shell/support/timing.h"

#include <time.h>

#include <atomic>

namespace {

int64_t SystemMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Job workers and the audio threads read the clock while the main thread may swap its source.
std::atomic<TimingClockSource> g_source{&SystemMicroseconds};
std::atomic<int64_t> g_base{0};

}  // namespace

void Timing_Init() {
    g_base.store(g_source.load(std::memory_order_acquire)(), std::memory_order_release);
}

int64_t Timing_GetMicroseconds() {
    return g_source.load(std::memory_order_acquire)() - g_base.load(std::memory_order_acquire);
}

void Timing_SetClockSource(TimingClockSource source) {
    g_source.store(source ? source : &SystemMicroseconds, std::memory_order_release);
}
