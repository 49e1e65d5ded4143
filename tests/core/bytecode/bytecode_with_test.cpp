// With blocks over structs, other and noone, leaving them early, and break and continue in loops.
#include <gtest/gtest.h>

#include "runner/core/gc/object_base.h"
#include "tests/core/bytecode/bytecode_fixture.h"

namespace test_core_bytecode_with {

namespace {

class With : public BytecodeTest {
  protected:
    KKObjectBase* NewStruct(RValue* holder) {
        holder->flags = 0;
        KKObjectBase* s = Struct_CreateInValue(holder);
        GC_AddRoot(s);
        return s;
    }
    std::string Member(KKObjectBase* object, const char* name) {
        RValue v = Undefined();
        const int32_t id = Variable_FindOrAddInstanceVar(name);
        if (!Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, &v, false, false)) return "none";
        std::string text = Describe(&v);
        FreeValueIfCounted(&v);
        return text;
    }
};

TEST_F(With, BodiesRunWithSelfAndOtherSetAndBothComeBack) {
    RValue a, b;
    KKObjectBase* first = NewStruct(&a);
    KKObjectBase* second = NewStruct(&b);
    // with (arg0) { n = 5 } then mark = 1 on self again.
    CCode* onStruct = Code(R"(
        push.v arg.0
        push.i -9
        pushenv end
    body:
        push.i 5
        conv.i.v
        pop.v.v self.n
    end:
        popenv body
        push.i 1
        conv.i.v
        pop.v.v self.mark
        exit.i
    )",
                           0, 1);
    RValue args[1];
    args[0].flags = 0;
    SetValueToObject(&args[0], second);
    RValue result = Undefined();
    VM_Execute(onStruct, Object_AsSelf(first), Object_AsSelf(first), &result, nullptr, 1, args);
    EXPECT_EQ(Member(second, "n"), "real 5");
    EXPECT_EQ(Member(first, "mark"), "real 1");
    EXPECT_EQ(Member(first, "n"), "none");

    // with (other) runs on other; with (noone) runs nothing.
    CCode* onOther = Code(R"(
        push.i -2
        pushenv end
    body:
        push.i 7
        conv.i.v
        pop.v.v self.visited
    end:
        popenv body
        push.i -4
        pushenv end2
    body2:
        push.i 9
        conv.i.v
        pop.v.v self.never
    end2:
        popenv body2
        exit.i
    )");
    VM_Execute(onOther, Object_AsSelf(first), Object_AsSelf(second), &result, nullptr, 0, nullptr);
    EXPECT_EQ(Member(second, "visited"), "real 7");
    EXPECT_EQ(Member(first, "visited"), "none");
    EXPECT_EQ(Member(first, "never"), "none");
    EXPECT_EQ(Member(second, "never"), "none");
    GC_RemoveRoot(first);
    GC_RemoveRoot(second);
}

TEST_F(With, LeavingABlockEarlyRestoresSelf) {
    RValue a, b;
    KKObjectBase* first = NewStruct(&a);
    KKObjectBase* second = NewStruct(&b);
    // with (other) { break } ; after = 1 lands on the original self.
    CCode* code = Code(R"(
        push.i -2
        pushenv end
    body:
        popenv exit
        b out
    end:
        popenv body
    out:
        push.i 1
        conv.i.v
        pop.v.v self.after
        exit.i
    )");
    RValue result = Undefined();
    VM_Execute(code, Object_AsSelf(first), Object_AsSelf(second), &result, nullptr, 0, nullptr);
    EXPECT_EQ(Member(first, "after"), "real 1");
    EXPECT_EQ(Member(second, "after"), "none");
    GC_RemoveRoot(first);
    GC_RemoveRoot(second);
}

TEST_F(With, BreakAndContinueInALoop) {
    // for (i = 0; ; i++) { if (i == 8) break; if (i == 5) continue; sum += i }  -> 0+1+2+3+4+6+7 = 23
    CCode* code = Code(Bc_Store("local.sum", 0) + Bc_Store("local.i", 0) + R"(
    top:
        push.v local.i
        push.i 8
        cmp.i.v eq
        bt out
        push.v local.i
        push.i 5
        cmp.i.v eq
        bt next
    )" + Bc_AddTo("local.sum", "local.i") + "next:\n" + Bc_Increment("local.i") + R"(
        b top
    out:
        push.v local.sum
        ret.v
    )");
    EXPECT_EQ(Outcome(code), "real 23");
}

}  // namespace

}  // namespace test_core_bytecode_with
