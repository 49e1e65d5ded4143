#include "runner/shell/job/job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "runner/shell/support/timing.h"
#include "tests/core/error/raise_capture.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_job {

namespace {

std::atomic<int64_t> g_fakeNow{0};
int64_t FakeClock() {
    return g_fakeNow.load();
}

class JobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fakeNow = 1'000'000;
        Timing_SetClockSource(FakeClock);
        Timing_Init();
    }
    void TearDown() override {
        Timing_SetClockSource(nullptr);
        Timing_Init();
    }
};

struct Recorder {
    std::vector<int> order;
};
struct Tagged {
    Recorder* recorder;
    int tag;
};
void Record(void* arg) {
    auto* t = static_cast<Tagged*>(arg);
    t->recorder->order.push_back(t->tag);
}
void Count(void* arg) {
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
}

TEST(JobWorkers, CountIsHardwareThreadsLessTwoButAtLeastOne) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 14}};
    for (auto [hw, workers] : cases) EXPECT_EQ(JobManager_WorkerCountFor(hw), workers) << hw;
}

TEST_F(JobTest, WorkersRunEveryJobSubmitted) {
    JobManager m;
    m.CreateWorkers(5);
    ASSERT_EQ(m.workerCount, 3);
    std::atomic<int> done{0};
    for (int i = 0; i < 200; ++i) ASSERT_GT(m.SubmitJob(Count, &done, -1, nullptr, 0, false), 0);
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 200; }));
    EXPECT_EQ(m.SubmitJob(nullptr, &done, -1, nullptr, 0, false), -1);
}

TEST_F(JobTest, MainThreadJobsRunOnlyInSlicesAndABlockedJobIsOvertaken) {
    JobManager m;
    m.CreateWorkers(4);
    static int removed;
    removed = -1;
    m.onTokenRemoved = [](int32_t token) { removed = token; };
    Recorder r;
    Tagged a{&r, 1}, b{&r, 2};
    const int32_t token = m.NewTaskToken();
    m.SubmitJob(Record, &a, -1, &token, 1, true);
    m.SubmitJob(Record, &b, -1, nullptr, 0, true);
    EXPECT_TRUE(r.order.empty());
    // A budget of 0 still runs one step.
    m.RunBackgroundSlice(0);
    EXPECT_EQ(r.order, std::vector<int>({2}));
    m.RunBackgroundSlice(0);
    EXPECT_EQ(r.order, std::vector<int>({2}));
    m.ReleaseTaskToken(token);
    EXPECT_EQ(removed, token);
    m.RunBackgroundSlice(0);
    EXPECT_EQ(r.order, std::vector<int>({2, 1}));
}

TEST_F(JobTest, AJobHoldsItsTokenUntilItHasRun) {
    JobManager m;
    m.CreateWorkers(3);
    Recorder r;
    Tagged a{&r, 1};
    const int32_t token = m.NewTaskToken();
    m.SubmitJob(Record, &a, token, nullptr, 0, true);
    m.ReleaseTaskToken(token);
    EXPECT_TRUE(m.TaskTokenExists(token));
    EXPECT_EQ(m.RunBackgroundSlice(0), 0);
    EXPECT_FALSE(m.TaskTokenExists(token));
    EXPECT_NE(m.NewTaskToken(), token);
}

TEST_F(JobTest, TokenMisuseRaisesErrors) {
    JobManager m;
    m.CreateWorkers(3);
    RaiseCapture capture;
    EXPECT_EQ(capture.MessageOf([&] { m.AcquireTaskToken(99); }),
              "JobManager::AcquireTaskToken() - token 99 doesn't exist\n");
    const int32_t token = m.NewTaskToken();
    m.AcquireTaskToken(token);
    m.ReleaseTaskToken(token);
    m.ReleaseTaskToken(token);
    EXPECT_EQ(capture.MessageOf([&] { m.ReleaseTaskToken(token); }),
              "JobManager::ReleaseTaskToken() - token " + std::to_string(token) + " doesn't exist\n");
}

TEST_F(JobTest, RingKeepsOrderWhenItGrowsWrapped) {
    JobManager m;
    m.CreateWorkers(3);
    Recorder r;
    std::vector<Tagged> tags;
    tags.reserve(40);
    for (int i = 0; i < 40; ++i) tags.push_back({&r, i});
    for (int i = 0; i < 6; ++i) m.SubmitJob(Record, &tags[i], -1, nullptr, 0, true);
    for (int i = 0; i < 4; ++i) m.RunBackgroundSlice(0);
    for (int i = 6; i < 40; ++i) m.SubmitJob(Record, &tags[i], -1, nullptr, 0, true);
    while (m.mainWorker.count.load() > 0) m.RunBackgroundSlice(1'000'000);
    ASSERT_EQ(r.order.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(r.order[i], i);
    EXPECT_GE(m.mainWorker.capacity, 64);
}

// What a job owns is freed once: by the job when it runs, by its drop when the manager goes first
// (a main-thread job never given a slice, a worker's job still waiting for a token).
std::atomic<int> g_ownedRan{0}, g_ownedDropped{0};
struct Owned {
    int tag;
};
void RunOwned(void* data) {
    delete static_cast<Owned*>(data);
    g_ownedRan.fetch_add(1);
}
void DropOwned(void* data) {
    delete static_cast<Owned*>(data);
    g_ownedDropped.fetch_add(1);
}

TEST_F(JobTest, JobsNeverRunAreDroppedWithTheirDataWhenTheManagerGoes) {
    g_ownedRan = 0;
    g_ownedDropped = 0;
    Recorder r;
    Tagged unowned{&r, 7};
    {
        JobManager m;
        m.CreateWorkers(4);
        ASSERT_GT(m.SubmitJob(RunOwned, new Owned{1}, -1, nullptr, 0, false, DropOwned), 0);
        ASSERT_TRUE(WaitUntil([] { return g_ownedRan.load() == 1; }));
        const int32_t token = m.NewTaskToken();
        for (int i = 0; i < 3; ++i)
            ASSERT_GT(m.SubmitJob(RunOwned, new Owned{2 + i}, -1, &token, 1, false, DropOwned), 0);
        for (int i = 0; i < 2; ++i)
            ASSERT_GT(m.SubmitJob(RunOwned, new Owned{5 + i}, -1, nullptr, 0, true, DropOwned), 0);
        // Without a drop, a job never run is only forgotten.
        ASSERT_GT(m.SubmitJob(Record, &unowned, -1, nullptr, 0, true), 0);
    }
    EXPECT_EQ(g_ownedRan.load(), 1);
    EXPECT_EQ(g_ownedDropped.load(), 5);
    EXPECT_TRUE(r.order.empty());
}

TEST_F(JobTest, IdleWorkerStopsAfterTenSecondsAndTheNextJobRestartsIt) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    JobManager m;
    m.CreateWorkers(2);
    JobWorker& w = m.workers[0];
    std::atomic<int> done{0};
    m.SubmitJob(Count, &done, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitUntil([&] { return done.load() == 1; }));
    ASSERT_TRUE(
        WaitUntil([&] { return w.state.load() == JOB_WORKER_IDLE && w.thread->thread.waiting.load(); }));

    g_fakeNow += 9'000'000;
    Thread_Wake(&w.thread->thread);
    ASSERT_TRUE(WaitUntil([&] { return w.thread->thread.waiting.load(); }));
    EXPECT_EQ(w.state.load(), JOB_WORKER_IDLE);

    g_fakeNow += 1'000'000;
    Thread_Wake(&w.thread->thread);
    ASSERT_TRUE(WaitUntil([&] { return w.state.load() == JOB_WORKER_ENDED; }));
    m.RunBackgroundSlice(0);  // reaps the ended thread
    EXPECT_EQ(w.state.load(), JOB_WORKER_NOT_STARTED);
    EXPECT_EQ(w.thread, nullptr);

    m.SubmitJob(Count, &done, -1, nullptr, 0, false);
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 2; }));
    ASSERT_TRUE(
        WaitUntil([&] { return w.state.load() == JOB_WORKER_IDLE && w.thread->thread.waiting.load(); }));

    // Stopped again, but this time the next push itself joins the ended thread.
    g_fakeNow += 20'000'000;
    Thread_Wake(&w.thread->thread);
    ASSERT_TRUE(WaitUntil([&] { return w.state.load() == JOB_WORKER_ENDED; }));
    m.SubmitJob(Count, &done, -1, nullptr, 0, false);
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 3; }));
    EXPECT_EQ(console.Text().find("being restarted incorrectly"), std::string::npos);
}

}  // namespace

}  // namespace test_shell_job
