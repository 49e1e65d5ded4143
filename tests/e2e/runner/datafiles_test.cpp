// The runner meeting bad game files and arguments, and what it leaves behind when a game ends or
// crashes: a folder named as the game or as its debug file, damaged object, room and timeline
// chunks, an empty argument, binary files a game left open, the temporary folder and the crash
// report written while another thread holds the output lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/support/script_access.h"
#include "runner/app/command_line.h"
#include "runner/app/crash.h"
#include "runner/app/entry.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/folders.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/tmln.h"

namespace e2e_datafiles {

namespace {

// What obj_a's Create event does.
enum class CreateDoes { Nothing, LeaveABinaryFileOpen, WriteIntoTheTemporaryFolder };
CreateDoes g_create = CreateDoes::Nothing;
std::string g_temporarySeen;

void CreateEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_create == CreateDoes::LeaveABinaryFileOpen) {
        static ScriptBuiltin open("file_bin_open"), writeByte("file_bin_write_byte");
        LocalValue name, mode, handle, byte, ignored;
        RValue_InitString(&name, "left_open.bin");
        ConstructValueReal(&mode, 1);
        Script_CallBuiltin(open, self, self, &handle, {&name, &mode});
        for (double b : {65.0, 66.0}) {
            ConstructValueReal(&byte, b);
            Script_CallBuiltin(writeByte, self, self, &ignored, {&handle, &byte});
        }
    } else if (g_create == CreateDoes::WriteIntoTheTemporaryFolder) {
        const char* folder = Directory_GetTemporary();
        g_temporarySeen = folder ? folder : "";
        if (folder) std::ofstream(std::string(folder) + "/scratch.txt") << "scratch";
    }
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_a_Create_0", AsCompiled(&CreateEvent)}};
const CompiledFunctionTable kTable{kDefs, 1};

struct Game {
    std::vector<uint8_t> bytes;
    size_t objt = 0, room = 0, tmln = 0;  // payload offsets
};

// One room with one obj_a, and one timeline.
Game SmallGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e datafiles";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo a;
    a.name = "obj_a";
    a.events.resize(1);
    a.events[0] = {{0, 0}};
    Zvpack_WriteOBJT(w, 17, {a});
    RoomInfo room;
    room.name = "rm_only";
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    room.instances = {{10, 20, 0, 100001}};
    layer.instanceIds = {100001};
    room.layers = {layer};
    Zvpack_WriteROOM(w, {room});
    Zvpack_WriteTMLN(w, {TimeLineInfo{"tl_a", {{0, -1}}}});
    Game game;
    game.bytes = w.Build();
    game.objt = w.PayloadOffset("OBJT");
    game.room = w.PayloadOffset("ROOM");
    game.tmln = w.PayloadOffset("TMLN");
    return game;
}

E2EOptions Options(std::vector<uint8_t> bytes, std::vector<std::string> arguments = {}) {
    E2EOptions o;
    o.dataFile = std::move(bytes);
    o.functions = &kTable;
    o.arguments = std::move(arguments);
    return o;
}

// The whole program, headless, as a process would run it on these bytes; answers its exit code.
int RunHeadless(const std::vector<uint8_t>& bytes) {
    const std::string game = ::testing::TempDir() + "zv_e2e_headless_game_" + std::to_string(getpid()) + ".win";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    g_CommandLine = CommandLineSettings{};
    const char* argv[] = {"zorvant", "-game", game.c_str(), "-headless"};
    const int code = Runner_Main(4, argv, kTable);
    Crash_Uninstall();
    g_CommandLine = CommandLineSettings{};
    std::filesystem::remove(game);
    return code;
}

class DataFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        g_create = CreateDoes::Nothing;
        g_temporarySeen.clear();
    }
    void TearDown() override { g_create = CreateDoes::Nothing; }
};

// What is no file ends the start with its reason and exit code 1; a named pipe is never waited on.
TEST_F(DataFiles, AGameThatIsNoRegularFileEndsTheStartWithItsReasonAndExitCodeOne) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "zv_e2e_folder.win";
    const std::filesystem::path pipe = std::filesystem::path(::testing::TempDir()) / "zv_e2e_pipe.win";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::filesystem::path game;
        const char* reason;
    } cases[] = {{folder, "it is a folder, not a file"}, {pipe, "it is a named pipe, not a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        E2EHarness h(Options({}, {"-game", c.game.string()}));
        EXPECT_FALSE(h.Start());
        EXPECT_TRUE(h.ConsoleHas(c.game.string() + ": " + c.reason)) << h.ConsoleText();
        EXPECT_EQ(h.ExitCode(), 1);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(pipe);
}

TEST_F(DataFiles, FoldersNamedAsTheGamesSideFilesAreNoSideFiles) {
    const struct {
        const char* name;
        const char* message;  // what the console says about it, or null
    } cases[] = {
        {"data.kkdebug", "data.kkdebug ignored: it is a folder"},
        {"options.ini", nullptr},
        {"splash.png", nullptr},
    };
    for (const auto& c : cases) {
        E2EHarness h(Options(SmallGame().bytes));
        std::filesystem::create_directories(h.GameFolder() + "/" + c.name);
        ASSERT_TRUE(h.Start()) << c.name;
        if (c.message) {
            EXPECT_TRUE(h.ConsoleHas(c.message)) << c.name;
        }
        EXPECT_EQ(h.InstanceCount("obj_a"), 1) << c.name;
    }
}

TEST_F(DataFiles, ADamagedChunkEndsTheStartWithItsReasonAndExitCodeOne) {
    const Game good = SmallGame();
    const struct {
        const char* chunk;
        size_t payload;
    } cases[] = {{"OBJT", good.objt}, {"ROOM", good.room}, {"TMLN", good.tmln}};
    for (const auto& c : cases) {
        // The first record points past the end of the file.
        std::vector<uint8_t> bytes = good.bytes;
        const uint32_t far = 0xFFFFFFF0u;
        std::memcpy(bytes.data() + c.payload + 4, &far, 4);
        E2EHarness h(Options(bytes));
        EXPECT_FALSE(h.Start()) << c.chunk;
        EXPECT_TRUE(h.ConsoleHas(std::string("chunk ") + c.chunk + " could not be read")) << c.chunk;
        EXPECT_EQ(h.ExitCode(), 1) << c.chunk;
    }
}

TEST_F(DataFiles, AHeadlessRunOfADamagedGameEndsWithExitCodeOne) {
    const Game good = SmallGame();
    std::vector<uint8_t> bytes = good.bytes;
    const uint32_t far = 0xFFFFFFF0u;  // the first object's record lies past the end of the file
    std::memcpy(bytes.data() + good.objt + 4, &far, 4);
    EXPECT_EQ(RunHeadless(bytes), 1);
}

TEST_F(DataFiles, AnEmptyArgumentDoesNotEndTheCommandLine) {
    E2EHarness h(Options(SmallGame().bytes, {"", "-noaudio"}));
    ASSERT_TRUE(h.Start());
    EXPECT_FALSE(g_CommandLine.audio);
    ASSERT_EQ(CommandLine_ParameterCount(), 5);
    EXPECT_STREQ(CommandLine_Parameter(3), "");
}

TEST_F(DataFiles, ABinaryFileLeftOpenIsWrittenBackAtGameEnd) {
    g_create = CreateDoes::LeaveABinaryFileOpen;
    E2EHarness h(Options(SmallGame().bytes));
    ASSERT_TRUE(h.Start());
    h.RunFrames(1);
    EXPECT_FALSE(h.ReadSavedFile("left_open.bin", nullptr));  // only in memory while open
    EXPECT_FALSE(h.EndPass());
    std::string content;
    ASSERT_TRUE(h.ReadSavedFile("left_open.bin", &content));
    EXPECT_EQ(content, "AB");
}

TEST_F(DataFiles, TheTemporaryFolderIsDeletedAtExit) {
    g_create = CreateDoes::WriteIntoTheTemporaryFolder;
    EXPECT_EQ(RunHeadless(SmallGame().bytes), 0);
    ASSERT_FALSE(g_temporarySeen.empty());
    EXPECT_FALSE(std::filesystem::exists(g_temporarySeen)) << g_temporarySeen;
    EXPECT_EQ(Directory_GetTemporary(), nullptr);
}

// ---- crash report ---------------------------------------------------------------------------

// Another thread takes the standard output's lock and keeps it; then the main thread crashes. A
// handler that printed through stdio (or allocated, or took a runner lock) would wait for good:
// the alarm ends such a child with SIGALRM instead of the expected exit code.
void CrashWhileAnotherThreadHoldsTheOutputLock(const std::string& folder) {
    g_CrashOptions.enabled = true;
    g_CrashOptions.folder = folder;
    Crash_Install();
    static std::atomic<bool> held{false};
    std::thread([] {
        flockfile(stdout);
        held = true;
        for (;;) pause();
    }).detach();
    while (!held) std::this_thread::yield();
    alarm(10);
    std::raise(SIGSEGV);
}

TEST(CrashReport, IsWrittenWithoutStdioWhileAnotherThreadHoldsTheOutputLock) {
#if defined(__SANITIZE_THREAD__)
    // The thread checker takes over signal delivery and the process exit with locks of its own, so
    // the handler would not run as it does in a shipped build.
    GTEST_SKIP() << "not meaningful under the thread checker";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zv_crash_locked";
    std::filesystem::remove_all(dir);
    EXPECT_EXIT(CrashWhileAnotherThreadHoldsTheOutputLock(dir.string()), ::testing::ExitedWithCode(1),
                "Exception happened code=0000000b address=0x");
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(report.find("signal: 11 (SIGSEGV)"), std::string::npos) << report;
        EXPECT_NE(report.find("Native backtrace:"), std::string::npos) << report;
        ++reports;
    }
    EXPECT_EQ(reports, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace e2e_datafiles
