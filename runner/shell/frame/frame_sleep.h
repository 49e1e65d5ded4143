// Waiting until a frame is due: the frame sleeper with its margin, and the scheduler resolution.
#pragma once

#include <cstdint>

// How a thread waits; tests replace it so that no test waits on the wall clock.
struct TimingSleepHooks {
    void (*wait)(int64_t microseconds) = nullptr;  // null: the system's timed wait
    void (*pumpMessages)() = nullptr;              // called while spinning; null: nothing
};
void Timing_SetSleepHooks(const TimingSleepHooks& hooks);
const TimingSleepHooks& Timing_SleepHooks();

// The margin (milliseconds, default 10) left to spinning at the end of a spinning sleep.
extern int32_t g_SleepMargin;
// A margin the game asked for: it also outlasts a later unset of the scheduler resolution.
void Timing_SetSleepMargin(int32_t milliseconds);

constexpr int64_t kTimingSleepCap = 3000000;

// Sleeps up to 3 s; with spin allowed the last margin is spent spinning on the clock.
void Timing_Sleep(int64_t microseconds, bool allowSpin);

// Sets the scheduler resolution (ms, clamped to [1, 1000]); <= 0 only unsets the previous one.
void Timing_SetSchedulerResolution(int32_t milliseconds);
// The period set, or -1.
int32_t Timing_GetSchedulerResolution();
