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
// Entries no product code fills yet: the behaviour behind them is not the runner's today.
const EmptyEntry kWaitingForSubsystems[] = {
    {"ViewSetupHooks.maxDisplaySize", "no Part gives a largest display size to clamp to: the room's size is taken whole"},
    {"InstanceWorldHooks.defaultDrawDepth", "no Part sets the layer system's default depth: its unset value 0 is the answer"},
    {"MainWindowHooks.createGamepadPool", "the gamepad layer makes its devices when input starts, not with the window"},
    {"MainWindowHooks.dialogMessage", "dialogs are modal on this platform: no modeless dialog takes window messages"},
    {"RoomWorldHooks.loadSequences", "no Part gives the layout of a room record's own sequence records or what reading them does "
                                     "(the room reader only hands their offset on): a room's sequences are its layers' sequence "
                                     "elements, and zvpack writes the list empty"},
    {"RunHooks.loadSavedGame", "game_load goes through the save-state hooks (applyQueuedLoad): nothing asks for this room change"},
    {"RunHooks.runEndOfGameCode", "no Part fills the list of end-of-game code, so nothing is ever queued"},
    {"PrepareGameSteps.sequencePrepare", "the preparation names the sequences' step and its failure text only; a sequence needs "
                                         "nothing after its chunk is read"},
    {"GCHooks.extraRoots", "no owner installs it yet: unset, the collector adds no roots beyond the game's root set"},
    {"GCHooks.instanceRemoveRoot", "no owner installs it yet: unset, no physics body goes with an instance that stops being a root"},
};
// Entries whose empty answer is the behaviour their header names: the layer's own implementation
// answers, and the entry is there for the one case named.
const EmptyEntry kEmptyByDesign[] = {
    {"CodeDebugInfoHooks.findForCode", "filled only while a debug side file is loaded"},
    {"CodeDebugInfoHooks.sourceForCode", "filled only while a debug side file is loaded"},
    {"ConsoleHooks.debugString", "no debug-output channel on this platform"},
    {"ErrorHooks.variableTablesExist", "the core's variable tables answer"},
    {"EventStageHooks.objectList", "the stages compute their event lists from the object table"},
    {"FrameDriverHooks.reportUnhandled", "the runtime's own report of an uncaught exception"},
    {"InputHooks.clientSize", "the main window's size"},
    {"InputHooks.setMousePosition", "the main window moves the pointer"},
    {"GestureHooks.deviceDown", "the input module's pointer state"},
    {"GestureHooks.deviceRawX", "the input module's pointer state"},
    {"GestureHooks.deviceRawY", "the input module's pointer state"},
    {"MainWindowHooks.runFrame", "the frame driver runs the frame"},
    {"PlatformHooks.spawn", "the platform layer starts the process itself"},
    {"RunHooks.runCode", "the core's code runner"},
    {"ScriptHooks.waitForDebugger", "filled only while a debugger is waited for"},
    {"VMHooks.debugString", "filled only while the debugger evaluates an expression"},
};
// Entries the end-to-end harness fills for itself before start-up (its console and its clock's
// waits), which this process therefore cannot judge.
const char* const kFilledByTheHarness[] = {
    "ConsoleHooks.logLine",
    "TimingSleepHooks.wait",
    "TimingSleepHooks.pumpMessages",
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
