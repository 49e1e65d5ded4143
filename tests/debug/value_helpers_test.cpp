// The shared value helpers: calling a value only when it holds a method, and text access.
#include <gtest/gtest.h>

#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/value.h"

namespace test_debug_value_helpers {

namespace {

TEST(ValueHelpers, AStructThatIsNotAMethodIsNotCalled) {
    KKObjectBase* plain = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue value{};
    value.obj = plain;
    value.kind = VALUE_OBJECT;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    EXPECT_EQ(Method_CallIfMethod(nullptr, nullptr, &result, &value, 0, nullptr), 1);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    RValue number{};
    number.real = 3;
    number.kind = VALUE_REAL;
    EXPECT_EQ(Method_CallIfMethod(nullptr, nullptr, &result, &number, 0, nullptr), 1);
    EXPECT_EQ(Method_CallIfMethod_2(nullptr, &result, nullptr, 0, nullptr), 1);
    delete plain;
}

TEST(ValueHelpers, TextOrEmptyAndPassThrough) {
    RValue number{};
    number.kind = VALUE_REAL;
    EXPECT_STREQ(RValue_GetStringOrEmpty(&number), "");
    RValue nullString{};
    nullString.kind = VALUE_STRING;
    EXPECT_STREQ(RValue_GetStringOrEmpty(&nullString), "");
    int x = 0;
    EXPECT_EQ(Debug_PassThrough(&x), &x);
}

}  // namespace

}  // namespace test_debug_value_helpers
