#include "runner/shell/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "tests/shell/files_fixture.h"

namespace test_shell_thread {

namespace {

struct WaitProbe {
    int64_t timeout = -1;
    int locksBefore = 0;
    int32_t result = -2;
    int32_t holdsAfter = -1;
};

int WaitingEntry(void* arg) {
    auto* t = static_cast<CThread*>(arg);
    auto* probe = static_cast<WaitProbe*>(t->userData);
    for (int i = 0; i < probe->locksBefore; ++i) Thread_Lock(t);
    probe->result = Thread_WaitForWake(t, probe->timeout);
    probe->holdsAfter = t->wakeBlock->holds.load();
    return 7;
}

int Refused(pthread_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

TEST(Thread, WaitTimesOutAtOnceWithZeroAndOtherwiseOnlyEndsOnWake) {
    struct Case {
        int64_t timeout;
        int locksBefore;
        int32_t expected;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{-1, 0, 0}, Case{-1, 2, 0}}) {
        CThread t;
        t.passSelf = true;
        WaitProbe probe{c.timeout, c.locksBefore};
        ASSERT_TRUE(Thread_Start(&t, WaitingEntry, &probe, THREAD_PRIORITY_NORMAL));
        if (c.expected == 0) {
            // Every hold the sleeper had is given up while it waits, so the lock becomes free.
            const bool released = WaitUntil([&] {
                if (!t.waiting.load() || !t.wakeBlock->lock.try_lock()) return false;
                t.wakeBlock->lock.unlock();
                return true;
            });
            EXPECT_TRUE(released);
            Thread_Wake(&t);
        }
        Thread_Join(&t);
        EXPECT_EQ(probe.result, c.expected) << c.timeout;
        EXPECT_EQ(probe.holdsAfter, 0);
        EXPECT_EQ(t.result, 7);
        EXPECT_FALSE(t.running.load());
    }
}

std::atomic<bool> g_go{false};

int WaitAfterGo(void* arg) {
    auto* t = static_cast<CThread*>(arg);
    while (!g_go.load()) std::this_thread::yield();
    return Thread_WaitForWake(t, 0);
}

TEST(Thread, WakeWithNobodyWaitingIsLost) {
    CThread t;
    t.passSelf = true;
    g_go = false;
    ASSERT_TRUE(Thread_Start(&t, WaitAfterGo, nullptr, THREAD_PRIORITY_BELOW_NORMAL));
    Thread_Wake(&t);  // the thread is not waiting yet
    g_go = true;
    Thread_Join(&t);
    EXPECT_EQ(t.result, 1);  // a remembered wake would have ended the wait with 0
}

TEST(Thread, FailedStartKeepsTheErrorAndClearsRunning) {
    Thread_SetCreateFunction(Refused);
    CThread t;
    WaitProbe probe;
    EXPECT_FALSE(Thread_Start(&t, WaitingEntry, &probe, THREAD_PRIORITY_NORMAL));
    Thread_SetCreateFunction(nullptr);
    EXPECT_EQ(t.lastError, EAGAIN);
    EXPECT_FALSE(t.running.load());
    Thread_Join(&t);  // nothing to join
}

TEST(Thread, MainThreadCheckReportsOtherThreadsAndCarriesOn) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    Thread_MarkMainThread();
    Thread_CheckMainThread("object table");
    EXPECT_EQ(console.Text(), "");
    bool carriedOn = false;
    std::thread other([&] {
        Thread_CheckMainThread("object table");
        carriedOn = true;
    });
    other.join();
    EXPECT_TRUE(carriedOn);
    EXPECT_EQ(console.Text(),
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nobject table\n");
}

TEST(Thread, HardwareConcurrencyIsAtLeastOne) {
    EXPECT_GE(Thread_HardwareConcurrency(), 1);
}

}  // namespace

}  // namespace test_shell_thread
