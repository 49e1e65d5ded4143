// A hand-written compiled script in the shape the game's compiled code takes, checking that frames,
// argument packs and locals are released on every exit, the exits by a runtime error included.
#include "runner/core/compiled/toolkit.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/error/raise_capture.h"

namespace test_core_toolkit {

namespace {

bool g_FailAtBottom = false;

// function sum_down(n, tag) { var keep = tag; if (n <= 0) { if (fail) return 0[0]; return 0; }
//                             var next = n - 1; return n + sum_down(next, tag); }
RValue* zvl_Script_sum_down(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    ScriptFrame frame("zvl_Script_sum_down");
    ScriptArguments arg(argc, args, 2);
    LocalValue keep;
    frame.Line(1);
    AssignValue(&keep, arg[1]);
    frame.Line(2);
    if (ValueLessEqualInt(arg[0], 0)) {
        frame.Line(3);
        if (g_FailAtBottom) IndexArrayValue(arg[0], 0);
        AssignReal(result, 0);
        return result;
    }
    frame.Line(5);
    LocalValue next;
    SubtractValueInt(&next, arg[0], 1);
    RValue* callArgs[] = {&next, &keep};
    LocalValue sub;
    frame.Line(6);
    zvl_Script_sum_down(self, other, &sub, 2, callArgs);
    AssignValue(result, arg[0]);
    AddAssignValue(result, &sub);
    return result;
}

RValue* zvl_Script_forever(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    ScriptFrame frame("zvl_Script_forever");
    ScriptArguments arg(argc, args, 1);
    if (ValueLessInt(arg[0], 0)) return result;
    LocalValue next;
    AddValueInt(&next, arg[0], 1);
    RValue* callArgs[] = {&next};
    return zvl_Script_forever(self, other, result, 1, callArgs);
}

class CompiledToolkit : public ::testing::Test {
  protected:
    void SetUp() override {
        tag.flags = 0;
        RValue_InitString(&tag, "tag");
        refs = tag.str->refCount;
        g_FailAtBottom = false;
    }
    void TearDown() override {
        EXPECT_EQ(g_StackTraceHead, nullptr);
        EXPECT_EQ(tag.str->refCount, refs) << "a local or argument copy leaked";
        FreeValue(&tag);
    }
    RValue Call(RValue* (*fn)(CInstance*, CInstance*, RValue*, int, RValue**), double n) {
        RValue count = MakeReal(n);
        RValue* args[] = {&count, &tag};
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        fn(nullptr, nullptr, &result, 2, args);
        return result;
    }

    RValue tag;
    int32_t refs = 0;
};

TEST_F(CompiledToolkit, RecursionReleasesEverythingOnTheWayBack) {
    RValue r = Call(zvl_Script_sum_down, 4);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 10);
}

TEST_F(CompiledToolkit, ARuntimeErrorUnwindsEveryFrameWithItsStackTrace) {
    RaiseCapture capture;
    g_FailAtBottom = true;
    EXPECT_TRUE(capture.Raises([&] { Call(zvl_Script_sum_down, 3); }));
    EXPECT_EQ(capture.last.message, "trying to index variable that is not an array");
    EXPECT_EQ(capture.last.script, "zvl_Script_sum_down");
    EXPECT_EQ(capture.last.stack,
              (std::vector<std::string>{"zvl_Script_sum_down (line 3)", "zvl_Script_sum_down (line 6)",
                                        "zvl_Script_sum_down (line 6)", "zvl_Script_sum_down (line 6)"}));
}

TEST_F(CompiledToolkit, RunawayRecursionRaisesInsteadOfOverflowingTheStack) {
    RaiseCapture capture;
    EXPECT_TRUE(capture.Raises([&] { Call(zvl_Script_forever, 0); }));
    EXPECT_EQ(capture.last.message, "stack overflow: script calls nested deeper than " +
                                        std::to_string(kMaxCompiledCallDepth) +
                                        " calling zvl_Script_forever");
    EXPECT_EQ(capture.last.stack.size(), static_cast<size_t>(kMaxCompiledCallDepth));
}

TEST_F(CompiledToolkit, RunawayRecursionStopsEvenWithErrorsSuppressed) {
    ErrorSuppressScope quiet;
    EXPECT_THROW(Call(zvl_Script_forever, 0), KKZVLException);
    EXPECT_TRUE(SuppressedErrorRaised);
    SuppressedErrorRaised = false;
}

}  // namespace

}  // namespace test_core_toolkit
