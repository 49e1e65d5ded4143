// The driver in use, the grant helper, the recording driver and the package's function list.
#include "platform/steam/steam.h"

#include <string>

namespace {

const SteamDriver* g_driver = nullptr;

// ---- the recording driver -----------------------------------------------------------------------

SteamScript* g_script = nullptr;

void Record(const std::string& call) {
    if (g_script) g_script->calls.push_back(call);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool Up() {
    return g_script && g_script->up;
}

const SteamDriver kRecording = {
    "recording",
    [] {
        Record("steam_init()");
        if (g_script && g_script->available) g_script->up = true;
        return Up();
    },
    [] {
        Record("steam_initialised()");
        return Up();
    },
    [] {
        Record("steam_current_game_language()");
        return g_script ? g_script->language : std::string("english");
    },
    [] {
        Record("steam_get_user_account_id()");
        return Up() ? g_script->accountId : 0u;
    },
    [] {
        Record("steam_utils_is_steam_running_on_steam_deck()");
        return Up() && g_script->handheld;
    },
    [](const std::string& name) {
        Record("steam_get_achievement(" + Quoted(name) + ")");
        if (!Up()) return false;
        const auto it = g_script->records.achievements.find(name);
        return it != g_script->records.achievements.end() && it->second;
    },
    [](const std::string& name) {
        Record("steam_set_achievement(" + Quoted(name) + ")");
        if (!Up()) return false;
        g_script->records.achievements[name] = true;
        return true;
    },
    [](const std::string& name) {
        Record("steam_get_stat_int(" + Quoted(name) + ")");
        if (!Up()) return 0;
        const auto it = g_script->records.stats.find(name);
        return it == g_script->records.stats.end() ? 0 : it->second;
    },
    [](const std::string& name, int32_t value) {
        Record("steam_set_stat_int(" + Quoted(name) + ", " + std::to_string(value) + ")");
        if (!Up()) return false;
        g_script->records.stats[name] = value;
        return true;
    },
    [] { Record("steam_update()"); },
    [] {
        Record("steam_is_screenshot_requested()");
        if (!Up() || g_script->screenshotRequests <= 0) return false;
        --g_script->screenshotRequests;
        return true;
    },
    [](const std::string& file, int32_t width, int32_t height) {
        Record("steam_send_screenshot(" + Quoted(file) + ", " + std::to_string(width) + ", " +
               std::to_string(height) + ")");
        return Up();
    },
    [](const std::string& url) {
        Record("steam_activate_overlay_browser(" + Quoted(url) + ")");
        return Up();
    },
    [] {
        Record("steam_reset_all_stats_achievements()");
        if (!Up()) return false;
        g_script->records = SteamRecords{};
        return true;
    },
    [] {
        Record("steam_shutdown()");
        if (g_script) g_script->up = false;
    },
    [] {},
};

// Argument kinds: bit i set when argument i is text.
constexpr SteamFunctionInfo kFunctions[] = {
    {"steam_init", 0, 0, false},
    {"steam_initialised", 0, 0, false},
    {"steam_current_game_language", 0, 0, true},
    {"steam_get_user_account_id", 0, 0, false},
    {"steam_utils_is_steam_running_on_steam_deck", 0, 0, false},
    {"steam_get_achievement", 1, 1, false},
    {"steam_set_achievement", 1, 1, false},
    {"steam_get_stat_int", 1, 1, false},
    {"steam_set_stat_int", 2, 1, false},
    {"steam_update", 0, 0, false},
    {"steam_is_screenshot_requested", 0, 0, false},
    {"steam_send_screenshot", 3, 1, false},
    {"steam_activate_overlay_browser", 1, 1, false},
    {"steam_reset_all_stats_achievements", 0, 0, false},
    {"steam_shutdown", 0, 0, false},
};

}  // namespace

const SteamDriver* Steam_RecordingDriver(SteamScript* script) {
    g_script = script;
    return &kRecording;
}

void Steam_SetDriver(const SteamDriver* driver) {
    g_driver = driver;
}

const SteamDriver* Steam_Driver() {
    return g_driver ? g_driver : Steam_LocalDriver();
}

bool Steam_GrantAchievement(const std::string& name) {
    const SteamDriver* d = Steam_Driver();
    return d->getAchievement(name) || d->setAchievement(name);
}

const SteamFunctionInfo* Steam_Functions(size_t* count) {
    *count = sizeof(kFunctions) / sizeof(kFunctions[0]);
    return kFunctions;
}
