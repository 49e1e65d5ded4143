// The platform package: account, language, handheld test, achievements, statistics and screenshot
// hand-over, as the game asks for them by name. One table of operations per driver: the local one,
// which is off unless configured and keeps achievements and statistics in a file of its own, and a
// recording one for tests. With no platform every call answers its fallback (false, 0, nothing
// done); the language alone comes from the user's locale either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ---- settings -----------------------------------------------------------------------------------

struct SteamSettings {
    // 0: not configured, the platform never comes up.
    uint32_t accountId = 0;
    bool handheld = false;
    // Asks for one screenshot at this many updates after start-up; negative: never.
    int64_t screenshotAtUpdate = -1;
    // One of the eight names the game knows.
    std::string language = "english";
};

// Environment variables read by Steam_SettingsFromEnvironment.
constexpr const char kSteamAccountVariable[] = "ZV_PLATFORM_ACCOUNT";
constexpr const char kSteamHandheldVariable[] = "ZV_PLATFORM_HANDHELD";
constexpr const char kSteamScreenshotVariable[] = "ZV_PLATFORM_SCREENSHOT_AT";

// The language name for a POSIX locale name ("fr_FR.UTF-8", "pt_BR", "C"): by its language code,
// one of "english", "french", "schinese", "russian", "brazilian", "spanish", "italian",
// "japanese"; "english" for anything else.
const char* Steam_LanguageForLocale(const char* locale);
// The locale messages are shown in: LC_ALL, else LC_MESSAGES, else LANG (empty ones skipped).
std::string Steam_LocaleFromEnvironment();
// Settings from the environment variables above and the locale; a malformed value is left at its
// default and described in warnings.
SteamSettings Steam_SettingsFromEnvironment(std::vector<std::string>* warnings);

// ---- where the local driver keeps its file ------------------------------------------------------

// The statistics file, relative to the store (the save area in the running runner).
constexpr const char kSteamStatsFile[] = "platform_stats.json";
// Where an unreadable statistics file is kept before it is replaced.
constexpr const char kSteamDamagedStatsFile[] = "platform_stats.json.damaged";
// Statistics changes are written at most once per this many updates (and at shutdown); an
// achievement or a reset is written at once.
constexpr int64_t kSteamStatsWriteInterval = 60;

struct SteamStore {
    // The whole file; false when it does not exist or cannot be read.
    bool (*read)(const char* name, std::string* out) = nullptr;
    // Replaces the whole file so that it is never seen half written; false on failure.
    bool (*write)(const char* name, const std::string& bytes) = nullptr;
    // One line for the log (no line end).
    void (*log)(const char* line) = nullptr;
};

// The file's text for these achievements and statistics, and back. A file that is not JSON or not
// an object is damaged (false, why says so); entries of the wrong kind are dropped and described in
// why while the rest is kept.
struct SteamRecords {
    std::map<std::string, bool> achievements;
    std::map<std::string, int32_t> stats;
};
std::string Steam_RecordsToJson(const SteamRecords& records);
bool Steam_RecordsFromJson(const std::string& text, SteamRecords* records, std::string* why);

// ---- the drivers --------------------------------------------------------------------------------

struct SteamDriver {
    const char* name;
    bool (*init)();
    bool (*initialised)();
    std::string (*currentGameLanguage)();
    uint32_t (*userAccountId)();
    bool (*runningOnHandheld)();
    bool (*getAchievement)(const std::string& name);
    bool (*setAchievement)(const std::string& name);
    // The statistic's value; 0 when it was never set or the platform is not up.
    int32_t (*getStatInt)(const std::string& name);
    bool (*setStatInt)(const std::string& name, int32_t value);
    void (*update)();
    bool (*isScreenshotRequested)();
    // file: relative to the save area; width and height: the window's client size.
    bool (*sendScreenshot)(const std::string& file, int32_t width, int32_t height);
    bool (*activateOverlayBrowser)(const std::string& url);
    bool (*resetAllStatsAchievements)();
    void (*shutdown)();
    // Writes what is not written yet (runner shutdown); the platform stays as it was.
    void (*flush)();
};

// The local driver. Configure replaces its settings and store and takes it down (not initialised,
// records forgotten until the next init reads the file).
const SteamDriver* Steam_LocalDriver();
void Steam_ConfigureLocal(const SteamSettings& settings, const SteamStore& store);
const SteamStore& Steam_LocalStore();
// Test hooks of the local driver: a screenshot request answered by the next query, and the
// screenshots handed over so far ("file width height").
void Steam_RequestScreenshot();
const std::vector<std::string>& Steam_HandedScreenshots();

// The recording driver answers from a script and logs every call as "name(arg, ...)".
struct SteamScript {
    bool available = true;  // whether init brings the platform up
    uint32_t accountId = 1;
    bool handheld = false;
    std::string language = "english";
    int32_t screenshotRequests = 0;  // queries answering true, one each
    SteamRecords records;
    bool up = false;
    std::vector<std::string> calls;
};
// One script at a time; it must outlive its use.
const SteamDriver* Steam_RecordingDriver(SteamScript* script);

// The driver in use; null restores the local driver.
void Steam_SetDriver(const SteamDriver* driver);
const SteamDriver* Steam_Driver();

// Grants an achievement the one way every caller must: asks first and unlocks it only when it is
// not unlocked yet. Answers whether it is unlocked afterwards (false without the platform).
bool Steam_GrantAchievement(const std::string& name);

// ---- the package's functions as a game declares them --------------------------------------------

// The library name a game's extension package names for this package.
constexpr const char kSteamLibraryName[] = "platform_steam.ext";

struct SteamFunctionInfo {
    const char* name;  // what scripts call, also the package's symbol
    int32_t argCount;
    uint32_t textArgs;  // bit i: argument i is text
    bool returnsText;
};
const SteamFunctionInfo* Steam_Functions(size_t* count);
