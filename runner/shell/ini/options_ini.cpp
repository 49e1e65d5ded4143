#include "runner/shell/ini/options_ini.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runner/shell/ini/ini_file.h"

namespace {

int32_t ToInt(const char* text) {
    // Out-of-range numbers saturate rather than wrap.
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool OptionsIniFile_GetInt(IniFile* ini, const char* section, const char* key, int32_t* out) {
    IniEntry* e = ini ? ini->FindEntry(section, key) : nullptr;
    if (!e) return false;
    *out = ToInt(e->value.c_str());
    return true;
}

bool OptionsIniFile_GetSwitch(IniFile* ini, const char* section, const char* key, bool* out) {
    IniEntry* e = ini ? ini->FindEntry(section, key) : nullptr;
    if (!e) return false;
    if (e->value == "True")
        *out = true;
    else if (e->value.size() > 5)
        *out = false;
    else
        *out = ToInt(e->value.c_str()) != 0;
    return true;
}
