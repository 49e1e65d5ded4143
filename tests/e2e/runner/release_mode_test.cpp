// Release mode from a script: grid cells outside the grid stop writing console lines and the cell
// built-ins switch to their fast forms, which still never reach outside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/support/release_mode.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_release_mode {

namespace {

using namespace zv;

CompiledNameEntry v_outside{"outside", -1};
CompiledNameEntry v_inside{"inside", -1};
ScriptBuiltin f_ds_grid_create("ds_grid_create");
ScriptBuiltin f_ds_grid_get("ds_grid_get");
ScriptBuiltin f_ds_grid_set("ds_grid_set");
ScriptBuiltin f_zvl_release_mode("zvl_release_mode");
ScriptBuiltin f_typeof("typeof");

// Step, once:
//   var g = ds_grid_create(2, 2); ds_grid_get(g, 5, 5);
//   zvl_release_mode(true); outside = typeof(ds_grid_get(g, 5, 5)); ds_grid_set(g, 9, 9, 1);
//   ds_grid_set(g, 1, 1, 7); inside = ds_grid_get(g, 1, 1); zvl_release_mode(false);
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (!self[v_inside].Get().IsUndefined()) return;
    const Value g = Call(f_ds_grid_create, 2, 2);
    Call(f_ds_grid_get, g, 5, 5);
    Line(2);
    Call(f_zvl_release_mode, true);
    self[v_outside] = Call(f_typeof, Call(f_ds_grid_get, g, 5, 5));
    Call(f_ds_grid_set, g, 9, 9, 1);
    Line(3);
    Call(f_ds_grid_set, g, 1, 1, 7);
    self[v_inside] = Call(f_ds_grid_get, g, 1, 1);
    Call(f_zvl_release_mode, false);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_ds_grid_create.entry, &f_ds_grid_get.entry, &f_ds_grid_set.entry,
                                             &f_zvl_release_mode.entry, &f_typeof.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_outside, &v_inside, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 2, 2};

TEST(ReleaseModeE2E, GridCellsOutsideTheGridAreQuietAndSafe) {
    ProbeGameSetup setup;
    setup.displayName = "e2e release mode";
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const auto& lines = harness->ConsoleLines();
    const auto outOfBounds = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("index out of bounds") != std::string::npos;
    });
    EXPECT_EQ(outOfBounds, 1);  // only the read made before release mode
    EXPECT_EQ(harness->InstanceString(probe, "outside"), "undefined");
    EXPECT_EQ(harness->InstanceReal(probe, "inside"), 7);
    EXPECT_FALSE(Run_GetReleaseMode());
}

// The argument of zvl_release_mode keeps the checks on only below one half: 0.5 and a NaN turn
// release mode on.
Value g_switchArgument;
bool g_switched = false;

// Step, once: zvl_release_mode(<the test's argument>).
void SwitchStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (g_switched) return;
    g_switched = true;
    Call(f_zvl_release_mode, g_switchArgument);
}

const CompiledFunctionDef kSwitchDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&SwitchStep)}};
CompiledNameEntry* const kSwitchFunctionNames[] = {&f_zvl_release_mode.entry, nullptr};
CompiledNameEntry* const kNoVariableNames[] = {nullptr};
const CompiledFunctionTable kSwitchTable{kSwitchDefs, 1, kSwitchFunctionNames, kNoVariableNames, 0, 0};

TEST(ReleaseModeE2E, OnlyAnArgumentBelowOneHalfKeepsTheChecksOn) {
    struct Case {
        const char* name;
        Value argument;
        bool releaseMode;
    };
    const std::vector<Case> cases = {
        {"0.5", Value(0.5), true},    {"NaN", Value(std::numeric_limits<double>::quiet_NaN()), true},
        {"0", Value(0.0), false},     {"-3", Value(-3.0), false},
        {"0.49", Value(0.49), false}, {"1", Value(1.0), true},
        {"true", Value(true), true},  {"false", Value(false), false},
    };
    for (const Case& c : cases) {
        Run_SetReleaseMode(!c.releaseMode);
        g_switchArgument = c.argument;
        g_switched = false;
        ProbeGameSetup setup;
        setup.displayName = "e2e release mode switch";
        auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kSwitchTable, setup));
        ASSERT_TRUE(harness->Start());
        ASSERT_EQ(harness->RunFrames(1), 1);
        EXPECT_TRUE(g_switched);
        EXPECT_EQ(Run_GetReleaseMode(), c.releaseMode) << c.name;
    }
    g_switchArgument = Value();
    Run_SetReleaseMode(false);
}

}  // namespace

}  // namespace e2e_release_mode
