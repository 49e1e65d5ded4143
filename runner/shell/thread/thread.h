// The runner's thread object: a thread with a wake lock and condition variable it sleeps on, and
// the check that guards code which may only run on the main thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CThread;
using ThreadEntryFunction = int (*)(void* arg);

// The lock and condition variable a thread sleeps on. The lock is re-entrant for its owner; holds
// counts how often the owner entered it so that a wait can give up every hold.
struct ThreadWakeBlock {
    std::recursive_mutex lock;
    std::condition_variable_any wake;
    std::atomic<int32_t> holds{0};
};

enum ThreadPriorityKind : int32_t {
    THREAD_PRIORITY_BELOW_NORMAL = 0,
    THREAD_PRIORITY_NORMAL = 1,
    THREAD_PRIORITY_TIME_CRITICAL = 2,
};

class CThread {
  public:
    CThread() = default;
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    pthread_t handle{};
    bool hasHandle = false;
    int32_t lastError = 0;
    std::atomic<bool> running{false};
    bool passSelf = false;
    std::atomic<bool> waiting{false};
    void* userData = nullptr;
    ThreadEntryFunction entry = nullptr;
    ThreadWakeBlock* wakeBlock = nullptr;
    int32_t result = 0;
};

bool Thread_Start(CThread* thread, ThreadEntryFunction entry, void* userData, int32_t priorityKind);
void Thread_Lock(CThread* thread);
void Thread_Unlock(CThread* thread);
// 0 woken, 1 timed out, -1 other failure. The caller holds no part of the lock afterwards.
int32_t Thread_WaitForWake(CThread* thread, int64_t timeoutMicroseconds);
void Thread_Wake(CThread* thread);
void Thread_Join(CThread* thread);
// The thread must have ended (joined) first: its wake block goes with the object.
void Thread_Destroy(CThread* thread);
int32_t Thread_HardwareConcurrency();
void Thread_SleepMilliseconds(int32_t ms);

// The main-thread marker: start-up marks its thread; the check reports on the debug console when
// another thread reaches main-thread-only code, and lets it carry on.
constexpr uint32_t kMainThreadMarker = 0x1337c0de;
void Thread_MarkMainThread();
bool Thread_IsMainThread();
void Thread_CheckMainThread(const char* text);

// Thread creation goes through this; tests put a failing one in place. Returns 0 or an error code.
using ThreadCreateFunction = int (*)(pthread_t* handle, void* (*start)(void*), void* arg);
void Thread_SetCreateFunction(ThreadCreateFunction create);
