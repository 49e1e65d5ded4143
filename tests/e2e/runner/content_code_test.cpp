// Code of a content folder besides the compiled functions: a script given as bytecode, run by the
// bytecode machine when a compiled handler calls it, and an extension package whose function calls
// into the native library shipped beside the data file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runner/core/call/call.h"
#include "runner/core/function/function.h"
#include "runner/core/script/script.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_content_code {

namespace {

// bc_sum(n): 1 + 2 + ... + n, as JSON text.
#define ZV_SUM_CODE                                                                        \
    "push.i 0\\nconv.i.v\\npop.v.v local.total\\npush.i 1\\nconv.i.v\\npop.v.v local.i\\n" \
    "top:\\npush.v local.i\\npush.v arg.0\\ncmp.v.v le\\nbf out\\n"                        \
    "push.v local.total\\npush.v local.i\\nadd.v.v\\npop.v.v local.total\\n"               \
    "push.v local.i\\npush.i 1\\nadd.i.v\\npop.v.v local.i\\nb top\\n"                     \
    "out:\\npush.v local.total\\nret.v"

const char kScene[] = R"({
  "objects": [{"name": "obj_probe", "events": ["zvl_Object_obj_probe_Step_0"]}],
  "rooms": [{"name": "rm", "layers": [{"name": "I", "type": "instances", "instances": [{"object": "obj_probe"}]}]}],
  "bytecode_scripts": [{"name": "bc_sum", "arguments": 1, "locals": 2, "code": ")" ZV_SUM_CODE R"("}],
  "extensions": [{"name": "native_package", "folder": "native", "version": "2.0.1",
    "files": [{"file": "native.so", "functions": [
      {"name": "native_add", "external": "tl_add", "arguments": ["number", "number"]}]}],
    "options": [{"name": "speed", "value": 12.5}, {"name": "title", "value": "Native"}, {"name": "on", "value": true}]}]
})";

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ContentCodeE2E, BytecodeScriptsAndExtensionFunctionsRun) {
    StepProbe_Reset();
    const char* const names[] = {"zvl_Object_obj_probe_Step_0"};
    E2EOptions o;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kScene, ContentNames{names, 1}, &o.dataFile, &error)) << error;
    o.functions = &StepProbe_Table();
    o.files["native.so"] = ReadWhole(E2E_NativeLibrary());
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const int32_t script = Script_FindIndexByName("bc_sum");
        ASSERT_GE(script, 0);
        EXPECT_EQ(Call(self, "script_execute", {Val(script), Val(100)}).Real(), 5050);

        EXPECT_EQ(Call(self, "extension_get_version", {Val("native_package")}).Text(), "2.0.1");
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("native_package"), Val("speed")}).Real(),
                  12.5);
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("native_package"), Val("title")}).Text(),
                  "Native");
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("native_package"), Val("on")}).Kind(),
                  VALUE_BOOL);
        int32_t id = -1;
        ASSERT_TRUE(Function_FindIdByName("native_add", &id));
        Val a(2.5), b(4.0), result;
        RValue* args[] = {&a.v, &b.v};
        Extension_CallByIndex(self, self, result.v, 2, id, args);
        EXPECT_EQ(result.Real(), 6.5);
    }));
}

}  // namespace

}  // namespace e2e_content_code
