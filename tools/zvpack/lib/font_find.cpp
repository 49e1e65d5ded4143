// Installed font faces by family and style, through fontconfig.
#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <cstdlib>

#include <map>
#include <mutex>
#include <utility>

#include "tools/zvpack/lib/font.h"

namespace {

// Whether one of the pattern's values of the object equals text, ignoring case.
bool HasValue(FcPattern* pattern, const char* object, const std::string& text) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(value), text.c_str()) == 0) return true;
    return false;
}

}  // namespace

bool Zvpack_FindFontFace(const std::string& family, const std::string& style, FontFaceRef* out,
                         std::string* error) {
    const std::string wanted =
        "font family \"" + family + "\"" + (style.empty() ? "" : " style \"" + style + "\"");
    // One configuration and one answer per face for the whole run: loading the configuration
    // costs more than all look-ups of a game together.
    static std::mutex lock;
    static FcConfig* config = nullptr;
    static std::map<std::pair<std::string, std::string>, FontFaceRef> known;
    const std::lock_guard<std::mutex> hold(lock);
    if (auto it = known.find({family, style}); it != known.end()) {
        *out = it->second;
        return true;
    }
    if (!config && FcInit()) {
        config = FcConfigGetCurrent();
        // The library's own state goes at exit with it.
        std::atexit(FcFini);
    }
    if (!config) {
        *error = "fontconfig could not start to look for the " + wanted;
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (match && HasValue(match, FC_FAMILY, family) && (style.empty() || HasValue(match, FC_STYLE, style))) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out->file = reinterpret_cast<const char*>(file);
            out->index = index;
            found = true;
        }
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (found) known[{family, style}] = *out;
    if (!found) *error = "the " + wanted + " is not installed (fontconfig finds no such face)";
    return found;
}
