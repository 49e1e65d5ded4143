#include "runner/audio/base/callbacks.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "runner/audio/base/clock.h"

namespace {

// Built-in defaults.

void* DefaultAlloc(size_t size) {
    return std::malloc(size);
}
void* DefaultAllocAligned(size_t, size_t size) {
    return std::malloc(size);
}
void DefaultFree(void* ptr) {
    std::free(ptr);
}

void DefaultLog(int32_t, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void* DefaultMutexCreate() {
    return new std::recursive_mutex();
}
void DefaultMutexDestroy(void* m) {
    delete static_cast<std::recursive_mutex*>(m);
}
void DefaultMutexLock(void* m) {
    static_cast<std::recursive_mutex*>(m)->lock();
}
void DefaultMutexUnlock(void* m) {
    static_cast<std::recursive_mutex*>(m)->unlock();
}

struct DefaultThread {
    KKALStopWord stop;
    std::thread thread;
};

// The default thread running on this thread, for its sleeps; null on threads made otherwise.
thread_local DefaultThread* t_defaultThread = nullptr;

void DefaultThreadCreate(void** out, void (*entry)(void*), void* arg) {
    auto* t = new DefaultThread();
    *out = t;  // visible to the thread before it starts
    try {
        t->thread = std::thread([t, entry, arg] {
            t_defaultThread = t;
            entry(arg);
        });
    } catch (...) {
        *out = nullptr;
        delete t;
        throw;
    }
}

void DefaultThreadJoin(void* handle) {
    auto* t = static_cast<DefaultThread*>(handle);
    if (!t) return;
    if (t->thread.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "audio thread joining itself");
    t->stop.Stop();
    if (t->thread.joinable()) t->thread.join();
    delete t;
}

void DefaultThreadSleep(uint32_t ms) {
    if (DefaultThread* self = t_defaultThread) return self->stop.Sleep(ms);
    const int64_t now = Clock_MonotonicNs();
    const int64_t span = int64_t(ms) * 1000000;
    const int64_t deadline = now > INT64_MAX - span ? INT64_MAX : now + span;
    for (int64_t left = deadline - now; left > 0; left = deadline - Clock_MonotonicNs())
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

bool DefaultThreadShouldStop(void* handle) {
    auto* t = static_cast<DefaultThread*>(handle);
    return t && t->stop.Stopped();
}

int HostFileClose(void* file) {
    return std::fclose(static_cast<FILE*>(file));
}
size_t HostFileRead(void* dst, size_t size, size_t count, void* file) {
    return std::fread(dst, size, count, static_cast<FILE*>(file));
}
int HostFileSeek(void* file, int32_t offset, int origin) {
    static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(static_cast<FILE*>(file), offset, kOrigins[origin]);
}
int32_t HostFileTell(void* file) {
    return int32_t(std::ftell(static_cast<FILE*>(file)));
}

const KKALAllocatorFunctions kDefaultAllocator = {DefaultAlloc, DefaultAllocAligned, DefaultFree};
const KKALFilesystemFunctions kDefaultFilesystem = {Audio_HostFileOpen, HostFileClose, HostFileRead,
                                                    HostFileSeek, HostFileTell};
const KKALMutexFunctions kDefaultMutex = {DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock,
                                          DefaultMutexUnlock};
const KKALThreadFunctions kDefaultThread = {DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                            DefaultThreadShouldStop};

// The installed tables start as the defaults, so nothing ever calls an empty entry.
KKALAllocatorFunctions g_allocator = kDefaultAllocator;
KKALFilesystemFunctions g_filesystem = kDefaultFilesystem;
KKALLoggingFunction g_logger = DefaultLog;
KKALMutexFunctions g_mutex = kDefaultMutex;
KKALThreadFunctions g_thread = kDefaultThread;

}  // namespace

KKALResult KKAL_SetAllocatorFunctions(const KKALAllocatorFunctions* f) {
    if (!f) {
        g_allocator = kDefaultAllocator;
        return KKAL_RESULT_OK;
    }
    if (!f->alloc || !f->allocAligned || !f->free)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER,
                                 "Required allocator function was not supplied\n");
    g_allocator = *f;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SetFilesystemFunctions(const KKALFilesystemFunctions* f) {
    if (!f) {
        g_filesystem = kDefaultFilesystem;
        return KKAL_RESULT_OK;
    }
    if (!f->open || !f->close || !f->read || !f->seek || !f->tell)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER,
                                 "Required filesystem function was not supplied\n");
    g_filesystem = *f;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SetLoggingFunction(const KKALLoggingFunctions* f) {
    if (!f) {
        g_logger = DefaultLog;
        return KKAL_RESULT_OK;
    }
    if (!f->log)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER,
                                 "Required logging function was not supplied\n");
    g_logger = f->log;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SetMutexFunctions(const KKALMutexFunctions* f) {
    if (!f) {
        g_mutex = kDefaultMutex;
        return KKAL_RESULT_OK;
    }
    if (!f->create || !f->destroy || !f->lock || !f->unlock)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER, "Required mutex function was not supplied\n");
    g_mutex = *f;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_SetThreadFunctions(const KKALThreadFunctions* f) {
    if (!f) {
        g_thread = kDefaultThread;
        return KKAL_RESULT_OK;
    }
    if (!f->create || !f->join || !f->sleep || !f->shouldStop)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER,
                                 "Required thread function was not supplied\n");
    g_thread = *f;
    return KKAL_RESULT_OK;
}

const KKALAllocatorFunctions& KKAL_Allocator() {
    return g_allocator;
}
const KKALFilesystemFunctions& KKAL_Filesystem() {
    return g_filesystem;
}
KKALLoggingFunction KKAL_Logger() {
    return g_logger;
}
const KKALMutexFunctions& KKAL_MutexFuncs() {
    return g_mutex;
}
const KKALThreadFunctions& KKAL_ThreadFuncs() {
    return g_thread;
}

void Audio_HostFileOpen(const char* path, void* user, void (*onOpened)(void*, void*),
                        void (*onFailed)(void*)) {
    // Paths are UTF-8 already; the bytes are read as stored.
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f)
        onOpened(f, user);
    else
        onFailed(user);
}

void Audio_HostFileOps(KKALFilesystemFunctions* out) {
    if (out) *out = kDefaultFilesystem;
}

// Wrappers over the installed tables; the mutex and thread tables are set before any lock exists.
KKALMutex::KKALMutex() : m_handle(g_mutex.create()) {}
KKALMutex::~KKALMutex() {
    g_mutex.destroy(m_handle);
}
void KKALMutex::Lock() {
    g_mutex.lock(m_handle);
}
void KKALMutex::Unlock() {
    g_mutex.unlock(m_handle);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the stop word is waited on by the system as a plain 32-bit word");

void KKALStopWord::Sleep(uint32_t ms) {
    if (ms == 0 || Stopped()) return;
    const int64_t deadline = Clock_MonotonicNs() + int64_t(ms) * 1000000;
    const timespec at{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
    // The wait returns at the deadline (on the monotonic clock), when Stop wakes it, at once when the
    // word is no longer 0, or early on a signal: all but the deadline look at the word again.
    while (!Stopped()) {
        if (syscall(SYS_futex, &m_stop, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, 0u, &at, nullptr,
                    FUTEX_BITSET_MATCH_ANY) != 0 &&
            errno == ETIMEDOUT)
            return;
    }
}

void KKALStopWord::Stop() {
    m_stop.store(1, std::memory_order_release);
    syscall(SYS_futex, &m_stop, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr, nullptr, 0);
}

void KKALThread::Start(void (*entry)(void*), void* arg) {
    Join();
    g_thread.create(&m_handle, entry, arg);
}

void KKALThread::Join() {
    if (!m_handle) return;
    void* h = m_handle;
    g_thread.join(h);
    m_handle = nullptr;
}

bool KKALThread::ShouldStop() const {
    return m_handle ? g_thread.shouldStop(m_handle) : false;
}

void KKALThread::Sleep(uint32_t ms) {
    g_thread.sleep(ms);
}
