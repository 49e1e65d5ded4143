// The collector's controls and the game speed from scripts, run by the whole runner: a requested
// collection happens even while collection is off, and speeds are set in either unit.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/gc/collector.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_speed {

namespace {

using namespace zv;

CompiledNameEntry v_frame{"frame", -1};
CompiledNameEntry v_fps{"speed_fps", -1};
CompiledNameEntry v_fpsAfterBadType{"fps_after_bad_type", -1};
CompiledNameEntry v_budget{"budget", -1};
CompiledNameEntry v_gens{"gens", -1};
CompiledNameEntry v_before{"before", -1};
CompiledNameEntry v_afterRequest{"after_request", -1};
CompiledNameEntry v_later{"later", -1};
ScriptBuiltin f_game_set_speed("game_set_speed");
ScriptBuiltin f_game_get_speed("game_get_speed");
ScriptBuiltin f_gc_target_frame_time("gc_target_frame_time");
ScriptBuiltin f_gc_get_target_frame_time("gc_get_target_frame_time");
ScriptBuiltin f_gc_enable("gc_enable");
ScriptBuiltin f_gc_collect("gc_collect");
ScriptBuiltin f_gc_get_stats("gc_get_stats");
ScriptBuiltin f_struct_get("struct_get");
ScriptBuiltin f_array_length("array_length");

Value GcFrame() {
    return Call(f_struct_get, Call(f_gc_get_stats), "gc_frame");
}

// Step:
//   frame += 1;
//   frame 1: game_set_speed(16666, 1); speed_fps = game_get_speed(0); game_set_speed(30, 2);
//            fps_after_bad_type = game_get_speed(0); gc_target_frame_time(-5);
//            budget = gc_get_target_frame_time(); gens = array_length(gc_get_stats().num_objects_in_generation);
//            gc_enable(false); before = gc_get_stats().gc_frame; gc_collect();
//   frame 2: after_request = gc_get_stats().gc_frame;
//   frame 4: later = gc_get_stats().gc_frame; gc_enable(true);
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self[v_frame] = (self[v_frame].Get().IsUndefined() ? Value(0) : self[v_frame].Get()) + 1;
    const double frame = self[v_frame].Get().Real();
    if (frame == 1) {
        Line(2);
        Call(f_game_set_speed, 16666, 1);
        self[v_fps] = Call(f_game_get_speed, 0);
        Call(f_game_set_speed, 30, 2);
        self[v_fpsAfterBadType] = Call(f_game_get_speed, 0);
        Line(3);
        Call(f_gc_target_frame_time, -5);
        self[v_budget] = Call(f_gc_get_target_frame_time);
        self[v_gens] = Call(f_array_length, Call(f_struct_get, Call(f_gc_get_stats), "num_objects_in_generation"));
        Line(4);
        Call(f_gc_enable, false);
        self[v_before] = GcFrame();
        Call(f_gc_collect);
    } else if (frame == 2) {
        Line(5);
        self[v_afterRequest] = GcFrame();
    } else if (frame == 4) {
        Line(6);
        self[v_later] = GcFrame();
        Call(f_gc_enable, true);
    }
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_game_set_speed.entry,
                                             &f_game_get_speed.entry,
                                             &f_gc_target_frame_time.entry,
                                             &f_gc_get_target_frame_time.entry,
                                             &f_gc_enable.entry,
                                             &f_gc_collect.entry,
                                             &f_gc_get_stats.entry,
                                             &f_struct_get.entry,
                                             &f_array_length.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_frame,  &v_fps,    &v_fpsAfterBadType, &v_budget, &v_gens,
                                             &v_before, &v_afterRequest, &v_later,     nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 8, 8};

TEST(SpeedE2E, CollectorControlsAndGameSpeed) {
    ProbeGameSetup setup;
    setup.displayName = "e2e speed";
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_TRUE(g_GCSettings.enabled) << "the collector runs in this harness";
    const int64_t savedBudget = g_GCSettings.timeBudget;
    ASSERT_EQ(harness->RunFrames(4), 4);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_NEAR(harness->InstanceReal(probe, "speed_fps"), 60.0024, 0.001);
    EXPECT_NEAR(harness->InstanceReal(probe, "fps_after_bad_type"), 60.0024, 0.001);
    EXPECT_EQ(harness->InstanceReal(probe, "budget"), 0);
    EXPECT_EQ(harness->InstanceReal(probe, "gens"), 5);
    const double before = harness->InstanceReal(probe, "before");
    const double afterRequest = harness->InstanceReal(probe, "after_request");
    EXPECT_GT(afterRequest, before) << "a requested collection runs while collection is off";
    EXPECT_EQ(harness->InstanceReal(probe, "later"), afterRequest) << "nothing more while off";
    g_GCSettings.timeBudget = savedBudget;
}

}  // namespace

}  // namespace e2e_speed
