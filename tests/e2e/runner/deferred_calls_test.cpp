// Deferred script calls (queued by the debug overlay's buttons and views) run in the asynchronous
// stage of a running game while that stage holds the request-list lock, as the HTTP results do.
#include <gtest/gtest.h>

#include <thread>

#include "runner/core/call/call.h"
#include "runner/objects/event/stages.h"
#include "runner/shell/async/async_queue.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_deferred_calls {

namespace {

int g_calls = 0;
bool g_requestsFree = true;  // whether another thread could take the request-list lock meanwhile

RValue* ScrDeferred(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_calls;
    std::thread probe([] {
        g_requestsFree = HttpMutex().try_lock();
        if (g_requestsFree) HttpMutex().unlock();
    });
    probe.join();
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Script_scr_deferred", AsCompiled(&ScrDeferred)}};
const CompiledFunctionTable kTable{kDefs, 2};

}  // namespace

TEST(DeferredCallsE2E, ADeferredCallRunsWhileTheAsynchronousStageHoldsItsLocks) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e deferred calls";
    setup.scripts = {ScriptInfo{"scr_deferred", 1, false}};
    E2EHarness h(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(StepProbe_Run(h, [](CInstance*) {
        Val method;
        ASSERT_TRUE(Method_CreateForFunctionId(100000, &method.v));
        Async_QueueDeferredCall(&method.v, nullptr);
    }));
    EXPECT_EQ(g_calls, 1);
    EXPECT_FALSE(g_requestsFree);
    h.RunFrames(2);
    EXPECT_EQ(g_calls, 1);
    StepProbe_Reset();
}

}  // namespace e2e_deferred_calls
