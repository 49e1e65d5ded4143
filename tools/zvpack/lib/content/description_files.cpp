// The description's files and the values of its own: colours, folders, whole files, UTF-8 text.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tools/zvpack/lib/content/content_internal.h"
#include "tools/zvpack/lib/content_file.h"

#include "runner/shell/files/save_area.h"

namespace zvpack_content {

// "#RRGGBB" as a colour 0xBBGGRR.
uint32_t ParseColour(const std::string& text, const std::string& where) {
    if (text.size() != 7 || text[0] != '#') FailAt(where, "colour \"%s\" is not #RRGGBB", text.c_str());
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            FailAt(where, "colour \"%s\" is not #RRGGBB", text.c_str());
        rgb = rgb << 4 | d;
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    return t ? ParseColour(*t, At(where, key)) : fallback;
}

std::string InFolder(const Game& game, const std::string& file, const std::string& where, bool systemFile) {
    if (systemFile && !file.empty() && file[0] == '/') return file;
    const std::string fault = Zvpack_ContentNameFault(game.folder, file);
    if (!fault.empty()) FailAt(where, "\"%s\" %s", file.c_str(), fault.c_str());
    return file.empty() || game.folder.empty() ? file : game.folder + "/" + file;
}

// The code points of UTF-8 text; false at the first malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<uint8_t>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = c << 6 | (n & 0x3F);
        }
        out->push_back(c);
        i += extra + 1;
    }
    return true;
}

}  // namespace zvpack_content
