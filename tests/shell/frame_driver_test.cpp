// The frame driver, the game-speed controller and the frame sleeper, on a test clock that only
// moves when the sleeper or a hook moves it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/support/timing.h"
#include "tests/core/console_lines.h"

namespace test_shell_frame_driver {

namespace {

int64_t g_now = 0;
int64_t Clock() {
    return g_now;
}
std::vector<int64_t> g_waits;
int g_pumps = 0;
std::vector<std::string> g_calls;

class FrameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_now = 5'000'000;
        g_waits.clear();
        g_pumps = 0;
        g_calls.clear();
        Timing_SetClockSource(Clock);
        Timing_Init();
        TimingSleepHooks sleep;
        sleep.wait = [](int64_t us) {
            g_waits.push_back(us);
            g_now += us;
        };
        sleep.pumpMessages = [] {
            ++g_pumps;
            g_now += 100;
        };
        Timing_SetSleepHooks(sleep);
        g_FrameDriver = FrameDriverState{};
        g_SleepMargin = 10;
        FrameDriver_SetHooks(RecordingHooks());
        GameSpeed_SetFPS(60);
        FrameDriver_Reset();
        PendingRoomCode = kPendingRoomNone;
    }
    void TearDown() override {
        FrameDriver_SetHooks(FrameDriverHooks{});
        Timing_SetSleepHooks(TimingSleepHooks{});
        Timing_SetSchedulerResolution(0);
        GameSpeed_SetFPS(0);
        Timing_SetClockSource(nullptr);
        Timing_Init();
        PendingRoomCode = kPendingRoomNone;
    }

    static FrameDriverHooks RecordingHooks() {
        FrameDriverHooks h;
        h.audioUpdate = [] { g_calls.push_back("audio"); };
        h.startFrame = [] { g_calls.push_back("start"); };
        h.frameBody = [] {
            bool heldElsewhere = false;
            std::thread probe([&] {
                heldElsewhere = !FrameDriver_FrameLock().try_lock();
                if (!heldElsewhere) FrameDriver_FrameLock().unlock();
            });
            probe.join();
            EXPECT_TRUE(heldElsewhere);  // another thread waits until the frame is over
            g_calls.push_back("body");
        };
        h.present = [](bool clear) { g_calls.push_back(clear ? "present+clear" : "present"); };
        h.handleRoomChange = [] {
            g_calls.push_back("room");
            return false;
        };
        h.debuggerService = [] { g_calls.push_back("debugger"); };
        return h;
    }
};

TEST_F(FrameDriverTest, SpeedControllerStepsByTheTargetOrTheMeasuredTime) {
    GameSpeed_SetFPS(0);
    EXPECT_EQ(GameSpeed_GetFPS(), 30);  // nothing measured yet
    EXPECT_EQ(g_GameSpeed.lastStamp.load(), 0);
    GameSpeed_Tick();
    g_now += 20'000;
    GameSpeed_Tick();
    EXPECT_EQ(GameSpeed_GetFPS(), 50);

    GameSpeed_SetFPS(50);
    int64_t start = g_GameSpeed.lastStamp.load();
    GameSpeed_Tick();
    GameSpeed_SetPaused(true);
    GameSpeed_Tick();
    EXPECT_EQ(g_GameSpeed.lastStamp.load(), start + 40'000);
    EXPECT_EQ(g_GameSpeed.accumulated.load(), 20'000);  // the paused tick did not count
    EXPECT_EQ(GameSpeed_Restart(), start + 40'000);
    EXPECT_EQ(g_GameSpeed.paused.load(), 0);
    EXPECT_EQ(GameSpeed_GetFPS(), 50);
}

TEST_F(FrameDriverTest, SleepCapsAndSpinsOnlyTheMargin) {
    Timing_Sleep(5'000'000, false);
    EXPECT_EQ(g_waits, std::vector<int64_t>{3'000'000});

    g_waits.clear();
    int64_t start = g_now;
    Timing_Sleep(16'000, true);
    EXPECT_EQ(g_waits, std::vector<int64_t>{6'000});  // the last 10 ms are spun
    EXPECT_GE(g_now, start + 16'000);
    EXPECT_EQ(g_pumps, 100);  // messages keep flowing while spinning
    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    EXPECT_EQ(g_waits.size(), 1u);

    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    ConsoleCapture debug(kCatchDebug);
    Timing_SetSchedulerResolution(5000);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 1000);
    Timing_SetSchedulerResolution(4);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 4);
    EXPECT_EQ(g_SleepMargin, 4);
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
    // The debug console tells each change.
    EXPECT_EQ(debug.Text(),
              "Setting scheduler resolution to 1000\nUnsetting previous scheduler resolution of 1000\n"
              "Setting scheduler resolution to 4\nUnsetting previous scheduler resolution of 4\n");
}

TEST_F(FrameDriverTest, TimingMethodChoosesSwapIntervalOrSleep) {
    struct Case {
        double speed, refresh;
        bool vsync;
        int32_t method;
        int32_t swap;
        bool sleeps;
        bool presentPaces = true;  // the present still waits for the vertical blank
    };
    const Case cases[] = {
        {60, 120, true, TIMING_SLEEP_OR_SWAP, 2, false},
        {60, 144, true, TIMING_SLEEP_OR_SWAP, 1, true},  // t = 2.4: too far from 2
        {60, 60, false, TIMING_SLEEP_OR_SWAP, 1, false},
        {60, 60, false, TIMING_SLEEP_OR_SWAP, 0, true, false},  // the present gave up its wait
        {60, 120, true, TIMING_SLEEP, 0, true},
        {60, 120, true, TIMING_NONE, 0, false},
        {0, 120, true, TIMING_SLEEP_OR_SWAP, 1, false},  // no speed: no wait
    };
    for (const Case& c : cases) {
        FrameDriverHooks h = RecordingHooks();
        if (!c.presentPaces) h.presentPacesFrames = [] { return false; };
        FrameDriver_SetHooks(h);
        g_FrameDriver.refreshRate = c.refresh;
        g_FrameDriver.vsync = c.vsync;
        g_FrameDriver.timingMethod = c.method;
        g_FrameDriver.swapInterval = 0;
        GameSpeed_SetFPS(c.speed);
        FrameDriver_Reset();
        g_waits.clear();
        Run_FrameDriver();
        EXPECT_EQ(g_FrameDriver.swapInterval, c.swap) << c.speed << " " << c.refresh << " " << c.method;
        EXPECT_EQ(!g_waits.empty() || g_FrameDriver.lastWait > 0, c.sleeps) << c.refresh << " " << c.method;
    }
}

TEST_F(FrameDriverTest, FramesRunInOrderUnderTheLockAndCountTheRate) {
    g_FrameDriver.timingMethod = TIMING_SLEEP;
    int32_t speed = 0;
    for (int i = 0; i < 130; ++i) speed = Run_FrameDriver();
    EXPECT_EQ(speed, 60);
    EXPECT_EQ(g_FrameDriver.frameCounter, 130);
    EXPECT_NEAR(g_FrameDriver.fps, 60, 1);  // paced by the injected sleeper alone
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 6),
              (std::vector<std::string>{"audio", "start", "body", "present+clear", "room", "debugger"}));
}

TEST_F(FrameDriverTest, RoomChangeAndStoppedGameEndTheFrameEarly) {
    FrameDriverHooks h = RecordingHooks();
    h.roomChangePending = [] { return true; };
    h.gameChangePending = [] { return true; };
    h.handleRoomChange = [] { return true; };
    FrameDriver_SetHooks(h);
    GameSpeed_SetFPS(30);
    EXPECT_EQ(Run_FrameDriver(), 60);
    EXPECT_EQ(PendingRoomCode, kPendingRoomEndAfterError);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"audio", "start", "body", "present"}));
    EXPECT_EQ(g_FrameDriver.frameCounter, 0);

    g_calls.clear();
    h.gameRunning = [] { return false; };
    FrameDriver_SetHooks(h);
    EXPECT_EQ(Run_FrameDriver(), 60);
    EXPECT_TRUE(g_calls.empty());
}

// The jobs and the sleep both spend the frame's spare time, so the "TimingWait" marker covers both.
TEST_F(FrameDriverTest, SpareTimeRunsMainThreadJobsFirstInsideTheWaitMarker) {
    JobManager manager;
    manager.CreateWorkers(1);
    JobManager* saved = g_JobManager;
    g_JobManager = &manager;
    FrameDriverHooks h = RecordingHooks();
    h.marker = [](const char* name, uint32_t colour, bool open) {
        EXPECT_EQ(colour, 0xFF804040u);
        g_calls.push_back(std::string(open ? "+" : "-") + name);
    };
    FrameDriver_SetHooks(h);
    manager.SubmitJob([](void*) { g_calls.push_back("job"); }, nullptr, -1, nullptr, 0, true);
    Run_FrameDriver();
    g_JobManager = saved;
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 3),
              (std::vector<std::string>{"+TimingWait", "job", "-TimingWait"}));
}

TEST_F(FrameDriverTest, ScriptExceptionInAFrameIsReportedAndTheLockReleased) {
    static int reported = 0;
    FrameDriverHooks h = RecordingHooks();
    h.frameBody = [] { throw KKZVLException(); };
    h.reportUnhandled = [](const RValue*) { ++reported; };
    FrameDriver_SetHooks(h);
    EXPECT_EQ(Run_FrameDriver(), 60);
    EXPECT_EQ(reported, 1);
    ASSERT_TRUE(FrameDriver_FrameLock().try_lock());
    FrameDriver_FrameLock().unlock();
}

}  // namespace

}  // namespace test_shell_frame_driver
