// CODE entries, the FUNC and VARI reference chains, the compiled-function table and the debug
// side file, written by the builder and read back by the runner's readers.
#include "runner/core/code/code.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "tests/tools/datafile_fixture.h"

namespace test_tools_datafile_code {

namespace {

using Code = DataFileTest;

// Bytecode payload offset of the first block for n entries of the new layout.
size_t FirstBlock(size_t entries) {
    return 4 + 4 * entries + 20 * entries;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

TEST_F(Code, EntriesRoundTripThroughTheCodeObjectReaderInBothLayouts) {
    for (bool newLayouts : {true, false}) {
        Reset();
        SCOPED_TRACE(newLayouts);
        DataFileWriter w;
        Zvpack_WriteGEN8(w, General(newLayouts ? 17 : 14));
        // Opcode 0 (here pushes of the 16-bit field) is the same in both numberings, so the old
        // layout's conversion keeps these.
        CodeEntryInfo a{"zvl_Script_first", Words({0x000F0007u, 0x000F0001u}), 3, 0x2002, 4, -1};
        CodeEntryInfo b{"zvl_Object_x_Step_0", Words({0x000F0002u}), 0, 0, 0, -1};
        CodeEntryInfo nested{"zvl_Script_first_inner", {}, 1, 1, 4, 0};
        std::vector<CodeEntryInfo> entries = {a, b};
        if (newLayouts) entries.push_back(nested);
        Zvpack_WriteCODE(w, newLayouts, entries);
        ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
        ASSERT_EQ(g_CodeChunk.count, entries.size());
        std::vector<CodeEntry> read(entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i) {
            ASSERT_TRUE(Code_ReadEntry(&g_CodeChunk, i, &read[i]));
            EXPECT_STREQ(read[i].name, entries[i].name.c_str());
        }
        EXPECT_EQ(read[0].length, 8u);
        EXPECT_EQ(std::vector<uint8_t>(read[1].bytecode, read[1].bytecode + 4), b.bytecode);
        if (newLayouts) {
            EXPECT_EQ(read[0].localsCount, 3);
            EXPECT_EQ(read[0].argumentWord, 0x2002);
            EXPECT_EQ(read[0].start, 4u);
            EXPECT_EQ(std::vector<uint8_t>(read[0].bytecode, read[0].bytecode + 8), a.bytecode);
            // A nested function shares its script's block.
            EXPECT_EQ(read[2].bytecode, read[0].bytecode);
            EXPECT_EQ(read[2].length, 8u);
            EXPECT_EQ(read[2].start, 4u);
        }
    }
}

TEST_F(Code, OldLayoutBytecodeIsConvertedToTheCurrentOpcodesOnce) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General(14));
    // Two pushes of doubles; 0x11: old compare; 0x40: a push with an int32 operand (type 2) that must
    // be skipped, though it reads as an old compare; 0x1F: the last table entry; 0x83: opcode 3 with
    // a high bit that stays. The code takes the slots it pushed, as the reader checks.
    const std::vector<uint8_t> old = Words({0x40000000u, 0, 0, 0x40000000u, 0, 0, 0x11000000u, 0x40020000u,
                                            0x11000000u, 0x1F020000u, 0x83440000u});
    Zvpack_WriteCODE(w, false, {{"old", old, 0, 0, 0, -1}});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    CodeEntry e;
    ASSERT_TRUE(Code_ReadEntry(&g_CodeChunk, 0, &e));
    EXPECT_EQ(std::vector<uint8_t>(e.bytecode, e.bytecode + e.length),
              Words({0x40000000u, 0, 0, 0x40000000u, 0, 0, 0x15000100u, 0x40020000u, 0x11000000u, 0x1F020000u,
                     0x87440000u}));
}

TEST_F(Code, FunctionReferenceChainsGetTheIdAndTheMarkedOnesTheFlag) {
    Function_Register("first_builtin", nullptr, -1);
    Function_Register("array_length", nullptr, 1);
    int32_t id = -1;
    ASSERT_TRUE(Function_FindIdByName("array_length", &id));
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General(17));
    // Calls with references at 4 and 16; the second has 0xFFF5 four bytes before it (its argument
    // count field).
    // The entry starts at its end: the calls are never run, so the reader does not need their
    // arguments on the stack.
    std::vector<uint8_t> code = Words({0x59020000u, 12, 0x000F0000u, 0x5902FFF5u, 0, 0x000F0000u});
    Zvpack_WriteCODE(w, true, {{"zvl_Script_s", code, 0, 0, 24, -1}});
    const size_t block = FirstBlock(1);
    Zvpack_WriteFUNC(w, true, {{"array_length", 2, {"CODE", block + 4}}});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    const size_t at = w.PayloadOffset("CODE") + block;
    EXPECT_EQ(WordAt(at + 4), static_cast<uint32_t>(id));
    EXPECT_EQ(WordAt(at + 16), static_cast<uint32_t>(id) | 0x05000000u);
    EXPECT_EQ(WordAt(at + 20), 0x000F0000u);  // past the chain: untouched

    // The old layout has no count and its first word lies 4 bytes past the offset.
    Reset();
    Function_Register("first_builtin", nullptr, -1);
    Function_Register("array_length", nullptr, 1);
    DataFileWriter old;
    Zvpack_WriteGEN8(old, General(14));
    // Its first instruction jumps past the call (old branch opcode 23).
    Zvpack_WriteCODE(old, false, {{"s", Words({0x17000004u, 0x000F0000u, 0x5A02FFF5u, 0}), 0, 0, 0, -1}});
    // The bytecode starts at 16; the reference is its word 3, after the 0xFFF5 word.
    Zvpack_WriteFUNC(old, false, {{"array_length", 1, {"CODE", 16 + 12 - 4}}});
    ASSERT_TRUE(Load(old.Build())) << GameData_LastError().message;
    EXPECT_EQ(WordAt(old.PayloadOffset("CODE") + 16 + 12), 1u);  // no marker flag before 15
}

TEST_F(Code, BadFunctionReferencesEndTheLoadWithAMessage) {
    Function_Register("known", nullptr, 0);
    struct Case {
        const char* what;
        FunctionRefInfo ref;
        bool fatal;
        const char* says;
    };
    const Case cases[] = {
        {"unknown name", {"nobody", 0, {}}, true, "Unable to find function nobody"},
        {"chain leaves the file", {"known", 3, {"CODE", FirstBlock(1)}}, false, "outside the file"},
        {"count beyond any chain", {"known", 0x7FFFFFFF, {"CODE", 4}}, false, "references"},
    };
    for (const Case& c : cases) {
        Reset();
        Function_Register("known", nullptr, 0);
        DataFileWriter w;
        Zvpack_WriteGEN8(w, General(17));
        // The chain's distance words point far past the end of the file.
        Zvpack_WriteCODE(w, true, {{"s", Words({0x40000000u}), 0, 0, 0, -1}});
        Zvpack_WriteFUNC(w, true, {c.ref});
        EXPECT_FALSE(Load(w.Build())) << c.what;
        EXPECT_EQ(GameData_LastError().fatal, c.fatal) << c.what;
        EXPECT_NE(GameData_LastError().message.find(c.says), std::string::npos)
            << c.what << ": " << GameData_LastError().message;
    }
}

TEST_F(Code, VariableReferenceChainsKeepTheirTopBitsAndTakeTheSlot) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General(17));
    // Pushes with reference words at 4 (distance 8, top bits 0xA0) and 12 (last); the chain starts 4
    // bytes before 4.
    std::vector<uint8_t> code = Words({0x4005FFFFu, 0xA0000008u, 0x40050000u, 0x58000000u, 0x000F0000u});
    Zvpack_WriteCODE(w, true, {{"s", code, 0, 0, 20, -1}});  // never run: it starts at its end
    const size_t block = FirstBlock(1);
    Zvpack_WriteVARI(w, true, {1, 3, 0}, {{"score", -1, 0, 2, {"CODE", block}}, {"lives", -1, 1, 0, {}}});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    const int32_t score = Variable_FindInstanceVarId("score");
    ASSERT_GE(score, 0);
    EXPECT_GE(Variable_FindInstanceVarId("lives"), 0);
    const size_t at = w.PayloadOffset("CODE") + block;
    EXPECT_EQ(WordAt(at + 4), 0xA0000000u | static_cast<uint32_t>(score));
    EXPECT_EQ(WordAt(at + 12), 0x58000000u | static_cast<uint32_t>(score));
    EXPECT_EQ(WordAt(at + 16), 0x000F0000u);

    // Old layout: globals, 29-bit distances.
    Reset();
    DataFileWriter old;
    Zvpack_WriteGEN8(old, General(14));
    // A first branch jumps past the pushes (old branch opcode 23), which take index and target words
    // the stack does not hold.
    Zvpack_WriteCODE(old, false,
                     {{"s", Words({0x17000006u, 0x40050000u, 0x00000008u, 0x40050000u, 0, 0x000F0000u}), 0, 0, 0, -1}});
    Zvpack_WriteVARI(old, false, {}, {{"hiscore", 0, 0, 2, {"CODE", 20}}});
    ASSERT_TRUE(Load(old.Build())) << GameData_LastError().message;
    const int32_t slot = Variable_FindOrAddGlobal("hiscore");
    EXPECT_EQ(WordAt(old.PayloadOffset("CODE") + 16 + 8), static_cast<uint32_t>(slot));
    EXPECT_EQ(WordAt(old.PayloadOffset("CODE") + 16 + 16), static_cast<uint32_t>(slot));

    // A new-layout chunk shorter than 32 bytes holds no variables and is not taken.
    Reset();
    DataFileWriter empty;
    Zvpack_WriteGEN8(empty, General(17));
    Zvpack_WriteVARI(empty, true, {0, 0, 0}, {});
    EXPECT_TRUE(Load(empty.Build()));
    EXPECT_TRUE(Variable_NameTablesExist());

    // A chain that runs outside the file.
    Reset();
    DataFileWriter bad;
    Zvpack_WriteGEN8(bad, General(17));
    Zvpack_WriteCODE(bad, true, {{"s", Words({0, 0x07FFFFF0u}), 0, 0, 0, -1}});
    Zvpack_WriteVARI(bad, true, {0, 1, 0}, {{"x", -1, 0, 2, {"CODE", FirstBlock(1)}}, {"pad", -1, 0, 0, {}}});
    EXPECT_FALSE(Load(bad.Build()));
    EXPECT_NE(GameData_LastError().message.find("outside the file"), std::string::npos);
}

RValue* CompiledA(CInstance*, CInstance*, RValue* r, int, RValue**) {
    return r;
}
RValue* CompiledB(CInstance*, CInstance*, RValue* r, int, RValue**) {
    return r;
}

TEST_F(Code, CompiledTableWritesTheCodeEntriesAndLinksThemBackByName) {
    static const CompiledFunctionDef defs[] = {{"zvl_Script_alpha", CompiledA},
                                               {"zvl_Object_o_Create_0", CompiledB}};
    const CompiledFunctionTable table{defs, 2};
    EXPECT_EQ(table.IndexOf("zvl_Object_o_Create_0"), 1);
    EXPECT_EQ(table.IndexOf("missing"), -1);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteCompiledCODE(w, table);
    Zvpack_WriteSCPT(w, {ScriptInfo{"alpha", table.IndexOf("zvl_Script_alpha"), false}});
    ASSERT_TRUE(Load(w.Build()));
    std::vector<CompiledFunctionEntry> linked;
    std::vector<CompiledNameEntry> scriptNames;
    ASSERT_TRUE(CompiledTable_LinkCode(table, &linked, &scriptNames));
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].function, CompiledA);
    // A script carries the name entry of its script name; an event handler has none.
    ASSERT_NE(linked[0].nameEntry, nullptr);
    EXPECT_STREQ(linked[0].nameEntry->name, "alpha");
    EXPECT_EQ(linked[1].nameEntry, nullptr);
    EXPECT_STREQ(linked[1].name, "zvl_Object_o_Create_0");
    EXPECT_EQ(linked[1].function, CompiledB);

    // A data file naming code the executable does not carry.
    const CompiledFunctionTable shorter{defs, 1};
    EXPECT_FALSE(CompiledTable_LinkCode(shorter, &linked, &scriptNames));
    EXPECT_TRUE(GameData_LastError().fatal);
    EXPECT_NE(GameData_LastError().message.find("zvl_Object_o_Create_0"), std::string::npos);
}

TEST_F(Code, DebugSideFileLooksUpRecordsAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(DebugFile_PathFor("/games/data.win"), "/games/data.kkdebug");
    EXPECT_EQ(DebugFile_PathFor("/games.d/game"), "");
    EXPECT_EQ(DebugFile_PathFor("game"), "");

    DataFileWriter w;
    ChunkBuilder& d = w.Chunk("DBGI");
    // Code indices 0..3 map to records 1, 0, 5 (outside), 2 (offset 0).
    d.U32(4);
    for (uint32_t v : {1u, 0u, 5u, 2u}) d.U32(v);
    d.U32(3);
    const size_t r0 = d.Reserve(), r1 = d.Reserve();
    d.U32(0);
    d.SetLocal(r0, d.U32(2));
    d.U32(11);
    d.U32(12);
    d.SetLocal(r1, d.U32(1));
    d.U32(21);
    ChunkBuilder& s = w.Chunk("SCPT");
    s.U32(2);
    s.U32(0xAA);
    w.Chunk("INST").U32(0);
    w.Chunk("XTRA").U32(5);  // ignored
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_TRUE(DebugFile_Load(bytes.data(), bytes.size()));
    ASSERT_NE(g_CodeDebugInfoHooks.findForCode, nullptr);
    const uint8_t* record = g_CodeDebugInfoHooks.findForCode(1);
    ASSERT_NE(record, nullptr);
    uint32_t count = 0;
    std::memcpy(&count, record, 4);
    EXPECT_EQ(count, 2u);
    ASSERT_NE(g_CodeDebugInfoHooks.findForCode(0), nullptr);
    EXPECT_EQ(g_CodeDebugInfoHooks.findForCode(2), nullptr);
    EXPECT_EQ(g_CodeDebugInfoHooks.findForCode(3), nullptr);
    EXPECT_EQ(g_CodeDebugInfoHooks.findForCode(4), nullptr);
    EXPECT_EQ(g_CodeDebugInfoHooks.findForCode(-1), nullptr);
    EXPECT_EQ(g_GameDebugFile.scriptCount, 2u);

    // A DBGI table whose counts run past its chunk leaves no side file.
    std::vector<uint8_t> damaged = bytes;
    const uint32_t huge = 0x40000000u;
    std::memcpy(damaged.data() + w.PayloadOffset("DBGI"), &huge, 4);
    EXPECT_FALSE(DebugFile_Load(damaged.data(), damaged.size()));
    EXPECT_EQ(g_CodeDebugInfoHooks.findForCode, nullptr);
}

}  // namespace

namespace {

std::vector<TexturePageRecord> g_pages;

TEST_F(Code, TexturePagesAreCreatedAndTheEntriesPointAtTheirIds) {
    g_pages.clear();
    Texture_SetPageHooks({[](const TexturePageRecord& r) {
                              g_pages.push_back(r);
                              return 40 + r.index;
                          },
                          nullptr});
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteTXTR(w, {{1, 2, 64, 32, 7, {0x89, 'P', 'N', 'G'}}, {0, 0, -2, 16, 3, {}}});
    const std::vector<size_t> entries = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1},
                                                             {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0},
                                                             {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 2}});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    ASSERT_EQ(g_pages.size(), 2u);
    EXPECT_EQ(g_pages[0].flags, 1u);
    EXPECT_EQ(g_pages[0].scale, 2u);
    EXPECT_EQ(g_pages[0].width, 64);
    EXPECT_EQ(g_pages[0].group, 7u);
    ASSERT_EQ(g_pages[0].dataLength, 4u);
    EXPECT_EQ(g_pages[0].data[1], 'P');
    EXPECT_EQ(g_pages[1].data, nullptr);  // an external page
    EXPECT_EQ(g_pages[1].width, -2);
    auto page = [&](size_t i) {
        int16_t v = 0;
        std::memcpy(&v, g_GameData.image.data() + w.PayloadOffset("TPAG") + entries[i] + 20, 2);
        return v;
    };
    EXPECT_EQ(page(0), 41);
    EXPECT_EQ(page(1), 40);
    EXPECT_EQ(page(2), 2);  // outside the page list: left as it was
    Texture_SetPageHooks({});

    // Page data that runs past the end of the file.
    Reset();
    std::vector<uint8_t> bytes = w.Build();
    const uint32_t huge = 0x00FFFFFF;
    const size_t record = w.PayloadOffset("TXTR") + 4 + 2 * 4;
    std::memcpy(bytes.data() + record + 8, &huge, 4);
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(GameData_LastError().message.find("TXTR"), std::string::npos);
}

}  // namespace

}  // namespace test_tools_datafile_code
