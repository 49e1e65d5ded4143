// The platform package's local driver over an in-memory store: its answers with and without the
// platform, the language table, the statistics file and its damage, and the grant helper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/steam/steam.h"

namespace test_platform_steam {

namespace {

std::map<std::string, std::string> g_files;
std::vector<std::string> g_log;
int g_writes = 0;
bool g_writeFails = false;

SteamStore MemoryStore() {
    SteamStore store;
    store.read = [](const char* name, std::string* out) {
        const auto it = g_files.find(name);
        if (it == g_files.end()) return false;
        *out = it->second;
        return true;
    };
    store.write = [](const char* name, const std::string& bytes) {
        if (g_writeFails) return false;
        ++g_writes;
        g_files[name] = bytes;
        return true;
    };
    store.log = [](const char* line) { g_log.push_back(line); };
    return store;
}

class SteamLocal : public ::testing::Test {
  protected:
    void SetUp() override {
        g_files.clear();
        g_log.clear();
        g_writes = 0;
        g_writeFails = false;
        Steam_SetDriver(nullptr);
    }
    void TearDown() override { Steam_ConfigureLocal(SteamSettings{}, SteamStore{}); }
    const SteamDriver* Configure(uint32_t account, bool handheld = false) {
        SteamSettings s;
        s.accountId = account;
        s.handheld = handheld;
        s.language = "japanese";
        Steam_ConfigureLocal(s, MemoryStore());
        return Steam_Driver();
    }
};

// Every call the game makes, with the platform configured or not: without it each answers the
// fallback the callers expect, but achievements, which the game uses as flags, are kept.
TEST_F(SteamLocal, CallsWithAndWithoutThePlatform) {
    struct Case {
        uint32_t account;
        bool up, handheld;
        uint32_t accountAnswer;
    };
    for (const Case& c : {Case{0, false, false, 0}, Case{4321, true, true, 4321}}) {
        SCOPED_TRACE(c.account);
        g_files.clear();
        const SteamDriver* d = Configure(c.account, true);
        EXPECT_FALSE(d->initialised());
        EXPECT_EQ(d->userAccountId(), 0u);  // nothing before init
        EXPECT_EQ(d->init(), c.up);
        EXPECT_EQ(d->init(), c.up);  // a second init changes nothing
        EXPECT_EQ(d->initialised(), c.up);
        EXPECT_EQ(d->currentGameLanguage(), "japanese");  // the user's locale either way
        EXPECT_EQ(d->userAccountId(), c.accountAnswer);
        EXPECT_EQ(d->runningOnHandheld(), c.handheld);
        // Achievements are kept either way; statistics only while the platform is up.
        EXPECT_FALSE(d->getAchievement("ACHIEVEMENT_01"));
        EXPECT_TRUE(d->setAchievement("ACHIEVEMENT_01"));
        EXPECT_TRUE(d->getAchievement("ACHIEVEMENT_01"));
        EXPECT_FALSE(d->setAchievement(""));
        EXPECT_EQ(d->setStatInt("nbfruiteaten", 12), c.up);
        EXPECT_EQ(d->getStatInt("nbfruiteaten"), c.up ? 12 : 0);
        EXPECT_EQ(d->getStatInt("never_set"), 0);
        d->update();
        EXPECT_FALSE(d->isScreenshotRequested());
        Steam_RequestScreenshot();
        EXPECT_EQ(d->isScreenshotRequested(), c.up);
        EXPECT_FALSE(d->isScreenshotRequested());  // one request, one screenshot
        EXPECT_EQ(d->sendScreenshot("shot.png", 1280, 720), c.up);
        EXPECT_FALSE(d->activateOverlayBrowser("https://example.org/"));  // no overlay here
        EXPECT_TRUE(d->resetAllStatsAchievements());
        EXPECT_FALSE(d->getAchievement("ACHIEVEMENT_01"));
        EXPECT_EQ(d->getStatInt("nbfruiteaten"), 0);
        d->shutdown();
        EXPECT_FALSE(d->initialised());
        EXPECT_EQ(g_files.count(kSteamStatsFile), 1u);
    }
    EXPECT_EQ(Steam_HandedScreenshots(), std::vector<std::string>{"shot.png 1280 720"});
}

TEST(SteamLanguage, LocaleNamesMapToTheEightLanguages) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "english"},
        {"fr_FR.UTF-8", "french"},
        {"fr_CA", "french"},
        {"zh_CN.UTF-8", "schinese"},
        {"zh_TW.UTF-8", "schinese"},
        {"ru_RU.KOI8-R", "russian"},
        {"pt_BR.UTF-8", "brazilian"},
        {"pt_PT", "brazilian"},
        {"es_MX.UTF-8", "spanish"},
        {"it_IT@euro", "italian"},
        {"ja_JP.eucJP", "japanese"},
        {"ja", "japanese"},
        {"de_DE.UTF-8", "english"},
        {"C", "english"},
        {"POSIX", "english"},
        {"C.UTF-8", "english"},
        {"", "english"},
        {"eng_GB", "english"},
        {"FR_fr", "french"},
    };
    for (const auto& [locale, name] : cases) EXPECT_STREQ(Steam_LanguageForLocale(locale), name) << locale;
    EXPECT_STREQ(Steam_LanguageForLocale(nullptr), "english");
}

TEST(SteamSettingsTest, EnvironmentAndLocale) {
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv(kSteamAccountVariable, "77", 1);
    setenv(kSteamHandheldVariable, "1", 1);
    setenv(kSteamScreenshotVariable, "30", 1);
    std::vector<std::string> warnings;
    SteamSettings s = Steam_SettingsFromEnvironment(&warnings);
    EXPECT_EQ(s.language, "russian");  // an empty LC_ALL is skipped
    EXPECT_EQ(s.accountId, 77u);
    EXPECT_TRUE(s.handheld);
    EXPECT_EQ(s.screenshotAtUpdate, 30);
    EXPECT_TRUE(warnings.empty());

    setenv("LC_ALL", "it_IT", 1);
    setenv(kSteamAccountVariable, "4294967296", 1);
    setenv(kSteamHandheldVariable, "yes", 1);
    setenv(kSteamScreenshotVariable, "-3", 1);
    s = Steam_SettingsFromEnvironment(&warnings);
    EXPECT_EQ(s.language, "italian");
    EXPECT_EQ(s.accountId, 0u);
    EXPECT_FALSE(s.handheld);
    EXPECT_EQ(s.screenshotAtUpdate, -1);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              "ZV_PLATFORM_ACCOUNT=\"4294967296\" ignored: expected an account number from 1 to 4294967295");
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", kSteamAccountVariable, kSteamHandheldVariable,
                             kSteamScreenshotVariable})
        unsetenv(name);
}

// A configured screenshot request comes at its update.
TEST_F(SteamLocal, ScreenshotAtAnUpdate) {
    SteamSettings s;
    s.accountId = 5;
    s.screenshotAtUpdate = 3;
    Steam_ConfigureLocal(s, MemoryStore());
    const SteamDriver* d = Steam_Driver();
    ASSERT_TRUE(d->init());
    std::vector<bool> answers;
    for (int i = 0; i < 5; ++i) {
        d->update();
        answers.push_back(d->isScreenshotRequested());
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, false, false}));
}

// The file outlives the platform: a new start reads what the last one wrote. Statistics are
// written at most once per interval and at shutdown, achievements at once.
TEST_F(SteamLocal, RecordsSurviveARestart) {
    const SteamDriver* d = Configure(9);
    ASSERT_TRUE(d->init());
    EXPECT_EQ(g_writes, 0);  // a missing file is no data, and nothing to write yet
    d->setStatInt("nbitemstorvik", 129);
    d->setStatInt("nbfruiteaten", -5);
    for (int i = 0; i < kSteamStatsWriteInterval - 1; ++i) d->update();
    EXPECT_EQ(g_writes, 0);
    d->update();
    EXPECT_EQ(g_writes, 1);
    d->setStatInt("nbfruiteaten", 6);
    d->setAchievement("ACHIEVEMENT_09");
    EXPECT_EQ(g_writes, 2);  // the achievement took the statistic along
    d->setAchievement("ACHIEVEMENT_09");
    d->shutdown();
    EXPECT_EQ(g_writes, 2);  // nothing left to write

    SteamRecords written;
    std::string why;
    ASSERT_TRUE(Steam_RecordsFromJson(g_files[kSteamStatsFile], &written, &why));
    EXPECT_EQ(why, "");
    EXPECT_EQ(written.stats, (std::map<std::string, int32_t>{{"nbfruiteaten", 6}, {"nbitemstorvik", 129}}));
    EXPECT_EQ(written.achievements, (std::map<std::string, bool>{{"ACHIEVEMENT_09", true}}));

    d = Configure(9);
    ASSERT_TRUE(d->init());
    EXPECT_EQ(d->getStatInt("nbitemstorvik"), 129);
    EXPECT_EQ(d->getStatInt("nbfruiteaten"), 6);
    EXPECT_TRUE(d->getAchievement("ACHIEVEMENT_09"));
    // A flush at runner shutdown writes a pending statistic without taking the platform down.
    d->setStatInt("nbfruiteaten", 7);
    d->flush();
    EXPECT_TRUE(d->initialised());
    ASSERT_TRUE(Steam_RecordsFromJson(g_files[kSteamStatsFile], &written, &why));
    EXPECT_EQ(written.stats["nbfruiteaten"], 7);
}

// A damaged file is logged, kept aside before it is replaced, and the platform starts empty; bad
// entries in a good file are dropped one by one.
TEST_F(SteamLocal, DamagedFiles) {
    const std::string damaged[] = {"",
                                   "{\"stats\": {\"a\": 1",
                                   "[1, 2]",
                                   "\x01\xff garbage",
                                   "{} trailing",
                                   std::string("{\"stats\": {\"a\": 1}}\0{}", 22)};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        g_files = {{kSteamStatsFile, bytes}};
        g_log.clear();
        const SteamDriver* d = Configure(3);
        ASSERT_TRUE(d->init());
        EXPECT_EQ(d->getStatInt("a"), 0);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find("platform_stats.json is damaged"), std::string::npos) << g_log[0];
        d->setAchievement("ACHIEVEMENT_02");
        EXPECT_EQ(g_files[kSteamDamagedStatsFile], bytes);
        SteamRecords records;
        std::string why;
        EXPECT_TRUE(Steam_RecordsFromJson(g_files[kSteamStatsFile], &records, &why));
    }

    g_files = {{kSteamStatsFile,
                "{\"achievements\": {\"A\": true, \"B\": 1}, \"stats\": {\"s\": 4, \"big\": 3000000000, "
                "\"f\": 1.5, \"t\": \"x\"}, \"other\": 0}"}};
    g_log.clear();
    const SteamDriver* d = Configure(3);
    ASSERT_TRUE(d->init());
    EXPECT_TRUE(d->getAchievement("A"));
    EXPECT_FALSE(d->getAchievement("B"));
    EXPECT_EQ(d->getStatInt("s"), 4);
    EXPECT_EQ(d->getStatInt("big"), 0);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0],
              "Platform: platform_stats.json: entries dropped: achievement \"B\" is not true or false; "
              "statistic \"big\" is not a 32-bit integer; statistic \"f\" is not a 32-bit integer; statistic "
              "\"t\" is not a 32-bit integer");
}

// A write that fails is logged and tried again later; the damaged file stays until it is kept aside.
TEST_F(SteamLocal, FailedWrites) {
    g_files = {{kSteamStatsFile, "not json"}};
    const SteamDriver* d = Configure(3);
    ASSERT_TRUE(d->init());
    g_writeFails = true;
    g_log.clear();
    d->setAchievement("ACHIEVEMENT_03");
    EXPECT_EQ(g_files[kSteamStatsFile], "not json");
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("could not keep the damaged"), std::string::npos);
    g_writeFails = false;
    d->setStatInt("x", 1);
    d->shutdown();
    EXPECT_EQ(g_files[kSteamDamagedStatsFile], "not json");
    SteamRecords records;
    std::string why;
    ASSERT_TRUE(Steam_RecordsFromJson(g_files[kSteamStatsFile], &records, &why));
    EXPECT_TRUE(records.achievements["ACHIEVEMENT_03"]);
}

// Granting asks first and unlocks only what is still locked; the recording driver shows the calls.
TEST(SteamGrant, AsksThenUnlocksOnlyWhenLocked) {
    SteamScript script;
    script.records.achievements["ACHIEVEMENT_05"] = true;
    Steam_SetDriver(Steam_RecordingDriver(&script));
    EXPECT_FALSE(Steam_GrantAchievement("ACHIEVEMENT_04"));  // not up: asked, tried, still locked
    EXPECT_TRUE(Steam_Driver()->init());
    EXPECT_TRUE(Steam_GrantAchievement("ACHIEVEMENT_04"));
    EXPECT_TRUE(Steam_GrantAchievement("ACHIEVEMENT_05"));
    EXPECT_EQ(script.calls, (std::vector<std::string>{
                                "steam_get_achievement(\"ACHIEVEMENT_04\")",
                                "steam_set_achievement(\"ACHIEVEMENT_04\")",
                                "steam_init()",
                                "steam_get_achievement(\"ACHIEVEMENT_04\")",
                                "steam_set_achievement(\"ACHIEVEMENT_04\")",
                                "steam_get_achievement(\"ACHIEVEMENT_05\")",
                            }));
    Steam_SetDriver(nullptr);
}

}  // namespace

}  // namespace test_platform_steam
