// The runner started on the game's data file, as a player starts it: every entry of every hook table
// (the list is written from the architecture page at build time, so a new table or entry is in it
// at once) holds a function, apart from the entries listed below with their reasons. An entry no
// product code fills hides the behaviour behind it from every test that does not fill it itself.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "tests/architecture/hook_entries.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"

namespace e2e_game_hook_entries {

namespace {

struct EmptyEntry {
    const char* name;  // "Table.entry"
    const char* why;
};
// clang-format off
// Entries no product code fills yet, which only tests fill: the behaviour behind them is not the
// runner's today.
const EmptyEntry kWaitingForSubsystems[] = {
    {"ViewSetupHooks.maxDisplaySize", "nothing gives a largest display size to clamp to: the room's size is taken whole"},
    {"RunHooks.loadSavedGame", "game_load goes through the save-state hooks (applyQueuedLoad): nothing asks for this room change"},
    {"RunHooks.runEndOfGameCode", "nothing fills the list of end-of-game code, so nothing is ever queued"},
    {"PrepareGameSteps.sequencePrepare", "the preparation names the sequences' step and its failure text only; a sequence needs "
                                         "nothing after its chunk is read"},
};
// Entries whose empty answer is the behaviour their header names: filled only while the one case
// named lasts, or kept for a test because the layer's own answer ends the process or the game.
const EmptyEntry kEmptyByDesign[] = {
    {"CodeDebugInfoHooks.findForCode", "filled only while a debug side file is loaded"},
    {"CodeDebugInfoHooks.sourceForCode", "filled only while a debug side file is loaded"},
    {"ConsoleHooks.debugString", "no debug-output channel on this platform"},
    {"ErrorHooks.variableTablesExist", "the core's variable tables answer; tests before a game's load stand in"},
    {"FrameDriverHooks.reportUnhandled", "the runtime's own report of an uncaught exception, which ends the process"},
    {"PlatformHooks.spawn", "the platform starts the program itself; tests catch what it would start"},
    {"ScriptHooks.waitForDebugger", "filled only while a debugger is waited for"},
    {"VMHooks.debugString", "filled only while the debugger evaluates an expression"},
};
// Entries the end-to-end harness fills for itself before start-up (its console, its clock's waits
// and its memo of decoded images), which this process therefore cannot judge.
const char* const kFilledByTheHarness[] = {
    "ConsoleHooks.logLine",
    "TimingSleepHooks.wait",
    "TimingSleepHooks.pumpMessages",
    "QoifDecodeMemo.find",
    "QoifDecodeMemo.keep",
};
// clang-format on

TEST(GameHookEntries, TheRunnerStartedOnTheGameLeavesNoEntryEmptyButThoseListed) {
    E2EHarness h(ContentGame_RealGame());
    ASSERT_TRUE(h.Start()) << h.ConsoleText();
    h.RunFrames(3);
    std::set<std::string> listed;
    const auto list = [&](const auto& entries) {
        for (const EmptyEntry& e : entries) {
            EXPECT_NE(std::string(e.why), "") << e.name;
            listed.insert(e.name);
        }
    };
    list(kWaitingForSubsystems);
    list(kEmptyByDesign);
    const std::set<std::string> harness(std::begin(kFilledByTheHarness), std::end(kFilledByTheHarness));
    std::set<std::string> known;
    std::string empty, filled;
    for (const HookEntry& e : HookEntries()) {
        const std::string name = std::string(e.table) + "." + e.entry;
        known.insert(name);
        if (harness.count(name)) continue;
        if (!e.filled() && !listed.count(name)) empty += "\n  " + name;
        if (e.filled() && listed.count(name)) filled += "\n  " + name;
    }
    EXPECT_GT(known.size(), 400u) << "the entries were not listed";
    EXPECT_TRUE(empty.empty()) << "hook entries the runner leaves empty:" << empty;
    EXPECT_TRUE(filled.empty()) << "filled now, take them off the lists:" << filled;
    for (const std::string& name : listed) EXPECT_EQ(known.count(name), 1u) << name << " is no hook entry";
    for (const std::string& name : harness) EXPECT_EQ(known.count(name), 1u) << name << " is no hook entry";
}

}  // namespace

}  // namespace e2e_game_hook_entries
