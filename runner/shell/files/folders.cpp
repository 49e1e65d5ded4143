#include "runner/shell/files/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/save_area.h"

namespace {

std::atomic<ChooseGameFileFunction> g_choose{nullptr};
std::mutex g_folderLock;
std::string g_temporary;  // with trailing "/"; empty until made
std::string g_cache;

std::string TemporaryBase() {
    const char* t = std::getenv("TMPDIR");
    std::string base = t && t[0] == '/' ? t : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// The user's own cache folder: a fixed name in the shared temporary folder could be taken by
// another user first.
std::string CacheBase() {
    const char* c = std::getenv("XDG_CACHE_HOME");
    if (c && c[0] == '/') return c;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache";
    return std::string();
}

char* Copy(const std::string& s) {
    return String_Duplicate(s.c_str());
}

}  // namespace

void File_SetChooseGameFileFunction(ChooseGameFileFunction choose) {
    g_choose.store(choose);
}

char* File_ChooseGameFile() {
    ChooseGameFileFunction choose = g_choose.load();
    return choose ? choose() : nullptr;
}

std::string Directory_MakeUniqueTemporary(const char* base, const char* name, long long number, int attempts) {
    char folderName[256];
    SaveArea_SanitiseFolderName(name, folderName, sizeof(folderName));
    char path[PATH_MAX] = "";
    for (int attempt = 0; attempt < attempts; ++attempt, ++number) {
        const int n = std::snprintf(path, sizeof(path), "%s/%s.%lld/", base, folderName, number);
        if (n < 0 || n >= 260) {
            MainConsole->Output(
                "Unable to create temporary directory - buffer too short for GetTempPath() path\n");
            return std::string();
        }
        // Private to this user: other users share the temporary path.
        if (mkdir(path, 0700) == 0) return path;
        if (errno != EEXIST) {
            MainConsole->Output("Unable to create temporary directory %s (%u)\n", path,
                                static_cast<unsigned>(errno));
            return std::string();
        }
    }
    // Every number tried is taken: said like any other failure, or the folder would just be missing.
    MainConsole->Output("Unable to create temporary directory %s (%u)\n", path, static_cast<unsigned>(EEXIST));
    return std::string();
}

void Directory_CreateTemporary() {
    std::string made;
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        if (!g_temporary.empty()) return;
        const char* game = SaveArea_GetGameName();
        made = Directory_MakeUniqueTemporary(TemporaryBase().c_str(), *game ? game : "Zorvant",
                                             static_cast<long long>(std::time(nullptr)));
        if (made.empty()) return;
        g_temporary = made;
    }
    // Every way out of the process (a fatal error, a game change) takes the folder with it, not
    // only the runner's own return.
    static const bool cleanUpAtExit = std::atexit(Directory_DeleteTemporary) == 0;
    (void)cleanUpAtExit;
    FileAccess_AddAllowedPath(&BundleReadList, made.c_str(), true);
    FileAccess_AddAllowedPath(&SaveWriteList, made.c_str(), true);
}

const char* Directory_GetTemporary() {
    std::lock_guard<std::mutex> guard(g_folderLock);
    return g_temporary.empty() ? nullptr : g_temporary.c_str();
}

void Directory_DeleteTemporary() {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        path.swap(g_temporary);
    }
    if (!path.empty()) Directory_DeleteTree(path.c_str());
}

const char* Directory_GetCache() {
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (!g_cache.empty()) return g_cache.c_str();
    const char* game = SaveArea_GetGameName();
    if (!*game) return nullptr;
    const std::string base = CacheBase();
    if (base.empty()) {
        MainConsole->Output("Unable to create cache directory - GetTempPath() failed with error %u\n",
                            ENOENT);
        return nullptr;
    }
    char folderName[256];
    SaveArea_SanitiseFolderName(game, folderName, sizeof(folderName));
    const std::string path = base + "/" + folderName;
    if (!Directory_Create(path.c_str())) {
        MainConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(),
                            static_cast<unsigned>(errno));
        return nullptr;
    }
    g_cache = path + "/";
    FileAccess_AddAllowedPath(&BundleReadList, g_cache.c_str(), true);
    FileAccess_AddAllowedPath(&SaveWriteList, g_cache.c_str(), true);
    return g_cache.c_str();
}

void Directory_ResetFolders() {
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_temporary.clear();
    g_cache.clear();
}

bool Directory_Create(const char* path) {
    if (!path || !*path) return false;
    // Names written for the other platform separate folders with backslashes.
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (Directory_Exists(p.c_str())) return true;
    const size_t cut = p.find_last_of('/');
    if (cut != std::string::npos && cut > 0) {
        const std::string parent = p.substr(0, cut);
        if (!Directory_Create(parent.c_str())) return false;
    }
    if (Directory_CreateOne(p.c_str())) return true;
    const unsigned err = static_cast<unsigned>(errno);
    if (Directory_Exists(p.c_str())) return true;  // made by someone else meanwhile
    MainConsole->Output("Error creating directory %s (error code %u)\n", p.c_str(), err);
    return false;
}

bool Directory_CreateOne(const char* path) {
    return path && mkdir(path, 0755) == 0;
}

bool Directory_Exists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool File_IsRegularFile(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool Directory_DeleteTree(const char* path) {
    if (!path || !*path) return false;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // A folder without write permission keeps its entries; make it ours to empty.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(folder.c_str(), st.st_mode | S_IRWXU);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string child = folder + "/" + entry->d_name;
        struct stat cs;
        if (lstat(child.c_str(), &cs) != 0) {
            ok = false;
        } else if (S_ISDIR(cs.st_mode)) {
            ok = Directory_DeleteTree(child.c_str());
        } else {
            ok = unlink(child.c_str()) == 0;
        }
    }
    closedir(dir);
    return ok && rmdir(folder.c_str()) == 0;
}

bool Directory_DeleteTreeUtf8(const char* path) {
    return Directory_DeleteTree(path);
}

int32_t File_RenameUtf8(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) return -1;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the no-replace flag: look first. A target appearing in between can still
    // be replaced, which the flag exists to prevent.
    struct stat st;
    if (lstat(to, &st) == 0) return -1;
    return std::rename(from, to) == 0 ? 0 : -1;
}

char* Filename_Drive(const char*) {
    return Copy("");
}

char* Filename_Extension(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return Copy(dot ? dot : "");
}

char* Filename_Name(const char* name) {
    if (!name) return Copy("");
    const char* after = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') after = p + 1;
    return Copy(after);
}

char* Directory_GetWorking() {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) return Copy("");
    return Copy(cwd);
}
