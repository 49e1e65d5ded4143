// Holding a job manager's only worker so that what is submitted meanwhile stays queued, never started.
#pragma once

#include <atomic>
#include <thread>

#include "runner/shell/job/job_manager.h"

namespace job_fixture_detail {
inline void HoldUntilStopped(void* data) {
    auto* slot = static_cast<std::atomic<JobWorkerThread*>*>(data);
    JobWorkerThread* t = nullptr;
    while (!(t = slot->load())) std::this_thread::yield();
    for (bool stop = false; !stop; std::this_thread::yield()) {
        t->termMutex.Lock();
        stop = t->stop;
        t->termMutex.Unlock();
    }
    delete slot;
}
// The manager may go before its thread has started the hold: then the hold is let go too.
inline void DropHold(void* data) {
    delete static_cast<std::atomic<JobWorkerThread*>*>(data);
}
}  // namespace job_fixture_detail

// Keeps the manager's one worker busy until the manager's destruction asks its thread to stop, as a
// job still running when the game ends does: jobs submitted after this one are let go unrun. The
// manager has a single worker (CreateWorkers(3)).
inline bool HoldOnlyWorkerUntilStopped(JobManager& manager) {
    if (manager.workerCount != 1) return false;
    auto* slot = new std::atomic<JobWorkerThread*>(nullptr);
    if (manager.SubmitJob(job_fixture_detail::HoldUntilStopped, slot, -1, nullptr, 0, false,
                          job_fixture_detail::DropHold) < 0) {
        delete slot;
        return false;
    }
    slot->store(manager.workers[0].thread);
    return true;
}
