#include "runner/shell/job/job_manager.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/shell/support/timing.h"

JobManager* g_JobManager = nullptr;

namespace {

std::atomic<int64_t> g_nextJobId{0};

constexpr int64_t kIdleStopMicroseconds = 9'999'999;
constexpr int64_t kIdleWaitMicroseconds = 10'000'000;

int WorkerThreadMain(void* arg) {
    auto* self = static_cast<JobWorkerThread*>(arg);
    JobWorker* w = self->worker;
    for (;;) {
        self->termMutex.Lock();
        const bool stop = self->stop;
        self->termMutex.Unlock();
        if (stop) break;
        w->Step(self);
    }
    w->state.store(JOB_WORKER_ENDED);
    return 0;
}

void FreeJob(Job* job) {
    if (job->dependencies) MemoryManager_FreeDefault(job->dependencies);
    delete job;
}

}  // namespace

int32_t JobManager_WorkerCountFor(int32_t hardwareThreads) {
    return std::max(hardwareThreads - 2, 1);
}

// ---- worker ---------------------------------------------------------------------------

void JobWorker::Init(JobManager* owner, int32_t workerIndex, bool hasThread) {
    manager = owner;
    index = workerIndex;
    threaded = hasThread;
    lock.Create("JobWorker");
    capacity = 8;
    ring = static_cast<Job**>(MemoryManager_Alloc(sizeof(Job*) * capacity, __FILE__, __LINE__, true));
}

JobWorker::~JobWorker() {
    StopThread();
    // The thread is joined, so the jobs left were never started: they are let go with their data.
    for (int32_t i = 0, n = count.load(); i < n; ++i) {
        Job* job = ring[(head + i) % capacity];
        if (job->drop) job->drop(job->userData);
        FreeJob(job);
    }
    if (ring) MemoryManager_FreeDefault(ring);
    lock.Destroy();
}

void JobWorker::StopThread() {
    std::lock_guard<std::mutex> slot(threadSlot_);
    JobWorkerThread* t = thread;
    if (!t) return;
    // The flag is set under the thread's lock, which the loop holds from its last stop check to its
    // wait, so the wake cannot slip in between.
    Thread_Lock(&t->thread);
    t->termMutex.Lock();
    t->stop = true;
    t->termMutex.Unlock();
    Thread_Wake(&t->thread);
    Thread_Unlock(&t->thread);
    FreeThread();
}

void JobWorker::FreeThread() {
    Thread_Join(&thread->thread);
    thread->termMutex.Destroy();
    delete thread;
    thread = nullptr;
    state.store(JOB_WORKER_NOT_STARTED);
}

int64_t JobWorker::PushJob(JobFunction function, void* userData, int32_t token, const int32_t* dependencies,
                           int32_t dependencyCount, JobFunction drop) {
    if (!function) return -1;
    auto* job = new Job{g_nextJobId.fetch_add(1) + 1, function, userData, -1, nullptr, 0, drop};
    if (token >= 0) {
        job->token = token;
        manager->AcquireTaskToken(token);
    }
    if (dependencies && dependencyCount > 0) {
        job->dependencies = static_cast<int32_t*>(MemoryManager_Alloc(
            sizeof(int32_t) * static_cast<uint64_t>(dependencyCount), __FILE__, __LINE__, false));
        std::copy(dependencies, dependencies + dependencyCount, job->dependencies);
        job->dependencyCount = dependencyCount;
    }

    std::unique_lock<std::mutex> slot(threadSlot_);
    JobWorkerThread* t = thread;
    if (t) {
        // The loop enters the stopping state only under its thread's lock, so once that lock is held
        // and the state is not stopping, it cannot become so before the job is queued.
        for (;;) {
            while (state.load() == JOB_WORKER_STOPPING) std::this_thread::yield();
            Thread_Lock(&t->thread);
            if (state.load() != JOB_WORKER_STOPPING) break;
            Thread_Unlock(&t->thread);
        }
    }
    lock.Lock();
    if (count.load() >= capacity - 1) {
        const int32_t old = capacity;
        capacity = old == 0 ? 2 : old * 2;
        ring = static_cast<Job**>(
            MemoryManager_Realloc(ring, sizeof(Job*) * static_cast<uint64_t>(capacity), __FILE__, __LINE__));
        if (tail < head) {
            for (int32_t i = 0; i < tail; ++i) ring[old + i] = ring[i];
            tail += old;
        }
    }
    const int64_t id = job->id;  // the job may run and be freed once the lock is left
    ring[tail] = job;
    tail = (tail + 1) % capacity;
    const int32_t n = count.fetch_add(1) + 1;
    peakCount = std::max(peakCount, n);
    lock.Unlock();

    int32_t s = state.load();
    if (t) {
        if (s == JOB_WORKER_IDLE) Thread_Wake(&t->thread);
        Thread_Unlock(&t->thread);
        if (s == JOB_WORKER_ENDED) {
            FreeThread();
            s = JOB_WORKER_NOT_STARTED;
        }
    }
    if (s == JOB_WORKER_NOT_STARTED && threaded) {
        if (thread) {
            DebugConsole->Output("Job worker thread %d being restarted incorrectly\n", index);
            slot.unlock();
            StopThread();
            slot.lock();
        }
        const int64_t began = Timing_GetMicroseconds();
        auto* fresh = new JobWorkerThread();
        fresh->termMutex.Create("TermMutex");
        fresh->worker = this;
        fresh->thread.passSelf = false;
        // Set before the thread runs so that its first idle pass is not overwritten.
        state.store(JOB_WORKER_RUNNING);
        if (Thread_Start(&fresh->thread, WorkerThreadMain, fresh, THREAD_PRIORITY_NORMAL)) {
            thread = fresh;
        } else {
            // The jobs stay queued; the next push tries again.
            state.store(JOB_WORKER_NOT_STARTED);
            fresh->termMutex.Destroy();
            delete fresh;
        }
        lastStartMicroseconds = Timing_GetMicroseconds() - began;
    }
    return id;
}

bool JobWorker::RunOneJob() {
    if (count.load() == 0) return true;
    lock.Lock();
    const int32_t n = count.load();
    int32_t slot = -1;
    for (int32_t k = 0; k < n && slot < 0; ++k) {
        const int32_t pos = (head + k) % capacity;
        const Job* job = ring[pos];
        bool ready = true;
        for (int32_t d = 0; d < job->dependencyCount && ready; ++d)
            ready = !manager->TaskTokenExists(job->dependencies[d]);
        if (ready) slot = pos;
    }
    if (slot < 0) {
        lock.Unlock();
        return false;
    }
    Job* job = ring[slot];
    ring[slot] = ring[head];
    ring[head] = nullptr;
    head = (head + 1) % capacity;
    // Running before it leaves the queue: whoever watches the worker never sees it idle in between.
    currentJob.store(job->id);
    count.fetch_sub(1);
    lock.Unlock();

    job->function(job->userData);
    if (job->token >= 0) manager->ReleaseTaskToken(job->token);
    currentJob.store(-1);
    FreeJob(job);
    return true;
}

void JobWorker::Step(JobWorkerThread* self) {
    if (count.load() > 0) {
        state.store(JOB_WORKER_RUNNING);
        if (!RunOneJob() && self) std::this_thread::sleep_for(std::chrono::microseconds(250));
        return;
    }
    if (self) Thread_Lock(&self->thread);
    lock.Lock();
    // A job pushed since the check above was queued under the thread's lock, which is held now, so
    // looking again here means no wake can be lost before the wait.
    bool stopRequested = false;
    if (self) {
        self->termMutex.Lock();
        stopRequested = self->stop;
        self->termMutex.Unlock();
    }
    if (count.load() > 0 || stopRequested) {
        lock.Unlock();
        if (self) Thread_Unlock(&self->thread);
        return;
    }
    const int64_t now = Timing_GetMicroseconds();
    if (state.load() != JOB_WORKER_IDLE) {
        idleSince.store(now);
        state.store(JOB_WORKER_IDLE);
    } else if (self && now - idleSince.load() > kIdleStopMicroseconds) {
        state.store(JOB_WORKER_STOPPING);
        lock.Unlock();
        self->termMutex.Lock();
        self->stop = true;
        self->termMutex.Unlock();
        Thread_Unlock(&self->thread);
        return;
    }
    lock.Unlock();
    if (self) Thread_WaitForWake(&self->thread, kIdleWaitMicroseconds);
}

void JobWorker::Reap() {
    std::lock_guard<std::mutex> slot(threadSlot_);
    if (state.load() == JOB_WORKER_ENDED && thread) FreeThread();
}

// ---- manager --------------------------------------------------------------------------

JobManager::JobManager() {
    lock.Create("JobManager");
}

JobManager::~JobManager() {
    delete[] workers;
    lock.Destroy();
}

void JobManager::CreateWorkers(int32_t hardwareThreads) {
    if (hardwareThreads < 1) hardwareThreads = Thread_HardwareConcurrency();
    workerCount = JobManager_WorkerCountFor(hardwareThreads);
    workers = new JobWorker[workerCount];
    for (int32_t i = 0; i < workerCount; ++i) workers[i].Init(this, i, true);
    mainWorker.Init(this, -1, false);
}

int64_t JobManager::SubmitJob(JobFunction function, void* userData, int32_t token,
                              const int32_t* dependencies, int32_t dependencyCount, bool onMainThread,
                              JobFunction drop) {
    if (!function) return -1;
    JobWorker* chosen = nullptr;
    if (workerCount == 0 || onMainThread) {
        chosen = &mainWorker;
    } else {
        const int32_t candidates = std::min(workerCount, 8);
        int32_t fewest = INT32_MAX;
        for (int32_t i = 0; i < candidates; ++i) {
            JobWorker* w = workerCount <= 8 ? &workers[i] : &workers[std::rand() % workerCount];
            const int32_t n = w->count.load();
            if (n == 0 && w->state.load() == JOB_WORKER_IDLE) {
                chosen = w;
                break;
            }
            if (n < fewest) {
                fewest = n;
                chosen = w;
            }
        }
    }
    if (!chosen) return -1;
    return chosen->PushJob(function, userData, token, dependencies, dependencyCount, drop);
}

int32_t JobManager::NewTaskToken() {
    lock.Lock();
    const int32_t token = nextToken;
    nextToken = nextToken == INT32_MAX ? 0 : nextToken + 1;
    tokens.Insert(token, 1);
    lock.Unlock();
    return token;
}

bool JobManager::TaskTokenExists(int32_t token) {
    lock.Lock();
    // Counts of live tokens are at least 1, so 0 means absent.
    const bool exists = tokens.Find(token) != 0;
    lock.Unlock();
    return exists;
}

void JobManager::AcquireTaskToken(int32_t token) {
    lock.Lock();
    const int32_t n = tokens.Find(token);
    if (n != 0) tokens.Insert(token, n + 1);
    lock.Unlock();
    // Raised outside the lock: the error may unwind.
    if (n == 0) Error_Raise("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
}

void JobManager::ReleaseTaskToken(int32_t token) {
    lock.Lock();
    const int32_t n = tokens.Find(token);
    bool removed = false;
    if (n == 1) {
        tokens.Remove(token);
        removed = true;
    } else if (n > 1) {
        tokens.Insert(token, n - 1);
    }
    lock.Unlock();
    if (removed) {
        if (onTokenRemoved) onTokenRemoved(token);
    } else if (n == 0) {
        Error_Raise("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
    } else if (n < 0) {
        Error_Raise(
            "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an "
            "acquire?\n",
            token, n - 1);
    }
}

int64_t JobManager::RunBackgroundSlice(int64_t budgetMicroseconds) {
    const int64_t deadline = Timing_GetMicroseconds() + budgetMicroseconds;
    while (mainWorker.count.load() > 0) {
        mainWorker.Step(nullptr);
        if (Timing_GetMicroseconds() >= deadline) break;
    }
    if (workerCount > 0) workers[sliceCounter_++ % static_cast<uint32_t>(workerCount)].Reap();
    return std::max<int64_t>(deadline - Timing_GetMicroseconds(), 0);
}
