// A blocking dialog while an IDE is attached: the link is served on its own thread while the main
// thread waits, the IDE hears that a modal dialog is showing, and the console lines the game wrote
// reach the IDE as its console echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "runner/shell/datafile/game_data.h"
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

// How many queued lines of kind 1 a status answer carries with the text.
int GeneralLines(const std::vector<uint8_t>& answer, const std::string& text) {
    PacketReader r(answer.data(), answer.size());
    r.Skip(12 + 8);
    const uint32_t samples = r.U32();
    r.Skip(4 * size_t{samples} + 4 + 4 + 8);
    uint16_t lines = 0;
    r.Read(&lines);
    int found = 0;
    for (uint16_t i = 0; i < lines && !r.Failed(); ++i) {
        uint16_t kind = 0;
        r.Read(&kind);
        std::string line;
        r.String(&line);
        if (kind == 1 && line == text) ++found;
    }
    return r.Failed() ? -1 : found;
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(DebugModalE2E, TheLinkIsServedWhileABlockingDialogWaits) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e modal";
    setup.releaseFlag = 0;  // the link may attach
    auto harness = StartWithLink(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    client.Send(2);
    ASSERT_EQ(harness->RunFrames(2), 2);
    ASSERT_FALSE(client.Receive().empty());
    ASSERT_TRUE(Debug_IsDebuggerConnected());

    g_client = &client;
    g_statusWhileOpen.clear();
    Dialog_SetDriver(&kIdeDriver);
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        Call(self, "show_debug_message", {Val("a line for the echo")});
        Call(self, "show_message", {Val("hello")});
    }));
    g_client = nullptr;
    ASSERT_FALSE(g_statusWhileOpen.empty()) << "no answer while the dialog was open";
    EXPECT_EQ(GeneralLines(g_statusWhileOpen, "Show modal dialog"), 1);
    EXPECT_TRUE(Holds(g_statusWhileOpen, "a line for the echo"));
    // The game goes on once the dialog closed.
    EXPECT_EQ(harness->RunFrames(2), 2);
}

}  // namespace

}  // namespace e2e_debug_modal
