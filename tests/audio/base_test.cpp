// Library foundation: callback configuration, the last-error text, the device-call check, and
// the mutex and thread wrappers over the built-in defaults.
#include <atomic>
#include <cstdlib>
#include <string>

#include "runner/audio/base/base.h"
#include "runner/audio/device/al.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_base {

using namespace devtest;

namespace {

int g_allocs = 0;
void* CountingAlloc(size_t n) {
    ++g_allocs;
    return std::malloc(n);
}
void* AlignedAlloc(size_t, size_t n) {
    return std::malloc(n);
}
void Free(void* p) {
    std::free(p);
}

TEST(KKALConfigTest, TablesWithAnEmptyEntryAreRefusedAndKeepThePreviousOnes) {
    KKALAllocatorFunctions counting{CountingAlloc, AlignedAlloc, Free};
    ASSERT_EQ(KKAL_SetAllocatorFunctions(&counting), KKAL_RESULT_OK);
    KKALAllocatorFunctions partial{CountingAlloc, nullptr, Free};
    EXPECT_EQ(KKAL_SetAllocatorFunctions(&partial), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "Required allocator function was not supplied\n");
    g_allocs = 0;
    KKAL_Free(KKAL_Alloc(16));
    EXPECT_EQ(g_allocs, 1);  // the counting table is still installed
    EXPECT_EQ(KKAL_SetAllocatorFunctions(nullptr), KKAL_RESULT_OK);
    KKAL_Free(KKAL_Alloc(16));
    EXPECT_EQ(g_allocs, 1);

    KKALLoggingFunctions noLog{nullptr};
    EXPECT_EQ(KKAL_SetLoggingFunction(&noLog), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "Required logging function was not supplied\n");

    KKALFilesystemFunctions files;
    Audio_HostFileOps(&files);
    files.tell = nullptr;
    EXPECT_EQ(KKAL_SetFilesystemFunctions(&files), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "Required filesystem function was not supplied\n");
    KKALMutexFunctions mutex = KKAL_MutexFuncs();
    mutex.unlock = nullptr;
    EXPECT_EQ(KKAL_SetMutexFunctions(&mutex), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "Required mutex function was not supplied\n");
    KKALThreadFunctions threads = KKAL_ThreadFuncs();
    threads.shouldStop = nullptr;
    EXPECT_EQ(KKAL_SetThreadFunctions(&threads), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "Required thread function was not supplied\n");
}

TEST(KKALErrorTest, LastErrorSurvivesSuccessAndIsCut) {
    EXPECT_EQ(KKAL_ReportInvalidInstance(), KKAL_RESULT_INVALID_INSTANCE);
    EXPECT_EQ(KKAL_SetLoggingFunction(nullptr), KKAL_RESULT_OK);
    EXPECT_STREQ(KKAL_GetErrorString(), "Index did not map to an existing sound instance\n");
    EXPECT_EQ(KKAL_ReportNullParameter(), KKAL_RESULT_INVALID_PARAMETER);
    EXPECT_STREQ(KKAL_GetErrorString(), "A given parameter was nullptr\n");
    EXPECT_EQ(KKAL_ReportInvalidIndex("Handle did not map to an existing audio bus\n"),
              KKAL_RESULT_INVALID_INDEX);
    std::string longText(3000, 'q');
    EXPECT_EQ(KKAL_SetLastError(KKAL_RESULT_FAILED, "%s!", longText.c_str()), KKAL_RESULT_FAILED);
    EXPECT_EQ(std::string(KKAL_GetErrorString()), std::string(1023, 'q'));
}

TEST(KKALErrorTest, DeviceCallCheckLogsAndClears) {
    CaptureLogs();
    EXPECT_EQ(Audio_CheckALError("Setting source gain", "voice.cpp", "KKAL_Tick", 42), 0);
    EXPECT_TRUE(Logs().empty());
    AL_SetError(AL_INVALID_VALUE);
    EXPECT_EQ(Audio_CheckALError("Setting source gain", "voice.cpp", "KKAL_Tick", 42), AL_INVALID_VALUE);
    EXPECT_EQ(
        CountLogged("2|OpenAL Error: 40963 (Invalid value)\n    After: Setting source gain\n    In file: "
                    "voice.cpp\n    In function: KKAL_Tick\n    On line: 42\n"),
        1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    KKAL_SetLoggingFunction(nullptr);
}

struct Spinner {
    KKALThread thread;
    std::atomic<int> turns{0};
    static void Run(void* arg) {
        auto* s = static_cast<Spinner*>(arg);
        while (!s->thread.ShouldStop()) {
            s->turns.fetch_add(1);
            KKALThread::Sleep(0);
        }
    }
};

// Join raises the stop request the thread loops on, so joining always ends.
TEST(KKALThreadTest, JoinStopsALoopingThreadAndLocksAreRecursive) {
    Spinner s;
    EXPECT_FALSE(s.thread.ShouldStop());
    s.thread.Start(Spinner::Run, &s);
    EXPECT_TRUE(s.thread.Running());
    s.thread.Join();
    EXPECT_FALSE(s.thread.Running());
    s.thread.Join();  // an empty wrapper joins nothing

    KKALMutex m;
    m.Lock();
    m.Lock();
    m.Unlock();
    m.Unlock();
    KKALMutexLock hold(m);
    hold.Unlock();
    hold.Unlock();  // only once
}

TEST(KKALClockTest, InjectedClockAndDefaultFileOps) {
    CaptureClock(777);
    EXPECT_EQ(Clock_NowNs(), 777);
    Clock_SetSource(nullptr, nullptr);
    EXPECT_GT(Clock_NowNs(), 777);

    KKALFilesystemFunctions files;
    Audio_HostFileOps(&files);
    bool failed = false;
    files.open(
        "/nonexistent/zv.ogg", &failed, [](void* f, void*) { std::fclose(static_cast<FILE*>(f)); },
        [](void* user) { *static_cast<bool*>(user) = true; });
    EXPECT_TRUE(failed);
}

}  // namespace

}  // namespace test_audio_base
