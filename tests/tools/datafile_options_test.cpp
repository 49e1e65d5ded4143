// The options chunk, written by the builder and read by the chunk walk.
#include "tests/tools/datafile_fixture.h"

namespace test_tools_datafile_options {

namespace {

using Options = DataFileTest;

bool LoadOptions(const OptionsInfo& info, uint8_t version = 17) {
    DataFileWriter w;
    GeneralInfo g;
    g.version = version;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, info);
    return DataFileTest::Load(w.Build());
}

TEST_F(Options, FlagsLayoutRoundTripsSwitchesNumbersTextAndSandbox) {
    OptionsInfo o;
    // full screen, flag 15 (background skip), flag 21 (fatal errors), 27, 28 (sandbox off), 29;
    // flag 4 (cursor) and flag 9 (Alt+Enter) off.
    o.flags = 0x1 | 1u << 15 | 1u << 21 | 1u << 23 | 1u << 27 | 1u << 28 | 1u << 29;
    o.numberA = 7;
    o.windowColour = 0x123456;
    o.numberB = -3;
    o.numberC = 44;
    o.text = "options text";
    o.flag18 = 0;
    ASSERT_TRUE(LoadOptions(o)) << GameData_LastError().message;
    EXPECT_TRUE(g_Options.fullScreen);
    EXPECT_FALSE(g_Options.showCursor);
    EXPECT_FALSE(g_Options.altEnterTogglesFullScreen);
    EXPECT_FALSE(g_Options.flag10);
    EXPECT_TRUE(g_Options.skipFrameWhenInBackground);
    EXPECT_TRUE(g_Options.errorsAreFatal);
    EXPECT_TRUE(g_Options.flag23);
    EXPECT_TRUE(g_Options.collisionSetting);
    EXPECT_TRUE(g_Options.arrayOwnerChecks);
    EXPECT_TRUE(Option_DisableFileSandbox);
    EXPECT_EQ(g_Options.numberA, 7);
    EXPECT_EQ(g_Options.windowColour, 0x123456u);
    EXPECT_EQ(g_Options.numberB, -3);
    EXPECT_EQ(g_Options.numberC, 44);
    EXPECT_STREQ(g_Options.text, "options text");
    EXPECT_EQ(g_Options.flag18, 0);

    // -inawindow keeps full screen off; live-wallpaper mode keeps the sandbox on.
    Reset();
    g_GameDataSwitches.inAWindow = true;
    g_GameDataSwitches.liveWallpaper = true;
    ASSERT_TRUE(LoadOptions(o));
    EXPECT_FALSE(g_Options.fullScreen);
    EXPECT_FALSE(Option_DisableFileSandbox);

    // Flag 23 only from format version 5; before that it keeps what it had.
    Reset();
    ASSERT_TRUE(LoadOptions(o, 4));
    EXPECT_FALSE(g_Options.flag23);
}

TEST_F(Options, AnotherFlagsLayoutVersionIsRefusedAndTheDefaultsStay) {
    OptionsInfo o;
    o.layoutVersion = 3;
    o.flags = 0xFFFFFFFFu;
    o.numberA = 1;
    g_Options.numberA = 555;
    ASSERT_TRUE(LoadOptions(o));  // the walk goes on
    EXPECT_EQ(g_Options.numberA, 100);
    EXPECT_TRUE(g_Options.showCursor);
    EXPECT_FALSE(g_Options.fullScreen);
    EXPECT_FALSE(Option_DisableFileSandbox);
}

TEST_F(Options, ClassicLayoutReadsWordsAndCannotSwitchTheSandboxOff) {
    OptionsInfo o;
    o.classic = true;
    o.classicWords[0] = 1;  // full screen
    o.classicWords[4] = 0;  // cursor off
    o.classicWords[5] = 9;  // number A
    o.classicWords[8] = 0xABCDEF;
    o.classicWords[22] = 1;  // flag 15
    o.classicWords[32] = 1;  // flag 21
    o.classicWords[2] = 1;   // not read
    o.text = "classic";
    o.constants = {{"Speed", "2"}};
    ASSERT_TRUE(LoadOptions(o)) << GameData_LastError().message;
    EXPECT_TRUE(g_Options.fullScreen);
    EXPECT_FALSE(g_Options.showCursor);
    EXPECT_EQ(g_Options.numberA, 9);
    EXPECT_EQ(g_Options.windowColour, 0xABCDEFu);
    EXPECT_TRUE(g_Options.skipFrameWhenInBackground);
    EXPECT_TRUE(g_Options.errorsAreFatal);
    EXPECT_FALSE(g_Options.flag1);
    EXPECT_STREQ(g_Options.text, "classic");
    EXPECT_FALSE(Option_DisableFileSandbox);
    EXPECT_EQ(g_Options.constantNames, std::vector<std::string>{"Speed"});
}

TEST_F(Options, ReservedConstantsAreAppliedAndNeverKept) {
    struct Case {
        const char* drawColour;
        uint32_t expected;
    };
    const Case cases[] = {{"16711680", 16711680u}, {"0xFF00", 0xFF00u}, {"010", 8u}};
    for (const Case& c : cases) {
        Reset();
        OptionsInfo o;
        o.constants = {{"@@VersionMajor", "2"},        {"first", "a"},          {"@@SleepMargin", "4"},
                       {"@@DrawColour", c.drawColour}, {"@@VersionMinor", "5"}, {"@@VersionBuild", "6"},
                       {"@@VersionRevision", "7"},     {"second", "b"}};
        ASSERT_TRUE(LoadOptions(o)) << GameData_LastError().message;
        EXPECT_EQ(g_PreGraphics.sleepMargin, 4);
        EXPECT_EQ(g_PreGraphics.drawColour, c.expected) << c.drawColour;
        EXPECT_EQ(g_PreGraphics.defaultDrawColour, c.expected);
        EXPECT_EQ(g_Options.versionMajor, 2);
        EXPECT_EQ(g_Options.versionMinor, 5);
        EXPECT_EQ(g_Options.versionBuild, 6);
        EXPECT_EQ(g_Options.versionRevision, 7);
        // Room for the four version entries stays at the end, empty.
        EXPECT_EQ(g_Options.constantCount, 6);
        EXPECT_EQ(g_Options.constantNames, (std::vector<std::string>{"first", "second", "", "", "", ""}));
        EXPECT_EQ(g_Options.constantValues, (std::vector<std::string>{"a", "b", "", "", "", ""}));
    }
}

TEST_F(Options, DamagedOptionsChunksEndTheLoad) {
    // Constants that run past the chunk, a text offset outside the file, a chunk cut short.
    OptionsInfo many;
    many.constants = {{"a", "b"}};
    DataFileWriter w;
    Zvpack_WriteGEN8(w, General());
    Zvpack_WriteOPTN(w, many);
    std::vector<uint8_t> bytes = w.Build();
    const size_t at = w.PayloadOffset("OPTN");
    std::vector<uint8_t> count = bytes;
    const uint32_t huge = 0x10000000u;
    std::memcpy(count.data() + at + 60, &huge, 4);
    EXPECT_FALSE(Load(count));
    EXPECT_NE(GameData_LastError().message.find("constants"), std::string::npos);

    Reset();
    std::vector<uint8_t> text = bytes;
    const uint32_t outside = 0xFFFFFF00u;
    std::memcpy(text.data() + at + 52, &outside, 4);
    EXPECT_FALSE(Load(text));
    EXPECT_NE(GameData_LastError().message.find("text offset"), std::string::npos);

    Reset();
    DataFileWriter cut;
    Zvpack_WriteGEN8(cut, General());
    cut.Chunk("OPTN").I32(-1);
    EXPECT_FALSE(Load(cut.Build()));
    EXPECT_NE(GameData_LastError().message.find("OPTN"), std::string::npos);
}

}  // namespace

}  // namespace test_tools_datafile_options
