// The machine: constants and stack instructions, branches, calls and returns between bytecode
// functions with arguments and locals, recursion, exceptions and the reader's refusals.
#include <gtest/gtest.h>

#include <memory>

#include "runner/core/object/object_model.h"
#include "tests/core/bytecode/bytecode_fixture.h"

namespace test_core_bytecode_machine {

namespace {

void SumBuiltin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i) sum = sum * 10 + RValue_ToReal(&args[i]);
    FreeValueIfCounted(&result);
    ConstructValueReal(&result, sum);
}

void RaiseBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Error_Raise("raised by a built-in");
}

class Machine : public BytecodeTest {
  protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Function_Register("digits", SumBuiltin, -1);
        Function_Register("fail_now", RaiseBuiltin, 0);
        Function_Register("@@try_hook@@", F_TryHook, 2);
        Function_Register("@@try_unhook@@", F_TryUnhook, 0);
        Function_Register("@@throw@@", F_Throw, 1);
        Function_Register("@@finish_catch@@", F_FinishCatch, 0);
    }
};

TEST_F(Machine, ConstantsConversionsAndStackInstructions) {
    struct Case {
        const char* what;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"double", "push.d 2.5\nconv.d.v\nret.v", "real 2.50"},
        {"int32 widened", "push.i 7\nconv.i.v\nret.v", "real 7"},
        {"int64 kept", "push.l 9000000000\nconv.l.v\nret.v", "int64 9000000000"},
        {"field", "push.e -3\nconv.i.v\nret.v", "real -3"},
        {"pushi", "pushi 12\nconv.i.v\nret.v", "real 12"},
        {"string", "push.s \"hello\"\nconv.s.v\nret.v", "string hello"},
        {"ret of a typed slot", "push.i 4\nret.i", "real 4"},
        {"dup of two values keeps order",
         "push.i 1\nconv.i.v\npush.i 2\nconv.i.v\ndup.v 1\nsub.v.v\npopz.v\nsub.v.v\nret.v", "real -1"},
        {"dup of a string copies it", "push.s \"ab\"\ndup.s 0\nadd.s.s\nconv.s.v\nret.v", "string abab"},
        {"swap", "push.i 1\npush.i 2\ndup.i swap 1 1\nsub.i.i\nconv.i.v\nret.v", "real 1"},
        {"int32 wraps", "push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v\nret.v", "real -2147483648"},
        {"float to double truncates", "push.f 2.7\nconv.f.d\nconv.d.v\nret.v", "real 2"},
        {"bool from text", "push.s \"true\"\nconv.s.b\nconv.b.v\nret.v", "bool 1"},
        {"text of a number", "push.i 42\nconv.i.s\nconv.s.v\nret.v", "string 42"},
        {"exit returns nothing", "push.i 1\nexit.i", "undefined"},
        {"running off the end returns nothing", "push.i 1\npopz.i", "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(Code(c.text)), c.result) << c.what;
}

TEST_F(Machine, BranchesLoopAndTheEpsilonComparison) {
    // sum = 0; i = 0; while (i < 10) { sum += i; i += 1 } return sum
    CCode* loop = Code(Bc_Store("local.sum", 0) + Bc_Store("local.i", 0) + R"(
    top:
        push.v local.i
        push.i 10
        cmp.i.v lt
        bf done
    )" + Bc_AddTo("local.sum", "local.i") + Bc_Increment("local.i") + R"(
        b top
    done:
        push.v local.sum
        ret.v
    )");
    EXPECT_EQ(Outcome(loop), "real 45");
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\ncmp.d.d eq\nconv.b.v\nret.v", "bool 1"},
        {"push.d 1\npush.d 1.000011\ncmp.d.d eq\nconv.b.v\nret.v", "bool 0"},
        {"push.s \"abc\"\npush.s \"abd\"\ncmp.s.s lt\nconv.b.v\nret.v", "bool 1"},
        {"push.i 3\npush.s \"x\"\ncmp.s.i eq\nconv.b.v\nret.v", "bool 0"},
        {"push.i 3\npush.s \"x\"\ncmp.s.i ne\nconv.b.v\nret.v", "bool 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(Code(c.text)), c.result) << c.text;
}

TEST_F(Machine, CallsPassArgumentsReturnResultsAndKeepLocalsApart) {
    Scripts({
        // add3(a, b, c): a * 100 + b * 10 + c, with a local of its own
        {"add3",
         {R"(
            push.v arg.0
            push.i 100
            mul.i.v
            push.v arg.1
            push.i 10
            mul.i.v
            add.v.v
            push.v arg.2
            add.v.v
            pop.v.v local.n
            push.v local.n
            ret.v
        )",
          3}},
        // missing(a, b): b is undefined when only a is passed
        {"missing", {"push.v arg.1\nret.v", 2}},
        // offend(): runs off its end
        {"offend", {"push.i 1\npopz.i", 0}},
        // quits(): exit gives undefined
        {"quits", {"exit.i", 0}},
        // hollow(a): no bytecode at all
        {"hollow", {"", 1}},
    });
    CCode* caller = Code(R"(
        push.i 5
        conv.i.v
        pop.v.v local.n
        push.i 3
        conv.i.v
        push.i 2
        conv.i.v
        push.i 1
        conv.i.v
        call.i add3 3
        push.v local.n
        add.v.v
        ret.v
    )");
    EXPECT_EQ(Outcome(caller), "real 128");  // 123 + the caller's own local 5
    EXPECT_EQ(Outcome(Code("push.i 7\nconv.i.v\ncall.i missing 1\nret.v")), "undefined");
    EXPECT_EQ(Outcome(Code("call.i offend 0\nret.v")), "real 0");
    EXPECT_EQ(Outcome(Code("call.i quits 0\nret.v")), "undefined");
    // A script with no bytecode gives undefined in its argument's place: what lay below stays on top.
    EXPECT_EQ(Outcome(Code("push.i 7\nconv.i.v\npush.i 5\nconv.i.v\ncall.i hollow 1\npopz.v\nret.v")),
              "real 7");
    // A built-in with three arguments: the result takes the deepest argument's slot.
    EXPECT_EQ(
        Outcome(Code("push.i 3\nconv.i.v\npush.i 2\nconv.i.v\npush.i 1\nconv.i.v\ncall.i digits 3\nret.v")),
        "real 123");
    EXPECT_EQ(Outcome(Code("call.i digits 0\nret.v")), "real 0");
}

TEST_F(Machine, ArgumentsComeBackToTheCallerAndAreNotReleased) {
    // The code overwrites its first argument; the caller's array holds the new value afterwards.
    CCode* code = Code("push.s \"new\"\nconv.s.v\npop.v.v arg.0\npush.v arg.0\nret.v", 4, 1);
    RValue args[1] = {Str("old")};
    RValue result = Undefined();
    VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, args);
    EXPECT_EQ(Describe(&args[0]), "string new");
    EXPECT_EQ(Describe(&result), "string new");
    FreeValueIfCounted(&args[0]);
    FreeValueIfCounted(&result);
}

// A method value over a bytecode script, declaring `length` arguments.
RValue MethodOver(CScript* script, int32_t length) {
    RValue value = MakeUnset();
    Method_CreateEmpty(&value);
    auto* fn = static_cast<CScriptRef*>(value.obj);
    fn->script = script;
    fn->AddNumber("length", length, 0);
    return value;
}

TEST_F(Machine, FunctionObjectsOverBytecodeGetPaddedArgumentsAndLinkStaticStructs) {
    Function_Register("@@CopyStatic@@", F_CopyStatic, 1);
    Scripts({
        {"base", {"push.i 0\nconv.i.v\nret.v", 0}},
        // first(a, b): a
        {"first", {"push.v arg.0\nret.v", 2}},
        // third(a, b, c): links its static struct to base's, then answers c
        {"third", {R"(
            push.i 100000
            conv.i.v
            call.i @@CopyStatic@@ 1
            popz.v
            push.v arg.2
            ret.v
        )",
                   3}},
    });
    CScript* base = Script_GetRecord(0);
    base->code->staticStruct = Script_NewStaticStruct();
    RValue args[1] = {Real(5)};
    RValue result = Undefined();
    RValue first = MethodOver(Script_GetRecord(1), 2);
    EXPECT_EQ(Method_Invoke(nullptr, nullptr, &result, first.obj, 1, args), 0);
    EXPECT_EQ(Describe(&result), "real 5");
    // The arguments missing from the declared count are undefined.
    CScript* third = Script_GetRecord(2);
    RValue padded = MethodOver(third, 3);
    EXPECT_EQ(Method_Invoke(nullptr, nullptr, &result, padded.obj, 1, args), 0);
    EXPECT_EQ(Describe(&result), "undefined");
    // `@@CopyStatic@@` links the running code's new static struct to the named script's.
    ASSERT_NE(third->code->staticStruct, nullptr);
    EXPECT_EQ(third->code->staticStruct->prototype, base->code->staticStruct);
}

TEST_F(Machine, RecursionGrowsTheStackAndStopsAtTheCompiledDepthLimit) {
    Scripts({
        // fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2)
        {"fib",
         {R"(
            push.v arg.0
            push.i 2
            cmp.i.v lt
            bf more
            push.v arg.0
            ret.v
        more:
            push.v arg.0
            push.i 1
            sub.i.v
            call.i fib 1
            push.v arg.0
            push.i 2
            sub.i.v
            call.i fib 1
            add.v.v
            ret.v
        )",
          1}},
        // down(n): n == 0 ? 0 : down(n - 1), deep enough to move the stack block many times
        {"down",
         {R"(
            push.v arg.0
            push.i 0
            cmp.i.v eq
            bf more
            push.i 0
            ret.i
        more:
            push.v arg.0
            push.i 1
            sub.i.v
            call.i down 1
            ret.v
        )",
          1}},
    });
    EXPECT_EQ(Outcome(Code("push.i 15\nconv.i.v\ncall.i fib 1\nret.v")), "real 610");
    EXPECT_EQ(Outcome(Code("push.i 2000\nconv.i.v\ncall.i down 1\nret.v")), "real 0");
    const std::string deep = Outcome(Code("push.i 100000\nconv.i.v\ncall.i down 1\nret.v"));
    EXPECT_NE(deep.find("stack overflow"), std::string::npos) << deep;
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(Machine, ExceptionsUnwindToTheTryTwoCallsUpAndCrossBuiltins) {
    Scripts({
        {"thrower", {"push.s \"thrown\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\npush.i 1\nret.i", 0}},
        {"middle", {"call.i thrower 0\npopz.v\npush.i 2\nret.i", 0}},
        {"failing", {"call.i fail_now 0\npopz.v\npush.i 3\nret.i", 0}},
    });
    const auto tryAround = [](const std::string& callee) {
        return Bc_Try() + "call.i " + callee + " 0\npopz.v\n" + Bc_EndTry() +
               "push.s \"not caught\"\nconv.s.v\nret.v\n" + Bc_Caught() + "push.v local.e\nret.v\n";
    };
    EXPECT_EQ(Outcome(Code(tryAround("middle"))), "string thrown");
    // A runtime error raised in a built-in two calls down is caught as its exception struct.
    RValue caught = Run(Code(tryAround("failing")));
    ASSERT_TRUE(Exception_IsExceptionStruct(&caught));
    EXPECT_EQ(StringMember(caught.obj, "message"), "raised by a built-in");
    FreeValueIfCounted(&caught);
    // Nothing catches: the exception leaves the machine and the caller's state is restored.
    EXPECT_EQ(Outcome(Code("call.i failing 0\nret.v")), "error: raised by a built-in");
    EXPECT_EQ(g_CurrentVMState, nullptr);
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

// A try record with neither a catch nor a finally block ends the search in its interpreter: the
// thrown value finds no handler, also when a frame further out has one.
TEST_F(Machine, ATryWithNeitherCatchNorFinallyTakesNoException) {
    Scripts({
        {"thrower", {"push.i 5\nconv.i.v\ncall.i @@throw@@ 1\npopz.v\npush.i 1\nret.i", 0}},
        {"no_handler",
         {"push.i -1\nconv.i.v\npush.i -1\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
          "call.i thrower 0\nret.v",
          0}},
    });
    const std::string unhandled = "error: Unable to find a handler for exception 5\n";
    EXPECT_EQ(Outcome(Code("call.i no_handler 0\nret.v")), unhandled);
    EXPECT_EQ(Outcome(Code(Bc_Try() + "call.i no_handler 0\nret.v\n" + Bc_Caught() + "push.v local.e\nret.v\n")),
              unhandled);
    // The same call with a catch of its own catches the value.
    EXPECT_EQ(Outcome(Code(Bc_Try() + "call.i thrower 0\nret.v\n" + Bc_Caught() + "push.v local.e\nret.v\n")),
              "real 5");
    EXPECT_EQ(g_CurrentVMState, nullptr);
}

TEST_F(Machine, MisusedInstructionsRaiseTheirErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"push.v local.never\nret.v", "local variable never(100000) not set before reading it."},
        {"push.i 32000\nbreak -1\nret.i", "Array index must be < 32000"},
        {"push.i -1\nbreak -1\nret.i", "Array index must be positive"},
        {"push.i 1\npush.i 0\ndiv.i.i\nret.i", "DoDiv :: Divide by zero"},
        {"push.s \"x\"\npush.i 1\nsub.i.s\nret.d", "unable to convert string \"x\" to float"},
        {"push.s \"ab\"\npush.i 2\nadd.i.s\nret.s", "DoAdd :: Execution Error"},
        {"push.i 1\npush.i 1\ncall.i digits 1\npopz.v\npushenv end\nend:\npopenv exit\nret.i",
         "Cannot use local in with statement"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.text);
        CCode* code = nullptr;
        if (text.find("pushenv") != std::string::npos) {
            // -7 as the with target: a local in with.
            code = Code("push.i -7\npushenv end\nend:\npopenv exit\nexit.i");
        } else {
            code = Code(c.text);
        }
        EXPECT_EQ(Outcome(code), std::string("error: ") + c.error) << c.text;
    }
    // The index check accepts 31,999.
    EXPECT_EQ(Outcome(Code("push.i 31999\nbreak -1\nret.i")), "real 31999");
}

// A machine error is noted in every case; one that cannot be thrown (no variable tables yet) is
// shown, and the process ends with -1.
TEST_F(Machine, AMachineErrorShownRatherThanThrownEndsTheProcess) {
    struct ProcessExit {
        int code;
    };
    const ErrorHooks saved = g_ErrorHooks;
    g_ErrorHooks.variableTablesExist = [] { return false; };
    g_ErrorHooks.exitProcess = [](int code) { throw ProcessExit{code}; };
    SuppressedErrorRaised = false;
    int code = 0;
    try {
        Run(Code("push.i 1\npush.i 0\ndiv.i.i\nret.i"));
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    g_ErrorHooks = saved;
    ErrorAbortPending = false;
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(SuppressedErrorRaised);
    // Suppressed, the error only ends the running code.
    SuppressedErrorRaised = false;
    SuppressErrors = true;
    EXPECT_EQ(Outcome(Code("push.i 1\npush.i 0\ndiv.i.i\nret.i")), "undefined");
    SuppressErrors = false;
    EXPECT_TRUE(SuppressedErrorRaised);
}

TEST_F(Machine, TheReaderRefusesDamagedBytecode) {
    auto words = [](std::initializer_list<uint32_t> list) { return std::vector<uint32_t>(list); };
    struct Case {
        const char* what;
        std::vector<uint32_t> code;
        const char* says;
    };
    const uint32_t pushI = VMWord_Make(OP_PUSH, VT_INT32, 0, 0, true);
    const Case cases[] = {
        {"operand past the end", words({pushI}), "operand runs past the end"},
        {"branch outside", words({VMWord_Make(OP_B, 0, 0, 9, false)}), "branch to 36"},
        {"branch into an operand", words({pushI, 5, OP_B << 24 | 0x7FFFFFu}), "branch to 4"},
        {"unknown builtin", words({VMWord_Make(OP_CALL, VT_INT32, 0, 0, true), 4000}),
         "call of unknown function 4000"},
        {"unknown script", words({VMWord_Make(OP_CALL, VT_INT32, 0, 0, true), 100000}),
         "call of unknown function 100000"},
        {"unknown variable",
         words({VMWord_Make(OP_PUSH, VT_VARIABLE, 0, 0xFFFF, true), 0xA0000000u | 123456}),
         "unknown variable id 123456"},
        {"string outside the table", words({VMWord_Make(OP_PUSH, VT_STRING, 0, 0, true), 77}), "string 77"},
        {"with without its end", words({VMWord_Make(OP_PUSHENV, 0, 0, 1, false), 0}),
         "with block without its end"},
        {"unknown break", words({0xFFFF0000u | 0xFFF0u}), "unknown break operation -16"},
        {"operator on no slot", words({VMWord_Make(OP_ADD, 8, 2, 0, false)}), "operator on types"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.code.size() * 4);
        std::memcpy(bytes.data(), c.code.data(), bytes.size());
        std::string why;
        EXPECT_FALSE(VM_VerifyBytecode(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, Limits(), &why))
            << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
    const std::vector<uint8_t> cut = {0x01, 0x02, 0x03};
    std::string why;
    EXPECT_FALSE(VM_VerifyBytecode(cut.data(), 3, 0, Limits(), &why));
}

TEST_F(Machine, CodeObjectsOverOneBytecodeShareTheirDispatchTable) {
    std::vector<uint8_t>* bytes = Assemble("push.i 1\nret.i");
    VMBuffer a(static_cast<int32_t>(bytes->size()), 0, 0, bytes->data());
    VMBuffer b(static_cast<int32_t>(bytes->size()), 0, 0, bytes->data());
    ASSERT_TRUE(VM_PrepareDispatchTable(&a));
    ASSERT_TRUE(VM_PrepareDispatchTable(&b));
    EXPECT_EQ(a.dispatch, b.dispatch);
}

// The buffer that built a shared table may go first: the table stays for the others.
TEST_F(Machine, ASharedDispatchTableOutlivesTheBufferThatBuiltIt) {
    std::vector<uint8_t>* bytes = Assemble("push.i 1\nret.i");
    const auto size = static_cast<int32_t>(bytes->size());
    auto builder = std::make_unique<VMBuffer>(size, 0, 0, bytes->data());
    VMBuffer sharer(size, 0, 0, bytes->data());
    ASSERT_TRUE(VM_PrepareDispatchTable(builder.get()));
    ASSERT_TRUE(VM_PrepareDispatchTable(&sharer));
    builder.reset();
    VMBuffer late(size, 0, 0, bytes->data());
    ASSERT_TRUE(VM_PrepareDispatchTable(&late));
    EXPECT_EQ(late.dispatch, sharer.dispatch);
}

}  // namespace

namespace {

TEST_F(Machine, DebugGetCallstackListsTheFramesNewestFirst) {
    Function_Register("debug_get_callstack", F_DebugGetCallstack, -1);
    Scripts({
        {"inner", {"call.i debug_get_callstack 0\nret.v", 0}},
        {"outer", {"call.i inner 0\nret.v", 0}},
        {"limited", {"push.i 0\nconv.i.v\ncall.i debug_get_callstack 1\nret.v", 0}},
    });
    RValue r = Run(Code("call.i outer 0\nret.v", 4, 0, "top"));
    ASSERT_EQ(RValue_Kind(&r), VALUE_ARRAY);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < r.arr->length; ++i) texts.push_back(Describe(&r.arr->items[i]));
    // The built-in's own frame first, then the bytecode functions (no line table: names alone).
    EXPECT_EQ(texts, (std::vector<std::string>{"string debug_get_callstack", "string inner", "string outer",
                                               "string top", "real 0"}));
    FreeValueIfCounted(&r);
    r = Run(Code("call.i limited 0\nret.v"));
    ASSERT_EQ(RValue_Kind(&r), VALUE_ARRAY);
    EXPECT_EQ(r.arr->length, 1);
    EXPECT_EQ(Describe(&r.arr->items[0]), "real 0");
    FreeValueIfCounted(&r);
}

}  // namespace

}  // namespace test_core_bytecode_machine
