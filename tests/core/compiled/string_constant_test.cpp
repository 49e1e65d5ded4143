#include "runner/core/compiled/string_constant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test_core_string_constant {

using namespace zv;

namespace {

const Value& Pause() {
    return "pause"_k;
}

// A copy made while static objects are initialised, before the constant's own initialisation may
// have run.
const Value g_EarlyCopy = "\n"_k;

}  // namespace

TEST(StringConstant, OneSharedRecordPerLiteralOverTheLiteralsOwnBytes) {
    const Value& a = Pause();
    const Value& b = "pause"_k;
    EXPECT_EQ(&a, &b);
    const CountedString* record = a.raw()->str;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::strcmp(record->text, "pause"), 0);
    EXPECT_EQ(static_cast<uint32_t>(record->length), 5u | COUNTED_STRING_CONSTANT);
    EXPECT_EQ(a.Text(), "pause");
    // Distinct bytes make distinct constants.
    EXPECT_NE(&"PAUSE"_k, &a);
    EXPECT_NE(&"/pause"_k, &a);
}

TEST(StringConstant, EmptyLiteralIsAConstantOfLengthZero) {
    const Value& e = ""_k;
    ASSERT_EQ(e.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(static_cast<uint32_t>(e.raw()->str->length), COUNTED_STRING_CONSTANT);
    EXPECT_EQ(e.Text(), "");
}

TEST(StringConstant, CopiesShareTheRecordAndOverwritingACopyLeavesTheConstant) {
    const Value& c = "blink"_k;
    const CountedString* record = c.raw()->str;
    const int32_t before = record->refCount;
    {
        Value held = c;
        EXPECT_EQ(held.raw()->str, record);
        EXPECT_EQ(record->refCount, before + 1);
        held = 3.0;
        EXPECT_EQ(record->refCount, before);
        Value joined = c + "!";
        EXPECT_EQ(joined.Text(), "blink!");
    }
    EXPECT_EQ(record->refCount, before);
    EXPECT_EQ(std::strcmp(record->text, "blink"), 0);
    // Making every registered constant again changes nothing already made.
    StringConstants_MakeAll();
    EXPECT_EQ(c.raw()->str, record);
    EXPECT_GE(StringConstants_Count(), 5);
}

TEST(StringConstant, ACopyMadeDuringStaticInitialisationSharesTheOneRecord) {
    const Value& k = "\n"_k;
    ASSERT_EQ(k.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(g_EarlyCopy.raw()->str, k.raw()->str);
    EXPECT_EQ(k.raw()->str->refCount, 2);
    for (int i = 0; i < 100; ++i) {
        Value again = "\n"_k;
        EXPECT_EQ(again.raw()->str, k.raw()->str);
    }
    EXPECT_EQ(k.raw()->str->refCount, 2);
    EXPECT_EQ(&"\n"_k, &k);
}

}  // namespace test_core_string_constant
