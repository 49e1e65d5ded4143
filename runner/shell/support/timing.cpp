#include "runner/shell/support/timing.h"

#include <time.h>

namespace {

int64_t SystemMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TimingClockSource g_source = &SystemMicroseconds;
int64_t g_base = 0;

}  // namespace

void Timing_Init() {
    g_base = g_source();
}

int64_t Timing_GetMicroseconds() {
    return g_source() - g_base;
}

void Timing_SetClockSource(TimingClockSource source) {
    g_source = source ? source : &SystemMicroseconds;
}
