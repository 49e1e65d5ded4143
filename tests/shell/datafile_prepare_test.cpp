// Game preparation runs its steps in order and stops at the first that fails, showing its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/script/script.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/core/console_lines.h"

namespace test_shell_datafile_prepare {

namespace {

std::vector<std::string> g_order;
bool g_objectsFail = false;

PrepareGameSteps RecordingSteps() {
    PrepareGameSteps s;
    s.audioInit = [] { return g_order.push_back("audio"), true; };
    s.gamepadInit = [] { g_order.push_back("gamepad"); };
    // The scripts' own step is seen through the method prototype it makes.
    s.gamePrepare = [] { g_order.push_back(Script_MethodPrototype() ? "scripts" : "game"); };
    s.timeLinePrepare = [] {
        if (Script_MethodPrototype()) g_order.push_back("scripts");
        return g_order.push_back("timelines"), true;
    };
    s.objectPrepare = [] { return g_order.push_back("objects"), !g_objectsFail; };
    s.roomPrepare = [] { return g_order.push_back("rooms"), false; };  // its answer is not checked
    s.sequencePrepare = [] { return g_order.push_back("sequences"), true; };
    return s;
}

TEST(PrepareGame, StepsRunInOrderAndAFailureStopsWithItsMessage) {
    ConsoleCapture console;
    GameData_SetPrepareSteps(RecordingSteps());
    Script_Free();
    g_order.clear();
    g_objectsFail = false;
    GameData_ClearError();
    EXPECT_TRUE(PrepareGame());
    EXPECT_EQ(g_order, (std::vector<std::string>{"audio", "gamepad", "game", "scripts", "timelines",
                                                 "objects", "rooms", "sequences"}));
    EXPECT_FALSE(console.Has("Failed"));

    g_order.clear();
    Script_Free();
    g_objectsFail = true;
    EXPECT_FALSE(PrepareGame());
    EXPECT_EQ(g_order.back(), "objects");
    EXPECT_EQ(console.lines.back(), "Failed to compile the actions in the objects.\n");
    // Start-up shows a fatal failure's message in a message box.
    EXPECT_TRUE(GameData_LastError().fatal);
    EXPECT_EQ(GameData_LastError().message, "Failed to compile the actions in the objects.");
    GameData_SetPrepareSteps({});
    GameData_ClearError();
    Script_Free();
}

}  // namespace

}  // namespace test_shell_datafile_prepare
