#include "runner/core/function/args.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

#include "runner/core/function/function.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/value.h"
#include "tests/core/call/call_fixture.h"
#include "tests/core/value/value_fixture.h"

namespace test_core_args {

namespace {

// Runs the argument checks as if inside a built-in named "test_builtin".
class ArgumentHelpers : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        entry_ = FunctionEntry{"test_builtin", nullptr, -1};
        Function_SetCurrentEntry(&entry_);
    }
    void TearDown() override {
        Function_SetCurrentEntry(nullptr);
        ValueTest::TearDown();
    }
    static RValue Int32(int32_t i) { return Of(VALUE_INT32, static_cast<uint32_t>(i)); }
    static RValue Int64(int64_t i) { return Of(VALUE_INT64, static_cast<uint64_t>(i)); }
    static RValue Bool(double payload) { return Of(VALUE_BOOL, std::bit_cast<uint64_t>(payload)); }
    static RValue Undefined() { return Of(VALUE_UNDEFINED); }
    static RValue Ptr(void* p) { return Of(VALUE_PTR, reinterpret_cast<uintptr_t>(p)); }
    static RValue Ref(int32_t type, int32_t index) {
        return Of(VALUE_REF,
                  (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(index));
    }
    // A string value that releases its record when the test ends.
    struct OwnedText {
        explicit OwnedText(const char* text) : v(Str(text)) {}
        ~OwnedText() { FreeValue(&v); }
        RValue v;
    };
    FunctionEntry entry_;
};

TEST_F(ArgumentHelpers, BoolFollowsEachKindsRule) {
    int marker = 0;
    struct Case {
        RValue v;
        bool expected;
    } cases[] = {
        {Real(0.5), false},
        {Real(0.51), true},
        {Bool(1.0), true},
        {Bool(NAN), true},
        {Bool(0.0), false},
        {Int32(-1), false},
        {Int32(2), true},
        {Int64(-5), false},
        {Int64(1), true},
        {Ptr(nullptr), false},
        {Ptr(&marker), true},
        {Undefined(), false},
        {Ref(REFTYPE_DS_LIST, 3), true},
    };
    for (auto& c : cases)
        EXPECT_EQ(Arg_GetBool(&c.v, 0), c.expected) << RValue_KindName(&c.v) << " " << c.v.real;
    OwnedText text("true");
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetBool(&text.v, 0); }),
              "test_builtin argument 1 incorrect type (string) expecting a Boolean (KKGB)");
}

TEST_F(ArgumentHelpers, IntegersKeepLowBitsAndHandleTheEdges) {
    RValue big = Real(3000000000.0);
    EXPECT_EQ(Arg_GetInt32(&big, 0), -1294967296);
    RValue minusOne = Real(-1.0);
    EXPECT_EQ(Arg_GetUInt32(&minusOne, 0), 4294967295u);
    RValue truncated = Real(-2.9);
    EXPECT_EQ(Arg_GetInt32(&truncated, 0), -2);
    EXPECT_EQ(Arg_GetInt64(&truncated, 0), -2);
    RValue wide = Int64(0x100000005ll);
    EXPECT_EQ(Arg_GetInt32(&wide, 0), 5);
    EXPECT_EQ(Arg_GetInt64(&wide, 0), 0x100000005ll);
    RValue negative32 = Int32(-7);
    EXPECT_EQ(Arg_GetInt64(&negative32, 0), -7);
    EXPECT_EQ(Arg_GetReal(&negative32, 0), -7.0);
    // Out-of-range and NaN reals must not be undefined behaviour.
    RValue nan = Real(NAN), huge = Real(1e300);
    EXPECT_EQ(Arg_GetInt32(&nan, 0), 0);
    EXPECT_EQ(Arg_GetInt64(&huge, 0), INT64_MIN);
}

TEST_F(ArgumentHelpers, TextArgumentsConvertOnlyWhenTheyLookNumeric) {
    OwnedText minusFive("-5"), fortyTwo("42"), word("abc");
    EXPECT_EQ(Arg_GetFloat(&minusFive.v, 0), -5.0f);
    EXPECT_EQ(Arg_GetInt32(&fortyTwo.v, 0), 42);
    EXPECT_EQ(Arg_GetReal(&fortyTwo.v, 0), 42.0);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetReal(&minusFive.v, 0); }),
              "test_builtin argument 1 incorrect type (string) expecting a Number (KKGR)");
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetFloat(&word.v, 0); }),
              "test_builtin argument 1 incorrect type (string) expecting a Number (KKGF)");
    RValue undefined = Undefined();
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { Arg_GetInt32(&undefined, 0); }, "incorrect type (undefined) expecting a Number (KKGI32)"},
        {[&] { Arg_GetUInt32(&undefined, 0); }, "incorrect type (undefined) expecting a Number (KKGU32)"},
        {[&] { Arg_GetInt64(&undefined, 0); }, "incorrect type (undefined) expecting a Number"},
        {[&] { Arg_GetPtrOrNumber(&undefined, 0); },
         "incorrect type (undefined) expecting a Number or Pointer"},
        {[&] { Arg_GetPointer(&undefined, 0); }, "incorrect type (undefined) expecting a Pointer"},
    };
    for (auto& c : cases)
        EXPECT_EQ(errors.MessageOf(c.call), std::string("test_builtin argument 1 ") + c.message);
}

TEST_F(ArgumentHelpers, StringsAndTextForms) {
    OwnedText hello("hello");
    EXPECT_STREQ(Arg_GetString(&hello.v, 0), "hello");
    RValue nullRecord{};
    nullRecord.kind = VALUE_STRING;
    EXPECT_STREQ(Arg_GetString(&nullRecord, 0), "");
    RValue number = Real(12.0);
    EXPECT_STREQ(Arg_GetString(&number, 0), "12");
    RValue unset = MakeUnset();
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetString(&unset, 0); }),
              std::string("test_builtin argument 1 incorrect type (") + RValue_KindName(&unset) +
                  ") expecting a String (KKGS)");
}

TEST_F(ArgumentHelpers, StructsArraysAndInstanceContext) {
    KKObjectBase plain;
    KKObjectBase instance;
    instance.objectKind = OBJECT_KIND_INSTANCE;
    RValue structValue{}, instanceValue{};
    SetValueToObject(&structValue, &plain);
    SetValueToObject(&instanceValue, &instance);
    EXPECT_EQ(Arg_GetStruct(&structValue, 0), &plain);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetStruct(&instanceValue, 0); }),
              "test_builtin argument 1 incorrect type (struct) needs to be a struct");

    RValue args[2] = {Real(1.0), Real(2.0)};
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetArray(args, 1); }), "test_builtin :: argument 1 is not an array");
    ScriptArray frozen{};
    frozen.flags = ARRAY_FLAG_IMMUTABLE;
    RValue arrayValue{};
    arrayValue.arr = &frozen;
    arrayValue.kind = VALUE_ARRAY;
    EXPECT_EQ(Arg_GetArray(&arrayValue, 0), &frozen);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetArray(&arrayValue, 0, true); }),
              "test_builtin :: argument 0 cannot be an immutable array");

    EXPECT_EQ(errors.MessageOf([&] { Arg_RequireInstanceSelf(Object_AsSelf(&instance)); }), "<no error>");
    EXPECT_EQ(errors.MessageOf([&] { Arg_RequireInstanceSelf(Object_AsSelf(&plain)); }),
              "test_builtin() must be called in an instance context");
    Function_SetCurrentEntry(nullptr);
    EXPECT_EQ(errors.MessageOf([&] { Arg_RequireInstanceSelf(nullptr); }),
              "Unknown Function() must be called in an instance context");
}

TEST_F(ArgumentHelpers, ReferencesCheckTheirTypeAndRange) {
    RValue list = Ref(REFTYPE_DS_LIST, 2);
    RValue map = Ref(REFTYPE_DS_MAP, 2);
    EXPECT_EQ(Arg_GetRefIndex(&map, 0, REFTYPE_DS_MAP, false) & 0xFFFFFFFF, 2);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetRef(&list, 0, REFTYPE_DS_MAP, 10, nullptr, false, false); }),
              "test_builtin argument 1 incorrect type (ds_list) expecting a ds_map");
    EXPECT_EQ(Arg_GetRefIndex(&list, 0, REFTYPE_DS_MAP, true), 0xFFFFFFFFll);
    RValue undefined = Undefined();
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetRefIndex(&undefined, 0, REFTYPE_BUFFER, false); }),
              "test_builtin argument 1 incorrect type (undefined) expecting a buffer");

    RValue plainNumber = Real(3.0);
    EXPECT_EQ(Arg_GetRef(&plainNumber, 0, REFTYPE_DS_MAP, 10, nullptr, false, false), 3);
    void* table[4] = {&table, nullptr, &table, &table};
    RValue freed = Ref(REFTYPE_DS_MAP, 1);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetRef(&freed, 0, REFTYPE_DS_MAP, 4, table, false, false); }),
              "test_builtin argument 1 invalid reference to (ds_map) - requested 1 max is 4");
    EXPECT_EQ(Arg_GetRef(&map, 0, REFTYPE_DS_MAP, 4, table, false, false), 2);
    RValue tooHigh = Real(4.0);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetRef(&tooHigh, 0, REFTYPE_DS_MAP, 4, table, false, false); }),
              "test_builtin argument 1 invalid reference to (ds_map) - requested 4 max is 4");
    EXPECT_EQ(Arg_GetRef(&tooHigh, 0, REFTYPE_DS_MAP, 4, table, true, false), 4);

    auto evenOnly = [](int32_t index) { return index % 2 == 0; };
    RValue odd = Real(5.0);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetRefChecked(&odd, 0, REFTYPE_SURFACE, evenOnly, false, false); }),
              "test_builtin argument 1 invalid reference to (surface) - requested 5");
    EXPECT_EQ(Arg_GetRefChecked(&map, 0, REFTYPE_DS_MAP, nullptr, false, false),
              (static_cast<int64_t>(REFTYPE_DS_MAP) << 32) | 2);
    EXPECT_EQ(Arg_GetRefChecked(&map, 0, REFTYPE_DS_MAP, evenOnly, false, false), 2);
}

TEST_F(ArgumentHelpers, CallablesAcceptMethodsAndNumbersNamingFunctions) {
    // Scripts 0 to 2 exist: a number naming one is callable as it is; a number or script reference
    // naming none gives an undefined method slot.
    Script_Init();
    const std::vector<uint8_t> image = ScriptChunkImage({{"a", 0}, {"b", 1}, {"c", 2}});
    ASSERT_TRUE(LoadScripts(image));
    KKObjectBase method;
    method.objectKind = OBJECT_KIND_METHOD;
    RValue args[4] = {Real(100002.0), Ref(REFTYPE_SCRIPT, 7), Ref(REFTYPE_SPRITE, 7), Real(100007.0)};
    RValue methodValue{};
    SetValueToObject(&methodValue, &method);
    EXPECT_EQ(Arg_GetCallable(&methodValue, 0, nullptr, nullptr), &methodValue);
    EXPECT_EQ(Arg_GetCallable(args, 0, nullptr, nullptr), &args[0]);
    EXPECT_EQ(RValue_Kind(Arg_GetCallable(args, 1, nullptr, nullptr)), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(Arg_GetCallable(args, 3, nullptr, nullptr)), VALUE_UNDEFINED);
    EXPECT_EQ(errors.MessageOf([&] { Arg_GetCallable(args, 2, nullptr, nullptr); }),
              "test_builtin :: argument 2 is neither a method or a function");
    Script_Free();
}

}  // namespace

}  // namespace test_core_args
