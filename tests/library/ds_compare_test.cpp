#include "runner/core/value/value_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/core/value/value_fixture.h"

namespace test_library_ds_compare {

namespace {

class ValueCompare : public ValueTest {
  protected:
    static RValue Int32(int32_t i) { return Of(VALUE_INT32, static_cast<uint32_t>(i)); }
    static RValue Int64(int64_t i) { return Of(VALUE_INT64, static_cast<uint64_t>(i)); }
    static RValue Bool(bool b) {
        RValue v = Real(b ? 1 : 0);
        v.kind = VALUE_BOOL;
        return v;
    }
    static RValue Ref(ReferenceType type, int32_t index) {
        return Of(VALUE_REF, (static_cast<uint64_t>(type) << 32) | static_cast<uint32_t>(index));
    }
    static RValue Undefined() { return Of(VALUE_UNDEFINED); }
};

constexpr double kEps = 0.00001;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(ValueCompare, NumbersFollowTheirKindsPrecisionAndTolerance) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        RValue a, b;
        double epsilon;
        int32_t expected;
    };
    const Case cases[] = {
        {"0.1+0.2 vs 0.3, script epsilon", Real(0.1 + 0.2), Real(0.3), kEps, 0},
        {"1.0 vs 1.00002", Real(1.0), Real(1.00002), kEps, -1},
        {"0.1+0.2 vs 0.3, no tolerance", Real(0.1 + 0.2), Real(0.3), 0, 1},
        {"NaN vs NaN", Real(nan), Real(nan), kEps, 1},
        {"NaN vs NaN, no tolerance", Real(nan), Real(nan), 0, 0},
        {"+inf vs +inf", Real(kInf), Real(kInf), kEps, 0},
        {"-inf vs +inf", Real(-kInf), Real(kInf), kEps, -1},
        {"single precision against int32", Real(16777217), Int32(16777216), 0, 0},
        {"list ref 3 vs int32 3", Ref(REFTYPE_DS_LIST, 3), Int32(3), 0, 0},
        {"list ref 3 vs real 3", Ref(REFTYPE_DS_LIST, 3), Real(3.0), 0, 0},
        {"list ref vs map ref, same index", Ref(REFTYPE_DS_LIST, 3), Ref(REFTYPE_DS_MAP, 3), 0, -1},
        {"int64 vs int32, sign extended", Int64(-1), Int32(-1), 0, 0},
        {"int64 vs int32, no tolerance", Int64(5), Int32(4), kEps, 1},
        {"bool vs int32", Bool(true), Int32(1), 0, 0},
        {"real vs int64", Real(2.5), Int64(3), kEps, -1},
        {"bool vs real", Bool(true), Real(1.0), kEps, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.epsilon, false), c.expected) << c.what;
}

TEST_F(ValueCompare, StringsCompareAsBytesOrParseAgainstNumbers) {
    struct Case {
        const char* a;
        RValue b;
        int32_t expected;
    };
    const Case cases[] = {
        {"B", Str("a"), -1},     {"abc", Str("abd"), -1}, {"10", Real(9.5), 1}, {"abc", Real(1), 1},
        {"true", Bool(true), 0}, {"7", Int32(7), 0},      {"", Undefined(), 1}, {"\xC3\xA9", Str("z"), 1},
    };
    for (const Case& c : cases) {
        RValue a = Str(c.a);
        EXPECT_EQ(RValue_Compare(&a, &c.b, kEps, false), c.expected) << c.a;
        FreeValueIfCounted(&a);
        FreeValueIfCounted(const_cast<RValue*>(&c.b));
    }
    RValue word = Str("abc"), one = Real(1);
    EXPECT_EQ(errors.MessageOf([&] { RValue_Compare(&word, &one, kEps, true); }),
              "unable to convert string \"abc\" to float");
    EXPECT_EQ(RValue_Compare(&one, &word, kEps, false), 1);
    FreeValueIfCounted(&word);
}

TEST_F(ValueCompare, UndefinedArraysAndAddressesHaveTheirOwnAnswers) {
    RValue undefined = Undefined(), zero = Real(0), text = Str("");
    EXPECT_EQ(RValue_Compare(&undefined, &zero, kEps, false), -2);
    EXPECT_EQ(RValue_Compare(&zero, &undefined, kEps, false), -2);
    EXPECT_EQ(RValue_Compare(&undefined, &undefined, kEps, false), 0);
    EXPECT_EQ(RValue_Compare(&undefined, &text, kEps, false), 1);

    RValue array = NestedArrays(1), other = NestedArrays(1), three = Real(3);
    EXPECT_EQ(RValue_Compare(&array, &array, kEps, true), 0);
    EXPECT_EQ(RValue_Compare(&array, &other, kEps, true), 1);
    EXPECT_EQ(RValue_Compare(&array, &three, kEps, false), 1);
    EXPECT_EQ(errors.MessageOf([&] { RValue_Compare(&array, &three, kEps, true); }), "Illegal array use");

    RValue nullA = Of(VALUE_NULL), nullB = Of(VALUE_NULL);
    EXPECT_EQ(RValue_Compare(&nullA, &nullB, kEps, false), 1);
    RValue low = Of(VALUE_OBJECT, 0x1000), high = Of(VALUE_OBJECT, 0x2000);
    EXPECT_EQ(RValue_Compare(&low, &low, kEps, false), 0);
    EXPECT_EQ(RValue_Compare(&low, &high, kEps, false), 1);
    EXPECT_EQ(RValue_Compare(&high, &low, kEps, false), -1);
    EXPECT_EQ(RValue_Compare(&zero, &low, kEps, false), -1);

    RValue unset = Unset();
    EXPECT_EQ(errors.MessageOf([&] { RValue_Compare(&unset, &three, kEps, false); }),
              "Cannot compare unset variables");
    EXPECT_EQ(errors.MessageOf([&] { EXPECT_EQ(RValue_Compare(&unset, &text, kEps, false), 1); }),
              "<no error>");
    FreeValueIfCounted(&array);
    FreeValueIfCounted(&other);
    FreeValueIfCounted(&text);
}

}  // namespace

}  // namespace test_library_ds_compare
