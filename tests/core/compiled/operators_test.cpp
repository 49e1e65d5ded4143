#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "runner/core/compiled/compiled.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/varnames.h"
#include "tests/core/error/raise_capture.h"
#include "tests/core/gc/gc_fixture.h"

namespace test_core_operators {

namespace {

RValue Real(double d) {
    RValue v = MakeReal(d);
    return v;
}
RValue I32(int32_t i) {
    RValue v{};
    v.i32 = i;
    v.kind = VALUE_INT32;
    return v;
}
RValue I64(int64_t i) {
    RValue v{};
    ConstructValueInt64(&v, i);
    return v;
}
RValue Bool(bool b) {
    RValue v{};
    ConstructValueBool(&v, b);
    return v;
}
RValue Undefined() {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}
RValue Str(const char* s) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, s);
    return v;
}

// A value that releases itself, for tests.
struct Held {
    explicit Held(RValue v) : v(v) {}
    ~Held() { FreeValueIfCounted(&v); }
    RValue* operator&() { return &v; }
    RValue v;
};

std::string Describe(const RValue& v) {
    switch (v.kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
            return "real " + std::to_string(v.real);
        case VALUE_INT32:
            return "int32 " + std::to_string(v.i32);
        case VALUE_INT64:
            return "int64 " + std::to_string(v.i64);
        case VALUE_STRING:
            return std::string("string ") + (v.str && v.str->text ? v.str->text : "");
        case VALUE_UNDEFINED:
            return "undefined";
        default:
            return "kind " + std::to_string(v.kind);
    }
}

using BinaryOp = RValue* (*)(RValue*, const RValue*);

TEST(CompiledOperators, KindPairsGiveTheirResults) {
    RaiseCapture capture;
    struct Case {
        const char* what;
        BinaryOp op;
        RValue left, right;
        std::string expected;
    } cases[] = {
        {"1 + '2'", AddAssignValue, Real(1), Str("2"), "real 3.000000"},
        {"'a' + 'b'", AddAssignValue, Str("a"), Str("b"), "string ab"},
        {"int 2 + real 0.5", AddAssignValue, I32(2), Real(0.5), "real 2.500000"},
        {"int 2 + int64 5", AddAssignValue, I32(2), I64(5), "int64 7"},
        {"int 2 + bool", AddAssignValue, I32(2), Bool(true), "int32 3"},
        {"int max + 1 wraps", AddAssignValue, I32(INT_MAX), I32(1), "int32 " + std::to_string(INT_MIN)},
        {"bool + 1", AddAssignValue, Bool(true), Real(1), "real 2.000000"},
        {"'5' - 2", SubAssignValue, Str("5"), Real(2), "real 3.000000"},
        {"int64 9 - int 2", SubAssignValue, I64(9), I32(2), "int64 7"},
        {"3 * 'ab'", MulAssignValue, Real(3), Str("ab"), "string ababab"},
        {"0 * 'ab'", MulAssignValue, Real(0), Str("ab"), "string "},
        {"int -5 * int64 3", MulAssignValue, I32(-5), I64(3), "int64 -15"},
        {"int 4 * real 0.5", MulAssignValue, I32(4), Real(0.5), "real 2.000000"},
        {"int 7 / int 2", DivAssignValue, I32(7), I32(2), "int32 3"},
        {"int 7 / real 2", DivAssignValue, I32(7), Real(2), "real 3.500000"},
        {"int 7 / int64 2", DivAssignValue, I32(7), I64(2), "int64 3"},
        {"int min / -1", DivAssignValue, I32(INT_MIN), I32(-1), "int32 " + std::to_string(INT_MIN)},
        {"int64 min / -1", DivAssignValue, I64(INT64_MIN), I64(-1), "int64 " + std::to_string(INT64_MIN)},
        {"'9' / 2", DivAssignValue, Str("9"), Real(2), "real 4.500000"},
        {"7.5 mod 2", ModAssignValue, Real(7.5), Real(2), "real 1.500000"},
        {"int -7 mod int 3", ModAssignValue, I32(-7), I32(3), "int32 -1"},
        {"int min mod -1", ModAssignValue, I32(INT_MIN), I32(-1), "int32 0"},
        {"int64 min mod -1", ModAssignValue, I64(INT64_MIN), I32(-1), "int64 0"},
        {"int 7 mod int64 4", ModAssignValue, I32(7), I64(4), "int64 3"},
        {"int 7 mod real 2.5", ModAssignValue, I32(7), Real(2.5), "real 2.000000"},
    };
    for (Case& c : cases) {
        Held left(c.left), right(c.right);
        ASSERT_FALSE(capture.Raises([&] { c.op(&left, &right); })) << c.what << ": " << capture.last.message;
        EXPECT_EQ(Describe(left.v), c.expected) << c.what;
    }
}

TEST(CompiledOperators, MisuseRaisesItsMessage) {
    RaiseCapture capture;
    struct Case {
        const char* what;
        BinaryOp op;
        RValue left, right;
        const char* message;
    } cases[] = {
        {"'2' + 1", AddAssignValue, Str("2"), Real(1), "unable to add a number to string"},
        {"'ab' * 3", MulAssignValue, Str("ab"), Real(3),
         "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"int 1 / int 0", DivAssignValue, I32(1), I32(0), "divide by zero"},
        {"int64 1 / int 0", DivAssignValue, I64(1), I32(0), "divide by zero"},
        {"int 5 mod int 0", ModAssignValue, I32(5), I32(0), "unable to mod by 0"},
        {"real 5 mod 0", ModAssignValue, Real(5), Real(0), "unable to mod by 0"},
        {"undefined + 1", AddAssignValue, Undefined(), Real(1),
         "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
    };
    for (Case& c : cases) {
        Held left(c.left), right(c.right);
        EXPECT_EQ(capture.MessageOf([&] { c.op(&left, &right); }), c.message) << c.what;
    }
    Held one(Real(1)), zero(Real(0));
    DivAssignValue(&one, &zero);
    EXPECT_TRUE(std::isinf(one.v.real));
}

TEST(CompiledOperators, IncrementsAndPlainNumbers) {
    RaiseCapture capture;
    Held b(Bool(true));
    IncrementValue(&b);
    EXPECT_EQ(Describe(b.v), "real 2.000000");
    Held s(Str("4"));
    DecrementValue(&s);
    EXPECT_EQ(Describe(s.v), "real 3.000000");
    Held i(I32(INT_MIN));
    DecrementValue(&i);
    EXPECT_EQ(Describe(i.v), "int32 " + std::to_string(INT_MAX));
    Held n(I64(1));
    AddAssignInt(&n, -3);
    EXPECT_EQ(Describe(n.v), "int64 -2");
    Held r(I32(1));
    AddRealToValue(&r, 0.25);
    EXPECT_EQ(Describe(r.v), "real 1.250000");
    Held str(Str("x"));
    EXPECT_EQ(capture.MessageOf([&] { AddAssignInt(&str, 1); }), "unable to add a number to string");
    // A repeat whose result the text buffer cannot count is refused with a message.
    Held many(Real(1 << 30)), ab(Str("ab"));
    EXPECT_EQ(capture.MessageOf([&] { MulAssignValue(&many, &ab); }),
              "string repeat result too long (1073741824 x 2 bytes)");
    EXPECT_EQ(Describe(many.v), "real 1073741824.000000");
    Held u(Undefined());
    EXPECT_EQ(capture.MessageOf([&] { IncrementValue(&u); }),
              "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST(CompiledOperators, ProducingFormsReleaseTheirDestinationOnError) {
    RaiseCapture capture;
    Held text(Str("shared"));
    Held one(Real(1));
    RValue dst;
    int32_t refs = text.v.str->refCount;
    EXPECT_TRUE(capture.Raises([&] { AddValues(&dst, &text, &one); }));
    EXPECT_EQ(text.v.str->refCount, refs);
    EXPECT_EQ(RValue_Kind(&dst), VALUE_UNDEFINED);

    Held ab(Str("ab"));
    MultiplyNumberByValue(&dst, 2, &ab);
    EXPECT_EQ(Describe(dst), "string abab");
    FreeValue(&dst);
    SubtractValueFromNumber(&dst, 10, &one);
    EXPECT_EQ(Describe(dst), "real 9.000000");
    DivideRealByValue(&dst, 3, &one);
    EXPECT_EQ(Describe(dst), "real 3.000000");
    Held seven(I32(7));
    DivideValueReal(&dst, &seven, 2);
    EXPECT_EQ(Describe(dst), "real 3.500000");
    SubtractValueInt(&dst, &seven, 2);
    EXPECT_EQ(Describe(dst), "real 5.000000");
    AddValueInt(&dst, &seven, 2);
    EXPECT_EQ(Describe(dst), "int32 9");
}

TEST(CompiledComparisons, FollowTheComparisonRules) {
    RaiseCapture capture;
    Held u(Undefined()), u2(Undefined()), five(Real(5)), s5(Str("5")), sx(Str("x")), abc(Str("abc")),
        abd(Str("abd")), i64(I64(5));
    EXPECT_FALSE(ValueLess(&u, &five));
    EXPECT_FALSE(ValueLessEqual(&u, &five));
    EXPECT_FALSE(ValueGreaterEqual(&u, &five));
    EXPECT_TRUE(ValueNotEqualsInt(&u, 5));
    EXPECT_TRUE(ValuesEqual(&u, &u2));
    Held sum(Real(0.1 + 0.2));
    EXPECT_TRUE(ValueEqualsInt(&five, 5));
    Held third(Real(0.3));
    EXPECT_TRUE(ValuesEqual(&sum, &third));
    Held near(Real(1.000011));
    EXPECT_FALSE(ValueEqualsInt(&near, 1));
    EXPECT_TRUE(ValuesEqual(&five, &s5));
    EXPECT_TRUE(ValuesNotEqual(&five, &sx));
    EXPECT_TRUE(ValueLess(&abc, &abd));
    EXPECT_TRUE(ValueGreater(&abd, &abc));
    EXPECT_TRUE(ValueEqualsInt64(&i64, 5));
    EXPECT_TRUE(ValueLessInt(&five, 6));
    EXPECT_TRUE(ValueGreaterEqualInt(&five, 5));
    EXPECT_TRUE(NumberLessOrEqualValue(5, &five));
    EXPECT_FALSE(NumberGreaterThanValue(5, &five));
    Held inf(Real(INFINITY)), inf2(Real(INFINITY)), nan(Real(NAN));
    EXPECT_TRUE(ValuesEqual(&inf, &inf2));
    EXPECT_FALSE(ValuesEqual(&nan, &five));
    RValue unset = MakeUnset();
    EXPECT_EQ(capture.MessageOf([&] { ValuesEqual(&unset, &five); }), "Cannot compare unset variables");
}

TEST(CompiledArrays, IndexedReadsCheckBoundsAndKind) {
    RaiseCapture capture;
    RValue arr{};
    arr.kind = VALUE_UNDEFINED;
    for (int i = 0; i < 3; ++i) {
        RValue item = Real(i * 10);
        *GetArrayElementForWrite(&arr, i) = item;
    }
    ASSERT_EQ(RValue_Kind(&arr), VALUE_ARRAY);
    EXPECT_EQ(IndexArrayValue(&arr, 2)->real, 20);
    EXPECT_EQ(capture.MessageOf([&] { IndexArrayValue(&arr, 3); }),
              "index out of bounds request 3 maximum size is 3");
    EXPECT_EQ(capture.MessageOf([&] { IndexArrayValue(&arr, -1); }),
              "index out of bounds request -1 maximum size is 3");
    Held five(Real(5));
    EXPECT_EQ(capture.MessageOf([&] { IndexArrayValue(&five, 0); }),
              "trying to index variable that is not an array");
    // Ordering an array against a number is illegal; two arrays are merely the same or different.
    EXPECT_EQ(capture.MessageOf([&] { ValueLess(&arr, &five); }), "Illegal array use");
    EXPECT_EQ(capture.MessageOf([&] { EXPECT_FALSE(ValueLess(&arr, &arr)); }), "<no error>");
    EXPECT_TRUE(ValuesEqual(&arr, &arr));
    FreeValueIfCounted(&arr);
}

TEST(CompiledArguments, PacksCopyPassedArgumentsAndPadWithUndefined) {
    Held text(Str("arg"));
    Held num(Real(4));
    RValue* passed[] = {&text, &num};
    int32_t refs = text.v.str->refCount;
    ArgumentPack pack;
    PackArguments(&pack, 1, 3, passed);
    ASSERT_EQ(pack.count, 3);
    EXPECT_EQ(pack.arguments[0]->str, text.v.str);
    EXPECT_EQ(text.v.str->refCount, refs + 1);
    EXPECT_EQ(RValue_Kind(pack.arguments[1]), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(pack.arguments[2]), VALUE_UNDEFINED);
    // The values live in the same block, after the pointers.
    EXPECT_EQ(reinterpret_cast<char*>(pack.arguments[0]),
              reinterpret_cast<char*>(pack.arguments) + 3 * sizeof(RValue*));
    FreeArguments(&pack);
    EXPECT_EQ(text.v.str->refCount, refs);

    PackArguments(&pack, 2, 0, passed);
    EXPECT_EQ(pack.count, 2);
    EXPECT_EQ(pack.arguments[1]->real, 4);
    FreeArguments(&pack);
}

TEST(CompiledMembers, FindOrAddSearchesThePrototypeChain) {
    KKObjectBase proto, obj;
    obj.prototype = &proto;
    RValue* inherited = proto.FindOrAddOwnMember(100001);
    EXPECT_EQ(CallFindOrAddMember(&obj, 100001), inherited);
    RValue* own = CallFindOrAddOwnMember(&obj, 100001);
    EXPECT_NE(own, inherited);
    EXPECT_EQ(CallFindOrAddMember(&obj, 100001), own);
}

RValue* GetSeven(CInstance*, CInstance*, RValue* result, int, RValue**) {
    FreeValueIfCounted(result);
    ConstructValueReal(result, 7.0);
    return result;
}

class CompiledMemberSlots : public GCTest {};

// Compiled code reaches members through the object's own lookup, so an accessor, own or inherited,
// reads as its getter's value there too; the own-member form hands back the accessor cell itself.
TEST_F(CompiledMemberSlots, FindOrAddReadsAnAccessorThroughItsGetter) {
    KKObjectBase* proto = NewStruct();
    KKObjectBase* obj = NewStruct();
    obj->prototype = proto;
    proto->AddObject("inherited_seven", Property_Create(nullptr, GetSeven, nullptr), 0);
    obj->AddObject("own_seven", Property_Create(nullptr, GetSeven, nullptr), 0);
    for (const char* name : {"inherited_seven", "own_seven"}) {
        RValue* got = CallFindOrAddMember(obj, Variable_FindIdByName(name));
        EXPECT_EQ(got->kind, VALUE_REAL) << name;
        EXPECT_EQ(got->real, 7.0) << name;
    }
    EXPECT_TRUE(RValue_IsAccessorProperty(CallFindOrAddOwnMember(obj, Variable_FindIdByName("own_seven"))));
    Nursery_Reset();
}

}  // namespace

}  // namespace test_core_operators
