// Faults a game can reach through small built-ins and switches: a game speed beyond any whole frame
// rate, a native-function count near the largest integer, the collector's statistics while a pass
// is under way, a screenshot that could not be saved or would replace the data file, and console
// lines written on two threads at once (as the WebSocket client's thread does).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/support/file_write.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_runner_faults {

namespace {

std::unique_ptr<E2EHarness> StartProbe(E2EOptions options) {
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    EXPECT_TRUE(harness->Start());
    return harness;
}

std::unique_ptr<E2EHarness> StartProbe() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    return StartProbe(ProbeGameOptions(StepProbe_Table(), setup));
}

TEST(RunnerFaults, AGameSpeedBeyondAnyWholeFrameRateIsTheLargest) {
    auto harness = StartProbe();
    for (double speed : {1e12, 3e9, 1e300}) {
        SCOPED_TRACE(speed);
        ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
            Call(self, "game_set_speed", {Val(speed), Val(0)});
        }));
        ASSERT_EQ(harness->RunFrames(1), 1);
        EXPECT_EQ(g_FrameDriver.frameSpeed, INT32_MAX);
    }
    // A speed in microseconds per frame that small is the same.
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        Call(self, "game_set_speed", {Val(1e-7), Val(1)});
    }));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_EQ(g_FrameDriver.frameSpeed, INT32_MAX);
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        Call(self, "game_set_speed", {Val(30), Val(0)});
    }));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_EQ(g_FrameDriver.frameSpeed, 30);
}

TEST(RunnerFaults, ANativeFunctionCountNearTheLargestIntegerIsAWrongArgumentCount) {
    auto harness = StartProbe();
    std::string error;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        error = ErrorOf([&] {
            Call(self, "external_define", {Val("lib.so"), Val("f"), Val(0), Val(0), Val(2147483647.0)});
        });
    }));
    EXPECT_EQ(error, "Wrong number of arguments to external_define()");
}

// While a pass is under way (its step not completed) the generation's time keeps growing: the
// statistics give none until the pass ends.
TEST(RunnerFaults, TheCollectorsStatisticsGiveNoTraversalTimeWhileAPassIsUnderWay) {
    auto harness = StartProbe();
    double unfinished = -1, finished = -1;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        auto traversal = [&] {
            return Call(self, "variable_struct_get", {Call(self, "gc_get_stats"), Val("traversal_time")})
                .Real();
        };
        const bool completed = g_GCState.stepCompleted;
        GCGeneration& gen = g_GCGenerations[g_GCState.generationCollected];
        const int64_t time = gen.traversalTime;
        gen.traversalTime = 5000;
        g_GCState.stepCompleted = false;
        unfinished = traversal();
        g_GCState.stepCompleted = true;
        finished = traversal();
        g_GCState.stepCompleted = completed;
        gen.traversalTime = time;
    }));
    EXPECT_EQ(unfinished, 0);
    EXPECT_EQ(finished, 5000);
}

// A screenshot is saved where a file can take it; one that could not be (a missing folder, a folder,
// a pipe, the game's own data file, by any name) is refused at the start with its reason and a failure
// code, and the file named is left as it was.
TEST(RunnerFaults, AScreenshotThatCouldNotBeSavedIsRefusedWithAFailureCode) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("zv-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder + "/a folder.png");
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
    // The game runs from a file of this folder, named here through links.
    StepProbe_Reset();
    ProbeGameSetup setup;
    const std::vector<uint8_t> data = ProbeGameOptions(StepProbe_Table(), setup).dataFile;
    const std::string game = folder + "/game.win";
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    std::filesystem::create_symlink(game, folder + "/link.win");
    // A recording's companion played back is read as well.
    std::ofstream(folder + "/run.stream.run") << "companion";
    const struct {
        std::string file;
        std::string refusal;  // empty: saved
        std::vector<std::string> more = {};
    } cases[] = {
        {"/dev/full", "is a device, not a file"},
        {folder + "/run.stream.run", "is the recording's companion", {"-playback", folder + "/run.stream"}},
        {folder + "/shot.png", ""},
        {folder + "/no-such-folder/shot.png", "cannot be written: No such file or directory"},
        {folder + "/a folder.png", "is a folder, not a file"},
        {folder + "/pipe.png", "is a named pipe, not a file"},
        {game, "is the game's data file"},
        {folder + "/link.win", "is the game's data file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        StepProbe_Reset();
        E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
        options.dataFile.clear();
        options.dataFileFrom = game;
        options.realGpu = true;
        options.arguments = {"-screenshot", c.file, "-screenshotframes", "2"};
        options.arguments.insert(options.arguments.end(), c.more.begin(), c.more.end());
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_EQ(harness->Start(), c.refusal.empty());
        harness->RunFrames(5);
        EXPECT_FALSE(harness->Running());
        EXPECT_EQ(harness->ExitCode(), c.refusal.empty() ? 0 : 1);
        if (c.refusal.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(c.file));
        } else {
            EXPECT_TRUE(harness->ConsoleHas("Screenshot refused: " + c.file + " " + c.refusal))
                << harness->ConsoleText();
        }
        harness.reset();
        EXPECT_EQ(std::filesystem::file_size(game), data.size());
    }
    // Switches whose values no run can take refuse the start, naming the switch.
    for (const auto& [arguments, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-screenshotframes", "abc"},
              "Screenshot refused: -screenshotframes abc is no count of frames from 1 to 1000000"},
             {{"-screenshotframes", "99999999999"},
              "Screenshot refused: -screenshotframes 99999999999 is no count of frames from 1 to 1000000"},
             {{"-screenshotframes", "0"},
              "Screenshot refused: -screenshotframes 0 is no count of frames from 1 to 1000000"},
             {{"-screenshotframes"},
              "Screenshot refused: -screenshotframes (nothing) is no count of frames from 1 to 1000000"},
             {{"-game", ""}, "-game names no file"},
             // With no picture to end it, an off-screen run would never end.
             {{"-screenshot", ""}, "Screenshot refused: -screenshot names no file"},
             {{"-screenshot"}, "Screenshot refused: -screenshot names no file"},
         }) {
        SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
        StepProbe_Reset();
        E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
        options.arguments = {"-screenshot", folder + "/frames.png"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_FALSE(harness->Start());
        harness->RunFrames(5);
        EXPECT_FALSE(harness->Running());
        EXPECT_EQ(harness->ExitCode(), 1);
        EXPECT_TRUE(harness->ConsoleHas(line)) << harness->ConsoleText();
        EXPECT_FALSE(std::filesystem::exists(folder + "/frames.png"));
    }
    // The files beside the data file (the translation table, an audio group) and the saves are the
    // run's as well, by any name or link; a new name beside the data file is no input.
    {
        StepProbe_Reset();
        E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
        options.files["locale.csv"] = "key,english\n";
        options.files["audiogroup1.dat"] = "group";
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness->Start());
        ASSERT_TRUE(harness->WriteSavedFile("progress.save", "saved"));
        char saved[kResolvedPathSize];
        ASSERT_EQ(LoadSave_ResolveSavePath(saved, sizeof(saved), "progress.save"), 0);
        const std::string table = harness->GameFolder() + "/locale.csv";
        std::filesystem::create_symlink(table, folder + "/table.png");
        const std::pair<std::string, std::string> inputs[] = {
            {table, "is a file of the game's folder, which the run reads"},
            {harness->GameFolder() + "/audiogroup1.dat",
             "is a file of the game's folder, which the run reads"},
            {folder + "/table.png", "is a file of the game's folder, which the run reads"},
            {saved, "is a file of the save area, which the run reads"},
            {harness->GameFolder() + "/shot.png", ""},
            // The save area is the run's whole: a name no save has made yet is one too.
            {std::string(saved) + ".png", "is a file of the save area, which the run reads"},
        };
        for (const auto& [file, refusal] : inputs) {
            EXPECT_EQ(File_OutputRefusal(file.c_str()), refusal) << file;
            std::string why;
            const int fd = File_OpenOutput(file.c_str(), &why);
            EXPECT_EQ(why, refusal) << file;
            if (fd >= 0) close(fd);
        }
        EXPECT_EQ(std::filesystem::file_size(table), 12u);
    }
    std::filesystem::remove_all(folder);
}

TEST(RunnerFaults, ConsoleLinesWrittenOnTwoThreadsReachTheListenersWhole) {
    auto harness = StartProbe();
    constexpr int kLines = 400;
    std::thread writer([] {
        for (int i = 0; i < kLines; ++i) MainConsole->Output("from the other thread %d\n", i);
    });
    for (int i = 0; i < kLines; ++i) {
        MainConsole->Output("from the main thread %d\n", i);
        harness->ConsoleHas("from the other thread");  // reading while the other thread writes
    }
    writer.join();
    std::vector<int> main(kLines), other(kLines);
    for (const std::string& line : harness->ConsoleLines()) {
        int n = -1;
        if (std::sscanf(line.c_str(), "from the main thread %d", &n) == 1 && n >= 0 && n < kLines) ++main[n];
        if (std::sscanf(line.c_str(), "from the other thread %d", &n) == 1 && n >= 0 && n < kLines)
            ++other[n];
    }
    EXPECT_EQ(main, std::vector<int>(kLines, 1));
    EXPECT_EQ(other, std::vector<int>(kLines, 1));
}

}  // namespace

}  // namespace e2e_runner_faults
