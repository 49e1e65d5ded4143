#include "runner/app/steam_wiring.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/steam/steam.h"
#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/files/save_area.h"

namespace {

// ---- the store: the save area and the console ---------------------------------------------------

bool StoreRead(const char* name, std::string* out) {
    int32_t size = 0;
    void* block = LoadSave_ReadSaveFile(name, &size);
    if (!block) return false;
    out->assign(static_cast<const char*>(block), static_cast<size_t>(size));
    MemoryManager_FreeDefault(block);
    return true;
}

bool StoreWrite(const char* name, const std::string& bytes) {
    return LoadSave_WriteSaveFile(name, bytes.data(), bytes.size());
}

void StoreLog(const char* line) {
    if (MainConsole) MainConsole->Output("%s\n", line);
}

// ---- arguments ----------------------------------------------------------------------------------

// A script gave a call something it cannot use: the call answers its fallback and says why.
void Refuse(const char* function, const char* why) {
    if (MainConsole) MainConsole->Output("%s() - %s\n", function, why);
}

bool TextArg(const char* function, int32_t argc, RValue* args, int32_t at, std::string* out) {
    const char* text = at < argc ? RValue_StringText(&args[at]) : nullptr;
    if (!text) {
        char why[64];
        std::snprintf(why, sizeof why, "argument %d must be a string", at + 1);
        Refuse(function, why);
        return false;
    }
    *out = text;
    return true;
}

bool NumberArg(const char* function, int32_t argc, RValue* args, int32_t at, double* out) {
    if (at < argc) {
        switch (RValue_Kind(&args[at])) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                *out = RValue_ToReal(&args[at]);
                return true;
            default:
                break;
        }
    }
    char why[64];
    std::snprintf(why, sizeof why, "argument %d must be a number", at + 1);
    Refuse(function, why);
    return false;
}

void Answer(RValue& result, double value) {
    AssignReal(&result, value);
}

// ---- the package's functions, in the runner's built-in form --------------------------------------

#define ZV_STEAM_ENTRY(name)                                                         \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] RValue* args)

ZV_STEAM_ENTRY(steam_init) {
    Answer(result, Steam_Driver()->init());
}
ZV_STEAM_ENTRY(steam_initialised) {
    Answer(result, Steam_Driver()->initialised());
}
ZV_STEAM_ENTRY(steam_current_game_language) {
    RValue_AssignString(&result, Steam_Driver()->currentGameLanguage().c_str());
}
ZV_STEAM_ENTRY(steam_get_user_account_id) {
    Answer(result, Steam_Driver()->userAccountId());
}
ZV_STEAM_ENTRY(steam_utils_is_steam_running_on_steam_deck) {
    Answer(result, Steam_Driver()->runningOnHandheld());
}
ZV_STEAM_ENTRY(steam_get_achievement) {
    std::string name;
    Answer(result, TextArg(__func__, argc, args, 0, &name) && Steam_Driver()->getAchievement(name));
}
ZV_STEAM_ENTRY(steam_set_achievement) {
    std::string name;
    Answer(result, TextArg(__func__, argc, args, 0, &name) && Steam_Driver()->setAchievement(name));
}
ZV_STEAM_ENTRY(steam_get_stat_int) {
    std::string name;
    Answer(result, TextArg(__func__, argc, args, 0, &name) ? Steam_Driver()->getStatInt(name) : 0);
}
ZV_STEAM_ENTRY(steam_set_stat_int) {
    std::string name;
    double value = 0;
    if (!TextArg(__func__, argc, args, 0, &name) || !NumberArg(__func__, argc, args, 1, &value))
        return Answer(result, 0);
    // Statistics are 32-bit integers; a fraction is dropped, anything else is refused.
    if (!std::isfinite(value) || value < INT32_MIN || value > INT32_MAX) {
        Refuse(__func__, "the value must be a 32-bit integer");
        return Answer(result, 0);
    }
    Answer(result, Steam_Driver()->setStatInt(name, static_cast<int32_t>(value)));
}
ZV_STEAM_ENTRY(steam_update) {
    Steam_Driver()->update();
    Answer(result, 0);
}
ZV_STEAM_ENTRY(steam_is_screenshot_requested) {
    Answer(result, Steam_Driver()->isScreenshotRequested());
}
ZV_STEAM_ENTRY(steam_send_screenshot) {
    std::string file;
    double width = 0, height = 0;
    if (!TextArg(__func__, argc, args, 0, &file) || !NumberArg(__func__, argc, args, 1, &width) ||
        !NumberArg(__func__, argc, args, 2, &height))
        return Answer(result, 0);
    auto size = [](double v) { return std::isfinite(v) && v > 0 && v < 1e6 ? static_cast<int32_t>(v) : 0; };
    Answer(result, Steam_Driver()->sendScreenshot(file, size(width), size(height)));
}
ZV_STEAM_ENTRY(steam_activate_overlay_browser) {
    std::string url;
    Answer(result, TextArg(__func__, argc, args, 0, &url) && Steam_Driver()->activateOverlayBrowser(url));
}
ZV_STEAM_ENTRY(steam_reset_all_stats_achievements) {
    Answer(result, Steam_Driver()->resetAllStatsAchievements());
}
ZV_STEAM_ENTRY(steam_shutdown) {
    Steam_Driver()->shutdown();
    Answer(result, 0);
}

#undef ZV_STEAM_ENTRY

struct Entry {
    const char* name;
    BuiltinFunction function;
};
#define ZV_STEAM_NAMED(name) \
    { #name, name }
constexpr Entry kEntries[] = {
    ZV_STEAM_NAMED(steam_init),
    ZV_STEAM_NAMED(steam_initialised),
    ZV_STEAM_NAMED(steam_current_game_language),
    ZV_STEAM_NAMED(steam_get_user_account_id),
    ZV_STEAM_NAMED(steam_utils_is_steam_running_on_steam_deck),
    ZV_STEAM_NAMED(steam_get_achievement),
    ZV_STEAM_NAMED(steam_set_achievement),
    ZV_STEAM_NAMED(steam_get_stat_int),
    ZV_STEAM_NAMED(steam_set_stat_int),
    ZV_STEAM_NAMED(steam_update),
    ZV_STEAM_NAMED(steam_is_screenshot_requested),
    ZV_STEAM_NAMED(steam_send_screenshot),
    ZV_STEAM_NAMED(steam_activate_overlay_browser),
    ZV_STEAM_NAMED(steam_reset_all_stats_achievements),
    ZV_STEAM_NAMED(steam_shutdown),
};
#undef ZV_STEAM_NAMED

// The symbols under the runner's built-in signature, so the extension calls them with the script's
// own values.
const std::vector<ExtensionBuiltinSymbol>& Symbols() {
    static std::vector<std::string> names;
    static std::vector<ExtensionBuiltinSymbol> symbols;
    if (symbols.empty()) {
        for (const Entry& e : kEntries)
            names.push_back("_Z" + std::to_string(std::string(e.name).size()) + e.name +
                            "R6RValueP9CInstanceS2_iPS_");
        for (size_t i = 0; i < names.size(); ++i)
            symbols.push_back({names[i].c_str(), reinterpret_cast<void*>(kEntries[i].function)});
    }
    return symbols;
}

}  // namespace

void Startup_WireSteam() {
    std::vector<std::string> warnings;
    const SteamSettings settings = Steam_SettingsFromEnvironment(&warnings);
    for (const std::string& w : warnings) StoreLog(("Platform: " + w).c_str());
    SteamStore store;
    store.read = StoreRead;
    store.write = StoreWrite;
    store.log = StoreLog;
    Steam_ConfigureLocal(settings, store);
    const std::vector<ExtensionBuiltinSymbol>& symbols = Symbols();
    Extension_RegisterBuiltinPackage(kSteamLibraryName, symbols.data(), symbols.size());
}

void Steam_FlushAtShutdown() {
    Steam_Driver()->flush();
}
