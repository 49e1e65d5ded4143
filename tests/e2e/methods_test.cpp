// Method values in a running game: a probe's Step makes methods over a script, calls them over
// array ranges and reads back their index, self and class name.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/function/function.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

using namespace zv;

CompiledNameEntry v_same{"same", -1};
CompiledNameEntry v_fresh{"fresh", -1};
CompiledNameEntry v_forward{"forward", -1};
CompiledNameEntry v_backward{"backward", -1};
CompiledNameEntry v_index{"index", -1};
CompiledNameEntry v_bound{"bound", -1};
CompiledNameEntry v_cls{"cls", -1};
CompiledNameEntry v_none{"none", -1};
ScriptBuiltin f_method("method");
ScriptBuiltin f_method_call("method_call");
ScriptBuiltin f_method_get_index("method_get_index");
ScriptBuiltin f_method_get_self("method_get_self");
ScriptBuiltin f_instanceof("instanceof");
ScriptBuiltin f_typeof("typeof");
ScriptBuiltin f_probe_script("probe_script");

// The script answers its arguments as decimal digits in order: (2, 3) gives 23.
RValue* ProbeScript(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    double digits = 0;
    for (int i = 0; i < argc; ++i) digits = digits * 10 + args[i]->real;
    FreeValueIfCounted(result);
    ConstructValueReal(result, digits);
    return result;
}

int32_t LowWord(const Value& v) {
    return static_cast<int32_t>(v.raw()->bits & 0xFFFFFFFFu);
}

// Step:
//   var m = method(undefined, probe_script); same = m == method(undefined, probe_script);
//   var b = method(self, probe_script); fresh = b != method(self, probe_script);
//   forward = method_call(m, [1, 2, 3], 1); backward = method_call(b, [1, 2, 3], -1, -2);
//   index = method_get_index(m); bound = method_get_self(b); cls = instanceof(b);
//   none = typeof(method(undefined, -1));
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    const Value id = f_probe_script.entry.id;
    Line(1);
    const Value m = Call(f_method, Value::Undefined(), id);
    self[v_same] = m.Kind() == VALUE_OBJECT && Call(f_method, Value::Undefined(), id).raw()->obj == m.raw()->obj;
    Line(2);
    const Value b = Call(f_method, -1, id);
    self[v_fresh] = b.Kind() == VALUE_OBJECT && Call(f_method, -1, id).raw()->obj != b.raw()->obj;
    Line(3);
    self[v_forward] = Call(f_method_call, m, Value::Array({1, 2, 3}), 1);
    self[v_backward] = Call(f_method_call, b, Value::Array({1, 2, 3}), -1, -2);
    Line(4);
    const Value index = Call(f_method_get_index, m);
    self[v_index] = index.Kind() == VALUE_REF ? LowWord(index) : -2;
    const Value bound = Call(f_method_get_self, b);
    self[v_bound] = bound.Kind() == VALUE_REF ? LowWord(bound) : -2;
    self[v_cls] = Call(f_instanceof, b);
    Line(5);
    self[v_none] = Call(f_typeof, Call(f_method, Value::Undefined(), -1));
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Script_probe_script", ProbeScript}};
CompiledNameEntry* const kFunctionNames[] = {&f_method.entry,     &f_method_call.entry, &f_method_get_index.entry,
                                             &f_method_get_self.entry, &f_instanceof.entry, &f_typeof.entry,
                                             &f_probe_script.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_same,  &v_fresh, &v_forward, &v_backward,
                                             &v_index, &v_bound, &v_cls,     &v_none, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 8, 8};

TEST(MethodsE2E, ProbeMakesCallsAndInspectsMethodsOverAScript) {
    ProbeGameSetup setup;
    setup.displayName = "e2e methods";
    setup.scripts = {ScriptInfo{"probe_script", 1, false}};
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    int32_t script = -1;
    ASSERT_TRUE(Function_FindIdByName("probe_script", &script));
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "same"), 1);   // unbound methods come from the cache
    EXPECT_EQ(harness->InstanceReal(probe, "fresh"), 1);  // bound ones are new each time
    EXPECT_EQ(harness->InstanceReal(probe, "forward"), 23);
    EXPECT_EQ(harness->InstanceReal(probe, "backward"), 32);
    EXPECT_EQ(harness->InstanceReal(probe, "index"), script);
    EXPECT_EQ(harness->InstanceReal(probe, "bound"), 100001);
    EXPECT_EQ(harness->InstanceString(probe, "cls"), "function");
    EXPECT_EQ(harness->InstanceString(probe, "none"), "undefined");
}

}  // namespace
