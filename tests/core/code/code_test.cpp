#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/code/code.h"

namespace test_core_code {

namespace {

// Builds a file image holding a CODE chunk, entry by entry.
class ImageBuilder {
  public:
    size_t Put32(uint32_t v) {
        size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
        return at;
    }
    void Put16(uint16_t v) {
        size_t at = bytes.size();
        bytes.resize(at + 2);
        std::memcpy(bytes.data() + at, &v, 2);
    }
    size_t PutText(const char* text) {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    }
    void Set32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    std::vector<uint8_t> bytes;
};

class CodeObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        Code_ClearChunk();
        CompiledLinkData_Init(nullptr);
    }
    void TearDown() override {
        Code_ClearChunk();
        CompiledLinkData_Init(nullptr);
        g_CodeDebugInfoHooks.findForCode = nullptr;
        g_CodeDebugInfoHooks.sourceForCode = nullptr;
    }

    // An image with two entries in the newer format: "first" (8 bytes of bytecode, start 4, 3 locals,
    // 2 arguments, flags 0b101) and "second" (bytecode shared with the first, start 0).
    void BuildNewFormat() {
        img.PutText("IMG");
        size_t name1 = img.PutText("first");
        size_t name2 = img.PutText("second");
        while (img.bytes.size() % 4) img.bytes.push_back(0);
        bytecode = img.bytes.size();
        for (int i = 0; i < 8; ++i) img.bytes.push_back(static_cast<uint8_t>(0xA0 + i));
        chunk = img.Put32(2);
        size_t table = img.Put32(0);
        img.Put32(0);
        size_t e1 = Entry(name1, 8, 3, static_cast<uint16_t>((5u << 13) | 2), 4);
        size_t e2 = Entry(name2, 8, 0, 0, 0);
        img.Set32(table, static_cast<uint32_t>(e1));
        img.Set32(table + 4, static_cast<uint32_t>(e2));
        chunkSize = img.bytes.size() - chunk;
    }
    size_t Entry(size_t name, uint32_t length, uint16_t locals, uint16_t argWord, uint32_t start) {
        size_t at = img.Put32(static_cast<uint32_t>(name));
        img.Put32(length);
        img.Put16(locals);
        img.Put16(argWord);
        size_t field = img.bytes.size();
        img.Put32(static_cast<uint32_t>(static_cast<int32_t>(bytecode) - static_cast<int32_t>(field)));
        img.Put32(start);
        return at;
    }

    ImageBuilder img;
    size_t bytecode = 0, chunk = 0, chunkSize = 0;
};

TEST_F(CodeObjects, EntriesOfTheNewFormatGiveBytecodeCodeObjects) {
    BuildNewFormat();
    ASSERT_TRUE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunk, chunkSize, 17));
    int32_t before = g_CodeCount;
    {
        CCode code(static_cast<int32_t>(0x80000000u), 0);
        EXPECT_STREQ(code.name, "first");
        EXPECT_EQ(code.codeIndex, 0);
        EXPECT_EQ(code.kind, CODE_KIND_ORDINARY);
        EXPECT_EQ(code.valid, 1);
        EXPECT_EQ(code.value.kind, VALUE_UNSET);
        ASSERT_NE(code.codeBuffer, nullptr);
        EXPECT_EQ(code.codeBuffer->size, 8);
        EXPECT_EQ(code.codeBuffer->data, img.bytes.data() + bytecode);  // read in place
        EXPECT_EQ(code.localsCount, 3);
        EXPECT_EQ(code.argumentCount, 2);
        EXPECT_EQ(code.flags, static_cast<int32_t>(0x80000005u));
        EXPECT_EQ(code.start, 4);
        EXPECT_STREQ(code.sourceText, "");
        EXPECT_EQ(code.compiledEntry, nullptr);
        EXPECT_EQ(g_CodeCount, before + 1);

        CCode second(1, 1);
        EXPECT_EQ(second.kind, CODE_KIND_SECOND);
        EXPECT_STREQ(second.name, "second");
        EXPECT_EQ(second.flags, 0);
        EXPECT_EQ(g_FirstCode, &second);  // newest first
        EXPECT_EQ(second.next, &code);

        CCode beyond(2, 0);
        EXPECT_EQ(beyond.name, nullptr);
        EXPECT_EQ(beyond.codeBuffer, nullptr);
    }
    EXPECT_EQ(g_CodeCount, before);
}

TEST_F(CodeObjects, OldFormatEntriesHaveTheirBytecodeAfterTwoWords) {
    size_t name = img.PutText("old");
    size_t chunkAt = img.Put32(1);
    size_t table = img.Put32(0);
    size_t entry = img.Put32(static_cast<uint32_t>(name));
    img.Put32(3);
    img.bytes.insert(img.bytes.end(), {1, 2, 3});
    img.Set32(table, static_cast<uint32_t>(entry));
    ASSERT_TRUE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunkAt, img.bytes.size() - chunkAt, 14));
    CCode code(0, 0);
    ASSERT_NE(code.codeBuffer, nullptr);
    EXPECT_EQ(code.codeBuffer->data, img.bytes.data() + entry + 8);
    EXPECT_EQ(code.localsCount, 0);
    EXPECT_EQ(code.start, 0);
}

TEST_F(CodeObjects, DamagedEntriesAreRefused) {
    BuildNewFormat();
    // A count larger than the offset table is refused outright.
    std::vector<uint8_t> bad = img.bytes;
    uint32_t huge = 1000;
    std::memcpy(bad.data() + chunk, &huge, 4);
    EXPECT_FALSE(Code_SetChunk(bad.data(), bad.size(), chunk, chunkSize, 17));
    EXPECT_FALSE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunk, img.bytes.size(), 17));

    ASSERT_TRUE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunk, chunkSize, 17));
    CodeEntry entry;
    ASSERT_TRUE(Code_ReadEntry(&g_CodeChunk, 0, &entry));
    uint32_t e1;
    std::memcpy(&e1, &img.bytes[chunk + 4], 4);
    // Bytecode running past the image, a name outside it, an offset outside it, a start past the code.
    struct Patch {
        size_t at;
        uint32_t value;
    } patches[] = {{e1 + 4, 0x10000}, {e1, 0xFFFFFF}, {e1 + 12, 0x7FFFFFF0}, {e1 + 16, 9}};
    for (const Patch& p : patches) {
        std::vector<uint8_t> copy = img.bytes;
        std::memcpy(copy.data() + p.at, &p.value, 4);
        CodeChunk c = g_CodeChunk;
        c.image = copy.data();
        EXPECT_FALSE(Code_ReadEntry(&c, 0, &entry)) << p.at - e1;
    }
    uint32_t outside = static_cast<uint32_t>(img.bytes.size());
    std::vector<uint8_t> copy = img.bytes;
    std::memcpy(copy.data() + chunk + 4, &outside, 4);
    CodeChunk c = g_CodeChunk;
    c.image = copy.data();
    EXPECT_FALSE(Code_ReadEntry(&c, 0, &entry));
    EXPECT_FALSE(Code_ReadEntry(&g_CodeChunk, 2, &entry));
}

RValue* ScriptBody(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

TEST_F(CodeObjects, CompiledCodeTakesItsEntryFromTheLinkTable) {
    CompiledNameEntry names[] = {{"zvl_Script_spawn", -1}};
    CompiledFunctionEntry functions[] = {
        {"zvl_Script_spawn", ScriptBody, &names[0]},
        {"zvl_GlobalScript_init", ScriptBody, nullptr},
        {"zvl_Object_oPiece_Create_0", ScriptBody, nullptr},
    };
    CompiledLinkData link = {};
    link.codeCount = 3;
    link.functions = functions;
    CompiledLinkData_Init(&link);
    BuildNewFormat();
    ASSERT_TRUE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunk, chunkSize, 17));

    CCode script(0, 0), global(1, 0), event(2, 0), none(3, 0);
    EXPECT_EQ(script.compiledEntry, &functions[0]);
    EXPECT_STREQ(script.name, "zvl_Script_spawn");
    EXPECT_EQ(script.codeBuffer, nullptr);
    EXPECT_EQ(script.start, 1);
    EXPECT_EQ(global.start, 1);
    EXPECT_EQ(event.start, 0);
    EXPECT_EQ(none.compiledEntry, nullptr);
}

TEST_F(CodeObjects, DebugSideFileGivesLinesAndSource) {
    static const uint32_t record[] = {2, 10, 20};
    g_CodeDebugInfoHooks.findForCode = [](int32_t index) -> const uint8_t* {
        return index == 0 ? reinterpret_cast<const uint8_t*>(record) : nullptr;
    };
    g_CodeDebugInfoHooks.sourceForCode = [](int32_t index) -> const char* { return index == 0 ? "x = 1;" : nullptr; };
    BuildNewFormat();
    ASSERT_TRUE(Code_SetChunk(img.bytes.data(), img.bytes.size(), chunk, chunkSize, 17));
    CCode withLines(0, 0), without(1, 0);
    ASSERT_NE(withLines.lineBuffer, nullptr);
    EXPECT_EQ(withLines.lineBuffer->size, 2);
    EXPECT_EQ(withLines.lineBuffer->data, reinterpret_cast<const uint8_t*>(record + 1));
    EXPECT_STREQ(withLines.sourceText, "x = 1;");
    EXPECT_EQ(withLines.sourceText2, withLines.sourceText);
    EXPECT_EQ(without.lineBuffer, nullptr);
    EXPECT_STREQ(without.sourceText, "");
}

TEST_F(CodeObjects, AnUnlistedObjectLeavesTheListAlone) {
    auto* kept = new CCode(5, 0);
    auto* taken = new CCode(6, 2);
    EXPECT_EQ(taken->kind, CODE_KIND_CONSTANT);
    // Its owner took it off the list already.
    g_FirstCode = kept;
    taken->unlisted = 1;
    delete taken;
    EXPECT_EQ(g_FirstCode, kept);
    delete kept;
}

}  // namespace

}  // namespace test_core_code
