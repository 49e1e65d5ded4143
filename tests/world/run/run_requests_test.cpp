// The room-change requests the room and game built-ins make, and the frame end's handling of the
// codes they leave.
#include "tests/core/error/raise_capture.h"
#include "tests/world/run/run_fixture.h"

namespace test_world_run_requests {

namespace {

class RunRequestTest : public RunWorld {
  protected:
    void SetUp() override {
        RunWorld::SetUp();
        Finish();
        for (int i = 0; i < 3; ++i) AddRoom();
        SetOrder({2, 0, 1});
    }
};

TEST_F(RunRequestTest, RequestsSetTheCodeOrRaiseTheirErrors) {
    struct Case {
        const char* name;
        int32_t current, codeBefore;
        void (*request)();
        int32_t codeAfter;
        const char* error;  // null: none raised
        const char* line;   // null: no console line expected
    } cases[] = {
        {"goto", 2, -1, [] { Room_RequestGoto(1); }, 1, nullptr, nullptr},
        {"goto replaces a pending room", 2, 0, [] { Room_RequestGoto(1); }, 1, nullptr, nullptr},
        {"goto missing", 2, -1, [] { Room_RequestGoto(7); }, -400, "Unexisting room number: 7", nullptr},
        {"goto negative", 2, -1, [] { Room_RequestGoto(-3); }, -400, "Unexisting room number: -3", nullptr},
        {"goto while ending", 2, -100, [] { Room_RequestGoto(1); }, -100, nullptr,
         "Unable to change room when exiting the game"},
        {"goto after abort", 2, -400, [] { Room_RequestGoto(1); }, -400, nullptr,
         "Unable to change room when exiting the game"},
        {"next", 2, -1, Room_GotoNext, 0, nullptr, nullptr},
        {"next of the middle", 0, -1, Room_GotoNext, 1, nullptr, nullptr},
        {"next of the last", 1, -1, Room_GotoNext, -400, "Moving to next room after the last room.", nullptr},
        {"previous", 1, -1, Room_GotoPrevious, 0, nullptr, nullptr},
        {"previous of the first", 2, -1, Room_GotoPrevious, -400,
         "Moving to previous room before the first room.", nullptr},
        {"restart", 2, -1, Game_RequestRestart, -200, nullptr, nullptr},
        {"end", 2, -1, Game_End, -100, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        RaiseCapture capture;
        g_Run.currentRoomIndex = c.current;
        RoomChangeCode = c.codeBefore;
        lines.clear();
        const bool raised = capture.Raises(c.request);
        EXPECT_EQ(RoomChangeCode, c.codeAfter) << c.name;
        EXPECT_EQ(raised, c.error != nullptr) << c.name;
        if (c.error && raised) {
            EXPECT_EQ(capture.last.message, c.error) << c.name;
        }
        if (c.line) {
            EXPECT_TRUE(HasLine(c.line)) << c.name;
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
}

TEST_F(RunRequestTest, ARestartIsNoticedThroughTheDebuggerHookAlone) {
    static int notices = 0;
    notices = 0;
    g_RunHooks.debugRestartNotice = [] { ++notices; };
    lines.clear();
    Game_RequestRestart();
    g_RunHooks.debugRestartNotice = nullptr;
    EXPECT_EQ(RoomChangeCode, kRoomChangeRestart);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(RunRequestTest, GameEndRunsTheEndOfGameCodeUnderTheEndingFlag) {
    static bool sawFlag = false;
    static int ran = 0;
    sawFlag = false;
    ran = 0;
    g_RunHooks.runEndOfGameCode = [] {
        ++ran;
        sawFlag = g_Run.gameEnding;
    };
    Game_End();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(sawFlag);
    EXPECT_FALSE(g_Run.gameEnding);
    EXPECT_EQ(RoomChangeCode, kRoomChangeEndGame);

    // A debugger holding the game keeps it running.
    RoomChangeCode = kRoomChangeNone;
    g_RunHooks.debuggerStopped = [] { return true; };
    Game_End();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(RoomChangeCode, kRoomChangeNone);
}

TEST_F(RunRequestTest, FrameEndActsOnEachCode) {
    static std::string loaded;
    loaded.clear();
    g_RunHooks.loadSavedGame = [](const char* name) {
        loaded = name;
        return true;
    };
    g_Run.pendingLoadFile = "save.dat";
    RoomChangeCode = kRoomChangeLoadGame;
    EXPECT_FALSE(Run_HandleRoomChange());
    EXPECT_EQ(loaded, "save.dat");
    EXPECT_EQ(RoomChangeCode, kRoomChangeNone);

    EXPECT_FALSE(Run_HandleRoomChange());

    ASSERT_TRUE(Run_GameStart());
    EXPECT_EQ(g_Run.currentRoomIndex, 2);
    RoomChangeCode = 1;
    EXPECT_FALSE(Run_HandleRoomChange());
    EXPECT_EQ(g_Run.currentRoomIndex, 1);

    // A stray code naming no room ends the game instead of entering it.
    RoomChangeCode = 9;
    EXPECT_TRUE(Run_HandleRoomChange());
    EXPECT_FALSE(g_Run.running);

    for (int32_t code : {kRoomChangeEndGame, kRoomChangeAbort}) {
        g_Run.running = true;
        RoomChangeCode = code;
        EXPECT_TRUE(Run_HandleRoomChange());
        EXPECT_FALSE(g_Run.running);
    }
}

}  // namespace

}  // namespace test_world_run_requests
