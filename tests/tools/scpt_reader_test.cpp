// The script table read back from a SCPT chunk that the builder wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "runner/core/script/script.h"
#include "tests/tools/written_chunk.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/writer.h"

namespace test_tools_scpt_reader {

namespace {

TEST(ScriptChunk, WhatTheBuilderWritesTheScriptTableReads) {
    DataFileWriter w;
    GeneralInfo general;
    general.version = 17;
    Zvpack_WriteGEN8(w, general);
    Zvpack_WriteSCPT(
        w, {ScriptInfo{"zvl_Script_move", 4, false}, std::nullopt, ScriptInfo{"zvl_Script_Vec2", 9, true}});
    const WrittenChunk c = WrittenChunk_Of(w, "SCPT");

    Script_Init();
    ASSERT_TRUE(Script_LoadChunk(c.bytes.data(), c.bytes.size(), c.payload, c.length));
    ASSERT_EQ(Script_GetCount(), 3);
    EXPECT_STREQ(Script_GetName(100000), "move");
    EXPECT_EQ(Script_GetRecord(0)->codeIndex, 4);
    EXPECT_FALSE(Script_IsValidId(100001));
    EXPECT_EQ(static_cast<uint32_t>(Script_GetRecord(2)->codeIndex), 0x80000009u);
    EXPECT_EQ(Script_FindIndexByName("Vec2"), 100002);

    // The same chunk cut short is refused whole.
    EXPECT_FALSE(Script_LoadChunk(c.bytes.data(), c.bytes.size(), c.payload, 8));
    EXPECT_EQ(Script_GetCount(), 3);
    Script_Free();
}

}  // namespace

}  // namespace test_tools_scpt_reader
