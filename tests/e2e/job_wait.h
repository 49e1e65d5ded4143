// Waiting for the runner's own threads between frames: what a worker thread makes (a page file read,
// a decode) is then there in the same frames however busy the machine is, where a count of frames
// alone would race the thread; what another thread makes (a sound group's loader) is waited for with
// a bound in time, not in frames.
#pragma once

#include <chrono>
#include <thread>

#include "runner/shell/job/job_manager.h"
#include "tests/e2e/harness.h"

namespace e2e {

// Waits until no worker has a job queued or running, at most bound; false when it is still busy.
inline bool WaitForJobWorkers(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        bool busy = false;
        for (int32_t i = 0; g_JobManager && i < g_JobManager->workerCount && !busy; ++i) {
            const JobWorker& w = g_JobManager->workers[i];
            busy = w.currentJob.load() >= 0 || w.count.load() > 0;
        }
        if (!busy) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
}

// RunUntil with the workers waited for before each frame.
template <typename Pred>
bool RunUntilWithWorkers(E2EHarness& h, Pred pred, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
        if (!WaitForJobWorkers()) return pred();
        if (pred()) return true;
        if (h.RunFrames(1) == 0) return pred();
    }
    return WaitForJobWorkers() && pred();
}

// Runs frames until pred answers true, giving the other threads the processor between frames, for at
// most bound of real time: for a thread of the runner's own (a sound group's loader) whose end the
// frames only report.
template <typename Pred>
bool RunUntilWithin(E2EHarness& h, Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline || h.RunFrames(1) == 0) return pred();
        std::this_thread::yield();
    }
    return true;
}

}  // namespace e2e
