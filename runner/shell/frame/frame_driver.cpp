#include "runner/shell/frame/frame_driver.h"

#include <algorithm>
#include <cmath>

#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/window/main_window.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/job/shared_block.h"
#include "runner/shell/support/timing.h"

FrameDriverState g_FrameDriver;

namespace {

FrameDriverHooks g_hooks;

template <typename F, typename... A>
void Run(F hook, A... args) {
    if (hook) hook(args...);
}
bool Ask(bool (*hook)(), bool otherwise) {
    return hook ? hook() : otherwise;
}

// The wait before the frame, after the swap-interval choice of timing method 1.
int64_t ChooseWait(int64_t wait, int32_t f, bool speedSet) {
    FrameDriverState& s = g_FrameDriver;
    if (s.timingMethod != TIMING_SLEEP_OR_SWAP || s.presentWaitsForVsync) return wait;
    s.swapInterval = s.vsync ? 1 : 0;
    if (!speedSet || f <= 0) return wait;
    // Once the present has given up waiting for the vertical blank, a swap interval paces nothing
    // and the frame would run unthrottled.
    if (!Ask(g_hooks.presentPacesFrames, true)) return wait;
    double t = s.refreshRate / f;
    double v = std::floor(t);
    if (t - v > 0.5) v = std::ceil(t);
    if (std::fabs(t - v) < 0.1 && v < 5) {
        s.swapInterval = std::max(static_cast<int32_t>(v), s.swapInterval);
        return 0;
    }
    return wait;
}

// Steps 11-13; true when a room change ended the frame.
bool RunLockedFrame() {
    FrameDriverState& s = g_FrameDriver;
    Run(g_hooks.audioUpdate);
    if (!Ask(g_hooks.waitingForDebugger, false)) {
        if (s.displayChangeCountdown > 1) {
            Run(g_hooks.prepareDisplayChange);
            --s.displayChangeCountdown;
        } else if (s.displayChangeCountdown == 1) {
            Run(g_hooks.applyWindowResize);
            s.displayChangeCountdown = 0;
        }
        Run(g_hooks.startFrame);
        Run(g_hooks.frameBody);
        Run(g_hooks.drawVirtualKeys);
        bool clear = !Ask(g_hooks.roomChangePending, false) && Ask(g_hooks.drawEnabled, true);
        Run(g_hooks.present, clear);
        if (Ask(g_hooks.gameChangePending, false)) PendingRoomCode = kPendingRoomEndAfterError;
        if (Ask(g_hooks.handleRoomChange, false)) return true;
    }
    Run(g_hooks.endProfilerFrame);
    Run(g_hooks.debuggerService);
    return false;
}

int32_t FrameOnce() {
    FrameDriverState& s = g_FrameDriver;
    Nursery_Reset();
    Run(g_hooks.startProfilerFrame);

    int64_t now = Timing_GetMicroseconds();
    int64_t delta = now - s.previousCall;
    s.previousCall = now;
    s.frameStart = std::min(s.frameStart, now);
    Run(g_hooks.advanceTimeSources, delta);
    GameSpeed_Tick();

    bool speedSet = g_GameSpeed.targetSpeed.load() > 0;
    int32_t f = speedSet ? GameSpeed_GetWholeFPS() : 60;
    s.frameSpeed = f;

    int64_t elapsed = now - s.frameStart;
    if (g_hooks.profilerOverhead) elapsed -= g_hooks.profilerOverhead();
    int64_t wait = 0;
    if (speedSet && f > 0) wait = std::min<int64_t>(std::max<int64_t>(1000000 / f - elapsed, 0), 1000000);

    SharedRunnerBlock* block = SharedRunnerBlock_Get();
    if (block && block->noVsync && s.timingMethod == TIMING_SLEEP_OR_SWAP) {
        s.timingMethod = TIMING_SLEEP;
        s.vsync = false;
    }

    s.lastWait = 0;
    if (s.frameTimingEnabled && s.timingMethod != TIMING_NONE) {
        wait = ChooseWait(wait, f, speedSet);
        // The jobs, the trimming and the sleep all spend the spare time: one section covers them.
        ProfileScope section(PROFILE_RUNNER, PROFILE_ROOM_SPEED_SYNC);
        if (g_hooks.marker) g_hooks.marker("TimingWait", 0xFF804040u, true);
        if (g_JobManager) wait = g_JobManager->RunBackgroundSlice(wait);
        if (wait > 0) wait = Run_TrimFreeLists(wait);
        s.lastWait = std::max<int64_t>(wait, 0);
        Timing_Sleep(wait, true);
        if (g_hooks.marker) g_hooks.marker("TimingWait", 0xFF804040u, false);
    }

    if (!Ask(g_hooks.gameRunning, true)) {
        Run(g_hooks.endProfilerFrame);
        return 60;
    }

    now = Timing_GetMicroseconds();
    s.frameStart = now;
    if (now / 1000000 > s.secondMark / 1000000) {
        s.fps = s.framesCounted;
        s.secondMark = now;
        s.framesCounted = 0;
    }
    ++s.framesCounted;

    if (s.wallpaperMode) {
        ++s.wallpaperFrames;
        int64_t period = s.covered ? 10 : 60;
        if (s.wallpaperFrames % period == 0) s.covered = Window_CoverTest();
        if (s.covered) return 60;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(FrameDriver_FrameLock());
        if (RunLockedFrame()) return 60;
    }
    ++s.frameCounter;
    return GameSpeed_GetWholeFPS();
}

}  // namespace

void FrameDriver_SetHooks(const FrameDriverHooks& hooks) {
    g_hooks = hooks;
}

const FrameDriverHooks& FrameDriver_Hooks() {
    return g_hooks;
}

std::recursive_mutex& FrameDriver_FrameLock() {
    static std::recursive_mutex lock;
    return lock;
}

void FrameDriver_Reset() {
    FrameDriverState& s = g_FrameDriver;
    int64_t now = Timing_GetMicroseconds();
    s.previousCall = now;
    s.frameStart = now;
    s.secondMark = now;
    s.framesCounted = 0;
    s.fps = 0;
    s.wallpaperFrames = 0;
    s.covered = false;
}

int64_t Run_TrimFreeLists(int64_t budgetMicroseconds) {
    return std::max<int64_t>(KKObjectBase_TrimRecycled(budgetMicroseconds), 0);
}

int32_t Run_FrameDriver() {
    try {
        return FrameOnce();
    } catch (const KKZVLException& thrown) {
        // The lock guard has released the frame lock on the way out.
        if (g_hooks.reportUnhandled)
            g_hooks.reportUnhandled(&thrown.value);
        else
            Exception_ReportUnhandled(&thrown.value);
        return 60;
    }
}
