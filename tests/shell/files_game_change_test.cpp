#include "runner/shell/files/game_change.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/window/window.h"
#include "runner/shell/job/shared_block.h"
#include "runner/shell/thread/thread.h"
#include "runner/shell/window/main_window.h"
#include "tests/shell/files_fixture.h"

namespace test_shell_files_game_change {

namespace {

struct ProcessEnded {
    int code;
};

TEST(GameChange, ArgumentsSplitOnBlanksWithQuotesGrouping) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"  -game  data.win ", {"-game", "data.win"}},
        {"-game \"my games/a b.win\" -x", {"-game", "my games/a b.win", "-x"}},
        {"say \\\"hi\\\" \"\"", {"say", "\"hi\"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Game_SplitArguments(c.text), c.args) << c.text;
}

class GameChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_GameChangeHooks;
        SharedRunnerBlock_Shutdown();
        unsetenv(kRunnerBlockHandleVariable);
        SharedRunnerBlock_Init();
        // A game change records the main window's client area in the block the new runner reads.
        Thread_MarkMainThread();
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
        ASSERT_TRUE(Window_Create(1234, 600, MainWindowConfig()));
        SharedRunnerBlock_Get()->clientWidth = 0;  // written again only by the change itself
        g_GameChangeHooks.shutdownRunner = [] { ++shutdowns; };
        g_GameChangeHooks.exitProcess = [](int code) { throw ProcessEnded{code}; };
        shutdowns = 0;
    }
    void TearDown() override {
        g_GameChangeHooks = saved_;
        if (g_MainWindow.window) Window_Destroy(g_MainWindow.window);
        OsWindow_Shutdown();
        SharedRunnerBlock_Shutdown();
        unsetenv(kRunnerBlockHandleVariable);
    }
    static inline int shutdowns = 0;

  private:
    GameChangeHooks saved_;
};

TEST_F(GameChangeTest, NewRunnerTakesOverAndThisOneEnds) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    int code = -1;
    try {
        // The new runner is this test program, running only the child half below.
        Game_Change("", "--gtest_filter=GameChangeChild.TakesOverTheBlock", "");
    } catch (const ProcessEnded& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shutdowns, 1);
    SharedRunnerBlock* b = SharedRunnerBlock_Get();
    EXPECT_EQ(SharedRunnerBlock_ReadTakeOverCounter(), 1);
    EXPECT_EQ(b->clientHeight, 4321);  // written by the child
    EXPECT_NE(console.Text().find("Setting workingdir to "), std::string::npos);
    int status = 0;
    ASSERT_EQ(waitpid(b->newMainThreadId, &status, 0), b->newMainThreadId);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(GameChangeChild, TakesOverTheBlock) {
    if (!std::getenv(kRunnerBlockHandleVariable)) GTEST_SKIP() << "runs only as the started runner";
    SharedRunnerBlock_Shutdown();
    SharedRunnerBlock_Init();
    ASSERT_TRUE(SharedRunnerBlock_WasInherited());
    EXPECT_EQ(std::getenv(kRunnerBlockHandleVariable), nullptr);
    SharedRunnerBlock* b = SharedRunnerBlock_Get();
    EXPECT_EQ(b->clientWidth, 1234);
    b->clientHeight = 4321;
    SharedRunnerBlock_SignalTakeOver();
}

TEST_F(GameChangeTest, ProcessThatCannotStartLeavesTheGameRunning) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    Game_Change("/nonexistent/zorvant-runner", "-game x.win", "");
    EXPECT_EQ(console.Text(), "CreateProcess() failed with error code: 0x2\n");
    EXPECT_EQ(std::getenv(kRunnerBlockHandleVariable), nullptr);
    EXPECT_EQ(shutdowns, 0);
}

}  // namespace

}  // namespace test_shell_files_game_change
