// Values nested deeper than the readers accept, met by a running game: json_stringify raises a
// runtime error that the runner reports instead of exhausting the native stack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "runner/core/compiled/compiled.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_corefaults {

namespace {

struct ProbeSeen {
    int steps = 0;
    int levels = 0;         // nesting of the struct the next Step stringifies; 0: none
    std::string text;       // what json_stringify answered
    bool returned = false;  // the call came back instead of raising
};
ProbeSeen g_seen;

// A struct holding a struct ... `levels` deep under the member "next", with the real 1 innermost.
void NestedStruct(RValue* out, int levels) {
    ConstructValueReal(out, 1);
    for (int i = 0; i < levels; ++i) {
        RValue outer;
        Object_NewPlain(&outer);
        outer.obj->AddValue("next", out, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
        *out = outer;
    }
}

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.levels == 0) return;
    const int levels = g_seen.levels;
    g_seen.levels = 0;
    LocalValue value, text;
    NestedStruct(&value, levels);
    int32_t stringify = -1;
    ASSERT_TRUE(Function_FindIdByName("json_stringify", &stringify));
    RValue* args[] = {&value};
    Function_CallByIndex(self, self, *text.get(), 1, stringify, args);
    g_seen.returned = true;
    g_seen.text = RValue_StringText(&text) ? RValue_StringText(&text) : "";
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
const CompiledFunctionTable kTable{kDefs, 1};

class CoreFaults : public ::testing::Test {
  protected:
    // Starts the game and lets the probe stringify a struct `levels` deep in its next Step.
    void StringifyInAGame(int levels) {
        g_seen = ProbeSeen{};
        harness_ =
            std::make_unique<E2EHarness>(ProbeGameOptions(kTable, "e2e core faults", OptionsInfo{}, 64, 64));
        ASSERT_TRUE(harness_->Start());
        g_seen.levels = levels;
        harness_->RunFrames(1);
    }
    void TearDown() override { harness_.reset(); }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(CoreFaults, JsonStringifyWritesStructsUpToTheNestingLimit) {
    StringifyInAGame(3);
    EXPECT_TRUE(g_seen.returned);
    EXPECT_EQ(g_seen.text, "{\"next\":{\"next\":{\"next\":1.0}}}");
    g_seen.levels = kMaxValueNesting;
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_TRUE(g_seen.returned);
    EXPECT_EQ(g_seen.text.size(), 9u * kMaxValueNesting + 3);
}

// A struct far deeper than any native stack could convert by recursion: the runner reports the
// runtime error as it reports any error nothing handles, and ends the game with exit code 1.
TEST_F(CoreFaults, JsonStringifyOfAStructNestedTooDeepIsARuntimeErrorTheRunnerReports) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the runner's console goes to stdout; the death test reads stderr
            StringifyInAGame(200000);
        },
        ::testing::ExitedWithCode(1),
        "Step Event0 for object obj_probe:.value nested deeper than 1024 levels");
}

}  // namespace

}  // namespace e2e_corefaults
