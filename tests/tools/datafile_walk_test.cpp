// The container, the two walks and the general chunk, over files the builder writes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "runner/shell/files/save_area.h"
#include "tests/tools/datafile_fixture.h"

namespace test_tools_datafile_walk {

namespace {

std::vector<std::string> g_seen;

bool RecordChunk(const GameDataChunk& chunk) {
    g_seen.push_back(GameData_ChunkName(chunk.id) + ":" + std::to_string(chunk.length));
    return true;
}

using Walk = DataFileTest;

TEST_F(Walk, ChunksGoOutInWalkOrderAndEachKnownChunkReachesItsInstalledReader) {
    DataFileWriter w;
    // Written out of order on purpose: the builder lays them out in the runner's order.
    w.Chunk("ROOM").U32(0);
    w.Chunk("TMLN").U32(7);
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteEmptyChunks(w);
    const std::vector<uint8_t> bytes = w.Build();

    g_seen.clear();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), RecordChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TMLN"), RecordChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SOND"), RecordChunk);  // empty
    ASSERT_TRUE(Load(bytes)) << GameData_LastError().message;
    // A zero-length chunk is announced but not dispatched.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"ROOM:4", "TMLN:4"}));

    ByteView file(bytes.data(), bytes.size());
    size_t at = 8, index = 0;
    uint32_t id = 0, length = 0;
    while (file.U32(at, &id) && file.U32(at + 4, &length)) {
        ASSERT_LT(index, kGameDataChunkCount);
        EXPECT_EQ(GameData_ChunkName(id), kGameDataChunkOrder[index]);
        ++index;
        at += 8 + length;
    }
    EXPECT_EQ(index, kGameDataChunkCount);
}

// A chunk no reader knows is refused before any chunk is read, named with where it lies: a renamed
// chunk would otherwise show only as the damage its absence does further on.
TEST_F(Walk, UnknownChunkIsRefusedBeforeAnyIsReadNamingItAndItsOffset) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    const size_t unknownAt = w.Build().size();
    w.Chunk("ZZZZ").U32(1);
    w.Chunk("QQQQ").U32(2);
    g_seen.clear();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("GEN8"), RecordChunk);
    bool header = true, process = true;
    Load(w.Build(), &header, &process);
    EXPECT_FALSE(header);
    EXPECT_FALSE(process);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(GameData_LastError().message,
              "The game data file holds a chunk this runner does not know: ZZZZ at offset " +
                  std::to_string(unknownAt));
    EXPECT_FALSE(GameData_LastError().fatal);
}

TEST_F(Walk, ContainerFaultsAreRefusedWithAMessageNamingThem) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    const std::vector<uint8_t> good = w.Build();
    std::string why;
    ASSERT_TRUE(GameData_CheckContainer(good.data(), good.size(), &why));

    // FORM length one less than size - 8: both numbers in the message.
    std::vector<uint8_t> shortForm = good;
    const uint32_t less = static_cast<uint32_t>(good.size() - 9);
    std::memcpy(shortForm.data() + 4, &less, 4);
    EXPECT_FALSE(GameData_LoadImage(shortForm.data(), shortForm.size()));
    EXPECT_EQ(GameData_LastError().message, "Error attempting to load wad file with unexpected size " +
                                                std::to_string(good.size()) + " szFORM " +
                                                std::to_string(less));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<uint8_t> overlong = good;
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(overlong.data() + 12, &huge, 4);  // GEN8's length
    std::vector<uint8_t> cutHead(good.begin(), good.begin() + 8);
    cutHead.insert(cutHead.end(), {'G', 'E', 'N'});
    const uint32_t three = 3;
    std::memcpy(cutHead.data() + 4, &three, 4);
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"four bytes", {'F', 'O', 'R', 'M'}, "too short"},
        {"chunk longer than the file", overlong, "claims"},
        {"chunk head cut off", cutHead, "cut off"},
    };
    for (const Case& c : cases) {
        GameData_ClearError();
        EXPECT_FALSE(GameData_LoadImage(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_NE(GameData_LastError().message.find(c.says), std::string::npos)
            << c.what << ": " << GameData_LastError().message;
        EXPECT_TRUE(g_GameData.image.empty()) << c.what;
    }
}

TEST_F(Walk, GeneralChunkFieldsRoundTripAcrossFormatVersions) {
    struct Case {
        uint8_t version;
        bool windowFields;
        bool displayName;
        bool speed;
    };
    const Case cases[] = {{7, false, false, false}, {8, true, false, false}, {10, true, true, false},
                          {12, true, true, false},  {13, true, true, false}, {14, true, true, true},
                          {15, true, true, true},   {17, true, true, true}};
    for (const Case& c : cases) {
        Reset();
        GeneralInfo g = General(c.version);
        g.releaseFlag = 0;
        g.configName = "Release";
        g.firstInstanceId = 100123;
        g.secondIdCounter = 77;
        g.gameId = 0xC0FFEE;
        g.projectName = "merge";
        g.windowWidth = 1280;
        g.windowHeight = 720;
        g.windowFlags = kGameFlagFullScreen | kGameFlagResizable;
        g.guid[3] = 9;
        g.displayName = "Merge Game";
        g.featureMask = 0x0200000000000004ull;
        g.roomOrder = {2, 0, 1};
        g.gameSpeed = 30.0f;
        DataFileWriter w;
        Zvpack_WriteGEN8(w, g);
        ASSERT_TRUE(Load(w.Build())) << int(c.version) << ": " << GameData_LastError().message;
        const GameDataHeader& h = g_GameData.header;
        SCOPED_TRACE(int(c.version));
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.releaseFlag, 0);
        EXPECT_STREQ(h.configName, "Release");
        EXPECT_EQ(h.firstInstanceId, 100123u);
        EXPECT_EQ(h.secondIdCounter, 77u);
        EXPECT_EQ(h.gameId, 0xC0FFEEu);
        EXPECT_STREQ(h.projectName, "merge");
        EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{2, 0, 1}));
        EXPECT_EQ(h.windowWidth, c.windowFields ? 1280 : 0);
        EXPECT_EQ(h.windowFlags, c.windowFields ? (kGameFlagFullScreen | kGameFlagResizable) : 0u);
        EXPECT_EQ(h.guid[3], c.windowFields ? 9 : 0);
        if (c.displayName)
            EXPECT_STREQ(h.displayName, "Merge Game");
        else
            EXPECT_EQ(h.displayName, nullptr);
        EXPECT_EQ(h.featureMask, c.version >= 12 ? 0x0200000000000004ull : ~uint64_t{0});
        EXPECT_EQ(h.gameSpeed, c.speed ? 30.0f : 0.0f);
        EXPECT_EQ(h.newLayouts, c.version >= 15);
    }
}

TEST_F(Walk, GeneralChunkEdgesInAWindowDefaultConfigAndShortPayloads) {
    GeneralInfo g = General(14);
    g.windowFlags = kGameFlagFullScreen | kGameFlagShowCursor;
    g.roomOrder = {4, 5};
    DataFileWriter w;
    Zvpack_WriteGEN8(w, g);
    std::vector<uint8_t> bytes = w.Build();
    g_GameDataSwitches.inAWindow = true;
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(g_GameData.header.windowFlags, kGameFlagShowCursor);
    EXPECT_STREQ(g_GameData.header.configName, "Default");
    // Version 14: room order count at 128, the speed at 172 + 4n.
    EXPECT_EQ(WordAt(16 + 128), 2u);
    float speed = 0;
    ASSERT_TRUE(GameData_View().F32(16 + 172 + 8, &speed));
    EXPECT_EQ(speed, 60.0f);

    // A room order count that runs past the chunk, and a name offset pointing outside the file.
    Reset();
    std::vector<uint8_t> badCount = bytes;
    const uint32_t many = 1000000;
    std::memcpy(badCount.data() + 16 + 128, &many, 4);
    EXPECT_FALSE(Load(badCount));
    EXPECT_NE(GameData_LastError().message.find("room order"), std::string::npos);
    Reset();
    std::vector<uint8_t> badName = bytes;
    const uint32_t outside = 0x7FFFFFFF;
    std::memcpy(badName.data() + 16 + 40, &outside, 4);
    EXPECT_FALSE(Load(badName));
    EXPECT_NE(GameData_LastError().message.find("general chunk"), std::string::npos);
}

TEST_F(Walk, StringTableAndGlobalScriptListRoundTrip) {
    DataFileWriter w;
    Zvpack_WriteSTRG(w, {"alpha", "", "gamma ünïcode"});  // first, so they take indices 0 to 2
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteGLOB(w, {3, 0, 12});
    ASSERT_TRUE(Load(w.Build())) << GameData_LastError().message;
    EXPECT_STREQ(GameData_StringTableText(0), "alpha");
    EXPECT_STREQ(GameData_StringTableText(1), "");
    EXPECT_STREQ(GameData_StringTableText(2), "gamma ünïcode");
    EXPECT_GT(g_GameData.stringCount, 3u);  // the general chunk's texts follow
    EXPECT_EQ(GameData_StringTableText(g_GameData.stringCount), nullptr);
    EXPECT_EQ(g_GameData.globalInitScripts, (std::vector<int32_t>{3, 0, 12}));
    EXPECT_TRUE(GameData_Contains(GameData_StringTableText(0)));
    static const char outside[] = "x";
    EXPECT_FALSE(GameData_Contains(outside));
}

TEST_F(Walk, AReaderThatFindsDamageStopsTheWalkWithItsMessage) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    w.Chunk("GLOB").U32(1000);  // a count with no entries behind it
    w.Chunk("ROOM").U32(0);
    g_seen.clear();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), RecordChunk);
    EXPECT_FALSE(Load(w.Build()));
    EXPECT_TRUE(g_seen.empty());
    EXPECT_NE(GameData_LastError().message.find("GLOB"), std::string::npos);
}

TEST_F(Walk, ARestartReadsTheFileAgainInsteadOfTheImageAnEarlierPassPatched) {
    // A FUNC reference chain is patched in place; a second load must see the distances again.
    Function_Register("show_debug_message", nullptr, -1);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    CodeEntryInfo code;
    code.name = "zvl_Script_a";
    code.bytecode.assign(16, 0);
    code.bytecode[4] = 8;  // the reference at 4 links to the one at 12
    for (size_t call : {size_t{0}, size_t{8}}) {
        code.bytecode[call + 2] = 0x02;  // calls with an int32 function id operand
        code.bytecode[call + 3] = 0x59;
    }
    Zvpack_WriteCODE(w, true, {code});
    // The bytecode block follows the count, one offset and one 20-byte entry.
    Zvpack_WriteFUNC(w, true, {{"show_debug_message", 2, {"CODE", 4 + 4 + 20 + 4}}});
    const std::vector<uint8_t> bytes = w.Build();
    const std::string path = ::testing::TempDir() + "/restart.win";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const size_t ref = w.PayloadOffset("CODE") + 28 + 4;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(GameData_LoadFile(path.c_str()));
        EXPECT_EQ(WordAt(ref), 8u) << pass;
        ASSERT_TRUE(GameData_ReadHeaderChunks());
        ASSERT_TRUE(GameData_ProcessChunks()) << GameData_LastError().message;
        EXPECT_EQ(WordAt(ref), 0u);
        EXPECT_EQ(WordAt(ref + 8), 0u);
    }
    // The file is mapped, and its patches stay the process's own: the file keeps its bytes.
    EXPECT_TRUE(g_GameData.image.Mapped());
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        EXPECT_EQ(onDisk, bytes);
    }
    std::remove(path.c_str());

    EXPECT_FALSE(GameData_LoadFile((path + ".missing").c_str()));
    EXPECT_NE(GameData_LastError().message.find("Unable to find game!!"), std::string::npos);
}

// A mapped file is checked as a copy is: a damaged one is refused with the message naming its fault,
// and leaves no image behind.
TEST_F(Walk, ADamagedFileOnDiskIsRefusedWithItsMessage) {
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    const std::vector<uint8_t> good = w.Build();
    std::vector<uint8_t> shortForm = good;
    const uint32_t less = static_cast<uint32_t>(good.size() - 9);
    std::memcpy(shortForm.data() + 4, &less, 4);
    std::vector<uint8_t> overlong = good;
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(overlong.data() + 12, &huge, 4);
    const std::string path = ::testing::TempDir() + "/damaged.win";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {{"size mismatch", shortForm, "unexpected size"},
                 {"chunk longer than the file", overlong, "claims"},
                 {"empty", {}, "too short"},
                 {"cut in its head", std::vector<uint8_t>(good.begin(), good.begin() + 6), "too short"}};
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()),
                      static_cast<std::streamsize>(c.bytes.size()));
        }
        GameData_ClearError();
        EXPECT_FALSE(GameData_LoadFile(path.c_str())) << c.what;
        EXPECT_NE(GameData_LastError().message.find(c.says), std::string::npos)
            << c.what << ": " << GameData_LastError().message;
        EXPECT_TRUE(g_GameData.image.empty()) << c.what;
    }
    std::remove(path.c_str());
    GameData_ClearError();
    EXPECT_FALSE(GameData_LoadFile(::testing::TempDir().c_str()));
    EXPECT_EQ(GameData_LastError().message, "it is a folder, not a file");
}

}  // namespace

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(Walk, RunnerLoadGameReadsTheGameWithItsOptionsAndSideFile) {
    const std::string folder = ::testing::TempDir();
    const std::string game = folder + "/loadgame.win";
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    WriteFile(game, w.Build());
    const std::string ini = "[Windows]\nSleepMargin=4\n[DEFAULT]\nTrace=1\n";
    WriteFile(folder + "/options.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    DataFileWriter side;
    side.Chunk("DBGI").U32(0);
    side.Chunk("DBGI").U32(0);
    WriteFile(folder + "/loadgame.kkdebug", side.Build());

    g_OptionsIni = OptionsIniSettings{};
    // As at start-up, the game's folder is the one its files are read from.
    SaveArea_Reset();
    LoadSave_SetGameFilePath(game.c_str());
    ASSERT_TRUE(RunnerLoadGame(game.c_str())) << GameData_LastError().message;
    EXPECT_EQ(g_GameData.fileName, game);
    EXPECT_EQ(g_GameData.optionsPath, folder + "/options.ini");
    EXPECT_EQ(g_PreGraphics.sleepMargin, 4);
    EXPECT_TRUE(g_OptionsIni.trace);
    EXPECT_FALSE(g_GameDebugFile.image.empty());
    EXPECT_TRUE(GameData_ReadHeaderChunks());

    // A missing game and a cut-off one both end start-up with a fatal message naming the file.
    EXPECT_FALSE(RunnerLoadGame((folder + "/absent.win").c_str()));
    EXPECT_TRUE(GameData_LastError().fatal);
    EXPECT_EQ(GameData_LastError().message, "Unable to find game!!: " + folder + "/absent.win");
    GameData_ClearError();
    std::vector<uint8_t> cut = w.Build();
    cut.resize(cut.size() / 2);
    WriteFile(game, cut);
    EXPECT_FALSE(RunnerLoadGame(game.c_str()));
    EXPECT_TRUE(GameData_LastError().fatal);
    EXPECT_NE(GameData_LastError().message.find("unexpected size"), std::string::npos);
    std::remove(game.c_str());
    std::remove((folder + "/options.ini").c_str());
    std::remove((folder + "/loadgame.kkdebug").c_str());
    g_OptionsIni = OptionsIniSettings{};
    SaveArea_Reset();
}

}  // namespace

namespace {

int g_registrations = 0;

TEST_F(Walk, BuiltinsAreRegisteredOncePerHeaderPassHoweverManyGeneralChunks) {
    Function_SetGroupRegistrar(FunctionGroup::Math, [] { ++g_registrations; });
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    w.Chunk("GEN7").Bytes(w.Chunk("GEN8").Bytes().data(), w.Chunk("GEN8").Size());
    const std::vector<uint8_t> bytes = w.Build();
    g_registrations = 0;
    ASSERT_TRUE(GameData_LoadImage(bytes.data(), bytes.size()));
    EXPECT_TRUE(GameData_ReadHeaderChunks());
    EXPECT_EQ(g_registrations, 1);
    EXPECT_TRUE(GameData_ReadHeaderChunks());  // a new pass registers again
    EXPECT_EQ(g_registrations, 2);
    Function_SetGroupRegistrar(FunctionGroup::Math, nullptr);
}

}  // namespace

namespace {

TEST_F(Walk, AReferencePatchOverAChunkHeadCannotChangeTheWalk) {
    Function_Register("f", nullptr, 0);
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    w.Chunk("ROOM").U32(0);
    // The reference word is the ROOM chunk's length: the place 4 bytes before its payload.
    Zvpack_WriteFUNC(w, true, {{"f", 1, {}}});
    std::vector<uint8_t> bytes = w.Build();
    const uint32_t roomLength = static_cast<uint32_t>(w.PayloadOffset("ROOM") - 4);
    std::memcpy(bytes.data() + w.PayloadOffset("FUNC") + 12, &roomLength, 4);
    g_seen.clear();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), RecordChunk);
    EXPECT_TRUE(Load(bytes)) << GameData_LastError().message;
    EXPECT_EQ(g_seen, std::vector<std::string>{"ROOM:4"});
}

}  // namespace

}  // namespace test_tools_datafile_walk
