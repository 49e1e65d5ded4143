#include "runner/shell/frame/frame_sleep.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "runner/core/error/console.h"
#include "runner/shell/support/timing.h"

int32_t g_SleepMargin = 10;

namespace {

TimingSleepHooks g_hooks;
int32_t g_resolution = -1;
int32_t g_savedMargin = 10;

// Linux timers have no settable period; these stand for the timer capabilities.
constexpr int32_t kMinimumPeriod = 1;
constexpr int32_t kMaximumPeriod = 1000;

void SystemWait(int64_t microseconds) {
    timespec t{static_cast<time_t>(microseconds / 1000000),
               static_cast<long>((microseconds % 1000000) * 1000)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void Wait(int64_t microseconds) {
    if (microseconds <= 0) return;
    (g_hooks.wait ? g_hooks.wait : SystemWait)(microseconds);
}

void Print(const char* format, int32_t value) {
    if (DebugConsole) DebugConsole->Output(format, value);
}

}  // namespace

void Timing_SetSleepHooks(const TimingSleepHooks& hooks) {
    g_hooks = hooks;
}

const TimingSleepHooks& Timing_SleepHooks() {
    return g_hooks;
}

void Timing_SetSleepMargin(int32_t milliseconds) {
    g_SleepMargin = std::max(milliseconds, 0);
    g_savedMargin = g_SleepMargin;
}

void Timing_Sleep(int64_t microseconds, bool allowSpin) {
    if (microseconds <= 0) return;
    microseconds = std::min(microseconds, kTimingSleepCap);
    if (!allowSpin) {
        Wait(microseconds);
        return;
    }
    int64_t start = Timing_GetMicroseconds();
    int64_t timerMs = (microseconds - static_cast<int64_t>(g_SleepMargin) * 1000) / 1000;
    if (timerMs > 0) Wait(timerMs * 1000);
    for (;;) {
        if (g_hooks.pumpMessages) g_hooks.pumpMessages();
        int64_t now = Timing_GetMicroseconds();
        if (now < start || now >= start + microseconds) break;
    }
}

void Timing_SetSchedulerResolution(int32_t milliseconds) {
    if (g_resolution > 0) {
        Print("Unsetting previous scheduler resolution of %d\n", g_resolution);
        g_resolution = -1;
        g_SleepMargin = g_savedMargin;
    }
    if (milliseconds <= 0) return;
    milliseconds = std::clamp(milliseconds, kMinimumPeriod, kMaximumPeriod);
    g_resolution = milliseconds;
    Print("Setting scheduler resolution to %d\n", milliseconds);
    g_savedMargin = g_SleepMargin;
    if (milliseconds < g_SleepMargin) g_SleepMargin = milliseconds;
}

int32_t Timing_GetSchedulerResolution() {
    return g_resolution;
}
