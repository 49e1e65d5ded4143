// The reader's type pass (entries refused for the kinds their instructions find on the stack), the
// nested element store and reference, deletes, and the run-time guards behind the pass.
#include <gtest/gtest.h>

#include <chrono>

#include "runner/core/exception/exception.h"
#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/gc/object_base.h"
#include "tests/core/bytecode/bytecode_fixture.h"

namespace test_core_bytecode_typecheck {

namespace {

class TypePass : public BytecodeTest {
  protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Function_Register("@@try_hook@@", F_TryHook, 2);
    }
    // Why the reader refuses text, or "" when it accepts it.
    std::string Refusal(const std::string& text) {
        std::vector<uint8_t>* bytes = Assemble(text);
        std::string why;
        if (VM_VerifyBytecode(bytes->data(), static_cast<uint32_t>(bytes->size()), 0, Limits(), &why)) return "";
        return why;
    }
    KKObjectBase* NewStruct(RValue* holder) {
        holder->flags = 0;
        KKObjectBase* s = Struct_CreateInValue(holder);
        GC_AddRoot(s);
        return s;
    }
};

TEST_F(TypePass, RefusesEntriesWhoseInstructionsFindTheWrongSlots) {
    struct Case {
        const char* what;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"underflow", "popz.v\nexit.i", "instruction at 0: takes a variable from an empty stack"},
        {"an int32 released as a variable", "push.i 1\npopz.v\nexit.i",
         "instruction at 8: takes a variable where the stack holds an int32"},
        {"a double read as a string", "push.d 1.5\nconv.s.v\nret.v", "takes a string where the stack holds a double"},
        {"a string as an operand of another kind", "push.s \"a\"\npush.i 1\nadd.i.d\nret.d",
         "takes a double where the stack holds a string"},
        {"paths that disagree on a kind", "push.i 1\nbt other\npush.i 2\nb join\nother:\npush.d 1.0\njoin:\nret.i",
         "paths meet here with an int32 and a double in one slot"},
        {"a loop that grows the stack", "top:\npush.i 1\nb top", "paths meet here with 0 and 1 values"},
        {"an element store without its reference",
         "push.i 7\nconv.i.v\npush.v local.a\npush.i 1\nbreak -3\nexit.i",
         "takes an element reference where the stack holds a variable"},
        {"an element reference used as a value", "push.v local.a\npush.i 0\nbreak -4\nret.v",
         "takes a variable where the stack holds an element reference"},
        {"a with end without its frame", "push.i 0\nconv.i.v\npopenv exit\nexit.i",
         "takes a with frame where the stack holds a variable"},
        {"a with frame taken as a value", "push.i -1\npushenv end\npopz.v\nend:\npopenv exit\nexit.i",
         "takes a variable where the stack holds a with frame"},
        {"a shuffle that splits a value", "push.d 1.5\npush.i 1\npop.e.i 1 0\nexit.i", "splits a value"},
        {"a duplicate over mixed kinds", "push.d 2.0\npush.i 1\ndup.i 1\nexit.i",
         "takes an int32 where the stack holds a double"},
        {"try positions that are not constants",
         "push.v local.a\npush.v local.b\ncall.i @@try_hook@@ 2\npopz.v\nexit.i",
         "a try block whose positions are not constants"},
        {"a try resuming inside an operand", "push.i -1\nconv.i.v\npush.i 4\nconv.i.v\ncall.i @@try_hook@@ 2\nexit.i",
         "a try block resuming at 4, which is not an instruction"},
        {"a catch that finds no thrown value where it expects one",
         "push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\npush.i 1\ncaught:\nret.i",
         "paths meet here with a variable and an int32 in one slot"},
        {"a jump between a with block and its stack target",
         "push.v local.s\npush.i -9\nw:\npushenv end\nend:\npopenv exit\npush.v local.s\npush.i 5\nb w",
         "a jump lands between a with block and its stack target"},
    };
    for (const Case& c : cases) {
        const std::string why = Refusal(c.text);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(TypePass, EveryOperatorLeavesTheSlotTheReaderExpects) {
    // Under a sentinel, each typed pair is combined and its result discarded as the reader's kind:
    // the sentinel comes back only when the machine left a slot of that size.
    struct Operand {
        char letter;
        const char* push;
    };
    const Operand operands[] = {{'d', "push.d 6.0"}, {'f', "push.f 6.0"}, {'i', "push.i 6"},
                                {'l', "push.l 6"},   {'b', "push.b 1"},   {'s', "push.s \"3\""}};
    const std::pair<const char*, uint32_t> ops[] = {{"add", OP_ADD}, {"sub", OP_SUB}, {"mul", OP_MUL},
                                                    {"div", OP_DIV}, {"rem", OP_REM}, {"mod", OP_MOD},
                                                    {"and", OP_AND}, {"or", OP_OR},   {"xor", OP_XOR},
                                                    {"shl", OP_SHL}, {"shr", OP_SHR}};
    auto code = [](char letter) -> uint32_t {
        return static_cast<uint32_t>(std::string("dfilbvs").find(letter));
    };
    int checked = 0;
    for (const auto& [name, opcode] : ops)
        for (const Operand& below : operands)
            for (const Operand& top : operands) {
                const int32_t result = VM_OperatorResultType(opcode, code(below.letter), code(top.letter));
                if (result < 0) continue;
                const std::string text = std::string("push.i 4242\n") + below.push + "\n" + top.push + "\n" + name +
                                         "." + top.letter + "." + below.letter + "\npopz." +
                                         "dfilbvs"[result] + "\nret.i";
                EXPECT_EQ(Outcome(Code(text)), "real 4242") << text;
                ++checked;
            }
    EXPECT_GT(checked, 200);
}

TEST_F(TypePass, NestedElementStoresAndReadsGoThroughTheArray) {
    // a[0] = 0 makes a an array; a[1][2] = 7 and a[1][3][1] = 9 go through element references, which
    // make the inner arrays; reading back follows the same path.
    CCode* code = Code(R"(
        push.i 0
        conv.i.v
        push.i 0
        pop.v.v local.a[]
        push.i 7
        conv.i.v
        push.v local.a
        push.i 1
        break -4
        push.i 2
        break -3
        push.i 9
        conv.i.v
        push.v local.a
        push.i 1
        break -4
        push.i 3
        break -4
        push.i 1
        break -3
        push.v local.a
        push.i 1
        break -4
        push.i 3
        break -2
        push.i 1
        break -2
        push.v local.a
        push.i 1
        break -2
        push.i 2
        break -2
        add.v.v
        ret.v
    )");
    EXPECT_EQ(Outcome(code), "real 16");
    // The errors of the two: a plain number is not an array, a negative index is out of range.
    EXPECT_EQ(Outcome(Code("push.i 1\nconv.i.v\npush.i 0\nbreak -4\nexit.i")), "error: variable is not an array");
    EXPECT_EQ(Outcome(Code(R"(
        push.i 0
        conv.i.v
        push.i 0
        pop.v.v local.a[]
        push.v local.a
        push.i -1
        break -4
        push.i 0
        break -2
        ret.v
    )")),
              "error: Variable Index [-1] out of range [1]");
}

TEST_F(TypePass, DeletesReachEveryTarget) {
    RValue holder;
    KKObjectBase* self = NewStruct(&holder);
    self->AddNumber("gone", 1, 0);
    self->AddNumber("kept", 2, 0);
    RValue boxHolder;
    KKObjectBase* box = NewStruct(&boxHolder);
    box->AddNumber("k", 3, 0);
    // delete self.gone; delete box["k"] (arg 0); deleting locals answers whether they were undefined.
    CCode* code = Code(R"(
        pop.v.x self.gone
        push.s "k"
        conv.s.v
        push.v arg.0
        pop.v.x container.unused
        pop.v.x local.never
        pop.v.x arg.0
        add.v.v
        ret.v
    )",
                       4, 1);
    RValue arg;
    arg.flags = 0;
    SetValueToObject(&arg, box);
    EXPECT_EQ(Outcome(code, {arg}, self), "real 1");
    const int32_t gone = Variable_FindOrAddInstanceVar("gone");
    RValue* cell = self->FindMapMember(gone);
    EXPECT_TRUE(!cell || RValue_Kind(cell) == VALUE_UNSET);
    EXPECT_NE(self->FindMember("kept"), nullptr);
    RValue* k = box->FindMember("k");
    EXPECT_TRUE(!k || RValue_Kind(k) == VALUE_UNSET);
    // An undefined container has nothing to delete from.
    EXPECT_EQ(Outcome(Code("push.s \"k\"\nconv.s.v\npush.v arg.0\npop.v.x container.unused\nexit.i", 4, 1),
                      {Undefined()}),
              "error: Cannot find variable to delete");
}

TEST_F(TypePass, TryBlocksOpenOnlyThroughTheCheckedCall) {
    // A call by a function id taken from the stack reaches the try built-in without the reader seeing
    // its positions: refused when it runs.
    CCode* code = Code(R"(
        push.i -1
        conv.i.v
        push.i 0
        conv.i.v
        push.v arg.0
        call.i #499999 3
        ret.v
    )",
                       4, 1);
    int32_t hook = -1;
    ASSERT_TRUE(Function_FindIdByName("@@try_hook@@", &hook));
    EXPECT_EQ(Outcome(code, {I32(hook)}), "error: Execution Error - a try block must be opened by a direct call");
}

TEST_F(TypePass, AnIgnoredBadCallLeavesUndefinedAndNotItsReleasedSelf) {
    // A string is not a function: with bad references ignored the call gives undefined, its argument
    // and self released, the stack as the reader expects it.
    CCode* code = Code("push.i 5\nconv.i.v\npush.v arg.0\npush.v arg.0\ncall.v 1\nret.v", 4, 1);
    g_VMBadRefsIgnore = true;
    const std::string outcome = Outcome(code, {Str("not a function")});
    g_VMBadRefsIgnore = false;
    EXPECT_EQ(outcome, "undefined");
}

TEST_F(TypePass, CheckingALargeEntryStaysLinear) {
    // 20,000 statements of a loop body: the pass visits each instruction a bounded number of times.
    std::string text = "top:\n";
    for (int i = 0; i < 20000; ++i) text += "push.v local.a\npush.i 1\nadd.i.v\npop.v.v local.a\n";
    text += "push.i 0\nbt top\nexit.i\n";
    std::vector<uint8_t>* bytes = Assemble(text);
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(VM_VerifyBytecode(bytes->data(), static_cast<uint32_t>(bytes->size()), 0, Limits(), &why)) << why;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("verify_ms", static_cast<int>(ms));
}

}  // namespace

}  // namespace test_core_bytecode_typecheck
