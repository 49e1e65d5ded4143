// The platform package in a running game: a data file declaring it reaches the package built into
// the runner, and compiled code calls its functions by the names loading bound, as it calls
// built-ins. Configured through the environment, the answers are the account's and the records land
// in the save area; unconfigured, every call answers its fallback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/steam/steam.h"
#include "runner/core/compiled/builtin_call.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/scoped_environment.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/extn.h"

namespace e2e_platform {

namespace {

// The names the probe's compiled code calls; loading binds them to the declared functions.
#define ZV_PLATFORM_PROBE_CALLS(X)                \
    X(steam_init)                                 \
    X(steam_initialised)                          \
    X(steam_current_game_language)                \
    X(steam_get_user_account_id)                  \
    X(steam_utils_is_steam_running_on_steam_deck) \
    X(steam_get_achievement)                      \
    X(steam_set_achievement)                      \
    X(steam_get_stat_int)                         \
    X(steam_set_stat_int)                         \
    X(steam_update)                               \
    X(steam_is_screenshot_requested)              \
    X(steam_send_screenshot)                      \
    X(steam_activate_overlay_browser)             \
    X(steam_reset_all_stats_achievements)         \
    X(steam_shutdown)

#define ZV_DEFINE(name) ScriptBuiltin f_##name(#name);
ZV_PLATFORM_PROBE_CALLS(ZV_DEFINE)
#undef ZV_DEFINE
#define ZV_ENTRY(name) &f_##name.entry,
CompiledNameEntry* const kNames[] = {ZV_PLATFORM_PROBE_CALLS(ZV_ENTRY) nullptr};
#undef ZV_ENTRY

const CompiledFunctionTable& Table() {
    static const CompiledFunctionTable table = [] {
        CompiledFunctionTable t = StepProbe_Table();
        t.functionNames = kNames;
        return t;
    }();
    return table;
}

Val CallPlatform(CInstance* self, const ScriptBuiltin& f, std::initializer_list<Val> args = {}) {
    std::vector<Val> values(args);
    std::vector<RValue*> pointers;
    for (Val& v : values) pointers.push_back(&v.v);
    Val result;
    Script_CallBuiltinArgs(f, self, self, &result.v, static_cast<int32_t>(pointers.size()), pointers.data());
    return result;
}

std::unique_ptr<E2EHarness> StartPlatformGame() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e platform";
    setup.moreChunks = [](DataFileWriter& w) { Zvpack_WriteEXTN(w, {Zvpack_PlatformPackage()}); };
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(Table(), setup));
    EXPECT_TRUE(harness->Start());
    return harness;
}

TEST(PlatformPackage, ConfiguredAccountAnswersAndKeepsItsRecords) {
    ScopedEnvironment env({{kSteamAccountVariable, "1234"},
                           {kSteamHandheldVariable, "1"},
                           {kSteamScreenshotVariable, "2"},
                           {"LC_ALL", "ja_JP.UTF-8"}});
    auto harness = StartPlatformGame();
    EXPECT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        EXPECT_EQ(CallPlatform(self, f_steam_initialised).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_init).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_initialised).Real(), 1);
        const Val language = CallPlatform(self, f_steam_current_game_language);
        ASSERT_EQ(language.Kind(), VALUE_STRING);
        EXPECT_EQ(language.Text(), "japanese");
        EXPECT_EQ(CallPlatform(self, f_steam_get_user_account_id).Real(), 1234);
        EXPECT_EQ(CallPlatform(self, f_steam_utils_is_steam_running_on_steam_deck).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_set_achievement, {Val("ACHIEVEMENT_01")}).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_set_stat_int, {Val("nbfruiteaten"), Val(41.75)}).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_stat_int, {Val("nbfruiteaten")}).Real(), 41);
        // A script's bad arguments answer the fallback with a line saying why.
        EXPECT_EQ(CallPlatform(self, f_steam_get_stat_int, {Val(5)}).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_set_stat_int, {Val("nbfruiteaten"), Val(1e12)}).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_set_achievement).Real(), 0);
        // The configured screenshot request comes at the second update, once.
        std::vector<double> requests;
        for (int i = 0; i < 3; ++i) {
            CallPlatform(self, f_steam_update);
            requests.push_back(CallPlatform(self, f_steam_is_screenshot_requested).Real());
        }
        EXPECT_EQ(requests, (std::vector<double>{0, 1, 0}));
        EXPECT_EQ(CallPlatform(self, f_steam_send_screenshot, {Val("shot.png"), Val(640), Val(480)}).Real(),
                  1);
        EXPECT_EQ(CallPlatform(self, f_steam_activate_overlay_browser, {Val("https://example.org/")}).Real(),
                  0);
        CallPlatform(self, f_steam_shutdown);
        EXPECT_EQ(CallPlatform(self, f_steam_initialised).Real(), 0);
    }));
    EXPECT_TRUE(harness->ConsoleHas("steam_get_stat_int() - argument 1 must be a string"));
    EXPECT_TRUE(harness->ConsoleHas("steam_set_stat_int() - the value must be a 32-bit integer"));
    EXPECT_TRUE(harness->ConsoleHas("steam_set_achievement() - argument 1 must be a string"));
    EXPECT_TRUE(harness->ConsoleHas("Platform: screenshot shot.png handed over (640x480)"));
    std::string saved;
    ASSERT_TRUE(harness->ReadSavedFile(kSteamStatsFile, &saved));
    SteamRecords records;
    std::string why;
    ASSERT_TRUE(Steam_RecordsFromJson(saved, &records, &why)) << why;
    EXPECT_EQ(records.stats, (std::map<std::string, int32_t>{{"nbfruiteaten", 41}}));
    EXPECT_EQ(records.achievements, (std::map<std::string, bool>{{"ACHIEVEMENT_01", true}}));

    // A new runner finding the file in its save area reads them back; a reset clears them.
    harness.reset();
    harness = StartPlatformGame();
    ASSERT_TRUE(harness->WriteSavedFile(kSteamStatsFile, saved));
    EXPECT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        EXPECT_EQ(CallPlatform(self, f_steam_init).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_stat_int, {Val("nbfruiteaten")}).Real(), 41);
        EXPECT_EQ(CallPlatform(self, f_steam_reset_all_stats_achievements).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 0);
    }));
}

TEST(PlatformPackage, UnconfiguredCallsAnswerTheFallbacks) {
    ScopedEnvironment env({{kSteamAccountVariable, std::nullopt},
                           {kSteamHandheldVariable, "1"},
                           {kSteamScreenshotVariable, "1"},
                           {"LC_ALL", std::nullopt},
                           {"LC_MESSAGES", std::nullopt},
                           {"LANG", "pt_BR.UTF-8"}});
    auto harness = StartPlatformGame();
    EXPECT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        EXPECT_EQ(CallPlatform(self, f_steam_init).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_initialised).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_current_game_language).Text(), "brazilian");
        EXPECT_EQ(CallPlatform(self, f_steam_get_user_account_id).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_utils_is_steam_running_on_steam_deck).Real(), 0);
        // Achievements are kept while the platform is off; statistics are not.
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_set_achievement, {Val("ACHIEVEMENT_01")}).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_set_stat_int, {Val("nbfruiteaten"), Val(3)}).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_get_stat_int, {Val("nbfruiteaten")}).Real(), 0);
        CallPlatform(self, f_steam_update);
        EXPECT_EQ(CallPlatform(self, f_steam_is_screenshot_requested).Real(), 0);
        EXPECT_EQ(CallPlatform(self, f_steam_send_screenshot, {Val("shot.png"), Val(640), Val(480)}).Real(),
                  0);
        CallPlatform(self, f_steam_shutdown);
    }));
    std::string saved;
    ASSERT_TRUE(harness->ReadSavedFile(kSteamStatsFile, &saved));
    EXPECT_NE(saved.find("ACHIEVEMENT_01"), std::string::npos) << saved;
    EXPECT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        EXPECT_EQ(CallPlatform(self, f_steam_reset_all_stats_achievements).Real(), 1);
        EXPECT_EQ(CallPlatform(self, f_steam_get_achievement, {Val("ACHIEVEMENT_01")}).Real(), 0);
    }));
    EXPECT_EQ(saved.find("nbfruiteaten"), std::string::npos) << saved;
}

// Every function of the package's list is declared, found in the runner and callable.
TEST(PlatformPackage, EveryListedFunctionIsDeclaredAndFound) {
    size_t count = 0;
    const SteamFunctionInfo* functions = Steam_Functions(&count);
    ASSERT_EQ(count, sizeof(kNames) / sizeof(kNames[0]) - 1);
    auto harness = StartPlatformGame();
    for (size_t i = 0; i < count; ++i) {
        EXPECT_STREQ(kNames[i]->name, functions[i].name);
        EXPECT_GE(kNames[i]->id, kFunctionIdExtensionBase) << functions[i].name;
    }
    EXPECT_FALSE(harness->ConsoleHas("Could not find function"));
}

}  // namespace

}  // namespace e2e_platform
