#include "runner/shell/thread/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runner/core/error/console.h"

namespace {

thread_local uint32_t t_mainThreadMarker = 0;

int DefaultCreate(pthread_t* handle, void* (*start)(void*), void* arg) {
    return pthread_create(handle, nullptr, start, arg);
}
std::atomic<ThreadCreateFunction> g_create{DefaultCreate};

// Ordinary users may lower their own threads' priority but not raise it; a refused change leaves the
// default, as the thread still runs correctly.
void ApplyPriority(int32_t kind) {
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (kind == THREAD_PRIORITY_BELOW_NORMAL) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 5);
    } else if (kind == THREAD_PRIORITY_TIME_CRITICAL) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -15);
    }
}

struct StartRecord {
    CThread* thread;
    int32_t priorityKind;
};

void* Trampoline(void* arg) {
    auto* record = static_cast<StartRecord*>(arg);
    CThread* thread = record->thread;
    const int32_t kind = record->priorityKind;
    delete record;
    ApplyPriority(kind);
    const int r = thread->entry(thread->passSelf ? static_cast<void*>(thread) : thread->userData);
    thread->result = r;
    thread->running.store(false);
    return nullptr;
}

}  // namespace

CThread::~CThread() {
    Thread_Destroy(this);
}

void Thread_SetCreateFunction(ThreadCreateFunction create) {
    g_create.store(create ? create : DefaultCreate);
}

bool Thread_Start(CThread* thread, ThreadEntryFunction entry, void* userData, int32_t priorityKind) {
    if (!thread || !entry) return false;
    thread->userData = userData;
    thread->entry = entry;
    if (!thread->wakeBlock) thread->wakeBlock = new ThreadWakeBlock();
    thread->running.store(true);
    auto* record = new StartRecord{thread, priorityKind};
    const int err = g_create.load()(&thread->handle, Trampoline, record);
    if (err != 0) {
        delete record;
        thread->lastError = err;
        thread->running.store(false);
        return false;
    }
    thread->hasHandle = true;
    return true;
}

void Thread_Lock(CThread* thread) {
    thread->wakeBlock->lock.lock();
    thread->wakeBlock->holds.fetch_add(1);
}

void Thread_Unlock(CThread* thread) {
    thread->wakeBlock->holds.fetch_sub(1);
    thread->wakeBlock->lock.unlock();
}

int32_t Thread_WaitForWake(CThread* thread, int64_t timeoutMicroseconds) {
    if (!thread || !thread->wakeBlock) return -1;
    ThreadWakeBlock* b = thread->wakeBlock;
    Thread_Lock(thread);
    while (b->holds.load() > 1) Thread_Unlock(thread);
    thread->waiting.store(true);
    // The waker clears the waiting flag under the lock, so the flag tells a wake from a spurious
    // return of the condition variable.
    std::unique_lock<std::recursive_mutex> held(b->lock, std::adopt_lock);
    bool woken;
    if (timeoutMicroseconds < 0) {
        b->wake.wait(held, [&] { return !thread->waiting.load(); });
        woken = true;
    } else {
        woken = b->wake.wait_for(held, std::chrono::milliseconds(timeoutMicroseconds / 1000),
                                 [&] { return !thread->waiting.load(); });
    }
    held.release();
    thread->waiting.store(false);
    Thread_Unlock(thread);
    return woken ? 0 : 1;
}

void Thread_Wake(CThread* thread) {
    if (!thread || !thread->wakeBlock) return;
    Thread_Lock(thread);
    if (thread->waiting.load()) {
        thread->waiting.store(false);
        thread->wakeBlock->wake.notify_all();
    }
    Thread_Unlock(thread);
}

void Thread_Join(CThread* thread) {
    if (!thread || !thread->hasHandle) return;
    pthread_join(thread->handle, nullptr);
    thread->hasHandle = false;
}

void Thread_Destroy(CThread* thread) {
    if (!thread) return;
    // A thread nobody joined keeps running on its own; its resources go when it ends.
    if (thread->hasHandle) {
        pthread_detach(thread->handle);
        thread->hasHandle = false;
    }
    delete thread->wakeBlock;
    thread->wakeBlock = nullptr;
}

int32_t Thread_HardwareConcurrency() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int32_t>(n);
}

void Thread_SleepMilliseconds(int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Thread_MarkMainThread() {
    t_mainThreadMarker = kMainThreadMarker;
}

bool Thread_IsMainThread() {
    return t_mainThreadMarker == kMainThreadMarker;
}

void Thread_CheckMainThread(const char* text) {
    if (Thread_IsMainThread()) return;
    DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                         text ? text : "");
}
