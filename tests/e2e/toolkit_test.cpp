// Handlers written in the terse form, run by the whole runner: instance, other and global variables
// by their bound ids, built-in variables and arrays through their accessors, built-in calls
// answering the new instance, `with` over several instances (and outside every scope), elements of
// const values, and a runtime error inside a terse handler reported at its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_toolkit {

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

// ---- built-in variables through their accessors --------------------------------------------------

// The body a test hands the next Step, run inside the handler's script scope.
std::function<void()> g_body;
bool g_withOutsideScope = false;
std::string g_withError;

void BuiltinsStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    if (g_withOutsideScope) {
        // A handler that never opened its scope: `with` has no self to change.
        g_withOutsideScope = false;
        g_withError = ErrorOf([] { With(obj_probe, [] {}); });
        return;
    }
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    if (g_body) {
        auto body = std::move(g_body);
        g_body = nullptr;
        body();
    }
}

const CompiledFunctionDef kBuiltinDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&BuiltinsStep)}};
CompiledNameEntry* const kBuiltinFunctionNames[] = {&f_instance_create_depth.entry, nullptr};
CompiledNameEntry* const kBuiltinVariableNames[] = {&v_total, nullptr};
const CompiledFunctionTable kBuiltinTable{kBuiltinDefs,          1, kBuiltinFunctionNames,
                                          kBuiltinVariableNames, 1, 0};

class ToolkitBuiltins : public ::testing::Test {
  protected:
    void SetUp() override {
        g_body = nullptr;
        ProbeGameSetup setup;
        setup.displayName = "e2e toolkit built-ins";
        setup.probeX = 8;
        setup.probeY = 16;
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kBuiltinTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override { harness_.reset(); }
    // Runs body as the probe's next Step.
    void Step(std::function<void()> body) {
        bool ran = false;
        g_body = [&] {
            body();
            ran = true;
        };
        harness_->RunFrames(1);
        EXPECT_TRUE(ran);
        g_body = nullptr;
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(ToolkitBuiltins, EveryBuiltinInstanceVariableReadsAndWritesInOneStatement) {
    std::vector<double> seen;
    Step([&] {
        self.image_speed() = 0;
        self.image_xscale() = 2;
        self.image_yscale() *= 3;
        self.image_angle() += 45;
        self.image_blend() = 255;
        self.image_alpha() = 0.5;
        self.visible() = false;
        self.depth() = -5;
        self.direction() = 90;
        self.speed() = 3;  // moves up: vspeed -3
        self.gravity() = 0.25;
        self.friction() = 0.125;
        self.solid() = true;
        self.persistent() = true;
        self.alarm[0] = 30;
        self.alarm[1] = self.alarm[0] + 2;
        seen = {self.alarm[1].Real(), self.vspeed().Real(), self.xstart().Real(), self.ystart().Real(),
                self.speed().Real()};
    });
    EXPECT_EQ(seen, (std::vector<double>{32, -3, 8, 16, 3}));
    CInstance* probe = harness_->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const std::vector<std::pair<const char*, double>> expected = {
        {"image_speed", 0},   {"image_xscale", 2},  {"image_yscale", 3}, {"image_angle", 45},
        {"image_blend", 255}, {"image_alpha", 0.5}, {"visible", 0},      {"depth", -5},
        {"direction", 90},    {"gravity", 0.25},    {"friction", 0.125}, {"solid", 1},
        {"persistent", 1}};
    for (const auto& [name, value] : expected) EXPECT_EQ(harness_->InstanceReal(probe, name), value) << name;

    // The alarms keep what was set (the probe has no alarm events); one never set reads -1.
    Step([&] {
        seen = {self.alarm[0].Real(), self.alarm[1].Real(), self.alarm[2].Real(), self.image_number().Real()};
    });
    EXPECT_EQ(seen, (std::vector<double>{30, 32, -1, 0}));

    // Another instance through the value naming it, an object through its index.
    Step([&] {
        const Value made = Call(f_instance_create_depth, 100, 50, 0, obj_probe);
        Of(made).x() += 5;
        Of(made).alarm[3] = 7;
        Of(made).image_xscale() = self.image_xscale();
        global[v_total] = Of(made).x() + Of(made).alarm[3];
    });
    EXPECT_EQ(harness_->GlobalReal("total"), 112);
    EXPECT_EQ(harness_->InstanceCount("obj_probe"), 2);
    for (CInstance* p : harness_->Instances("obj_probe"))
        EXPECT_EQ(harness_->InstanceReal(p, "image_xscale"), 2);

    // Script errors: variables that cannot be set, an element out of range of a const array.
    std::vector<std::string> errors;
    Step([&] {
        const Value list = Value::Array({10, 20, 30});
        seen = {(list[1] + list[2]).Real()};
        errors = {ErrorOf([] { self.id() = 3; }), ErrorOf([] { self.bbox_left() = 3; }),
                  ErrorOf([&] { Value(list[7]).Real(); })};
    });
    EXPECT_EQ(seen, (std::vector<double>{50}));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("unable to set built in variable id"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("unable to set built in variable bbox_left"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2], "<no error>") << "reading past a const array's end";
}

TEST_F(ToolkitBuiltins, WithOutsideEveryScriptScopeRaisesTheRuntimeError) {
    g_withOutsideScope = true;
    harness_->RunFrames(1);
    EXPECT_EQ(g_withError, "with statement outside a script scope");
    EXPECT_TRUE(harness_->Running());
}

}  // namespace

}  // namespace e2e_toolkit
