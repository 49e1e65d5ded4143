// The runner's microsecond clock.
#pragma once

#include <cstdint>

// Takes the base of the clock; Timing_GetMicroseconds counts from here.
void Timing_Init();
// Microseconds since Timing_Init (64-bit, never decreasing).
int64_t Timing_GetMicroseconds();

// Replaces the source of raw microseconds (null: the system's monotonic clock). Frame pacing tests
// drive time with it; Timing_Init must follow to take the new base.
using TimingClockSource = int64_t (*)();
void Timing_SetClockSource(TimingClockSource source);
