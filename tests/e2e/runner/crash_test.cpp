// A crash with crash handling on ends the process with exit code 1 and leaves a text report (the
// signal, the native backtrace and the script stack) where the dump would go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runner/core/compiled/frame.h"
#include "runner/app/crash.h"

namespace e2e_crash {

namespace {

void CrashInScript(const std::string& folder) {
    g_CrashOptions.enabled = true;
    g_CrashOptions.folder = folder;
    Crash_Install();
    static StackTraceFrame outer{nullptr, "zvl_Object_obj_a_Step_0", 4, 1};
    static StackTraceFrame inner{&outer, "zvl_Script_crasher", 12, 2};
    g_StackTraceHead = &inner;
    std::raise(SIGSEGV);
}

TEST(CrashDeathTest, ACrashWritesItsReportAndEndsWithExitCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_crash_reports";
    std::filesystem::remove_all(dir);
    EXPECT_EXIT(CrashInScript(dir.string()), ::testing::ExitedWithCode(1),
                "Exception happened code=0000000b");
    std::string report;
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".dmp");
        EXPECT_EQ(entry.path().stem().string().size(), 36u);  // a UUID
        std::ifstream in(entry.path());
        report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ++reports;
    }
    ASSERT_EQ(reports, 1);
    EXPECT_NE(report.find("signal: 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Native backtrace:"), std::string::npos);
    EXPECT_NE(report.find("zvl_Script_crasher (line 12)\nzvl_Object_obj_a_Step_0 (line 4)"),
              std::string::npos)
        << report;
    std::filesystem::remove_all(dir);
}

// A report that cannot be written whole (here: files may not grow at all) says so with the reason,
// still names its path, and is answered as not written.
TEST(Crash, AReportCutShortIsReportedAsFailed) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_crash_cut_short";
    std::filesystem::remove_all(dir);
    g_CrashOptions.folder = dir.string();
    std::fflush(stdout);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int savedOut = dup(1);
    dup2(pipeFds[1], 1);
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit none = before;
    none.rlim_cur = 0;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
    const std::string path = Crash_WriteMinidump(nullptr);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    dup2(savedOut, 1);
    close(savedOut);
    close(pipeFds[1]);
    std::string out;
    char chunk[512];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
    close(pipeFds[0]);
    g_CrashOptions.folder.clear();
    EXPECT_EQ(path, "");
    EXPECT_NE(out.find("CreateMiniDump called...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MiniDumpWriteDump failed. Error: 27 \n"), std::string::npos) << out;  // EFBIG
    EXPECT_EQ(out.find("Minidump created."), std::string::npos) << out;
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    const std::string file = std::filesystem::directory_iterator(dir)->path().string();
    EXPECT_NE(out.find("Minidump filepath is " + file + ".\n"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(Crash, UuidsAreFreshAndWellFormed) {
    const std::string a = Crash_MakeUuid(), b = Crash_MakeUuid();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[8], '-');
    EXPECT_EQ(a[14], '4');
}

}  // namespace

}  // namespace e2e_crash
