#include "runner/core/exception/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/compiled/toolkit.h"
#include "runner/core/exception/try_scope.h"
#include "runner/core/object/object_model.h"
#include "tests/core/call/call_fixture.h"

namespace test_core_exception {

namespace {

EventVariables g_events{};

class Exceptions : public CallTest {
  protected:
    void SetUp() override {
        CallTest::SetUp();
        savedHooks_ = g_ErrorHooks;
        g_ErrorHooks.variableTablesExist = [] { return true; };
        TryEventHooks events;
        events.save = [](EventVariables* out) { *out = g_events; };
        events.restore = [](const EventVariables* in) { g_events = *in; };
        ScriptTry_SetEventHooks(events);
    }
    void TearDown() override {
        ScriptTry_SetEventHooks({});
        g_ErrorHooks = savedHooks_;
        FreeValueIfCounted(&g_CurrentException);
        g_CurrentException = Undefined();
        g_ExceptionPending = false;
        CallTest::TearDown();
    }
    static std::vector<std::string> StackOf(KKObjectBase* ex) {
        std::vector<std::string> out;
        RValue* cell = ex->FindMember("stacktrace");
        if (!cell || RValue_Kind(cell) != VALUE_ARRAY || !cell->arr) return out;
        for (int32_t i = 0; i < cell->arr->length; ++i)
            out.push_back(RValue_StringText(&cell->arr->items[i]));
        return out;
    }

    ErrorHooks savedHooks_;
};

void Misuse(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Error_Raise("sqrt argument must be a number");
}

KKObjectBase* g_outerOwner = nullptr;
KKObjectBase* g_innerOwner = nullptr;

// The shape of a compiled function with a try/catch around a call that goes wrong two frames down.
RValue* GuardedScript(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    ScriptFrame frame("zvl_Script_guarded");
    frame.Line(4);
    LocalValue caught;
    ScriptTry guard;
    try {
        GC_PushWriteOwner(g_innerOwner);
        g_events = EventVariables{9, 9, 9, 9};
        ScriptFrame inner("zvl_Script_inner");
        inner.Line(12);
        LocalValue scratch;
        Function_CallByIndex(self, other, *scratch.get(), 0, 0, nullptr);
    } catch (const KKZVLException& e) {
        guard.Catch(e, caught.get());
    }
    ConstructValueCopy(result, caught.get());
    return result;
}

TEST_F(Exceptions, ABuiltinMisuseInsideACompiledTryIsCaughtAsAnExceptionStruct) {
    Function_Register("sqrt", Misuse, 1);
    g_outerOwner = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    g_innerOwner = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_PushWriteOwner(g_outerOwner);
    g_events = EventVariables{3, 0, 7, 0};

    RValue result = Undefined();
    GuardedScript(nullptr, nullptr, &result, 0, nullptr);

    EXPECT_EQ(GC_GetWriteOwner(), g_outerOwner);
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(g_events.type, 3);
    EXPECT_EQ(g_events.object, 7);
    ASSERT_TRUE(Exception_IsExceptionStruct(&result));
    KKObjectBase* ex = result.obj;
    EXPECT_EQ(StringMember(ex, "message"), "sqrt argument must be a number");
    EXPECT_EQ(StringMember(ex, "longMessage").rfind("ERROR in action number 1\n", 0), 0u);
    EXPECT_NE(StringMember(ex, "longMessage").find("sqrt argument must be a number"), std::string::npos);
    EXPECT_EQ(StringMember(ex, "script"), "zvl_Script_inner");
    EXPECT_EQ(RValue_Kind(ex->FindMember("line")), VALUE_REAL);
    EXPECT_EQ(StackOf(ex),
              (std::vector<std::string>{"zvl_Script_inner (line 12)", "zvl_Script_guarded (line 4)"}));
    EXPECT_EQ(ex->FindMember("message")->flags, 0u);
    ASSERT_NE(ex->prototype, nullptr);
    EXPECT_STREQ(ex->prototype->className, "[[KKZVLException]]");
    EXPECT_EQ(ex->prototype->objectKind, OBJECT_KIND_PROTOTYPE);
    ASSERT_NE(ex->prototype->FindMember("toString"), nullptr);
    EXPECT_EQ(ex->prototype->FindMember("toString")->flags, 6u);
}

TEST_F(Exceptions, EachExceptionHasItsOwnPrototype) {
    RValue a = Undefined(), b = Undefined();
    Exception_Create(&a, nullptr, nullptr, nullptr, "", "s", 0, nullptr, 0);
    Exception_Create(&b, nullptr, nullptr, "m", "", "s", 0, nullptr, 0);
    EXPECT_NE(a.obj->prototype, b.obj->prototype);
    EXPECT_EQ(StringMember(a.obj, "message"), "");
    EXPECT_TRUE(StackOf(a.obj).empty());
}

TEST_F(Exceptions, AThrownValueNothingCatchesBecomesARuntimeErrorOrTravelsOnAsItself) {
    RValue five = Real(5);
    RValue result = Undefined();
    try {
        F_Throw(result, nullptr, nullptr, 1, &five);
        FAIL() << "nothing was thrown";
    } catch (const KKZVLException& e) {
        ASSERT_TRUE(Exception_IsExceptionStruct(&e.value));
        EXPECT_EQ(StringMember(e.value.obj, "message"), "Unable to find a handler for exception 5\n");
    }
    EXPECT_TRUE(g_ExceptionPending);

    // An exception struct thrown again arrives as the same struct.
    RValue ex = Undefined();
    Exception_Create(&ex, nullptr, nullptr, "first", "", "s", 0, nullptr, 0);
    try {
        F_Throw(result, nullptr, nullptr, 1, &ex);
        FAIL() << "nothing was thrown";
    } catch (const KKZVLException& e) {
        EXPECT_EQ(e.value.obj, ex.obj);
    }

    // A struct carrying a call stack names it in the message.
    RValue withStack = Undefined();
    Object_NewPlain(&withStack);
    withStack.obj->AddString("callstack", "frames", 0);
    RaiseCapture errors;
    EXPECT_EQ(errors.MessageOf([&] { F_Throw(result, nullptr, nullptr, 1, &withStack); })
                  .find("Unable to find a handler for exception "),
              0u);
    EXPECT_NE(errors.last.message.find("\nframes\n"), std::string::npos);

    FreeValue(&withStack);
    FreeValue(&ex);
}

TEST_F(Exceptions, AThrownValueThatCannotBecomeARuntimeErrorTravelsOnAsItself) {
    RValue result = Undefined();
    RValue error = Undefined();
    Struct_CreateInValue(&error)->AddString("name", "ReferenceError", 0);
    auto thrownValue = [&](const RValue& value) -> RValue {
        try {
            F_Throw(result, nullptr, nullptr, 1, const_cast<RValue*>(&value));
        } catch (const KKZVLException& e) {
            RValue copy = Undefined();
            ConstructValueCopy(&copy, &e.value);
            return copy;
        }
        ADD_FAILURE() << "the thrown value was lost";
        return Undefined();
    };

    // A value with no text form: a struct with neither toString nor valueOf.
    RValue caught = thrownValue(error);
    EXPECT_EQ(ValueAsObject(&caught), error.obj);
    FreeValueIfCounted(&caught);

    // Any value while runtime errors are suppressed.
    {
        ErrorSuppressScope quiet;
        RValue five = Real(5);
        caught = thrownValue(five);
        EXPECT_EQ(RValue_ToReal(&caught), 5);
        caught = thrownValue(error);
        EXPECT_EQ(ValueAsObject(&caught), error.obj);
        FreeValueIfCounted(&caught);
    }
    EXPECT_FALSE(SuppressedErrorRaised);
    FreeValue(&error);
}

// A bytecode try block taking the throw is the bytecode machine's test; outside one, nothing arms.
TEST_F(Exceptions, FinishCatchEndsTheExceptionAndFinallyHandsAPendingOneOn) {
    RValue five = Real(5), result = Undefined();
    EXPECT_THROW(F_Throw(result, nullptr, nullptr, 1, &five), KKZVLException);
    EXPECT_TRUE(g_ExceptionPending);
    F_FinishCatch(result, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(g_ExceptionPending);
    // A finally block run on the normal path changes nothing.
    F_FinishFinally(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    // One run while unwinding hands the exception on.
    EXPECT_THROW(F_Throw(result, nullptr, nullptr, 1, &five), KKZVLException);
    RaiseCapture errors;
    EXPECT_EQ(errors.MessageOf([&] { F_FinishFinally(result, nullptr, nullptr, 0, nullptr); }),
              "Unable to find a handler for exception 5\n");
    F_FinishCatch(result, nullptr, nullptr, 0, nullptr);
}

}  // namespace

namespace {

TEST_F(Exceptions, TheUnhandledReportShowsTheLongMessageBetweenRulesAndTheStack) {
    char** stack = static_cast<char**>(MemoryManager_Alloc(2 * sizeof(char*), __FILE__, __LINE__, true));
    stack[0] = String_Duplicate("inner (line 3)");
    stack[1] = String_Duplicate("outer");
    RValue ex = Undefined();
    Exception_Create(&ex, nullptr, nullptr, "m", "ERROR in action number 1\nlong\n", "s", 3, stack, 2);
    TErrStreamConsole out;
    ASSERT_TRUE(Exception_WriteReport(&ex, &out));
    const std::string rule(92, '#');
    EXPECT_EQ(std::string(out.GetText()),
              rule + "\nERROR in action number 1\nlong\n" + rule + "\ninner (line 3)\nouter\n");
    RValue five = Real(5);
    TErrStreamConsole none;
    EXPECT_FALSE(Exception_WriteReport(&five, &none));
}

}  // namespace

}  // namespace test_core_exception
