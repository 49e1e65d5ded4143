// Method values in a running game: a probe's Step makes methods over a script, calls them over
// array ranges and reads back their index, self and class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/core/function/function.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_methods {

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
CompiledNameEntry v_parsed{"parsed", -1};
CompiledNameEntry v_unparsed{"unparsed", -1};
CompiledNameEntry v_member{"member", -1};
CompiledNameEntry v_h{"h", -1};
ScriptBuiltin f_method("method");
ScriptBuiltin f_method_call("method_call");
ScriptBuiltin f_method_get_index("method_get_index");
ScriptBuiltin f_method_get_self("method_get_self");
ScriptBuiltin f_instanceof("instanceof");
ScriptBuiltin f_typeof("typeof");
ScriptBuiltin f_probe_script("probe_script");
ScriptBuiltin f_ds_map_create("ds_map_create");
ScriptBuiltin f_handle_parse("handle_parse");
ScriptBuiltin f_json_parse("json_parse");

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
//   var map = ds_map_create(); parsed = handle_parse("ref ds_map " + string(map)) == map;
//   unparsed = typeof(handle_parse("ref ds_map 999")); member = typeof(json_parse(@'{"h":"@ref
//   ds_map(<map>)"}').h);
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    const Value id = f_probe_script.entry.id;
    Line(1);
    const Value m = Call(f_method, Value::Undefined(), id);
    self[v_same] =
        m.Kind() == VALUE_OBJECT && Call(f_method, Value::Undefined(), id).raw()->obj == m.raw()->obj;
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
    Line(6);
    const Value map = Call(f_ds_map_create);
    const int32_t mapIndex = map.Kind() == VALUE_REF ? LowWord(map) : static_cast<int32_t>(map.raw()->real);
    const std::string number = std::to_string(mapIndex);
    const Value parsed = Call(f_handle_parse, ("ref ds_map " + number).c_str());
    self[v_parsed] =
        parsed.Kind() == VALUE_REF && parsed.raw()->bits == ((uint64_t{REFTYPE_DS_MAP} << 32) | mapIndex);
    self[v_unparsed] = Call(f_typeof, Call(f_handle_parse, "ref ds_map 999"));
    Line(7);
    Value decoded = Call(f_json_parse, ("{\"h\":\"@ref ds_map(" + number + ")\"}").c_str());
    self[v_member] = Call(f_typeof, decoded[v_h]);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Script_probe_script", ProbeScript}};
CompiledNameEntry* const kFunctionNames[] = {&f_method.entry,
                                             &f_method_call.entry,
                                             &f_method_get_index.entry,
                                             &f_method_get_self.entry,
                                             &f_instanceof.entry,
                                             &f_typeof.entry,
                                             &f_probe_script.entry,
                                             &f_ds_map_create.entry,
                                             &f_handle_parse.entry,
                                             &f_json_parse.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_same,   &v_fresh, &v_forward, &v_backward, &v_index,
                                             &v_bound,  &v_cls,   &v_none,    &v_parsed,   &v_unparsed,
                                             &v_member, &v_h,     nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 12, 12};

TEST(MethodsE2E, ProbeMakesCallsAndReadsMethodsOverAScript) {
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
    EXPECT_EQ(harness->InstanceReal(probe, "parsed"), 1);
    EXPECT_EQ(harness->InstanceString(probe, "unparsed"), "undefined");
    EXPECT_EQ(harness->InstanceString(probe, "member"), "ref");  // the JSON reader shares the test
}

}  // namespace

}  // namespace e2e_methods
