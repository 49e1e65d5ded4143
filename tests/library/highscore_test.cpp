// The high-score table's ranking and its file: bytes written for names of each padding, and files
// that are foreign, short or damaged read back without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/library/highscore/highscore.h"

namespace test_library_highscore {

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class HighScoreTable : public ::testing::Test {
  protected:
    void SetUp() override { HighScore_Init(); }
};

TEST_F(HighScoreTable, EqualScoresRankInTheOrderAdded) {
    HighScore_Add("first", 100);
    HighScore_Add("low", 50);
    HighScore_Add("second", 100);
    EXPECT_STREQ(HighScore_GetName(1), "first");
    EXPECT_STREQ(HighScore_GetName(2), "second");
    EXPECT_STREQ(HighScore_GetName(3), "low");
    EXPECT_EQ(HighScore_GetValue(3), 50);
    EXPECT_STREQ(HighScore_GetName(4), "<nobody>");
    EXPECT_TRUE(HighScore_Changed());
    EXPECT_STREQ(HighScore_GetName(0), "");
    EXPECT_EQ(HighScore_GetValue(11), 0);

    // Clearing restores the defaults without counting as a change; a score below every entry
    // changes nothing.
    HighScore_Decode(nullptr, 0);
    for (int i = 0; i < 10; ++i) HighScore_Add("x", 10);
    HighScore_Decode(nullptr, 0);
    HighScore_Add("under", -5);
    EXPECT_FALSE(HighScore_Changed());
    HighScore_Clear();
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
    EXPECT_EQ(HighScore_GetValue(1), 0);
}

TEST_F(HighScoreTable, NamesArePaddedToWholeWordsAndReadBack) {
    HighScore_Add("abc", 7);
    HighScore_Add("abcd", 9);
    const std::vector<uint8_t> file = HighScore_Encode();
    ASSERT_GE(file.size(), 8u + 12u + 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "HISC");
    EXPECT_EQ(file[4] | file[5] << 8, static_cast<int>(file.size()));
    // Position 1: length 4, "abcd", value 9. Position 2: length 3, "abc", one 0xF0, value 7.
    const std::vector<uint8_t> first(file.begin() + 8, file.begin() + 20);
    EXPECT_EQ(first, (std::vector<uint8_t>{4, 0, 0, 0, 'a', 'b', 'c', 'd', 9, 0, 0, 0}));
    const std::vector<uint8_t> second(file.begin() + 20, file.begin() + 32);
    EXPECT_EQ(second, (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0xF0, 7, 0, 0, 0}));

    HighScore_Init();
    HighScore_Decode(file.data(), file.size());
    EXPECT_STREQ(HighScore_GetName(1), "abcd");
    EXPECT_EQ(HighScore_GetValue(2), 7);
    EXPECT_STREQ(HighScore_GetName(3), "<nobody>");
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTable, AScoreUnderAnEmptyNameKeepsItsPointsAcrossSaves) {
    HighScore_Add("", 500);
    std::vector<uint8_t> file = HighScore_Encode();
    const std::vector<uint8_t> first(file.begin() + 8, file.begin() + 16);
    EXPECT_EQ(first, (std::vector<uint8_t>{0, 0, 0, 0, 0xF4, 1, 0, 0}));
    // Read back it has no name; the next save must still carry the points.
    for (int run = 0; run < 2; ++run) {
        HighScore_Init();
        HighScore_Decode(file.data(), file.size());
        EXPECT_STREQ(HighScore_GetName(1), "") << run;
        EXPECT_EQ(HighScore_GetValue(1), 500) << run;
        EXPECT_STREQ(HighScore_GetName(2), "<nobody>") << run;
        file = HighScore_Encode();
    }
}

TEST_F(HighScoreTable, DamagedFilesLeaveWhatTheyCannotFill) {
    HighScore_Add("keep", 5);
    const std::vector<uint8_t> good = HighScore_Encode();
    HighScore_Init();
    HighScore_Add("old", 1);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* name1;
        const char* name2;
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + 14);  // the first name runs past the end
    cut[4] = 14;
    std::vector<uint8_t> longName = good;
    longName[8] = 0x01;  // length 257
    longName[9] = 0x01;
    std::vector<uint8_t> claimsMore = good;
    claimsMore[5] = 0x10;  // total length past the bytes read
    const Case cases[] = {
        {"foreign magic", Bytes("HISX\x08\x00\x00\x00"), "old", "<nobody>"},
        {"shorter than the header", Bytes("HIS"), "old", "<nobody>"},
        {"total length past the end", claimsMore, "old", "<nobody>"},
        {"a record cut off", cut, "", "<nobody>"},
        {"a name over 256 bytes", longName, "", "<nobody>"},
    };
    for (const Case& c : cases) {
        HighScore_Init();
        HighScore_Add("old", 1);
        HighScore_Decode(c.file.data(), c.file.size());
        EXPECT_STREQ(HighScore_GetName(1), c.name1) << c.what;
        EXPECT_STREQ(HighScore_GetName(2), c.name2) << c.what;
        EXPECT_FALSE(HighScore_Changed()) << c.what;
    }
}

}  // namespace

}  // namespace test_library_highscore
