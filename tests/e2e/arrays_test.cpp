// The array built-ins in a running game: a probe's Step edits, copies, creates and reads arrays by
// calling the built-ins by name, as compiled code does, and keeps the answers in its variables.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/call/call.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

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

// function(i) { return i * 10; }
RValue* TimesTen(CInstance*, CInstance*, RValue* result, int, RValue** args) {
    AssignReal(result, ValueAsReal(args[0]) * 10);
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
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_array_push.entry,      &f_array_insert.entry,
                                             &f_array_delete.entry,    &f_array_copy.entry,
                                             &f_array_shift.entry,     &f_array_pop.entry,
                                             &f_array_length.entry,    &f_array_create_ext.entry,
                                             &f_array_concat.entry,    &f_array_last.entry,
                                             &f_array_set_2D.entry,    &f_array_get_2D.entry,
                                             &f_array_length_2d.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_digits, &v_shifted, &v_popped, &v_left, &v_made,
                                             &v_joined, &v_cell,    &v_wide,   nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 13, 8};

TEST(ArraysE2E, ProbeStepEditsAndBuildsArraysWithTheArrayBuiltins) {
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
}

}  // namespace
