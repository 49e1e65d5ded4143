// A peer over loopback evaluates watches and sets a conditional breakpoint on a game whose code is
// bytecode made by zvpack: the watches answer at once (a damaged one answers "Unable to evaluate"),
// and the game stops only where the condition holds, with the watch reading the paused frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

E2EOptions CountingGame() {
    ProbeGameSetup setup;
    setup.displayName = "e2e watches";
    setup.releaseFlag = 0;  // the debugger may attach
    setup.bytecode = {{"bc_create", kCreate, 0, 0}, {"bc_step", kStep, 0, 0}};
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

TEST(BytecodeWatchesE2E, APeerWatchesValuesAndStopsTheGameWhereItsConditionHolds) {
    auto harness = StartWithLink(CountingGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    client.Send(2);
    ASSERT_EQ(harness->RunFrames(2), 2);
    const GameDataAnswer game = ReadGameData(client.Receive());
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

}  // namespace

}  // namespace e2e_bytecode_watches
