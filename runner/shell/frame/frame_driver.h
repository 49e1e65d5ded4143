// The frame driver: called once per main-loop pass (or by the frame timer), it keeps the game
// speed, spends a frame's spare time on deferred work, waits until the frame is due, counts the real
// frame rate and runs one frame under the frame lock.
#pragma once

#include <cstdint>
#include <mutex>

struct RValue;

// What a frame does lives above the shell; start-up fills this table. Null entries do nothing
// (or answer false / their noted default).
struct FrameDriverHooks {
    void (*startProfilerFrame)() = nullptr;  // after the frame's scratch reset
    void (*advanceTimeSources)(int64_t microseconds) = nullptr;
    bool (*gameRunning)() = nullptr;  // null: true
    void (*audioUpdate)() = nullptr;
    bool (*waitingForDebugger)() = nullptr;
    void (*prepareDisplayChange)() = nullptr;
    void (*applyWindowResize)() = nullptr;
    void (*startFrame)() = nullptr;
    void (*frameBody)() = nullptr;  // the update stages and drawing
    void (*drawVirtualKeys)() = nullptr;
    void (*present)(bool clear) = nullptr;
    bool (*drawEnabled)() = nullptr;  // null: true
    bool (*roomChangePending)() = nullptr;
    bool (*gameChangePending)() = nullptr;
    bool (*handleRoomChange)() = nullptr;  // true: the frame ends here
    void (*debuggerService)() = nullptr;
    void (*endProfilerFrame)() = nullptr;
    // The profiler's own time in the last profiled frame (0 when not profiling), taken out of the
    // frame's measured time so that profiling does not shorten the wait.
    int64_t (*profilerOverhead)() = nullptr;
    // Opens (open) or closes a phase marker of the overlay's timing bar.
    void (*marker)(const char* name, uint32_t colour, bool open) = nullptr;
    // A script exception escaped the frame; null: the runtime's unhandled report.
    void (*reportUnhandled)(const RValue* thrown) = nullptr;
    // Whether the present still waits for the vertical blank itself; the swap interval stands in for
    // the driver's own sleep only while it does. Null: true.
    bool (*presentPacesFrames)() = nullptr;
};
void FrameDriver_SetHooks(const FrameDriverHooks& hooks);
const FrameDriverHooks& FrameDriver_Hooks();

enum FrameTimingMethod : int32_t { TIMING_SLEEP = 0, TIMING_SLEEP_OR_SWAP = 1, TIMING_NONE = 2 };

struct FrameDriverState {
    int64_t previousCall = 0;
    int64_t frameStart = INT64_MAX;
    int64_t secondMark = 0;
    int32_t framesCounted = 0;
    int32_t fps = 0;  // frames counted in the last whole second
    int64_t frameCounter = 0;
    int64_t wallpaperFrames = 0;
    bool wallpaperMode = false;
    bool covered = false;
    int32_t displayChangeCountdown = 0;
    int32_t timingMethod = TIMING_SLEEP_OR_SWAP;
    bool vsync = false;
    bool presentWaitsForVsync = false;
    double refreshRate = 60.0;
    int32_t swapInterval = 0;
    bool frameTimingEnabled = true;
    int32_t frameSpeed = 60;  // f, for the present's vsync wait
    int64_t lastWait = 0;     // what the last call slept, for diagnostics
};
extern FrameDriverState g_FrameDriver;

// The frame lock: the whole frame runs under it; the buffer built-ins share it.
std::recursive_mutex& FrameDriver_FrameLock();

// Resets the driver's counters and marks to now (run start).
void FrameDriver_Reset();
// Spends up to the budget freeing collected objects; returns the budget left.
int64_t Run_TrimFreeLists(int64_t budgetMicroseconds);
// One frame; returns the game speed as an integer (60 when not running or skipped).
int32_t Run_FrameDriver();
