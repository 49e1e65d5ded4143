// The maths, random, type and weak-reference built-ins in a running game: a probe's Step calls them by name
// as compiled code does and keeps the answers in its variables.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/function/function.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_maths {

namespace {

using namespace zv;

CompiledNameEntry v_dir{"dir", -1};
CompiledNameEntry v_down{"down", -1};
CompiledNameEntry v_diff{"diff", -1};
CompiledNameEntry v_biggest{"biggest", -1};
CompiledNameEntry v_middle{"middle", -1};
CompiledNameEntry v_root{"root", -1};
CompiledNameEntry v_rounded{"rounded", -1};
CompiledNameEntry v_first{"first", -1};
CompiledNameEntry v_again{"again", -1};
CompiledNameEntry v_seed{"seed", -1};
CompiledNameEntry v_eps{"eps", -1};
CompiledNameEntry v_kind{"kind", -1};
CompiledNameEntry v_euro{"euro", -1};
CompiledNameEntry v_nan{"nan", -1};
CompiledNameEntry v_alive{"alive", -1};
CompiledNameEntry v_any{"any", -1};
ScriptBuiltin f_point_direction("point_direction");
ScriptBuiltin f_lengthdir_y("lengthdir_y");
ScriptBuiltin f_angle_difference("angle_difference");
ScriptBuiltin f_max("max");
ScriptBuiltin f_median("median");
ScriptBuiltin f_sqrt("sqrt");
ScriptBuiltin f_round("round");
ScriptBuiltin f_random_set_seed("random_set_seed");
ScriptBuiltin f_random_get_seed("random_get_seed");
ScriptBuiltin f_irandom_range("irandom_range");
ScriptBuiltin f_math_set_epsilon("math_set_epsilon");
ScriptBuiltin f_math_get_epsilon("math_get_epsilon");
ScriptBuiltin f_typeof("typeof");
ScriptBuiltin f_int64("int64");
ScriptBuiltin f_chr("chr");
ScriptBuiltin f_is_nan("is_nan");
ScriptBuiltin f_weak_ref_create("weak_ref_create");
ScriptBuiltin f_weak_ref_alive("weak_ref_alive");
ScriptBuiltin f_weak_ref_any_alive("weak_ref_any_alive");

// Step:
//   dir = point_direction(x, y, x + 1, y - 1); down = lengthdir_y(1, 90);
//   diff = angle_difference(10, 350); biggest = max("3", 2); middle = median(4, 1, 3, 2);
//   root = sqrt(-0.000001); rounded = round(2.5);
//   random_set_seed(1234); first = irandom_range(1, 1000000);
//   random_set_seed(1234); again = irandom_range(1, 1000000); seed = random_get_seed();
//   math_set_epsilon(0); eps = math_get_epsilon();
//   kind = typeof(int64(5)); euro = chr(0x20AC); nan = is_nan("abc");
//   var wr = weak_ref_create(self); alive = weak_ref_alive(wr); any = typeof(weak_ref_any_alive([wr, 5]));
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self[v_dir] = Call(f_point_direction, self.x(), self.y(), self.x() + 1, self.y() - 1);
    Line(2);
    self[v_down] = Call(f_lengthdir_y, 1, 90);
    Line(3);
    self[v_diff] = Call(f_angle_difference, 10, 350);
    Line(4);
    self[v_biggest] = Call(f_max, "3", 2);
    Line(5);
    self[v_middle] = Call(f_median, 4, 1, 3, 2);
    Line(6);
    self[v_root] = Call(f_sqrt, -0.000001);
    Line(7);
    self[v_rounded] = Call(f_round, 2.5);
    Line(8);
    Call(f_random_set_seed, 1234);
    self[v_first] = Call(f_irandom_range, 1, 1000000);
    Line(9);
    Call(f_random_set_seed, 1234);
    self[v_again] = Call(f_irandom_range, 1, 1000000);
    self[v_seed] = Call(f_random_get_seed);
    Line(10);
    Call(f_math_set_epsilon, 0);
    self[v_eps] = Call(f_math_get_epsilon);
    Call(f_math_set_epsilon, 0.00001);
    Line(11);
    self[v_kind] = Call(f_typeof, Call(f_int64, 5));
    self[v_euro] = Call(f_chr, 0x20AC);
    self[v_nan] = Call(f_is_nan, "abc");
    Line(12);
    const Value wr = Call(f_weak_ref_create, -1);
    self[v_alive] = Call(f_weak_ref_alive, wr);
    self[v_any] = Call(f_typeof, Call(f_weak_ref_any_alive, Value::Array({wr, 5})));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_point_direction.entry,
                                             &f_lengthdir_y.entry,
                                             &f_angle_difference.entry,
                                             &f_max.entry,
                                             &f_median.entry,
                                             &f_sqrt.entry,
                                             &f_round.entry,
                                             &f_random_set_seed.entry,
                                             &f_random_get_seed.entry,
                                             &f_irandom_range.entry,
                                             &f_math_set_epsilon.entry,
                                             &f_math_get_epsilon.entry,
                                             &f_typeof.entry,
                                             &f_int64.entry,
                                             &f_chr.entry,
                                             &f_is_nan.entry,
                                             &f_weak_ref_create.entry,
                                             &f_weak_ref_alive.entry,
                                             &f_weak_ref_any_alive.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_dir,     &v_down,  &v_diff,  &v_biggest, &v_middle, &v_root,
                                             &v_rounded, &v_first, &v_again, &v_seed,    &v_eps,    &v_kind,
                                             &v_euro,    &v_nan,   &v_alive, &v_any,     nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 16, 16};

TEST(MathsE2E, ProbeStepComputesWithTheMathsGroupBuiltins) {
    ProbeGameSetup setup;
    setup.displayName = "e2e maths";
    setup.probeX = 10;
    setup.probeY = 20;
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    // Registered in table order, with the table's declared count (angle_difference reads two).
    int32_t random = -1, angle = -1;
    ASSERT_TRUE(Function_FindIdByName("random", &random));
    ASSERT_TRUE(Function_FindIdByName("angle_difference", &angle));
    EXPECT_LT(random, angle);
    const char* name = nullptr;
    BuiltinFunction implementation = nullptr;
    int32_t count = -1;
    Function_GetByIndex(angle, &name, &implementation, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "dir"), 45);  // up and right on a y-down screen
    EXPECT_EQ(harness->InstanceReal(probe, "down"), -1);
    EXPECT_EQ(harness->InstanceReal(probe, "diff"), 20);
    EXPECT_EQ(harness->InstanceString(probe, "biggest"), "3");
    EXPECT_EQ(harness->InstanceReal(probe, "middle"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "root"), 0);
    EXPECT_EQ(harness->InstanceReal(probe, "rounded"), 2);
    const double first = harness->InstanceReal(probe, "first");
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 1000000);
    EXPECT_EQ(harness->InstanceReal(probe, "again"), first);
    EXPECT_EQ(harness->InstanceReal(probe, "seed"), 1234);
    EXPECT_EQ(harness->InstanceReal(probe, "eps"), 0.00000000001);
    EXPECT_EQ(harness->InstanceString(probe, "kind"), "int64");
    EXPECT_EQ(harness->InstanceString(probe, "euro"), "\xE2\x82\xAC");
    EXPECT_EQ(harness->InstanceReal(probe, "nan"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "alive"), 1);            // a weak reference to the probe itself
    EXPECT_EQ(harness->InstanceString(probe, "any"), "undefined");  // 5 is no weak reference
}

}  // namespace

}  // namespace e2e_maths
