// Short jobs away from the main thread: a few worker threads started on demand and stopped when
// idle, one thread-less worker that the main thread drains in each frame's spare time, and task
// tokens that let a job wait until others have released them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "runner/core/containers/hash_map.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/thread/thread.h"

using JobFunction = void (*)(void* userData);

struct Job {
    int64_t id;
    JobFunction function;
    void* userData;
    int32_t token;          // -1 for none
    int32_t* dependencies;  // owned
    int32_t dependencyCount;
    // Frees userData when the job is let go unrun (its worker destroyed first); null when the
    // submitter owns nothing the job would have freed.
    JobFunction drop;
};

class JobManager;
class JobWorker;

// A worker's thread with the stop flag its loop reads under termMutex.
struct JobWorkerThread {
    CThread thread;
    Mutex termMutex;
    bool stop = false;
    JobWorker* worker = nullptr;
};

enum JobWorkerState : int32_t {
    JOB_WORKER_NOT_STARTED = 0,
    JOB_WORKER_RUNNING = 1,
    JOB_WORKER_IDLE = 2,
    JOB_WORKER_STOPPING = 3,
    JOB_WORKER_ENDED = 4,
};

class JobWorker {
  public:
    JobWorker() = default;
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    void Init(JobManager* owner, int32_t workerIndex, bool hasThread);
    int64_t PushJob(JobFunction function, void* userData, int32_t token, const int32_t* dependencies,
                    int32_t dependencyCount, JobFunction drop = nullptr);
    // One pass of the worker loop; self is the worker's own thread, null for the main-thread worker.
    void Step(JobWorkerThread* self);
    // False when jobs are queued but every one waits for a token.
    bool RunOneJob();
    // Joins and frees an ended thread so that the next job starts a new one.
    void Reap();
    void StopThread();

    JobManager* manager = nullptr;
    bool threaded = false;
    JobWorkerThread* thread = nullptr;
    Job** ring = nullptr;
    int32_t head = 0;
    int32_t tail = 0;
    std::atomic<int32_t> count{0};
    int32_t capacity = 0;
    int32_t peakCount = 0;
    int32_t index = -1;
    std::atomic<int32_t> state{JOB_WORKER_NOT_STARTED};
    std::atomic<int64_t> currentJob{-1};
    std::atomic<int64_t> idleSince{0};
    int64_t lastStartMicroseconds = 0;  // statistic: how long the last thread start took
    Mutex lock;                         // "JobWorker": the ring

  private:
    // Joins and frees the thread object; the caller holds threadSlot_.
    void FreeThread();
    // Starting, replacing and reaping the thread object may come from several submitting threads.
    std::mutex threadSlot_;
};

class JobManager {
  public:
    JobManager();
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // hardwareThreads < 1 asks the machine.
    void CreateWorkers(int32_t hardwareThreads = 0);

    // drop, when given, is called with userData instead of function for a job still queued when the
    // manager is destroyed, so that what the job would have freed is freed; it runs on the thread
    // destroying the manager and must call no completion.
    int64_t SubmitJob(JobFunction function, void* userData, int32_t token, const int32_t* dependencies,
                      int32_t dependencyCount, bool onMainThread, JobFunction drop = nullptr);
    int32_t NewTaskToken();
    void AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    bool TaskTokenExists(int32_t token);
    int64_t RunBackgroundSlice(int64_t budgetMicroseconds);

    using TokenMap = RobinHoodMap<int32_t, int32_t, hashmap_detail::IntHash, true>;

    JobWorker* workers = nullptr;
    int32_t workerCount = 0;
    JobWorker mainWorker;
    TokenMap tokens{8};
    void (*onTokenRemoved)(int32_t token) = nullptr;
    int32_t nextToken = 0;
    Mutex lock;  // "JobManager": the token map

  private:
    uint32_t sliceCounter_ = 0;
};

// max(hardware threads - 2, 1).
int32_t JobManager_WorkerCountFor(int32_t hardwareThreads);

// The process's manager, made by start-up; null before.
extern JobManager* g_JobManager;
