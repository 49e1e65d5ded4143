// The profiler's call tree, its report and its packed block, on an injected clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/debug/packet_buffer.h"
#include "runner/debug/profiler.h"
#include "runner/shell/support/timing.h"

namespace test_debug_profiler {

namespace {

int64_t g_clock = 0;
int64_t Clock() {
    return g_clock;
}

class ProfilerTest : public ::testing::Test {
  public:
    void SetUp() override {
        g_clock = 1000;
        Timing_SetClockSource(Clock);
        Timing_Init();
        dir_ = std::filesystem::temp_directory_path() / ("zv_profiler_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        Profiler::Shutdown();
        Timing_SetClockSource(nullptr);
        Timing_Init();
        std::filesystem::remove_all(dir_);
    }
    // One section of `length` microseconds, with `inner` run inside it.
    template <typename F>
    void Section(int32_t group, int32_t id, int64_t length, F inner) {
        Profiler::BeginSection(group, id);
        inner();
        g_clock += length;
        Profiler::EndSection();
    }
    void Section(int32_t group, int32_t id, int64_t length) {
        Section(group, id, length, [] {});
    }
    std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
};

// A frame: the step holds script 7 which calls built-in 3 twice; the draw calls built-in 3 once.
void NestedFrame(ProfilerTest* t) {
    Profiler::FrameStart();
    Profiler::BeginStep();
    t->Section(PROFILE_CODE, 7, 100, [t] {
        t->Section(PROFILE_BUILTIN, 3, 10);
        t->Section(PROFILE_BUILTIN, 3, 10);
    });
    Profiler::EndStep();
    t->Section(PROFILE_RUNNER, PROFILE_DRAW_ROOM, 50, [t] { t->Section(PROFILE_BUILTIN, 3, 5); });
    Profiler::FrameEnd();
}

TEST_F(ProfilerTest, NestedSectionsMakeOneNodePerCallerPathAndTheReportMergesThem) {
    const std::string file = (dir_ / "profile.txt").string();
    Profiler::Init(file.c_str(), 0);
    NestedFrame(this);
    NestedFrame(this);
    ASSERT_EQ(Profiler::FrameCount(), 2);

    // Root, DoAStep, script 7, built-in 3 under the script, the draw, built-in 3 under the draw.
    const auto& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 6u);
    auto word = [](int32_t g, int32_t id) { return static_cast<uint32_t>(g) << 28 | static_cast<uint32_t>(id); };
    EXPECT_EQ(nodes[1].idWord, word(PROFILE_RUNNER, PROFILE_DO_A_STEP));
    EXPECT_EQ(nodes[2].idWord, word(PROFILE_CODE, 7));
    EXPECT_EQ(nodes[2].calls, 2u);
    EXPECT_EQ(nodes[2].total, 240u);  // 100 + 2 x 10, twice
    EXPECT_EQ(nodes[3].idWord, word(PROFILE_BUILTIN, 3));
    EXPECT_EQ(nodes[3].calls, 4u);
    EXPECT_EQ(nodes[1].firstChild, 2);
    EXPECT_EQ(nodes[2].firstChild, 3);
    EXPECT_EQ(nodes[1].nextSibling, 4);
    EXPECT_EQ(nodes[5].idWord, word(PROFILE_BUILTIN, 3));

    const auto merged = Profiler::MergedEntries();
    ASSERT_EQ(merged.size(), 4u);
    // DoAStep 240, script 240, draw 110, built-in 3: 40 + 10 = 50 over 6 calls.
    EXPECT_EQ(merged.back().idWord, word(PROFILE_BUILTIN, 3));
    EXPECT_EQ(merged.back().calls, 6u);
    EXPECT_EQ(merged.back().total, 50u);

    Profiler::FinalDump();
    const std::string report = ReadFile(file);
    EXPECT_NE(report.find("Frame Count:                   2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Average step time(ms):         0.12\n"), std::string::npos) << report;
    EXPECT_NE(report.find("CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"),
              std::string::npos);
    EXPECT_NE(report.find("[DrawRoom]                                         0.055        0.055        1.000\n"),
              std::string::npos)
        << report;
    // Built-in 3 is not registered here, and code 7 has no code object: both print as unknown.
    EXPECT_NE(report.find("<?>                                                0.025        0.008        3.000\n"),
              std::string::npos)
        << report;
}

TEST_F(ProfilerTest, TheStatusBlockIsEmptyInAFrameOrWithoutFramesAndResetsAfterAnAnswer) {
    Profiler::Init(nullptr, 0);
    Profiler::SetEnabled(true);
    std::vector<uint8_t> out;
    Profiler::WriteToBuffer(&out);  // no profiled frame yet
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0));

    NestedFrame(this);
    Profiler::FrameStart();
    out.clear();
    Profiler::WriteToBuffer(&out);  // asked in the middle of a frame: nothing, nothing reset
    EXPECT_EQ(out.size(), 4u);
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler::FrameCount(), 2);

    out.clear();
    Profiler::WriteToBuffer(&out);
    PacketReader r(out.data(), out.size());
    EXPECT_EQ(r.S32(), 2);
    r.Skip(12);
    const int32_t count = r.S32();
    EXPECT_EQ(count, 6);
    r.Skip(20);  // the root
    EXPECT_EQ(r.U32(), 600000u + PROFILE_DO_A_STEP);
    r.Skip(16 + 20 * static_cast<size_t>(count - 2));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Failed());

    out.clear();
    Profiler::WriteToBuffer(&out);  // right after the previous answer
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
}

TEST_F(ProfilerTest, PausingOrDisablingStopsTheMeasurementAtOnce) {
    Profiler::Init(nullptr, 0);
    Profiler::FrameStart();
    EXPECT_FALSE(g_profiler_active);  // no file and not asked for
    Profiler::SetEnabled(true);
    Profiler::FrameStart();
    EXPECT_TRUE(g_profiler_active);
    Profiler::SetPaused(true);
    EXPECT_FALSE(g_profiler_active);
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler::FrameCount(), 0);
    Profiler::FrameStart();
    EXPECT_FALSE(g_profiler_active);
    Profiler::SetPaused(false);
    Profiler::FrameStart();
    EXPECT_TRUE(g_profiler_active);
    // A close without an open (the frame start emptied the stack) changes nothing.
    Profiler::EndSection();
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
}

TEST_F(ProfilerTest, ReportsFollowTheIntervalAndAReportWithoutFramesShowsZeros) {
    const std::string file = (dir_ / "interval.txt").string();
    Profiler::Init(file.c_str(), 1);
    Profiler::FinalDump();  // before any frame: no division by zero
    std::string report = ReadFile(file);
    EXPECT_NE(report.find("Average frame time(ms):        0.00\n"), std::string::npos) << report;

    std::filesystem::remove(file);
    NestedFrame(this);  // the first frame only marks the time
    EXPECT_FALSE(std::filesystem::exists(file));
    g_clock += 1'000'001;
    NestedFrame(this);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ProfilerTest, AnUnopenableDumpFileIsReportedAndSkipped) {
    const std::string file = (dir_ / "missing" / "p.txt").string();
    Profiler::Init(file.c_str(), 0);
    NestedFrame(this);
    Profiler::FinalDump();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Profiler::DumpFileName(), file);
}

}  // namespace

}  // namespace test_debug_profiler
