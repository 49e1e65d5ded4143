#include "runner/shell/builtins/system_font.h"

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runner/shell/files/save_area.h"

namespace {

constexpr char kDefaultFolder[] = "/usr/share/fonts";
std::string g_folder = kDefaultFolder;

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// A plain file name: not empty, no separator, not "." or "..".
bool IsBareName(const char* name) {
    if (!name || !*name) return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\')) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The path of a regular file of that name (letter case aside, as the fonts folder of other systems
// treats it) anywhere under the folder; the smallest path when several match, so the answer does not
// depend on directory order. "" when none.
std::string Search(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::string best;
    fs::recursive_directory_iterator it(g_folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (!SameNameIgnoringCase(it->path().filename().string(), fileName.c_str())) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string path = it->path().string();
        if (best.empty() || path < best) best = path;
    }
    return best;
}

std::string Find(const char* name) {
    if (!IsBareName(name)) return std::string();
    std::string path = Search(name);
    if (path.empty()) path = Search(std::string(name) + ".ttf");
    return path;
}

}  // namespace

void File_SetSystemFontFolder(const char* folder) {
    g_folder = folder && *folder ? folder : kDefaultFolder;
}

const char* File_GetSystemFontFolder() {
    return g_folder.c_str();
}

bool File_SystemFontExists(const char* name) {
    const std::string path = Find(name);
    return !path.empty() && File_ExistsUtf8(path.c_str());
}

void* File_ReadSystemFont(const char* name, int32_t* sizeOut) {
    if (sizeOut) *sizeOut = 0;
    const std::string path = Find(name);
    if (path.empty()) return nullptr;
    int32_t size = 0;
    void* block = File_ReadWhole(path.c_str(), &size);
    if (block && sizeOut) *sizeOut = size;
    return block;
}
