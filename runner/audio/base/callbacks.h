// The five host callback tables of the audio library (allocator, file system, logging, mutex,
// thread), the library's wrappers over them, and its log levels.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runner/audio/base/result.h"

struct KKALAllocatorFunctions {
    void* (*alloc)(size_t size);
    void* (*allocAligned)(size_t alignment, size_t size);  // stored, never called
    void (*free)(void* ptr);
};

struct KKALFilesystemFunctions {
    // Both callbacks run before open returns.
    void (*open)(const char* path, void* user, void (*onOpened)(void* file, void* user),
                 void (*onFailed)(void* user));
    int (*close)(void* file);
    size_t (*read)(void* dst, size_t size, size_t count, void* file);
    int (*seek)(void* file, int32_t offset, int origin);  // 0 on success
    int32_t (*tell)(void* file);
};

typedef void (*KKALLoggingFunction)(int32_t level, const char* format, ...);

// The one-entry record handed to KKAL_SetLoggingFunction.
struct KKALLoggingFunctions {
    KKALLoggingFunction log;
};

struct KKALMutexFunctions {
    void* (*create)();  // must make a recursive mutex
    void (*destroy)(void* mutex);
    void (*lock)(void* mutex);
    void (*unlock)(void* mutex);
};

struct KKALThreadFunctions {
    // Stores the handle in *outHandle before the thread can run.
    void (*create)(void** outHandle, void (*entry)(void* arg), void* arg);
    // Raises the stop request, waits for the thread, frees the handle.
    void (*join)(void* handle);
    void (*sleep)(uint32_t ms);
    bool (*shouldStop)(void* handle);
};

// Configuration: a null table installs the built-in defaults; a table with an empty entry is
// refused with code 3 and the previous entries stay in force.
KKALResult KKAL_SetAllocatorFunctions(const KKALAllocatorFunctions* functions);
KKALResult KKAL_SetFilesystemFunctions(const KKALFilesystemFunctions* functions);
KKALResult KKAL_SetLoggingFunction(const KKALLoggingFunctions* function);
KKALResult KKAL_SetMutexFunctions(const KKALMutexFunctions* functions);
KKALResult KKAL_SetThreadFunctions(const KKALThreadFunctions* functions);

// The installed tables (the built-in defaults until a setter replaces them).
const KKALAllocatorFunctions& KKAL_Allocator();
const KKALFilesystemFunctions& KKAL_Filesystem();
KKALLoggingFunction KKAL_Logger();
const KKALMutexFunctions& KKAL_MutexFuncs();
const KKALThreadFunctions& KKAL_ThreadFuncs();

// Sample memory through the installed allocator.
inline void* KKAL_Alloc(size_t size) {
    return KKAL_Allocator().alloc(size);
}
inline void KKAL_Free(void* ptr) {
    if (ptr) KKAL_Allocator().free(ptr);
}

// Log levels.
enum : int32_t {
    KKAL_LOG_UNSUPPORTED = 1,  // a device-layer request that is not supported
    KKAL_LOG_ERROR = 2,
    KKAL_LOG_WARNING = 3,  // warnings and notes
    KKAL_LOG_INFO = 4,     // progress
    KKAL_LOG_TRACE = 5,    // state changes
};

// Passes level, format and arguments unchanged to the installed logging function.
template <class... Args>
inline void KKAL_Log(int32_t level, const char* format, Args... args) {
    KKAL_Logger()(level, format, args...);
}

// The stop request of one audio thread and the sleeps it ends at once: a mixer sleeps a whole
// device period, which a close (and the runner's exit) would otherwise wait out. A sleep is one wait
// of the system on the stop word with the deadline as its timeout. A condition variable costs two
// calls a sleep: the mutex it takes back on waking is marked as wanted, and letting it go calls the
// system again; the mixing and streaming threads sleep every period while the game runs.
class KKALStopWord {
  public:
    // Until `ms` milliseconds have passed or the stop is asked; at once when it was asked before.
    void Sleep(uint32_t ms);
    // Asks the stop and ends the sleep under way.
    void Stop();
    bool Stopped() const { return m_stop.load(std::memory_order_acquire) != 0; }

  private:
    std::atomic<uint32_t> m_stop{0};  // the system waits on this word itself
};

// One recursive lock made through the mutex callbacks.
class KKALMutex {
  public:
    KKALMutex();
    ~KKALMutex();
    KKALMutex(const KKALMutex&) = delete;
    KKALMutex& operator=(const KKALMutex&) = delete;
    void Lock();
    void Unlock();

  private:
    void* m_handle;
};

// Scoped holder of a KKALMutex lock; unlocks on release while it still owns the lock.
class KKALMutexLock {
  public:
    explicit KKALMutexLock(KKALMutex& mutex) : m_mutex(&mutex), m_owns(true) { mutex.Lock(); }
    ~KKALMutexLock() { Unlock(); }
    KKALMutexLock(const KKALMutexLock&) = delete;
    KKALMutexLock& operator=(const KKALMutexLock&) = delete;
    void Unlock() {
        if (m_owns) {
            m_owns = false;
            m_mutex->Unlock();
        }
    }

  private:
    KKALMutex* m_mutex;
    bool m_owns;
};

// One thread made through the thread callbacks; empty when the handle is null.
class KKALThread {
  public:
    KKALThread() = default;
    ~KKALThread() { Join(); }
    KKALThread(const KKALThread&) = delete;
    KKALThread& operator=(const KKALThread&) = delete;
    // Joins whatever thread this wrapper held, then starts entry(arg).
    void Start(void (*entry)(void* arg), void* arg);
    void Join();
    bool ShouldStop() const;
    bool Running() const { return m_handle != nullptr; }
    void Swap(KKALThread& other) {
        void* h = m_handle;
        m_handle = other.m_handle;
        other.m_handle = h;
    }
    static void Sleep(uint32_t ms);

  private:
    void* m_handle = nullptr;
};

// The runner's file operations (C streams, bytes as stored).
void Audio_HostFileOps(KKALFilesystemFunctions* out);
void Audio_HostFileOpen(const char* path, void* user, void (*onOpened)(void* file, void* user),
                        void (*onFailed)(void* user));
