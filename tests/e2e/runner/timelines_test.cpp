// Timelines made by scripts in a running game: added, named, given moments, run by an instance,
// cleared and deleted through the timeline built-ins.
#include <gtest/gtest.h>

#include <memory>

#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_timelines {

namespace {

int g_ticks = 0, g_tocks = 0;

RValue* ScrTick(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_ticks;
    return result;
}

RValue* ScrTock(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_tocks;
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Script_scr_tick", AsCompiled(&ScrTick)},
                                     {"zvl_Script_scr_tock", AsCompiled(&ScrTock)}};
const CompiledFunctionTable kTable{kDefs, 3};

Val TimelineRef(int index) {
    return Val::Kind(VALUE_REF, (uint64_t{REFTYPE_TIMELINE} << 32) | static_cast<uint32_t>(index));
}

}  // namespace

TEST(TimelinesE2E, ScriptsBuildTimelinesThatInstancesRun) {
    StepProbe_Reset();
    g_ticks = 0;
    g_tocks = 0;
    ProbeGameSetup setup;
    setup.displayName = "e2e timelines";
    setup.scripts = {ScriptInfo{"scr_tick", 1, false}, ScriptInfo{"scr_tock", 2, false}};
    E2EHarness h(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        Val first = Call(self, "timeline_add");
        Val second = Call(self, "timeline_add");
        ASSERT_EQ(first.Kind(), VALUE_REF);
        EXPECT_EQ(first.Real(), 0);
        EXPECT_EQ(second.Real(), 1);
        EXPECT_EQ(Call(self, "timeline_get_name", {second}).Text(), "__newtimeline1");
        EXPECT_EQ(Call(self, "timeline_get_name", {Val(7)}).Text(), "<undefined>");
        EXPECT_EQ(Call(self, "timeline_exists", {Val(-1)}).Real(), 0);
        EXPECT_EQ(Call(self, "timeline_exists", {Val()}).Real(), 0);
        EXPECT_EQ(Call(self, "timeline_exists", {first}).Real(), 1);

        // Steps 30, 10, 20; a second script at 10 takes the place of the first there.
        const Val tick(100000), tock(100001);
        for (int step : {30, 10, 20}) Call(self, "timeline_moment_add_script", {first, Val(step), tick});
        Call(self, "timeline_moment_add_script", {first, Val(10), tock});
        EXPECT_EQ(Call(self, "timeline_size", {first}).Real(), 3);
        EXPECT_EQ(Call(self, "timeline_max_moment", {first}).Real(), 30);
        EXPECT_EQ(Call(self, "timeline_size", {second}).Real(), 0);
        EXPECT_EQ(Call(self, "timeline_max_moment", {second}).Real(), 0);

        Call(self, "timeline_moment_add_script", {second, Val(1), tick});
        Call(self, "timeline_clear", {second});
        EXPECT_EQ(Call(self, "timeline_size", {second}).Real(), 0);
        EXPECT_EQ(Call(self, "timeline_delete", {second}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] { Call(self, "timeline_delete", {second}); }),
                  "Trying to delete non-existing timeline.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "timeline_size", {Val(9)}); }),
                  "timeline_size argument 1 invalid reference to (timeline) - requested 9 max is 2");

        // The probe runs the timeline: its three moments make three calls, one of them scr_tock.
        self->SetTimelineIndex(0);
        self->SetTimelinePosition(0);
        self->instFlags |= InstanceFlags::TimelineRunning;
    }));
    h.RunFrames(40);
    EXPECT_EQ(g_ticks, 2);
    EXPECT_EQ(g_tocks, 1);
    EXPECT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        Call(self, "timeline_moment_clear", {TimelineRef(0), Val(20)});
        EXPECT_EQ(Call(self, "timeline_max_moment", {TimelineRef(0)}).Real(), 30);
    }));
}

}  // namespace e2e_timelines
