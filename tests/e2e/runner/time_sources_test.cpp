// Time sources made and driven by a running game's built-ins: frame sources under the game root,
// pausing that root, call_later and call_cancel, destroying a source from its own callback, the
// read-outs and the errors of the time-source built-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_time_sources {

namespace {

std::vector<double> g_calls;   // the first argument of each call, or -1 without one
int32_t g_destroyOnCall = -1;  // a source the callback destroys when it runs

RValue* ScrTick(CInstance* self, CInstance*, RValue* result, int argc, RValue** argv) {
    g_calls.push_back(argc > 0 ? RValue_ToReal(argv[0]) : -1);
    if (g_destroyOnCall >= 0) Call(self, "time_source_destroy", {Val(g_destroyOnCall)});
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Script_scr_tick", AsCompiled(&ScrTick)}};
const CompiledFunctionTable kTable{kDefs, 2};
const double kScript = 100000;  // scr_tick's script id

class TimeSourcesE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        StepProbe_Reset();
        g_calls.clear();
        g_destroyOnCall = -1;
        ProbeGameSetup setup;
        setup.displayName = "e2e time sources";
        setup.scripts = {ScriptInfo{"scr_tick", 1, false}};
        h = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(h->Start());
    }
    void TearDown() override { StepProbe_Reset(); }
    void InStep(const std::function<void(CInstance*)>& f) { EXPECT_TRUE(StepProbe_Run(*h, f)); }
    double Read(const char* name, double source) {
        double value = 0;
        InStep([&](CInstance* self) { value = Call(self, name, {Val(source)}).Real(); });
        return value;
    }
    std::unique_ptr<E2EHarness> h;
};

}  // namespace

// A frame source of period 2.7 (a warning; 2 frames) and three repetitions under the game root.
TEST_F(TimeSourcesE2E, AFrameSourceFiresItsRepetitionsAndStartsAgain) {
    double id = -1;
    InStep([&](CInstance* self) {
        const Val made = Call(
            self, "time_source_create",
            {Val(1), Val(2.7), Val(1), Val(kScript), Call(self, "array_create", {Val(1), Val(7)}), Val(3)});
        ASSERT_EQ(made.Kind(), VALUE_REF);
        id = made.Real();
        EXPECT_EQ(Call(self, "time_source_get_state", {made}).Real(), 0);
        EXPECT_EQ(Call(self, "time_source_get_period", {made}).Real(), 2);
        EXPECT_EQ(Call(self, "time_source_get_units", {made}).Real(), 1);
        EXPECT_EQ(Call(self, "time_source_get_parent", {made}).Real(), 1);
        const Val children = Call(self, "time_source_get_children", {Val(1)});
        ASSERT_EQ(children.Kind(), VALUE_ARRAY);
        ASSERT_EQ(children.v.arr->length, 1);
        EXPECT_EQ(static_cast<int32_t>(children.v.arr->items[0].bits), static_cast<int32_t>(id));
        Call(self, "time_source_start", {made});
    });
    EXPECT_TRUE(
        h->ConsoleHas("Warning: Non-integral period for a frame-based time source will be converted"));
    h->RunFrames(10);
    EXPECT_EQ(g_calls, (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(Read("time_source_get_state", id), 3);
    EXPECT_EQ(Read("time_source_get_reps_completed", id), 3);
    EXPECT_EQ(Read("time_source_get_reps_remaining", id), 0);
    EXPECT_EQ(Read("time_source_get_time_remaining", id), 0);
    // Started again: three more.
    InStep([&](CInstance* self) { Call(self, "time_source_start", {Val(id)}); });
    h->RunFrames(10);
    EXPECT_EQ(g_calls.size(), 6u);
    // Reset: initial again, with its repetitions back; destroyed: gone.
    InStep([&](CInstance* self) {
        Call(self, "time_source_reset", {Val(id)});
        EXPECT_EQ(Call(self, "time_source_get_state", {Val(id)}).Real(), 0);
        EXPECT_EQ(Call(self, "time_source_get_reps_remaining", {Val(id)}).Real(), 3);
        EXPECT_EQ(Call(self, "time_source_get_reps_completed", {Val(id)}).Real(), 0);
        Call(self, "time_source_destroy", {Val(id)});
        EXPECT_EQ(Call(self, "time_source_exists", {Val(id)}).Real(), 0);
        EXPECT_EQ(Call(self, "time_source_exists", {Val(1)}).Real(), 1);
    });
}

// Pausing the game root pauses every active source below it; resuming it lets them run on.
TEST_F(TimeSourcesE2E, PausingTheGameRootHoldsEverySourceBelowIt) {
    double id = -1;
    InStep([&](CInstance* self) {
        const Val made =
            Call(self, "time_source_create",
                 {Val(1), Val(1), Val(1), Val(kScript), Call(self, "array_create", {Val(0)}), Val(-1)});
        id = made.Real();
        Call(self, "time_source_start", {made});
    });
    h->RunFrames(3);
    const size_t running = g_calls.size();
    EXPECT_GE(running, 3u);
    EXPECT_EQ(g_calls.front(), -1);  // an empty argument array passes no arguments
    InStep([&](CInstance* self) {
        Call(self, "time_source_pause", {Val(1)});
        EXPECT_EQ(Call(self, "time_source_get_state", {Val(1)}).Real(), 2);
        EXPECT_EQ(Call(self, "time_source_get_state", {Val(id)}).Real(), 2);
    });
    const size_t paused = g_calls.size();
    h->RunFrames(5);
    EXPECT_EQ(g_calls.size(), paused);
    InStep([&](CInstance* self) { Call(self, "time_source_resume", {Val(1)}); });
    h->RunFrames(3);
    EXPECT_GE(g_calls.size(), paused + 3);
    EXPECT_EQ(Read("time_source_get_state", id), 1);
}

// call_later without loop fires once and is gone; with loop it fires every period until cancelled.
// A source destroyed by its own callback is removed by the same pass.
TEST_F(TimeSourcesE2E, CallLaterFiresOnceOrUntilCancelledAndACallbackMayDestroyItsSource) {
    double once = -1, looping = -1;
    InStep([&](CInstance* self) {
        once = Call(self, "call_later", {Val(2), Val(1), Val(kScript)}).Real();
        looping = Call(self, "call_later", {Val(2), Val(1), Val(kScript), Val(1)}).Real();
        EXPECT_GT(looping, once);
    });
    h->RunFrames(9);
    EXPECT_EQ(Read("time_source_exists", once), 0);
    EXPECT_EQ(Read("time_source_exists", looping), 1);
    EXPECT_GE(g_calls.size(), 5u);
    InStep([&](CInstance* self) { Call(self, "call_cancel", {Val(looping)}); });
    const size_t cancelled = g_calls.size();
    h->RunFrames(6);
    EXPECT_EQ(g_calls.size(), cancelled);
    EXPECT_EQ(Read("time_source_exists", looping), 0);

    g_calls.clear();
    InStep([&](CInstance* self) {
        const Val made =
            Call(self, "time_source_create",
                 {Val(0), Val(1), Val(1), Val(kScript), Call(self, "array_create", {Val(0)}), Val(-1)});
        g_destroyOnCall = static_cast<int32_t>(made.Real());
        Call(self, "time_source_start", {made});
    });
    h->RunFrames(4);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(Read("time_source_exists", g_destroyOnCall), 0);
}

TEST_F(TimeSourcesE2E, TheTimeSourceBuiltInsRefuseWhatTheyCannotDo) {
    InStep([&](CInstance* self) {
        const Val noArgs = Call(self, "array_create", {Val(0)});
        struct Case {
            std::vector<Val> args;
            const char* error;
        };
        const std::vector<Case> cases = {
            {{Val(1), Val(1), Val(2), Val(kScript)}, "Illegal time source unit type: 2"},
            {{Val(1), Val(1), Val(1), Val("nothing")}, "Time source callback must be a method or function"},
            {{Val(1), Val(1), Val(1), Val(kScript), Val(4)},
             "Time source callback arguments must be an array"},
            {{Val(1), Val(1), Val(1), Val(kScript), noArgs, Val(0)},
             "Illegal time source repetition value: 0"},
            {{Val(1), Val(1), Val(1), Val(kScript), noArgs, Val(-2)},
             "Illegal time source repetition value: -2"},
            {{Val(1), Val(1), Val(1), Val(kScript), noArgs, Val(1), Val(2)},
             "Illegal time source expiry type: 2"},
            {{Val(1), Val(1), Val(1)}, "time_source_create: 4-7 arguments are required"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.error);
            EXPECT_EQ(ErrorOf([&] { Call(self, "time_source_create", c.args); }), c.error);
        }
        EXPECT_EQ(Call(self, "time_source_create", {Val(77), Val(1), Val(1), Val(kScript)}).Real(), -1);
        Call(self, "time_source_start", {Val(0)});
        Call(self, "time_source_stop", {Val(1)});
        Call(self, "time_source_destroy", {Val(12345)});
        Call(self, "call_cancel", {Val(1)});
    });
    for (const char* line : {"Error: Index 77 does not correspond to an existing time source",
                             "Error: Cannot change the state of a stateless built-in time source",
                             "Error: Cannot stop a built-in time source",
                             "Error: Index 12345 does not correspond to an existing time source",
                             "Error: Index 1 does not correspond to an existing call_later handle"})
        EXPECT_TRUE(h->ConsoleHas(line)) << line << "\n" << h->ConsoleText();
}

}  // namespace e2e_time_sources
