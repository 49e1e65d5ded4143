// Handlers written in the terse form, run by the whole runner: instance, other and global variables
// by their bound ids, built-in variables, built-in calls answering the new instance, `with` over
// several instances, and a runtime error inside a terse handler reported at its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

using namespace zv;

CompiledNameEntry v_hp{"hp", -1};
CompiledNameEntry v_visits{"visits", -1};
CompiledNameEntry v_total{"total", -1};
CompiledNameEntry v_word{"word", -1};
ScriptBuiltin f_instance_create_depth("instance_create_depth");

constexpr int32_t obj_probe = 0;
bool g_failNextStep = false;

// Create: hp = 10; visits = 0;
void ProbeCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    self[v_hp] = 10;
    Line(2);
    self[v_visits] = 0;
}

// Step: on the first step, y += 4 and two more probes (hp 21 and 22) beside this one; then, every step,
//   with (obj_probe) { hp += 1; other.visits += 1; global.total += hp; }
// and, when asked, a string less a number at line 9.
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (global[v_total].Get().IsUndefined()) {
        Line(2);
        global[v_total] = 0;
        self.y() += 4;  // through the built-in variable's setter
        for (int32_t i = 1; i <= 2; ++i) {
            Line(3);
            const Value made = Call(f_instance_create_depth, self.x() + 20 * i, self.y(), 0, obj_probe);
            Line(4);
            Of(made)[v_hp] = 20 + i;
        }
    }
    Line(5);
    With(obj_probe, [&] {
        Line(6);
        self[v_hp] += 1;
        Line(7);
        other[v_visits] += 1;
        Line(8);
        global[v_total] += self[v_hp];
    });
    if (g_failNextStep) {
        self[v_word] = "ten";
        Line(9);
        self[v_word] -= 1;
    }
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)}};
CompiledNameEntry* const kFunctionNames[] = {&f_instance_create_depth.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_hp, &v_visits, &v_total, &v_word, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 4, 4};

class Toolkit : public ::testing::Test {
  protected:
    void Start() {
        g_failNextStep = false;
        ProbeGameSetup setup;
        setup.displayName = "e2e toolkit";
        setup.probeX = 8;
        setup.probeY = 16;
        setup.probeEvents.resize(4);
        setup.probeEvents[0] = {{0, 1}};  // Create
        setup.probeEvents[3] = {{0, 0}};  // Step
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override { harness_.reset(); }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(Toolkit, TerseHandlersReachVariablesCallBuiltinsAndRunWithOverEveryInstance) {
    Start();
    // Frame 1: only the first probe steps (those it makes step from the next frame): its with
    // raises 10, 21 and 22 by one and sums them into global.total.
    ASSERT_EQ(harness_->RunFrames(1), 1);
    CInstance* first = harness_->FirstInstance("obj_probe");
    ASSERT_NE(first, nullptr);
    auto look = [&](double hpSum, double firstVisits, double otherVisits, double total) {
        const auto probes = harness_->Instances("obj_probe");
        ASSERT_EQ(probes.size(), 3u);
        double sum = 0;
        for (CInstance* p : probes) {
            sum += harness_->InstanceReal(p, "hp");
            EXPECT_EQ(harness_->InstanceReal(p, "visits"), p == first ? firstVisits : otherVisits);
        }
        EXPECT_EQ(sum, hpSum);
        EXPECT_EQ(harness_->GlobalReal("total"), total);
    };
    look(11 + 22 + 23, 3, 0, 56);
    // The made probes stand where the call put them, beside the first.
    std::vector<double> xs;
    for (CInstance* p : harness_->Instances("obj_probe")) xs.push_back(harness_->InstanceReal(p, "x"));
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{8, 28, 48}));
    for (CInstance* p : harness_->Instances("obj_probe")) EXPECT_EQ(harness_->InstanceReal(p, "y"), 20);
    // Frame 2: three steps, each over all three; the sums after each are 59, 62 and 65.
    ASSERT_EQ(harness_->RunFrames(1), 1);
    look(14 + 25 + 26, 6, 3, 56 + 59 + 62 + 65);
}

TEST_F(Toolkit, ARuntimeErrorInATerseHandlerIsReportedAtItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the runner's console goes to stdout; the death test reads stderr
            Start();
            g_failNextStep = true;
            harness_->RunFrames(1);
        },
        ::testing::ExitedWithCode(1), "zvl_Object_obj_probe_Step_0 \\(line 9\\)");
}

}  // namespace
