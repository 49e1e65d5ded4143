#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runner/core/exception/exception.h"
#include "runner/core/value/number.h"
#include "tests/core/value/value_fixture.h"

namespace test_core_number {

namespace {

using Numbers = ValueTest;

double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

std::string Shortest(double d, int precision = 0, int size = 256) {
    char buffer[512];
    char* end = Number_ToShortestText(buffer, &d, precision, size);
    if (!end) return "<null>";
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(static_cast<size_t>(end - buffer), std::strlen(buffer));
    return buffer;
}

// Each value with the text the script engine of a browser runtime gives for String(x),
// for values where that text follows the same layout rules.
const struct {
    uint64_t bits;
    const char* text;
} kReference[] = {
    {0x3fb999999999999aull, "0.1"},
    {0x3fc999999999999aull, "0.2"},
    {0x3fd3333333333334ull, "0.30000000000000004"},
    {0x3fd5555555555555ull, "0.3333333333333333"},
    {0x3fe5555555555555ull, "0.6666666666666666"},
    {0x400921fb54442d18ull, "3.141592653589793"},
    {0x4005bf0a8b145769ull, "2.718281828459045"},
    {0x405edd2f1a9fbe77ull, "123.456"},
    {0xc05edd2f1a9fbe77ull, "-123.456"},
    {0x3e7ad7f29abcaf48ull, "1e-7"},
    {0x3e8421f5f40d8376ull, "1.5e-7"},
    {0x3eb0c6f7a0b5ed8dull, "0.000001"},
    {0x3ee9cb8320b15070ull, "0.0000123"},
    {0x4415af1d78b58c40ull, "100000000000000000000"},
    {0x444b1ae4d6e2ef50ull, "1e+21"},
    {0x0000000000000001ull, "5e-324"},
    {0x0010000000000000ull, "2.2250738585072014e-308"},
    {0x7fefffffffffffffull, "1.7976931348623157e+308"},
    {0x4340000000000000ull, "9007199254740992"},
    {0x433fffffffffffffull, "9007199254740991"},
    {0x43e56a95319d63e1ull, "12345678901234567000"},
    {0x3fe0000000000000ull, "0.5"},
    {0x4059000000000000ull, "100"},
    {0x4132d68700000000ull, "1234567"},
    {0xbf1a36e2eb1c432dull, "-0.0001"},
    {0x4011666666666666ull, "4.35"},
    {0x3fd3333333333333ull, "0.3"},
    {0x54b249ad2594c37dull, "1e+100"},
    {0x2b3147f19dd7eb02ull, "1.2345e-100"},
    {0x3fefe00000000000ull, "0.99609375"},
    {0x41b1de784a000000ull, "299792458"},
    {0xffefffffffffffffull, "-1.7976931348623157e+308"},
    {0x3eb4a2cf4d5aa6c0ull, "0.00000123"},
    {0x441aabdf2145b430ull, "123000000000000000000"},
    {0x430c122187b67200ull, "987654321000000"},
    {0x3fc2492492492492ull, "0.14285714285714285"},
    {0x000012688b70e62bull, "1e-310"},
    {0x3fd3333333333334ull, "0.30000000000000004"},
    {0x3ff35c28f5c28f5dull, "1.2100000000000002"},
    {0x3edbf647612f3696ull, "0.000006666666666666667"},
    {0x3edd5c31593e5fb7ull, "0.000007"},
    {0x7e37e43c8800759cull, "1e+300"},
    {0x3eff75104d551d69ull, "0.00003"},
    {0xbea0c6f7a0b5ed8dull, "-5e-7"},
    {0x7fd5555555555555ull, "5.992310449541053e+307"},
};

TEST_F(Numbers, ShortestTextMatchesTheReferenceTable) {
    for (const auto& c : kReference) EXPECT_EQ(Shortest(FromBits(c.bits)), c.text) << std::hex << c.bits;
}

TEST_F(Numbers, ShortestTextLayoutRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {nan, 0, "NaN"},         {inf, 0, "Infinity"},
        {-inf, 0, "-Infinity"},  {0.0, 0, "0"},
        {-0.0, 0, "-0"},         {1.5e21, 0, "1500000000000000000000"},  // e = 22 is not above n + 20
        {1.5e22, 0, "1.5e+22"},  {6.02214076e23, 0, "602214076000000000000000"},
        {1.0 / 3.0, 3, "0.333"}, {2.0 / 3.0, 3, "0.667"},
        {123456.0, 2, "120000"}, {0.5, 5, "0.5"},
        {1e-7, 1, "1e-7"},       {-1234.5678, 6, "-1234.57"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shortest(c.value, c.precision), c.text) << c.value;
}

TEST_F(Numbers, ShortestTextRefusesSmallBuffers) {
    EXPECT_EQ(Shortest(1.0, 0, 9), "<null>");
    EXPECT_EQ(Shortest(1.0, 5, 14), "<null>");
    EXPECT_EQ(Shortest(1.0, 5, 15), "1");
    // Texts longer than the buffer fail instead of running past it.
    EXPECT_EQ(Shortest(1e20, 0, 21), "<null>");
    EXPECT_EQ(Shortest(1e20, 0, 22), "100000000000000000000");
    EXPECT_EQ(Shortest(-1.234e-6, 0, 12), "<null>");
    EXPECT_EQ(Shortest(-1.234e-6, 0, 13), "-0.000001234");
}

RValue ToNumber(const char* text, bool int64Hex = false, int* code = nullptr) {
    RValue s;
    s.flags = 0;
    RValue_InitString(&s, text);
    RValue r = MakeUnset();
    int c = F_JS_ToNumber(&r, &s, int64Hex);
    if (code) *code = c;
    FreeValue(&s);
    return r;
}

TEST_F(Numbers, StringsToNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {" 12 ", 12},
        {"", 0},
        {"   ", 0},
        {"\xE2\x80\x8B", 0},  // a format character counts as white space
        {"0x1F", 31},
        {"0X10", 16},
        {"Infinity", inf},
        {"+Infinity", inf},
        {"-Infinity", -inf},
        {"\xC2\xA0"
         "7",
         7},                   // leading no-break space
        {"8\xE2\x80\xA8", 8},  // trailing line separator
        {"\xE3\x80\x80"
         "9\t\n",
         9},  // ideographic space
        {"-2.5e2", -250},
        {".5", 0.5},
        {"1e400", inf},
    };
    for (const Case& c : cases) {
        RValue r = ToNumber(c.text);
        EXPECT_EQ(r.kind, VALUE_REAL) << c.text;
        EXPECT_EQ(r.real, c.expected) << c.text;
    }
    for (const char* text : {"12abc", "0xG", "infinity", "abc", "1 2", "+", ".", "\xE2\x82\xAC"}) {
        RValue r = ToNumber(text);
        EXPECT_EQ(r.kind, VALUE_REAL) << text;
        EXPECT_EQ(r.bits, 0x7FFFFFFFFFFFFFFFull) << text;
    }
    RValue big = ToNumber("0xFFFFFFFF");
    EXPECT_EQ(big.kind, VALUE_INT64);
    EXPECT_EQ(big.i64, 4294967295);
    RValue asked = ToNumber("0x10", true);
    EXPECT_EQ(asked.kind, VALUE_INT64);
    EXPECT_EQ(asked.i64, 16);
}

TEST_F(Numbers, OtherKindsToNumbers) {
    struct Case {
        RValue v;
        double expected;
    } cases[] = {
        {Of(VALUE_UNDEFINED), 0},
        {Of(VALUE_NULL), 0},
        {Of(VALUE_BOOL, Bits(1.0)), 1},
        {Of(VALUE_INT32, 0xFFFFFFFEu), -2},
        {Of(VALUE_REF, (uint64_t{REFTYPE_SOUND} << 32) | 4), 4},
        {Of(VALUE_INT64, 1ull << 60), 1152921504606846976.0},
    };
    for (Case& c : cases) {
        RValue r = Unset();
        EXPECT_EQ(F_JS_ToNumber(&r, &c.v, false), CONVERSION_OK);
        EXPECT_EQ(r.kind, VALUE_REAL);
        EXPECT_EQ(r.real, c.expected) << RValue_KindName(&c.v);
    }
    RValue array = Of(VALUE_ARRAY), r = Unset();
    EXPECT_EQ(F_JS_ToNumber(&r, &array, false), CONVERSION_OK);
    EXPECT_EQ(r.kind, VALUE_UNSET);  // not written

    // A struct converts through its valueOf: an exception unwinding through it, a text that
    // reads as a number, and no method that answers a primitive.
    RValue unwinds = StructWithMethod("valueOf", [](RValue&, CInstance*, CInstance*, int32_t, RValue*) {
        g_ExceptionUnwinding = true;
    });
    EXPECT_EQ(F_JS_ToNumber(&r, &unwinds, false), CONVERSION_UNWINDING);
    g_ExceptionUnwinding = false;
    RValue hex = StructWithMethod("valueOf", [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
        FreeValueIfCounted(&result);
        result.flags = 0;
        RValue_InitString(&result, "0x20");
    });
    EXPECT_EQ(F_JS_ToNumber(&r, &hex, false), CONVERSION_OK);
    EXPECT_EQ(r.real, 32);
    KKObjectBase obj;
    RValue bare = Of(VALUE_OBJECT);
    bare.obj = &obj;
    EXPECT_EQ(F_JS_ToNumber(&r, &bare, false), CONVERSION_FAILED);
}

TEST_F(Numbers, WhiteSpaceAndDigitClasses) {
    for (uint32_t cp :
         {0x20u, 0x09u, 0x0Du, 0xA0u, 0x2028u, 0x2029u, 0x3000u, 0xFEFFu, 0x0903u, 0xE000u, 0x10FFFDu})
        EXPECT_TRUE(Text_IsWhiteSpace(cp)) << std::hex << cp;
    for (uint32_t cp : {0x41u, 0x85u, 0x9Fu, 0x0Eu, 0x2027u, 0x110000u, 0x4E00u})
        EXPECT_FALSE(Text_IsWhiteSpace(cp)) << std::hex << cp;
    EXPECT_TRUE(Text_IsHexDigit('f', 16));
    EXPECT_TRUE(Text_IsHexDigit('F', 16));
    EXPECT_FALSE(Text_IsHexDigit('a', 10));
    EXPECT_TRUE(Text_IsHexDigit('9', 10));
    EXPECT_FALSE(Text_IsHexDigit('g', 16));
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    EXPECT_TRUE(Real_IsInfOrNaN(&nan));
    EXPECT_TRUE(Real_IsInfOrNaN(&inf));
    EXPECT_FALSE(Real_IsInfOrNaN(&max));
}

TEST_F(Numbers, CRC32IsTheComplementOfTheUsualCRC) {
    Hash_InitCRC32Table();
    EXPECT_EQ(Hash_CRC32String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Hash_CRC32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Hash_CRC32String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Hash_CRC32Bytes("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Hash_CRC32Bytes("abc", -4), 0xFFFFFFFFu);
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        data.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
        auto expected =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
        ASSERT_EQ(Hash_CRC32Bytes(data.data(), static_cast<int32_t>(data.size())), ~expected) << i;
    }
    const char* text = "The quick brown fox";
    EXPECT_EQ(Hash_CRC32String(text),
              ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), std::strlen(text))));
}

}  // namespace

}  // namespace test_core_number
