// Source lines of code positions (with "#line " directives) and the bytecode listing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/debug/bytecode_listing.h"
#include "runner/debug/source_lines.h"

namespace test_debug_source_listing {

namespace {

int32_t LineOf(const char* text, int32_t position, std::string* file = nullptr) {
    const DebugLineEntry entry{0, position};
    return DebugInfo_FindSourceLine(&entry, text, file);
}

TEST(SourceLines, PositionsMapToLinesWithTheNewlineStartingTheNextLine) {
    static const char kText[] = "a = 1;\nb = 2;\nc = 3;";
    struct Case {
        int32_t position, line;
    } cases[] = {{0, 1}, {5, 1}, {6, 2}, {7, 2}, {13, 3}, {19, 3}, {20, -1}};
    for (const Case& c : cases) EXPECT_EQ(LineOf(kText, c.position), c.line) << c.position;
    EXPECT_EQ(DebugInfo_FindSourceLine(nullptr, kText, nullptr), -1);
}

TEST(SourceLines, ADirectiveCountsOnlyOneCharacterAfterTheNewline) {
    static const char kText[] = "x\n #line main 10\ny\n#line other 50\nz";
    std::string file;
    EXPECT_EQ(LineOf(kText, 3, &file), 10);  // the directive's own line
    EXPECT_EQ(file, "main");
    file.clear();
    EXPECT_EQ(LineOf(kText, 17, &file), 11);
    EXPECT_EQ(file, "main");
    // At the very start of a line the directive is not read: lines just count on.
    EXPECT_EQ(LineOf(kText, 19), 12);
    EXPECT_EQ(LineOf(kText, 34), 13);
}

TEST(SourceLines, EachTextIsScannedOnceAndLinesHaveTheirText) {
    SourceLineCache_Clear();
    static const char kText[] = "first\nsecond line\nthird";
    LineOf(kText, 3);
    LineOf(kText, 9);
    EXPECT_EQ(SourceLineCache_BuildCount(), 1);
    const DebugLineEntry entry{0, 9};
    EXPECT_EQ(DebugInfo_GetSourceLineText(&entry, kText), "second line");
    EXPECT_EQ(DebugInfo_GetSourceLineText(nullptr, kText), "<unknown source line>");
}

TEST(SourceLines, TheEntryIsTheLastOneNotAboveTheOffset) {
    const int32_t words[] = {0, 0, 8, 10, 20, 30};
    VMBuffer table(6, 0, 0, reinterpret_cast<const uint8_t*>(words));
    EXPECT_EQ(DebugInfo_FindEntry(&table, 4)->textPosition, 0);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 8)->textPosition, 10);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 100)->textPosition, 30);
    const int32_t late[] = {8, 1};
    VMBuffer lateTable(2, 0, 0, reinterpret_cast<const uint8_t*>(late));
    EXPECT_EQ(DebugInfo_FindEntry(&lateTable, 4), nullptr);
}

std::string Listed(std::vector<uint32_t> words, uint32_t* next = nullptr) {
    uint32_t n = 0;
    const std::string line = VM_InstructionText(reinterpret_cast<const uint8_t*>(words.data()),
                                                static_cast<uint32_t>(words.size() * 4), 0, &n);
    if (next) *next = n;
    return line.substr(22);  // past the address and the offset
}

TEST(BytecodeListing, InstructionsListTheirBytesNameTypesAndOperand) {
    // push.i with immediate 0xFFFF lists -1.
    EXPECT_EQ(Listed({0x8402FFFFu}), "ffff0284                 push.i.i  -1\n");
    // A branch whose low 23 bits are all set goes back one word.
    EXPECT_EQ(Listed({0xB67FFFFFu}), "ffff7fb6                 b         0xfffffffc\n");
    // add.i.v: both type suffixes.
    EXPECT_EQ(Listed({0x0C520000u}), "0000520c                 add.i.v   \n");
    // push.d with its 8-byte operand.
    double d = 1.5;
    uint32_t dw[2];
    std::memcpy(dw, &d, 8);
    uint32_t next = 0;
    EXPECT_EQ(Listed({0xC0000000u, dw[0], dw[1]}, &next), "000000c0000000000000f83f push.d    1.500000\n");
    EXPECT_EQ(next, 12u);
    // A break with its sub-operation's name.
    EXPECT_NE(Listed({0xFF0FFFFDu}).find("popaf"), std::string::npos);
    // An operand cut off by the end of the code is not read.
    EXPECT_EQ(Listed({0xC0000000u, 0}, &next), "000000c000000000         push.d    \n");
    EXPECT_EQ(next, 8u);
    // A string of the running watch expression, by its index word; none past the code's end.
    const auto saved = g_VMHooks.debugString;
    g_VMHooks.debugString = [](uint32_t index) {
        return index == 1 ? "hp" : static_cast<const char*>(nullptr);
    };
    EXPECT_EQ(Listed({0xC0070000u, 1}), "000007c0                 push.ds    \"hp\"\n");
    EXPECT_EQ(Listed({0xC0070000u}), "000007c0                 push.ds    \"\"\n");
    g_VMHooks.debugString = saved;
}

TEST(BytecodeListing, OperandSizesAndSuffixes) {
    const uint32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(VM_OperandSize(t), sizes[t]) << t;
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_OpcodeName(42, 0), "unknown");
    // The listing names the word's whole top byte: one the table does not hold is "unknown", even
    // where the machine would run it as a known instruction.
    EXPECT_EQ(Listed({0x59020002u, 1}).substr(25), "unknown.i.d1\n");
    EXPECT_EQ(Listed({0x01000000u}).substr(25), "unknown.d.d\n");
}

}  // namespace

}  // namespace test_debug_source_listing
