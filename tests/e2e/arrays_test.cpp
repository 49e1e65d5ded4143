// The array built-ins in a running game: a probe's Step edits, copies, creates, sorts, filters and
// combines arrays by calling the built-ins by name, as compiled code does, and keeps the answers in
// its variables.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/call/call.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_arrays {

namespace {

using namespace zv;

CompiledNameEntry v_digits{"digits", -1};
CompiledNameEntry v_shifted{"shifted", -1};
CompiledNameEntry v_popped{"popped", -1};
CompiledNameEntry v_left{"left", -1};
CompiledNameEntry v_made{"made", -1};
CompiledNameEntry v_joined{"joined", -1};
CompiledNameEntry v_cell{"cell", -1};
CompiledNameEntry v_wide{"wide", -1};
CompiledNameEntry v_order{"order", -1};
CompiledNameEntry v_kept{"kept", -1};
CompiledNameEntry v_total{"total", -1};
CompiledNameEntry v_common{"common", -1};
CompiledNameEntry v_where{"where", -1};
ScriptBuiltin f_array_push("array_push");
ScriptBuiltin f_array_insert("array_insert");
ScriptBuiltin f_array_delete("array_delete");
ScriptBuiltin f_array_copy("array_copy");
ScriptBuiltin f_array_shift("array_shift");
ScriptBuiltin f_array_pop("array_pop");
ScriptBuiltin f_array_length("array_length");
ScriptBuiltin f_array_create_ext("array_create_ext");
ScriptBuiltin f_array_concat("array_concat");
ScriptBuiltin f_array_last("array_last");
ScriptBuiltin f_array_set_2D("array_set_2D");
ScriptBuiltin f_array_get_2D("array_get_2D");
ScriptBuiltin f_array_length_2d("array_length_2d");
ScriptBuiltin f_array_sort("array_sort");
ScriptBuiltin f_array_filter("array_filter");
ScriptBuiltin f_array_reduce("array_reduce");
ScriptBuiltin f_array_intersection("array_intersection");
ScriptBuiltin f_array_unique("array_unique");
ScriptBuiltin f_array_get_index("array_get_index");

// function(i) { return i * 10; }
RValue* TimesTen(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    AssignReal(result, ValueAsReal(args[0]) * 10);
    return result;
}

// function(a, b) { return b - a; }
RValue* Descending(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    AssignReal(result, ValueAsReal(args[1]) - ValueAsReal(args[0]));
    return result;
}

// function(x, i) { return x > 2; }
RValue* AboveTwo(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    AssignBool(result, ValueAsReal(args[0]) > 2);
    return result;
}

// function(sum, x, i) { return sum + x; }
RValue* Add(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    AssignReal(result, ValueAsReal(args[0]) + ValueAsReal(args[1]));
    return result;
}

// Step:
//   var a = [1, 2, 3, 4]; array_push(a, 5); array_insert(a, 1, 9); array_delete(a, -1, 1);
//   array_copy(a, 0, a, 1, 3);   // a is [9, 2, 3, 3, 4]
//   digits = a[0] * 10000 + a[1] * 1000 + a[2] * 100 + a[3] * 10 + a[4];
//   shifted = array_shift(a); popped = array_pop(a); left = array_length(a);
//   var made = array_create_ext(3, function(i) { return i * 10; });
//   made = array_last(made); joined = array_length(array_concat(a, [made, 1]));
//   var g = []; array_set_2D(g, 1, 2, 7); cell = array_get_2D(g, 1, 2); wide = array_length_2d(g, 1);
//   var s = [3, 1, 4, 1, 5]; array_sort(s, function(a, b) { return b - a; });
//   order = s[0] * 10000 + s[1] * 1000 + s[2] * 100 + s[3] * 10 + s[4];   // 54311
//   kept = array_length(array_filter(s, function(x, i) { return x > 2; }));
//   total = array_reduce(array_unique(s), function(sum, x, i) { return sum + x; }, 100);
//   common = array_length(array_intersection(s, [1, 5, 9], [5, 1])); where = array_get_index(s, 4);
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    Value a = Value::Array({1, 2, 3, 4});
    Call(f_array_push, a, 5);
    Call(f_array_insert, a, 1, 9);
    Call(f_array_delete, a, -1, 1);
    Call(f_array_copy, a, 0, a, 1, 3);
    Line(2);
    self[v_digits] = a[0] * 10000 + a[1] * 1000 + a[2] * 100 + a[3] * 10 + a[4];
    Line(3);
    self[v_shifted] = Call(f_array_shift, a);
    self[v_popped] = Call(f_array_pop, a);
    self[v_left] = Call(f_array_length, a);
    Line(4);
    Value function;
    Method_Create(function.raw(), &TimesTen, nullptr);
    const Value made = Call(f_array_create_ext, 3, function);
    self[v_made] = Call(f_array_last, made);
    self[v_joined] = Call(f_array_length, Call(f_array_concat, a, made));
    Line(5);
    Value g = Value::Array({});
    Call(f_array_set_2D, g, 1, 2, 7);
    self[v_cell] = Call(f_array_get_2D, g, 1, 2);
    self[v_wide] = Call(f_array_length_2d, g, 1);
    Line(6);
    Value s = Value::Array({3, 1, 4, 1, 5});
    Value descending, aboveTwo, add;
    Method_Create(descending.raw(), &Descending, nullptr);
    Method_Create(aboveTwo.raw(), &AboveTwo, nullptr);
    Method_Create(add.raw(), &Add, nullptr);
    Call(f_array_sort, s, descending);
    self[v_order] = s[0] * 10000 + s[1] * 1000 + s[2] * 100 + s[3] * 10 + s[4];
    Line(7);
    self[v_kept] = Call(f_array_length, Call(f_array_filter, s, aboveTwo));
    self[v_total] = Call(f_array_reduce, Call(f_array_unique, s), add, 100);
    self[v_common] =
        Call(f_array_length, Call(f_array_intersection, s, Value::Array({1, 5, 9}), Value::Array({5, 1})));
    self[v_where] = Call(f_array_get_index, s, 4);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {
    &f_array_push.entry,         &f_array_insert.entry, &f_array_delete.entry,    &f_array_copy.entry,
    &f_array_shift.entry,        &f_array_pop.entry,    &f_array_length.entry,    &f_array_create_ext.entry,
    &f_array_concat.entry,       &f_array_last.entry,   &f_array_set_2D.entry,    &f_array_get_2D.entry,
    &f_array_length_2d.entry,    &f_array_sort.entry,   &f_array_filter.entry,    &f_array_reduce.entry,
    &f_array_intersection.entry, &f_array_unique.entry, &f_array_get_index.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_digits, &v_shifted, &v_popped, &v_left,  &v_made,
                                             &v_joined, &v_cell,    &v_wide,   &v_order, &v_kept,
                                             &v_total,  &v_common,  &v_where,  nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 19, 13};

TEST(ArraysE2E, ProbeStepEditsSortsAndCombinesArraysWithTheArrayBuiltins) {
    ProbeGameSetup setup;
    setup.displayName = "e2e arrays";
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    // The copy within one array reads its source before writing.
    EXPECT_EQ(harness->InstanceReal(probe, "digits"), 92334);
    EXPECT_EQ(harness->InstanceReal(probe, "shifted"), 9);
    EXPECT_EQ(harness->InstanceReal(probe, "popped"), 4);
    EXPECT_EQ(harness->InstanceReal(probe, "left"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "made"), 20);
    EXPECT_EQ(harness->InstanceReal(probe, "joined"), 6);
    EXPECT_EQ(harness->InstanceReal(probe, "cell"), 7);
    EXPECT_EQ(harness->InstanceReal(probe, "wide"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "order"), 54311);  // sorted by the script's comparison
    EXPECT_EQ(harness->InstanceReal(probe, "kept"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "total"), 113);
    EXPECT_EQ(harness->InstanceReal(probe, "common"), 2);
    EXPECT_EQ(harness->InstanceReal(probe, "where"), 1);
}

}  // namespace

}  // namespace e2e_arrays
