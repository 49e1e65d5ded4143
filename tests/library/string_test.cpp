// UTF-8 walking and the text operations of the string built-ins, with 1- to 4-byte characters, cut-off
// and invalid bytes, and case mapping; a few built-ins are run whole for their errors and size limits.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/library/string/string_text.h"
#include "runner/library/string/utf8.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"

namespace test_library_string {

namespace {

// 1-, 2-, 3- and 4-byte characters: a, é, €, 😀.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(Utf8, DecodesEncodesAndNeverReadsPastTheEnd) {
    struct Case {
        std::string bytes;
        uint32_t code;
        int32_t consumed;
    };
    const Case cases[] = {
        {"a", 'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"", 0, 0},
        {"\xE2\x82", 0x2080, 2},  // lead byte promising more than is there stops at the NUL
        {"\xF0", 0, 1},
        {"\x80x", 0x38, 2},  // stray continuation byte taken as a two-byte lead
    };
    for (const Case& c : cases) {
        // Exactly sized heap copy so a read past the NUL would show under the sanitizer.
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        buffer.push_back('\0');
        const char* cursor = buffer.data();
        EXPECT_EQ(UTF8_GetChar(&cursor), c.code) << c.bytes;
        EXPECT_EQ(cursor - buffer.data(), c.consumed) << c.bytes;
    }
    for (uint32_t cp : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        char out[5] = {};
        char* w = out;
        UTF8_PutChar(&w, cp);
        EXPECT_EQ(w - out, UTF8_EncodedLength(cp));
        EXPECT_EQ(UTF8_PeekChar(out), cp);
    }
}

TEST(Utf8, LengthComparisonWhitespaceAndSeparators) {
    // Long enough to use the word-at-a-time count at every alignment.
    std::string longText;
    for (int i = 0; i < 9; ++i) longText += kMixed;
    for (size_t shift = 0; shift < 8; ++shift) {
        std::vector<char> buffer(shift, 'x');
        buffer.insert(buffer.end(), longText.begin(), longText.end());
        buffer.push_back('\0');
        EXPECT_EQ(UTF8_Length(buffer.data()), static_cast<int32_t>(shift) + 36) << shift;
    }
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 5), -'c');
    EXPECT_EQ(UTF8_CompareN("", "", 0), 0);
    EXPECT_EQ(UTF8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("a", "b"), 'a' - 'b');
    for (const char* ws : {" ", "\t", "\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"})
        EXPECT_TRUE(UTF8_IsWhitespace(ws)) << ws;
    for (const char* other : {"a", "", "\xC3\xA9"}) EXPECT_FALSE(UTF8_IsWhitespace(other)) << other;
    const char* path = "a/b\\\xC3\xA9";
    EXPECT_EQ(UTF8_FindLastOfEither(path, '/', '\\'), path + 3);
    EXPECT_EQ(UTF8_FindLastOfEither("abc", '/', '\\'), nullptr);
}

TEST(StringText, CharacterPositions) {
    EXPECT_EQ(String_CharAt("abc", 0), "a");
    EXPECT_EQ(String_CharAt("abc", 1), "a");
    EXPECT_EQ(String_CharAt("abc", 4), "");
    EXPECT_EQ(String_CharAt(kMixed, 4), "\xF0\x9F\x98\x80");
    EXPECT_EQ(String_CharAt("\xE2\x82", 1), "\xE2\x82");  // cut-off character ends with the text
    EXPECT_EQ(String_OrdAt("ab", 3), 0);
    EXPECT_EQ(String_OrdAt("ab", 4), -1);
    EXPECT_EQ(String_OrdAt(kMixed, 3), 0x20AC);
    EXPECT_EQ(String_OrdAt("", 1), 0);
    EXPECT_EQ(String_Copy("h\xC3\xA9llo", 2, 3), "\xC3\xA9ll");
    EXPECT_EQ(String_Copy("abc", 5, 2), "");
    EXPECT_EQ(String_Copy("abc", 2, -1), "");
    EXPECT_EQ(String_Insert("XY", kMixed, 2), "aXY" + kMixed.substr(1));
    EXPECT_EQ(String_Insert("!", "ab", 99), "ab!");
    struct Delete {
        const char* text;
        int64_t index, count;
        const char* expected;
    };
    const Delete deletes[] = {
        {"abcdef", -1, 1, "abcde"},
        {"abcdef", 3, -2, "adef"},
        {"abcdef", 1, 2, "cdef"},
        {"abcdef", 5, 99, "abcd"},
        {"abcdef", 99, 1, "abcdef"},
        {"abcdef", 0, 1, "bcdef"},
        {"", 1, 1, ""},
    };
    for (const Delete& d : deletes)
        EXPECT_EQ(String_Delete(d.text, d.index, d.count), d.expected)
            << d.text << " " << d.index << " " << d.count;
    EXPECT_EQ(String_Delete(kMixed, 2, 2), "a\xF0\x9F\x98\x80");
}

TEST(StringText, Searching) {
    struct Search {
        int64_t (*fn)(std::string_view, std::string_view, int64_t);
        const char* sub;
        std::string text;
        int64_t start, expected;
    };
    const auto pos = [](std::string_view s, std::string_view t, int64_t) { return String_Pos(s, t); };
    const auto last = [](std::string_view s, std::string_view t, int64_t) { return String_LastPos(s, t); };
    const auto count = [](std::string_view s, std::string_view t, int64_t) { return String_Count(s, t); };
    const Search cases[] = {
        {pos, "", "abc", 0, 1},
        {pos, "\xE2\x82\xAC", kMixed, 0, 3},
        {pos, "abcd", "abc", 0, 0},
        {pos, "\xA9", kMixed, 0, 0},  // a match must begin where a character begins
        {last, "", "abc", 0, 3},
        {last, "a", "", 0, 0},
        {last, "b", "abcb", 0, 4},
        {last, "\xC3\xA9", kMixed, 0, 2},
        {String_PosExt, "", "abc", 10, 4},
        {String_PosExt, "b", "abcb", 3, 4},
        {String_PosExt, "b", "abc", -1, 0},
        {String_LastPosExt, "c", "abc", 10, 3},
        {String_LastPosExt, "a", "abc", 0, 0},
        {String_LastPosExt, "b", "abcb", 3, 2},
        {count, "aa", "aaaa", 0, 3},
        {count, "", "h\xC3\xA9llo", 0, 5},
        {count, "x", "", 0, 0},
    };
    for (const Search& c : cases)
        EXPECT_EQ(c.fn(c.sub, c.text, c.start), c.expected)
            << "'" << c.sub << "' in '" << c.text << "' from " << c.start;
    EXPECT_TRUE(String_StartsWith("abc", ""));
    EXPECT_TRUE(String_EndsWith("abc", "bc"));
    EXPECT_FALSE(String_EndsWith("c", "bc"));
}

TEST(StringText, ReplacingFillingAndFiltering) {
    EXPECT_EQ(String_Replace("aaa", "aa", "b", true), "ba");
    EXPECT_EQ(String_Replace("abab", "b", "\xE2\x82\xAC", false),
              "a\xE2\x82\xAC"
              "ab");
    EXPECT_EQ(String_Replace("abc", "", "x", true), "abc");
    std::string big(1000, 'x');
    EXPECT_EQ(String_Replace(big, "x", "yy", true), std::string(2000, 'y'));
    EXPECT_EQ(String_FormatPlaceholders("{0}+{0}={1}", {"2", "4"}), "2+2=4");
    EXPECT_EQ(String_FormatPlaceholders("{2}", {"1"}), "{2}");
    EXPECT_EQ(String_FormatPlaceholders("{1}", {}), "{1}");
    // Four-digit indices keep their closing brace.
    std::vector<std::string> many(1001, "-");
    many[1000] = "last";
    EXPECT_EQ(String_FormatPlaceholders("<{1000}>", many), "<last>");
    EXPECT_EQ(String_Filter("a1\xC3\xA9-B2", CharFilter::Letters), "aB");
    EXPECT_EQ(String_Filter("a1\xC3\xA9-B2", CharFilter::Digits), "12");
    EXPECT_EQ(String_Filter("a1\xC3\xA9-B2", CharFilter::LettersDigits), "a1B2");
    EXPECT_EQ(String_HashToNewline("a#b\\#c"), "a\r\nb#c");
    EXPECT_EQ(String_HashToNewline("\\x"), "\\x");
}

TEST(StringText, CaseMappingByTheCharacterLocale) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    struct Case {
        std::string text;
        bool upper;
        std::string expected;
    };
    const Case cases[] = {
        {"\xC3\x80"
         "B",
         false,
         "\xC3\xA0"
         "b"},
        {"\xC3\xA0"
         "b",
         true,
         "\xC3\x80"
         "B"},
        {"\xC5\xBF", true, "S"},                          // long s: the upper form is one byte shorter
        {"\xE2\x84\xAA", false, "k"},                     // Kelvin sign lowers to an ASCII k
        {"\xF0\x90\x90\x80", false, "\xF0\x90\x90\x80"},  // above U+FFFF stays as it is
        {"a\xFF\x80\x80z", true, "A\xFF\x80\x80Z"},       // invalid bytes pass through unchanged
    };
    for (const Case& c : cases) EXPECT_EQ(String_MapCase(c.text, c.upper), c.expected) << c.text;
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(StringText, FormattingNumbersAndRefusedSizes) {
    struct Case {
        double value;
        int64_t total, decimals;
        const char* expected;
    };
    const Case cases[] = {
        {3.14159, 5, 2, "    3.14"}, {7, 3, 0, "  7"}, {-2.5, -4, 1, "-2.5"}, {123456, 2, 0, "123456"}};
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(String_FormatNumber(c.value, c.total, c.decimals, &out));
        EXPECT_EQ(out, c.expected);
    }
    std::string out;
    EXPECT_TRUE(String_FormatNumber(1, 300, 0, &out));  // wider than a small fixed buffer
    EXPECT_EQ(out.size(), 300u);
    EXPECT_FALSE(String_FormatNumber(1, 2147483647, 2147483647, &out));
}

TEST(StringText, TrimmingAndSplitting) {
    const std::string spaced = "  \xC2\xA0x y\t ";
    const size_t from = String_TrimStartWhitespace(spaced);
    EXPECT_EQ(spaced.substr(from, String_TrimEndWhitespace(std::string_view(spaced).substr(from))), "x y");
    EXPECT_EQ(String_TrimEndWhitespace("   "), 0u);
    EXPECT_EQ(String_TrimStartPieces("abab-c", {"ab"}), 4u);
    EXPECT_EQ(String_TrimEndPieces("xxaxx", {"x"}), 3u);
    EXPECT_EQ(String_TrimStartPieces("aab", {"", "a"}), 2u);  // an empty piece never strips
    struct Split {
        std::string text;
        std::vector<std::string> delimiters;
        bool removeEmpty;
        int64_t maxSplits;
        std::vector<std::string> expected;
    };
    const Split cases[] = {
        {"a,,b", {","}, false, -1, {"a", "", "b"}},
        {"a,,b", {","}, true, -1, {"a", "b"}},
        {"a,,b", {","}, false, 1, {"a", ",b"}},
        {"", {","}, true, -1, {}},
        {"", {","}, false, -1, {""}},
        {"a-b c", {"-", " "}, false, -1, {"a", "b", "c"}},
        {"a-b c", {}, false, -1, {"a-b c"}},
        {"x\xE2\x82\xACy", {"\xE2\x82\xAC"}, false, -1, {"x", "y"}},
        {"ab", {"abc"}, false, -1, {"ab"}},
    };
    for (const Split& c : cases)
        EXPECT_EQ(String_Split(c.text, c.delimiters, c.removeEmpty, c.maxSplits), c.expected) << c.text;
}

// ---- whole built-ins ----

RValue Str(const char* text) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    RValue_InitString(&v, text);
    return v;
}
RValue Num(double d) {
    RValue v = MakeReal(d);
    return v;
}

TEST(StringBuiltins, ErrorsAndRefusedSizes) {
    RaiseCapture errors;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"string_trim",
                     {Str("x"), Num(1), Num(2)},
                     "string_trim :: function expects either 1 or 2 arguments"});
    cases.push_back(
        {"string_trim_start", {}, "string_trim_start:: function expects either 1 or 2 arguments"});
    cases.push_back({"string_set_byte_at",
                     {Str("abc"), Num(4), Num(65)},
                     "string_set_byte_at : index beyond end of string"});
    cases.push_back({"string_ext", {Num(1), Num(2)}, "string_ext :: argument 0 is not a string"});
    cases.push_back({"string_ext", {Str("{0}"), Num(2)}, "string_ext :: argument 1 is not an array"});
    cases.push_back({"string_concat", {}, "string_concat :: needs at least 1 argument to operate on"});
    cases.push_back({"string_concat_ext", {Num(1)}, "string_build_ext :: argument 0 is not an array"});
    cases.push_back(
        {"string_split_ext", {Str("a"), Num(1)}, "string_split_ext :: argument 1 is not an array"});
    cases.push_back({"string_repeat",
                     {Str("abcd"), Num(2147483647)},
                     "string_repeat : 2147483647 copies of 4 bytes make a text too large"});
    cases.push_back({"string_format",
                     {Num(1), Num(2147483647), Num(2147483647)},
                     "string_format : total 2147483647 and decimals 2147483647 make a text too large"});
    for (Case& c : cases) {
        RValue result;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        EXPECT_EQ(errors.MessageOf(
                      [&] { MathsCall(result, c.name, static_cast<int32_t>(c.args.size()), c.args.data()); }),
                  c.message)
            << c.name;
        FreeValueIfCounted(&result);
        for (RValue& a : c.args) FreeValueIfCounted(&a);
    }
}

TEST(StringBuiltins, ByteAccessAtTheEdges) {
    struct Case {
        const char* text;
        double n, expected;
    };
    const Case cases[] = {{"abc", 99, 'c'}, {"abc", 0, 'a'}, {"", 1, 0}, {"\xC3\xA9", 2, 0xA9}};
    for (const Case& c : cases) {
        RValue args[2] = {Str(c.text), Num(c.n)};
        RValue result = Num(-1);
        ASSERT_TRUE(MathsCall(result, "string_byte_at", 2, args));
        EXPECT_EQ(result.real, c.expected) << c.text;
        FreeValueIfCounted(&args[0]);
    }
}

// The array ranges of the join and concatenation built-ins follow the array built-ins' rule: a
// fractional offset is placed before it is cut to a whole index.
TEST(StringBuiltins, ArrayRangesFollowTheArrayRule) {
    struct Case {
        const char* name;
        std::vector<double> range;
        const char* expected;
    };
    const Case cases[] = {
        {"string_concat_ext", {-1, -2}, "cb"},
        {"string_concat_ext", {-0.5}, "c"},
        {"string_concat_ext", {5, -2}, "c"},
        {"string_join_ext", {1}, "b+c"},
        {"string_join_ext", {-0.5, 1}, "c"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        const bool join = std::strcmp(c.name, "string_join_ext") == 0;
        if (join) args.push_back(Str("+"));
        RValue array = MakeUndefined();
        array.kind = VALUE_ARRAY;
        array.arr = Array_Create();
        for (int32_t i = 0; i < 3; ++i) {
            RValue item = Str(std::string(1, static_cast<char>('a' + i)).c_str());
            Array_SetElement(&array, &item, nullptr, i);
            FreeValueIfCounted(&item);
        }
        args.push_back(array);
        for (double d : c.range) args.push_back(Num(d));
        RValue result = MakeUndefined();
        ASSERT_TRUE(MathsCall(result, c.name, static_cast<int32_t>(args.size()), args.data()));
        EXPECT_STREQ(RValue_StringText(&result), c.expected) << c.name << " " << c.range[0];
        FreeValueIfCounted(&result);
        if (join) FreeValueIfCounted(&args[0]);
    }
}

}  // namespace

}  // namespace test_library_string
