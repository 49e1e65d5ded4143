// A blocking dialog while an IDE is attached: the link is served on its own thread while the main
// thread waits, the IDE hears that a modal dialog is showing, and the console lines the game wrote
// reach the IDE as its console echo. A show_error that comes back is told to the IDE too, and a
// resume from the IDE brings the game's window to the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/error/error.h"
#include "runner/debug/debug_link.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/debug_client.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_debug_modal {

namespace {

using namespace debug_client;

TestClient* g_client = nullptr;
std::vector<uint8_t> g_statusWhileOpen;

// The dialog stays open until the IDE's status request was answered: only a thread other than the
// waiting main thread can answer it.
bool AskWhileTheIdeAsks(const DialogRequest&, DialogAnswer*) {
    g_client->Send(1, StatusRequest());
    g_statusWhileOpen = g_client->Receive();
    return true;
}
int ChooseNothing(const std::string&, const std::string&, const char* const*, int) {
    return 0;
}
const DialogDriver kIdeDriver{"ide", ChooseNothing, AskWhileTheIdeAsks, false};

// How many queued lines of kind 1 (general output) a status answer carries with the text.
int GeneralLines(const std::vector<uint8_t>& answer, const std::string& text) {
    return QueuedLines(answer, text, 1);
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A probe game with an IDE attached that has read the game data; null when it could not be.
std::unique_ptr<E2EHarness> StartAttached(const char* displayName, std::unique_ptr<TestClient>* client) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = displayName;
    setup.releaseFlag = 0;  // the link may attach
    auto harness = StartWithLink(ProbeGameOptions(StepProbe_Table(), setup));
    if (!harness) {
        ADD_FAILURE() << GameData_LastError().message;
        return nullptr;
    }
    *client = std::make_unique<TestClient>(Debug_ListeningPort());
    if (!(*client)->Connected()) return nullptr;
    (*client)->Send(2);
    if (harness->RunFrames(2) != 2 || (*client)->Receive().empty()) return nullptr;
    return harness;
}

TEST(DebugModalE2E, TheLinkIsServedWhileABlockingDialogWaits) {
    std::unique_ptr<TestClient> attached;
    auto harness = StartAttached("e2e modal", &attached);
    ASSERT_NE(harness, nullptr);
    TestClient& client = *attached;
    ASSERT_TRUE(Debug_IsDebuggerConnected());

    g_client = &client;
    g_statusWhileOpen.clear();
    Dialog_SetDriver(&kIdeDriver);
    bool breakAfterDialog = true;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        Call(self, "show_debug_message", {Val("a line for the echo")});
        g_VMDebugger.breakRequest = true;  // a break asked for before the dialog
        Call(self, "show_message", {Val("hello")});
        breakAfterDialog = g_VMDebugger.breakRequest;
    }));
    g_client = nullptr;
    EXPECT_FALSE(breakAfterDialog) << "the served dialog drops an earlier break request";
    ASSERT_FALSE(g_statusWhileOpen.empty()) << "no answer while the dialog was open";
    EXPECT_EQ(GeneralLines(g_statusWhileOpen, "Show modal dialog"), 1);
    EXPECT_TRUE(Holds(g_statusWhileOpen, "a line for the echo"));
    // The game goes on once the dialog closed.
    EXPECT_EQ(harness->RunFrames(2), 2);
}

TEST(DebugModalE2E, AShowErrorThatComesBackIsToldToTheIdeAndAResumeBringsTheWindowBack) {
    std::unique_ptr<TestClient> attached;
    auto harness = StartAttached("e2e show error", &attached);
    ASSERT_NE(harness, nullptr);
    TestClient& client = *attached;

    // A script can catch show_error: its text is the message as it stands, not a format.
    std::string caught;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        caught = ErrorOf([&] { Call(self, "show_error", {Val("100% done, %s %d"), Val(0)}); });
    }));
    EXPECT_EQ(caught, "100% done, %s %d");
    // Where no script can catch it the error form takes it and show_error returns: the IDE hears of it.
    const auto tablesExist = g_ErrorHooks.variableTablesExist;
    const bool dialogs = g_ErrorDialogsEnabled;
    g_ErrorHooks.variableTablesExist = [] { return false; };
    g_ErrorDialogsEnabled = false;
    ASSERT_TRUE(StepProbe_Run(*harness, [&](CInstance* self) {
        Call(self, "show_error", {Val("shown, not thrown"), Val(0)});
    }));
    g_ErrorHooks.variableTablesExist = tablesExist;
    g_ErrorDialogsEnabled = dialogs;
    EXPECT_TRUE(harness->ConsoleHas("shown, not thrown"));
    client.Send(1, StatusRequest());
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_EQ(GeneralLines(client.Receive(), "Show error"), 1);

    // Resumed from the IDE, a window the player had hidden comes back in front.
    OsWindow* window = g_MainWindow.window;
    ASSERT_NE(window, nullptr);
    // The window's record follows the window's own events, read each frame.
    OsWindow_SetVisible(window, false);
    Debug_SetPaused(true);
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_FALSE(window->visible);
    Debug_SetPaused(false);  // what the IDE's resume request runs
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_TRUE(window->visible);
}

}  // namespace

}  // namespace e2e_debug_modal
