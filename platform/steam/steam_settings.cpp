// Settings of the local platform: the language from the user's locale, the rest from environment
// variables.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/steam/steam.h"

namespace {

struct LanguageCode {
    const char* code;
    const char* name;
};

// Portuguese and Chinese readers get the nearer of the game's two forms rather than English.
constexpr LanguageCode kLanguages[] = {
    {"en", "english"},   {"fr", "french"},  {"zh", "schinese"}, {"ru", "russian"},
    {"pt", "brazilian"}, {"es", "spanish"}, {"it", "italian"},  {"ja", "japanese"},
};

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A whole decimal number in [low, high].
bool ParseNumber(const char* text, long long low, long long high, long long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

}  // namespace

const char* Steam_LanguageForLocale(const char* locale) {
    if (!locale) return "english";
    // The language code: the letters before the territory, codeset or modifier.
    std::string code;
    for (const char* p = locale; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const LanguageCode& l : kLanguages)
        if (code == l.code) return l.name;
    return "english";
}

std::string Steam_LocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = Variable(name)) return value;
    return "";
}

SteamSettings Steam_SettingsFromEnvironment(std::vector<std::string>* warnings) {
    SteamSettings s;
    s.language = Steam_LanguageForLocale(Steam_LocaleFromEnvironment().c_str());
    auto warn = [&](const char* name, const char* value, const char* expected) {
        if (warnings) warnings->push_back(std::string(name) + "=\"" + value + "\" ignored: " + expected);
    };
    long long number = 0;
    if (const char* value = Variable(kSteamAccountVariable)) {
        if (ParseNumber(value, 1, 0xFFFFFFFFLL, &number))
            s.accountId = static_cast<uint32_t>(number);
        else
            warn(kSteamAccountVariable, value, "expected an account number from 1 to 4294967295");
    }
    if (const char* value = Variable(kSteamHandheldVariable)) {
        if (ParseNumber(value, 0, 1, &number))
            s.handheld = number == 1;
        else
            warn(kSteamHandheldVariable, value, "expected 0 or 1");
    }
    if (const char* value = Variable(kSteamScreenshotVariable)) {
        if (ParseNumber(value, 0, INT64_MAX, &number))
            s.screenshotAtUpdate = number;
        else
            warn(kSteamScreenshotVariable, value, "expected a number of frames");
    }
    return s;
}
