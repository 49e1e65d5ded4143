// A peer over loopback evaluates watches and sets a conditional breakpoint on a game whose code is
// bytecode made by zvpack: the watches answer at once (a damaged one answers "Unable to evaluate"),
// and the game stops only where the condition holds, with the watch reading the paused frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "runner/shell/datafile/game_data.h"
#include "tests/debug/expression_writer.h"
#include "tests/e2e/debug_client.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace e2e_bytecode_watches {

namespace {

using namespace debug_client;

// Create: n = 0. Step: n += 1, with an element store through a nested reference on the way:
// grid[1][n mod 3] = n.
const char* kCreate = "push.i 0\nconv.i.v\npop.v.v self.n\nexit.i";
const char* kStep = R"(
    push.v self.n
    push.i 1
    add.i.v
    pop.v.v self.n
    push.v self.n
    push.i 0
    conv.i.v
    push.i 0
    pop.v.v self.grid[]
    push.v self.grid
    push.i 1
    break -4
    push.v self.n
    push.i 3
    mod.i.v
    conv.v.i
    break -3
    exit.i
)";

const CompiledFunctionTable kNoFunctions{nullptr, 0};

E2EOptions CountingGame(const std::string& create = kCreate, const std::string& step = kStep) {
    ProbeGameSetup setup;
    setup.displayName = "e2e watches";
    setup.releaseFlag = 0;  // the debugger may attach
    setup.bytecode = {{"bc_create", create, 0, 0}, {"bc_step", step, 0, 0}};
    setup.probeEvents.resize(4);
    setup.probeEvents[0] = {{0, 0}};
    setup.probeEvents[3] = {{0, 1}};
    return ProbeGameOptions(kNoFunctions, setup);
}

PacketWriter Watches(const std::vector<std::pair<uint32_t, std::string>>& watches) {
    PacketWriter request;
    request.WriteU32(static_cast<uint32_t>(watches.size()));
    for (const auto& [id, text] : watches) {
        request.WriteU32(id);
        std::string why;
        EXPECT_TRUE(Debug_WriteTestExpression(&request, "w", text, true, &why)) << why;
    }
    return request;
}

// The game's data as the IDE asks for it first, answered over the first two frames.
GameDataAnswer GameDataAfterTwoFrames(E2EHarness& harness, TestClient& client) {
    client.Send(2);
    if (harness.RunFrames(2) != 2) return GameDataAnswer{};
    return ReadGameData(client.Receive());
}

TEST(BytecodeWatchesE2E, APeerWatchesValuesAndStopsTheGameWhereItsConditionHolds) {
    auto harness = StartWithLink(CountingGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    const GameDataAnswer game = GameDataAfterTwoFrames(*harness, client);
    ASSERT_TRUE(game.ok);
    ASSERT_NE(game.stepCode, 0u);
    CInstance* counter = harness->FirstInstance("obj_probe");
    ASSERT_NE(counter, nullptr);

    // Between frames no script runs: the watches see the scratch instance, and a damaged or
    // endless one fails alone.
    client.Send(10, Watches({{1, "push.i 2\npush.i 3\nadd.i.i\nret.i"},
                             {2, "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s"},
                             {3, "popz.v\nret.i"},
                             {4, "top:\nb top"}}));
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_EQ(Debug_ReadTestWatchAnswer(client.Receive()),
              (std::vector<std::string>{"1=5", "2=abcd", "3=Unable to evaluate", "4=Unable to evaluate"}));

    // Stop in the Step event only when n reaches target.
    const double target = harness->InstanceReal(counter, "n") + 3;
    PacketWriter condition;
    std::string why;
    ASSERT_TRUE(Debug_WriteTestExpression(&condition, "c",
                                          "push.v self.n\npush.i " + std::to_string(static_cast<int>(target)) +
                                              "\ncmp.i.v eq\nret.b",
                                          false, &why))
        << why;
    client.Send(9, BreakpointRequest(game.stepCode, true, condition.Bytes()));
    bool sawPause = false;
    std::vector<std::string> paused;
    std::thread ide([&] {
        sawPause = StatusUntilPaused(client);
        if (!sawPause) return;
        // The held frame's self is the counter.
        client.Send(10, Watches({{7, "push.v self.n\nret.v"},
                                 {8, "push.v self.grid\npush.i 1\nbreak -2\npush.i 2\nbreak -2\nret.v"}}));
        paused = Debug_ReadTestWatchAnswer(client.Receive());
        RemoveBreakpointAndResume(client, game.stepCode);
    });
    ASSERT_EQ(harness->RunFrames(6), 6);
    ide.join();
    ASSERT_TRUE(sawPause);
    // Held before the Step that moves n past target; grid[1][2] holds the last n of the form 3k + 2.
    const int n = static_cast<int>(target);
    const int lastTwo = n - (n - 2) % 3;  // the last n of the form 3k + 2
    EXPECT_EQ(paused, (std::vector<std::string>{"7=" + std::to_string(n), "8=" + std::to_string(lastTwo)}));
    EXPECT_EQ(harness->InstanceReal(counter, "n"), target - 3 + 6);
}

// The breakpoints live in the watch table: 255 of its records take an instruction each and a
// further one is dropped until a record is freed. The breakpoint on the Step event's first
// instruction counts its visits in its condition (which never holds, so the game is never held).
TEST(BytecodeWatchesE2E, TheBreakpointTableTakesTwoHundredFiftyFiveInstructions) {
    // n += 1, then 300 instructions no run reaches.
    std::string step = "push.v self.n\npush.i 1\nadd.i.v\npop.v.v self.n\nexit.i\n";
    for (int i = 0; i < 150; ++i) step += "pushi 1\npopz.i\n";
    auto harness = StartWithLink(CountingGame(
        "push.i 0\nconv.i.v\npop.v.v self.n\npush.i 0\nconv.i.v\npop.v.v self.visits\nexit.i", step));
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    const GameDataAnswer game = GameDataAfterTwoFrames(*harness, client);
    ASSERT_TRUE(game.ok);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);

    PacketWriter counting;
    std::string why;
    ASSERT_TRUE(Debug_WriteTestExpression(
        &counting, "c", "push.v self.visits\npush.i 1\nadd.i.v\npop.v.v self.visits\npush.i 0\nret.b", false,
        &why))
        << why;
    const uint64_t deadCode = game.stepCode + 32;  // the instructions after exit.i, 4 bytes each
    auto request = [&](const std::vector<std::pair<uint64_t, bool>>& entries) {
        PacketWriter w;
        w.WriteU32(static_cast<uint32_t>(entries.size() + 1));
        for (const auto& [address, add] : entries) {
            w.WriteU64(address);
            w.WriteU32(add ? 1 : 0);
            w.WriteU32(0);
        }
        w.WriteU64(game.stepCode);
        w.WriteU32(1);
        w.WriteU32(static_cast<uint32_t>(counting.Bytes().size()));
        w.WriteBytes(counting.Bytes().data(), counting.Bytes().size());
        return w;
    };
    std::vector<std::pair<uint64_t, bool>> dead;
    for (uint64_t k = 0; k < 255; ++k) dead.emplace_back(deadCode + 4 * k, true);
    client.Send(9, request(dead));
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "visits"), 0);
    // One record freed: the Step's breakpoint now takes it.
    client.Send(9, request({{deadCode, false}}));
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_GE(harness->InstanceReal(probe, "visits"), 2);
    EXPECT_GE(harness->InstanceReal(probe, "n"), 7);
}

}  // namespace

}  // namespace e2e_bytecode_watches
