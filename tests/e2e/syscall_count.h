// System calls counted by number, on every thread, as the kernel sees them: of this process over a
// stretch of its own work (SyscallCount_Self: a tracer process attaches to all its threads and those
// they start, and counts them all or only the thread doing the work), or of a whole program run to
// its end (SyscallCount_Run). The counts say how often a frame asks the system for memory or puts a
// thread to sleep, or how many file calls a save takes, which no timing shows reliably on a shared
// machine. Tracing slows every call down, so time nothing while it runs.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

struct SyscallCounts {
    static constexpr int kCalls = 512;
    int64_t calls[kCalls] = {};
    bool ok = false;  // false: the calls could not be traced (the reason in `error`)
    std::string error;

    // With a thread-name prefix handed to SyscallCount_Run: the calls of the threads so named (a
    // driver's own workers, say) and those of the program's main thread, which `calls` holds too.
    int64_t named[kCalls] = {};
    int64_t mainThread[kCalls] = {};

    // Of those, the calls a signal cut short (they returned EINTR, or were to be restarted): a
    // program that waits again after one makes a second call, which the interruption caused.
    int64_t interrupted[kCalls] = {};

    // Of the futex calls: those that wait, those that wake other threads, and the waits that came
    // back woken (0) - by the thread that was to end them, or by a stray wake on the word's address
    // (the man page's "spurious" wake: an earlier user of that memory waking late), which a sleep
    // rightly answers by waiting again.
    int64_t futexWaits = 0, futexWakes = 0, futexWoken = 0;
    int64_t Of(long nr) const { return nr >= 0 && nr < kCalls ? calls[nr] : 0; }
    int64_t InterruptedOf(long nr) const { return nr >= 0 && nr < kCalls ? interrupted[nr] : 0; }
    int64_t OfNamed(long nr) const { return nr >= 0 && nr < kCalls ? named[nr] : 0; }
    int64_t OfMainThread(long nr) const { return nr >= 0 && nr < kCalls ? mainThread[nr] : 0; }
    // The calls the C heap and the drivers take and give back memory with.
    int64_t HeapCalls() const { return Of(SYS_brk) + Of(SYS_mmap) + Of(SYS_munmap) + Of(SYS_mremap); }
};

namespace syscall_count_detail {

// What the tracer and the traced process share: set up before the fork, so neither allocates it.
struct Shared {
    std::atomic<int32_t> state{0};  // 0 attaching, 1 counting, 2 stop asked, 3 attach failed
    std::atomic<int64_t> calls[SyscallCounts::kCalls];
    std::atomic<int64_t> interrupted[SyscallCounts::kCalls];
    std::atomic<int64_t> futex[3];  // waits, wakes, woken waits
    pid_t only = 0;  // the one thread whose calls count; 0: every thread
    int32_t attachErrno = 0;
};

// One traced thread's calls and its name, read again as its count reaches each power of two: a
// thread is named by itself after it starts, and a name read at its end is gone with it.
struct ThreadCalls {
    int64_t calls[SyscallCounts::kCalls] = {};
    int64_t total = 0;
    std::string name;
};

inline std::string ThreadName(pid_t tid) {
    std::string name;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(tid) + "/comm").c_str(), "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, f)) name = text;
        std::fclose(f);
    }
    return name;
}

inline std::set<pid_t> Threads(pid_t pid) {
    std::set<pid_t> tids;
    const std::string at = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(at.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') tids.insert(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(dir);
    }
    return tids;
}

// Counts each call's entry (of the thread `only`, when not 0) and lets every other stop go on
// (signals passed to their thread); returns when `done` says so after a stop, or when no traced
// thread is left. `seized` threads came by PTRACE_SEIZE, the others by PTRACE_TRACEME (whose new
// threads first stop with SIGSTOP).
template <class Done>
void Loop(std::set<pid_t>& traced, std::atomic<int64_t>* calls, bool seized, Done done, pid_t* stoppedAt,
          int* stoppedStatus, pid_t only, pid_t mainPid = 0, rusage* mainUsage = nullptr,
          std::map<pid_t, ThreadCalls>* byThread = nullptr, std::atomic<int64_t>* interrupted = nullptr,
          std::atomic<int64_t>* futex = nullptr) {
    std::set<pid_t> seen;
    std::map<pid_t, long> entered;   // each thread's call in progress
    std::map<pid_t, bool> waiting;   // whether that call is a futex wait
    while (!traced.empty()) {
        int status = 0;
        rusage usage{};
        const pid_t tid = wait4(-1, &status, __WALL, &usage);
        if (tid < 0) return;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == mainPid && mainUsage) *mainUsage = usage;
            traced.erase(tid);
            continue;
        }
        traced.insert(tid);  // a thread started by a traced one
        const int sig = WSTOPSIG(status);
        int deliver = 0;
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            const bool counted =
                (only == 0 || tid == only) && ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0;
            if (counted && info.op == PTRACE_SYSCALL_INFO_EXIT && interrupted && info.exit.is_error) {
                // EINTR, or one of the kernel's restart codes (512 to 516) a signal turned it into.
                const int64_t error = -info.exit.rval;
                const auto at = entered.find(tid);
                if (at != entered.end() && (error == EINTR || (error >= 512 && error <= 516)))
                    interrupted[at->second].fetch_add(1, std::memory_order_relaxed);
            }
            if (counted && info.op == PTRACE_SYSCALL_INFO_EXIT && futex && !info.exit.is_error &&
                info.exit.rval == 0 && waiting[tid])
                futex[2].fetch_add(1, std::memory_order_relaxed);
            if (counted && info.op == PTRACE_SYSCALL_INFO_ENTRY && futex) {
                // The command without its private and clock flags: wait, wait-bitset, lock-pi and
                // wait-requeue-pi wait; wake, requeue, cmp-requeue, wake-op, unlock-pi, wake-bitset wake.
                const long command = static_cast<long>(info.entry.args[1]) & ~(128L | 256L);
                const bool futexCall = info.entry.nr == SYS_futex;
                waiting[tid] = futexCall && (command == 0 || command == 6 || command == 9 || command == 11);
                if (waiting[tid]) futex[0].fetch_add(1, std::memory_order_relaxed);
                if (futexCall && (command == 1 || command == 3 || command == 4 || command == 5 ||
                                  command == 7 || command == 10))
                    futex[1].fetch_add(1, std::memory_order_relaxed);
            }
            if (counted && info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr < SyscallCounts::kCalls) {
                entered[tid] = static_cast<long>(info.entry.nr);
                calls[info.entry.nr].fetch_add(1, std::memory_order_relaxed);
                if (byThread) {
                    ThreadCalls& t = (*byThread)[tid];
                    ++t.calls[info.entry.nr];
                    const int64_t n = ++t.total;
                    if ((n & (n - 1)) == 0) t.name = ThreadName(tid);
                }
            }
        } else if ((status >> 16) == 0 && sig != SIGTRAP) {
            // A signal on its way to the thread; a new thread's first stop is no signal of the program.
            const bool firstStop = !seized && sig == SIGSTOP && seen.count(tid) == 0;
            if (!firstStop) deliver = sig;
        }
        seen.insert(tid);
        if (done()) {
            *stoppedAt = tid;
            *stoppedStatus = deliver;
            return;
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
    }
}

// The tracer's side of SyscallCount_Self: attach to every thread of `pid` (again while new ones
// appear), count, and on the stop request let every thread go.
[[noreturn]] inline void Tracer(pid_t pid, Shared* shared, int ready) {
    constexpr long kOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE;
    std::set<pid_t> traced;
    for (bool more = true; more;) {
        more = false;
        for (pid_t tid : Threads(pid)) {
            if (traced.count(tid)) continue;
            if (ptrace(PTRACE_SEIZE, tid, nullptr, reinterpret_cast<void*>(kOptions)) != 0) {
                if (errno == ESRCH) continue;  // gone meanwhile
                shared->attachErrno = errno;
                shared->state.store(3);
                _exit(0);  // the threads seized so far are let go as the tracer ends
            }
            ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
            traced.insert(tid);
            more = true;
        }
    }
    for (auto& c : shared->calls) c.store(0);
    for (auto& c : shared->interrupted) c.store(0);
    for (auto& c : shared->futex) c.store(0);
    shared->state.store(1);
    if (write(ready, "1", 1) != 1) _exit(1);
    pid_t at = 0;
    int deliver = 0;
    Loop(
        traced, shared->calls, true, [&] { return shared->state.load() == 2; }, &at, &deliver, shared->only, 0,
        nullptr, nullptr, shared->interrupted, shared->futex);
    // Let go: the thread that stopped last is in its stop; each other is stopped first.
    if (at > 0) {
        ptrace(PTRACE_DETACH, at, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
        traced.erase(at);
    }
    for (pid_t tid : traced) ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
    while (!traced.empty()) {
        int status = 0;
        const pid_t tid = waitpid(-1, &status, __WALL);
        if (tid < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            traced.erase(tid);
            continue;
        }
        const int sig = WSTOPSIG(status);
        const bool signal = (status >> 16) == 0 && sig != SIGTRAP && sig != (SIGTRAP | 0x80);
        ptrace(PTRACE_DETACH, tid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal ? sig : 0)));
        traced.erase(tid);
    }
    _exit(0);
}

}  // namespace syscall_count_detail

// Counts the calls of every thread of this process while `work` runs, or with callingThreadOnly
// those of the thread running it (the other threads' calls go on uncounted).
template <class Work>
SyscallCounts SyscallCount_Self(Work work, bool callingThreadOnly = false) {
    using namespace syscall_count_detail;
    SyscallCounts out;
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        out.error = "no shared memory for the tracer";
        return out;
    }
    auto* shared = new (memory) Shared();
    if (callingThreadOnly) shared->only = static_cast<pid_t>(syscall(SYS_gettid));
    int ready[2];
    if (pipe(ready) != 0) {
        munmap(memory, sizeof(Shared));
        out.error = "no pipe for the tracer";
        return out;
    }
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);  // where the kernel lets only ancestors trace
    const pid_t self = getpid();
    const pid_t tracer = fork();
    if (tracer == 0) {
        close(ready[0]);
        Tracer(self, shared, ready[1]);
    }
    close(ready[1]);
    // The tracer writes a byte once it counts, or ends (closing the pipe) when it could not attach.
    char byte;
    if (tracer > 0 && read(ready[0], &byte, 1) < 0) byte = 0;
    const int32_t state = shared->state.load();
    if (state == 1) {
        work();
        shared->state.store(2);
    }
    int status = 0;
    if (tracer > 0) waitpid(tracer, &status, 0);
    close(ready[0]);
    if (state == 1) {
        out.ok = true;
        for (int i = 0; i < SyscallCounts::kCalls; ++i) {
            out.calls[i] = shared->calls[i].load();
            out.interrupted[i] = shared->interrupted[i].load();
        }
        out.futexWaits = shared->futex[0].load();
        out.futexWakes = shared->futex[1].load();
        out.futexWoken = shared->futex[2].load();
    } else {
        out.error = state == 3
                        ? "the tracer could not attach (errno " + std::to_string(shared->attachErrno) + ")"
                        : "the tracer did not start";
    }
    shared->~Shared();
    munmap(memory, sizeof(Shared));
    return out;
}

// Runs a program (argv[0] a path) with extra environment, its output thrown away, and counts the
// calls of all its threads to its end; `usage` gets its CPU times. With `threadPrefix`, `named` gets
// the calls of the threads whose names begin with it and `mainThread` those of the first thread.
inline SyscallCounts SyscallCount_Run(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env, rusage* usage = nullptr,
                                      const char* threadPrefix = nullptr) {
    using namespace syscall_count_detail;
    SyscallCounts out;
    std::vector<std::string> environment = env;
    const pid_t child = fork();
    if (child == 0) {
        for (std::string& e : environment) putenv(e.data());
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        out.error = "the program did not start";
        return out;
    }
    constexpr long kOptions =
        PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(kOptions));
    std::atomic<int64_t> calls[SyscallCounts::kCalls] = {};
    std::set<pid_t> traced = {child};
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    pid_t at = 0;
    int deliver = 0;
    std::map<pid_t, ThreadCalls> byThread;
    Loop(
        traced, calls, false, [] { return false; }, &at, &deliver, 0, child, usage,
        threadPrefix ? &byThread : nullptr);
    out.ok = true;
    for (int i = 0; i < SyscallCounts::kCalls; ++i) out.calls[i] = calls[i].load();
    for (const auto& [tid, t] : byThread) {
        int64_t* into = tid == child                          ? out.mainThread
                        : t.name.rfind(threadPrefix, 0) == 0 ? out.named
                                                              : nullptr;
        if (into)
            for (int i = 0; i < SyscallCounts::kCalls; ++i) into[i] += t.calls[i];
    }
    return out;
}
