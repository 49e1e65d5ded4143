// The type tests, kind names and conversions of the maths group across every value kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/value.h"
#include "runner/library/maths/maths_builtins.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"
#include "tests/library/maths_values.h"

namespace test_library_maths_types {

namespace {

// Calls a built-in on one argument; the result is the caller's to free.
RValue Call(const char* name, RValue arg) {
    RValue result = Raw(VALUE_UNDEFINED);
    EXPECT_TRUE(MathsCall(result, name, 1, &arg)) << name;
    return result;
}

void Noop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

TEST(MathsTypes, TypeTestsAndKindNamesAcrossEveryValueKind) {
    // Small numbers name built-ins, so they are callable once the table holds some.
    if (Function_Count() < 10) Maths_RegisterGroup();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RValue plain;
    plain.flags = 0;
    Object_NewPlain(&plain);
    RValue method = Raw(VALUE_UNDEFINED);
    SetValueToObject(&method, Function_CreateObject(Noop, 0, false));
    KKObjectBase instanceObject;
    instanceObject.objectKind = OBJECT_KIND_INSTANCE;
    RValue instance = Raw(VALUE_OBJECT);
    instance.obj = &instanceObject;
    RValue text5, textAbc, textExp;
    text5.flags = textAbc.flags = textExp.flags = 0;
    RValue_InitString(&text5, "5");
    RValue_InitString(&textAbc, "abc");
    RValue_InitString(&textExp, "1e3");
    RValue boolean = Raw(VALUE_BOOL);
    boolean.real = 1.0;
    RValue int32 = Raw(VALUE_INT32);
    int32.i32 = 7;
    RValue int64 = Raw(VALUE_INT64);
    int64.i64 = 8;
    // A value whose kind word carries a flag above the kind: the whole-word tests refuse it.
    RValue flaggedReal = Real(1);
    flaggedReal.kind |= 0x1000000;

    const char* const tests[] = {"is_real",   "is_string", "is_array",    "is_ptr",    "is_undefined",
                                 "is_int32",  "is_int64",  "is_bool",     "is_handle", "is_numeric",
                                 "is_struct", "is_method", "is_callable", "is_nan",    "is_infinity"};
    struct Case {
        const char* what;
        RValue value;
        const char* answers;  // one digit per test above
        const char* kindName;
    };
    const Case cases[] = {
        //                                                           rsapuI8bhnSmcNi
        {"real", Real(1.5), "100000000100100", "number"},
        {"real NaN", Real(nan), "100000000100010", "number"},
        {"real -inf", Real(-inf), "100000000100001", "number"},
        {"real naming no function", Real(-2), "100000000100000", "number"},
        {"flagged real", flaggedReal, "000000000100100", "number"},
        {"string of a number", text5, "010000000000000", "string"},
        {"string of letters", textAbc, "010000000000010", "string"},
        {"string with an exponent", textExp, "010000000000000", "string"},
        {"pointer", Raw(VALUE_PTR, 16), "000100000000000", "ptr"},
        {"undefined", Raw(VALUE_UNDEFINED), "000010000000010", "undefined"},
        {"null", Raw(VALUE_NULL), "000000000000000", "null"},
        {"int32", int32, "000001000100100", "int32"},
        {"int64", int64, "000000100100100", "int64"},
        {"bool", boolean, "000000010100100", "bool"},
        {"ds_map handle", Raw(VALUE_REF, (uint64_t{REFTYPE_DS_MAP} << 32) | 3), "000000001100000", "ref"},
        {"plain struct", plain, "000000000010010", "struct"},
        {"method", method, "000000000011110", "method"},
        {"instance", instance, "000000000000010", "struct"},
        {"struct-kind without object", Raw(VALUE_OBJECT), "000000000000010", "struct"},
    };
    for (const Case& c : cases) {
        for (size_t t = 0; t < std::size(tests); ++t) {
            RValue r = Call(tests[t], c.value);
            EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL) << tests[t];
            EXPECT_EQ(r.real != 0, c.answers[t] == '1') << tests[t] << " of " << c.what;
        }
        RValue name = Call("typeof", c.value);
        EXPECT_STREQ(RValue_StringText(&name), c.kindName) << c.what;
        FreeValueIfCounted(&name);
    }
    RaiseCapture errors;
    EXPECT_EQ(errors.MessageOf([&] { Call("typeof", Raw(VALUE_UNSET)); }), "typeof : argument is unset");
    FreeValueIfCounted(&text5);
    FreeValueIfCounted(&textAbc);
    FreeValueIfCounted(&textExp);
}

TEST(MathsTypes, ConversionsAndCharacterMakers) {
    RValue r = Call("int64", Real(-3.9));
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT64);
    EXPECT_EQ(r.i64, -3);
    r = Call("int64", Real(1e300));  // beyond the range: a defined answer, not undefined behaviour
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT64);
    r = Call("bool", Real(0.6));
    EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
    EXPECT_EQ(r.real, 1.0);
    r = Call("bool", Real(0.4));
    EXPECT_EQ(r.real, 0.0);
    RValue eight = Raw(VALUE_INT64);
    eight.i64 = 8;
    r = Call("real", eight);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 8.0);
    r = Call("ptr", Real(4096));
    EXPECT_EQ(RValue_Kind(&r), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r.ptr), 4096);

    struct Case {
        const char* name;
        double code;
        const char* bytes;
    };
    const Case cases[] = {
        {"chr", 0x41, "A"},
        {"chr", 0, ""},
        {"chr", 0xE9, "\xC3\xA9"},
        {"chr", 0x20AC, "\xE2\x82\xAC"},
        {"chr", 0x1F600, "\xF0\x9F\x98\x80"},
        {"chr", -1, "\xF7\xBF\xBF\xBF"},  // read unsigned
        {"ansi_char", 0x141, "A"},
        {"ansi_char", 0x100, ""},
        {"ansi_char", 0xE9, "\xE9"},
    };
    for (const Case& c : cases) {
        RValue s = Call(c.name, Real(c.code));
        ASSERT_EQ(RValue_Kind(&s), VALUE_STRING) << c.name << " " << c.code;
        EXPECT_EQ(std::string(RValue_StringText(&s)), c.bytes) << c.name << " " << c.code;
        FreeValueIfCounted(&s);
    }
}

}  // namespace

}  // namespace test_library_maths_types
