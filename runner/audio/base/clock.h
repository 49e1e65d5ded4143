// The library's monotonic nanosecond clock and the tick time, both injectable for tests.
#pragma once

#include <cstdint>

// Nanoseconds of the installed clock (the monotonic clock by default).
int64_t Clock_NowNs();

// Replaces the clock; null restores the monotonic clock. Tests drive time through this.
void Clock_SetSource(int64_t (*now)(void* user), void* user);

// The monotonic clock itself, whatever source is installed.
int64_t Clock_MonotonicNs();

// Tick time: the clock value of the latest KKAL_Tick, stamped on every source that starts playing.
int64_t KKAL_GetTickTime();
void KKAL_SetTickTime(int64_t ns);
