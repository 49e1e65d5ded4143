#include "runner/shell/files/save_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/support/file_write.h"

FileAllowList BundleReadList;
FileAllowList SaveWriteList;

namespace {

std::mutex g_stateLock;  // the prefixes and names below
std::string g_gameName;
std::string g_gameFolder;    // normalised, no trailing separator; empty when unknown
std::string g_bundlePrefix;  // with trailing "/"
std::string g_savePrefix;    // with trailing "/"
bool g_roaming = false;

std::mutex g_listLock;

std::string WorkingDirectory() {
    std::string cwd(PATH_MAX, '\0');
    if (!getcwd(cwd.data(), cwd.size())) return "/";
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd;
}

bool IsAbsolute(const char* name) {
    return name[0] == '/' || name[0] == '\\';
}

// Both separators count (names written for the other platform use backslashes); "." and empty
// components vanish and ".." removes the one before it, never climbing above the root.
std::string Normalise(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    flush();
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string Absolute(const char* name, const std::string& base) {
    return Normalise(IsAbsolute(name) ? std::string(name) : base + "/" + name);
}

// Whether path lies in folder, compared component by component; rest receives what follows.
bool IsUnder(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty()) return false;
    if (folder == "/") {
        if (rest) *rest = path.substr(1);
        return true;
    }
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) {
        if (rest) rest->clear();
        return true;
    }
    if (path[folder.size()] != '/') return false;
    if (rest) *rest = path.substr(folder.size() + 1);
    return true;
}

std::string Join(const std::string& folder, const std::string& rest) {
    if (rest.empty()) return folder;
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

std::string WithoutTrailingSeparator(const std::string& prefix) {
    return prefix.size() > 1 && prefix.back() == '/' ? prefix.substr(0, prefix.size() - 1) : prefix;
}

std::string DataFolder(bool roaming) {
    const char* variable = roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
    const char* value = std::getenv(variable);
    // Relative values are invalid for these variables and are ignored.
    if (value && value[0] == '/') return Normalise(value);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    return Normalise(std::string(home) + (roaming ? "/.config" : "/.local/share"));
}

// The area's resolved path as last measured, with the folder it named then.
struct ResolvedArea {
    std::string root, real;
    dev_t device = 0;
    ino_t inode = 0;
};
std::mutex g_resolvedAreaLock;
ResolvedArea g_resolvedArea;

// Whether a resolved path lies under the folder root names now (area: what root names, followed).
// The root's resolved path is kept between resolutions: while it still names that same folder, a
// resolved path under it is under root (a resolved path has no links on it). Anything else, a
// refusal included, is measured again from root, so the answer is the one a fresh measure gives.
bool UnderArea(const char* real, const std::string& root, const struct stat& area) {
    {
        std::lock_guard<std::mutex> guard(g_resolvedAreaLock);
        const ResolvedArea& kept = g_resolvedArea;
        struct stat now;
        if (kept.root == root && kept.device == area.st_dev && kept.inode == area.st_ino &&
            IsUnder(real, kept.real, nullptr) && stat(kept.real.c_str(), &now) == 0 &&
            now.st_dev == area.st_dev && now.st_ino == area.st_ino)
            return true;
    }
    char realRoot[PATH_MAX];
    if (!realpath(root.c_str(), realRoot)) return true;  // the area went away meanwhile: nothing links out
    std::lock_guard<std::mutex> guard(g_resolvedAreaLock);
    g_resolvedArea = ResolvedArea{root, realRoot, area.st_dev, area.st_ino};
    return IsUnder(real, realRoot, nullptr);
}

// Nothing that already exists on the way to path may lead outside root through a symbolic link.
bool StaysInside(const std::string& path, const std::string& root) {
    struct stat area;
    if (stat(root.c_str(), &area) != 0) return true;  // the area does not exist yet: nothing links out
    std::string probe = path;
    for (;;) {
        struct stat st;
        if (lstat(probe.c_str(), &st) == 0) {
            char real[PATH_MAX];
            if (!realpath(probe.c_str(), real)) return false;  // a link to nowhere would be created outside
            return UnderArea(real, root, area);
        }
        if (probe == root || probe == "/") return true;
        const size_t cut = probe.find_last_of('/');
        probe = cut == 0 ? "/" : probe.substr(0, cut);
    }
}

bool StoreResult(char* result, size_t size, const std::string& path) {
    if (!result || size == 0) return false;
    if (path.size() >= size) {
        result[0] = 0;
        return false;
    }
    std::memcpy(result, path.c_str(), path.size() + 1);
    return true;
}

bool EntryMatches(const FileAllowListEntry* e, const std::string& path, bool directoriesOnly) {
    if (e->isDirectory) return IsUnder(path, Normalise(e->path), nullptr);
    // Names here are case-sensitive, so a file entry allows exactly that file.
    return !directoriesOnly && Normalise(e->path) == path;
}

bool ListMatches(FileAllowList* list, const char* path, bool directoriesOnly) {
    if (!list || !path || !*path) return false;
    const std::string p = Normalise(path);
    std::lock_guard<std::mutex> guard(g_listLock);
    for (const FileAllowListEntry* e = list->head; e; e = e->next)
        if (EntryMatches(e, p, directoriesOnly)) return true;
    return false;
}

}  // namespace

void LoadSave_SetGameFilePath(const char* path) {
    if (!path || !*path) return;
    const std::string abs = Absolute(path, WorkingDirectory());
    const size_t cut = abs.find_last_of('/');
    const std::string folder = cut == 0 ? "/" : abs.substr(0, cut);
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (g_gameFolder.empty()) g_gameFolder = folder;
    g_bundlePrefix = folder == "/" ? "/" : folder + "/";
}

void SaveArea_SetGameName(const char* name) {
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_gameName = name ? name : "";
}

const char* SaveArea_GetGameName() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    return g_gameName.c_str();
}

void SaveArea_SetRoaming(bool roaming) {
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_roaming = roaming;
}

void SaveArea_Reset() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_gameName.clear();
    g_gameFolder.clear();
    g_bundlePrefix.clear();
    g_savePrefix.clear();
    g_roaming = false;
}

void SaveArea_SanitiseFolderName(const char* name, char* out, size_t size) {
    if (!out || size == 0) return;
    std::string s;
    for (const char* p = name ? name : ""; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        s += (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    }
    // One folder name: never "", "." or "..", and no leading point that would hide it.
    for (size_t i = 0; i < s.size() && (s[i] == '.' || s[i] == ' '); ++i) s[i] = '_';
    if (s.empty()) s = "_";
    if (s.size() > 200) s.resize(200);
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

const char* SaveArea_GetPrefix() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (!g_savePrefix.empty() || g_gameName.empty()) return g_savePrefix.c_str();
    const std::string base = DataFolder(g_roaming);
    if (base.empty()) return g_savePrefix.c_str();
    char folder[256];
    SaveArea_SanitiseFolderName(g_gameName.c_str(), folder, sizeof(folder));
    g_savePrefix = Join(base, folder) + "/";
    MainConsole->Output("SavePrePend = %s\n", g_savePrefix.c_str());
    return g_savePrefix.c_str();
}

const char* LoadSave_GetBundlePrefix() {
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        if (!g_bundlePrefix.empty()) return g_bundlePrefix.c_str();
    }
    // Without a game file the working folder stands in; it is not remembered.
    thread_local std::string fallback;
    fallback = WorkingDirectory();
    if (fallback != "/") fallback += "/";
    return fallback.c_str();
}

int32_t LoadSave_ResolveBundlePath(char* result, size_t size, const char* name) {
    if (result && size) result[0] = 0;
    if (!name) return -1;
    const std::string cwd = Normalise(WorkingDirectory());
    const std::string bundle = WithoutTrailingSeparator(LoadSave_GetBundlePrefix());
    std::string gameFolder;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        gameFolder = g_gameFolder;
    }
    const std::string abs = Absolute(name, cwd);
    std::string rest, out;
    // Allowed folders (temporary, cache) may lie below the working folder; they are read in place.
    if (FileAccess_HasAllowedDirectory(&BundleReadList, abs.c_str())) {
        out = abs;
    } else if (IsUnder(abs, cwd, &rest)) {
        out = IsUnder(abs, bundle, nullptr) ? abs : Join(bundle, rest);
    } else if (IsUnder(abs, gameFolder, &rest)) {
        out = Join(bundle, rest);
    } else if (Option_DisableFileSandbox || FileAccess_IsPathAllowed(&BundleReadList, abs.c_str())) {
        out = abs;
    }
    return StoreResult(result, size, out) ? 0 : -1;
}

int32_t LoadSave_ResolveSavePath(char* result, size_t size, const char* name) {
    if (result && size) result[0] = 0;
    if (!name || !*name) return -1;
    const std::string cwd = Normalise(WorkingDirectory());
    const std::string prefix = SaveArea_GetPrefix();
    // Without a save area, names resolve against the working folder.
    const std::string root = prefix.empty() ? cwd : WithoutTrailingSeparator(prefix);
    std::string gameFolder;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        gameFolder = g_gameFolder;
    }
    const std::string abs = Absolute(name, root);
    const bool allowed = FileAccess_IsPathAllowed(&SaveWriteList, abs.c_str());
    std::string rest, out;
    bool mapped = false;
    if (!Option_DisableFileSandbox) {
        // The save area and the allowed folders (temporary, cache) are looked at first: they may
        // themselves lie below the working folder.
        if (IsUnder(abs, root, nullptr)) {
            out = abs;
            mapped = true;
        } else if (FileAccess_HasAllowedDirectory(&SaveWriteList, abs.c_str())) {
            out = abs;
        } else if (IsUnder(abs, cwd, &rest) || IsUnder(abs, gameFolder, &rest)) {
            out = Join(root, rest);
            mapped = true;
        }
    }
    if (mapped) {
        if (!StaysInside(out, root)) {
            MainConsole->Output("Error! not allowing file operation with filename '%s'.\n", abs.c_str());
            return 0;
        }
        if (allowed) MainConsole->Output("Warning! Save location - redirected to: '%s'\n", out.c_str());
    } else if (Option_DisableFileSandbox || allowed) {
        out = abs;
    } else {
        MainConsole->Output("Error! not allowing file operation with filename '%s'.\n", abs.c_str());
        return 0;
    }
    if (!StoreResult(result, size, out)) {
        MainConsole->Output("Error! not allowing file operation with filename '%s'.\n", abs.c_str());
        return -1;
    }
    return 0;
}

void FileAccess_AddAllowedPath(FileAllowList* list, const char* path, bool isDirectory) {
    if (!list || !path) return;
    auto* e = static_cast<FileAllowListEntry*>(
        MemoryManager_Alloc(sizeof(FileAllowListEntry), __FILE__, __LINE__, true));
    e->path = String_Duplicate(path);
    e->isDirectory = isDirectory ? 1 : 0;
    std::lock_guard<std::mutex> guard(g_listLock);
    e->next = list->head;
    list->head = e;
}

bool FileAccess_HasAllowedDirectory(FileAllowList* list, const char* path) {
    return ListMatches(list, path, true);
}

bool FileAccess_IsPathAllowed(FileAllowList* list, const char* path) {
    return ListMatches(list, path, false);
}

void FileAccess_ClearList(FileAllowList* list) {
    if (!list) return;
    std::lock_guard<std::mutex> guard(g_listLock);
    while (FileAllowListEntry* e = list->head) {
        list->head = e->next;
        MemoryManager_FreeDefault(e->path);
        MemoryManager_FreeDefault(e);
    }
}

FILE* File_FOpenUtf8(const char* path, const char* mode) {
    if (!path || !mode || !*path) return nullptr;
    return std::fopen(path, mode);
}

FILE* File_FOpenRegularUtf8(const char* path, bool* notRegular) {
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(path, SIZE_MAX, &size, &status, &why);
    if (notRegular) *notRegular = status == FileReadStatus::NotAFile;
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

bool File_ExistsUtf8(const char* path) {
    // Only a regular file that opens counts; a folder or a named pipe is no file to read.
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(path, SIZE_MAX, &size, &status, &why);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void* File_ReadWhole(const char* path, int32_t* sizeOut) {
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(path, INT32_MAX - 1, &size, &status, &why);
    if (fd < 0) {
        if (status != FileReadStatus::Missing)
            MainConsole->Output("File %s is not read: %s\n", path, why.c_str());
        return nullptr;
    }
    auto* block = static_cast<char*>(MemoryManager_Alloc(size + 1, __FILE__, __LINE__, false));
    if (!block) {
        close(fd);
        return nullptr;
    }
    const size_t got = File_ReadFully(fd, block, size);
    close(fd);
    // A file that shrank while being read gives what was there.
    block[got] = 0;
    if (sizeOut) *sizeOut = static_cast<int32_t>(got);
    return block;
}

bool LoadSave_BundleFileExists(const char* name) {
    char path[kResolvedPathSize];
    return LoadSave_ResolveBundlePath(path, sizeof(path), name) == 0 && File_ExistsUtf8(path);
}

bool LoadSave_SaveFileExists(const char* name) {
    char path[kResolvedPathSize];
    return LoadSave_ResolveSavePath(path, sizeof(path), name) == 0 && File_ExistsUtf8(path);
}

void* LoadSave_ReadBundleFile(const char* name, int32_t* sizeOut) {
    char path[kResolvedPathSize];
    if (LoadSave_ResolveBundlePath(path, sizeof(path), name) != 0) return nullptr;
    return File_ReadWhole(path, sizeOut);
}

void* LoadSave_ReadSaveFile(const char* name, int32_t* sizeOut) {
    char path[kResolvedPathSize];
    if (LoadSave_ResolveSavePath(path, sizeof(path), name) != 0) return nullptr;
    return File_ReadWhole(path, sizeOut);
}

SaveAreaPath LoadSave_ResolveSaveFile(const char* name) {
    char resolved[kResolvedPathSize];
    SaveAreaPath file;
    if (LoadSave_ResolveSavePath(resolved, sizeof(resolved), name) != 0 || !resolved[0]) return file;
    file.path_ = resolved;
    const size_t cut = file.path_.rfind('/');
    file.folder_ = cut == std::string::npos ? std::string() : file.path_.substr(0, cut == 0 ? 1 : cut);
    return file;
}

FileReadStatus LoadSave_ReadSaveFileLimited(const char* name, size_t maxBytes, std::string* out,
                                            std::string* why) {
    return LoadSave_ReadSaveFileLimited(LoadSave_ResolveSaveFile(name), maxBytes, out, why);
}

FileReadStatus LoadSave_ReadSaveFileLimited(const SaveAreaPath& file, size_t maxBytes, std::string* out,
                                            std::string* why) {
    if (file.path().empty()) return FileReadStatus::Missing;
    return File_ReadRegular(file.path().c_str(), maxBytes, out, why);
}

FileReadStatus LoadSave_ReadBundleFileLimited(const char* name, size_t maxBytes, std::string* out,
                                              std::string* why) {
    char path[kResolvedPathSize];
    if (LoadSave_ResolveBundlePath(path, sizeof(path), name) != 0 || !path[0]) return FileReadStatus::Missing;
    return File_ReadRegular(path, maxBytes, out, why);
}

namespace {
struct AsyncRead {
    char* path;
    LoadSaveReadCallback callback;
    void* userData;
};
void RunAsyncRead(void* arg) {
    auto* r = static_cast<AsyncRead*>(arg);
    int32_t size = 0;
    void* block = File_ReadWhole(r->path, &size);
    r->callback(block, block ? size : 0, r->userData);
    MemoryManager_FreeDefault(r->path);
    delete r;
}
// A read never started (the job manager went first) is let go without its callback.
void DropAsyncRead(void* arg) {
    auto* r = static_cast<AsyncRead*>(arg);
    MemoryManager_FreeDefault(r->path);
    delete r;
}
}  // namespace

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* userData) {
    if (!name || !callback || !g_JobManager) return false;
    char path[kResolvedPathSize];
    LoadSave_ResolveBundlePath(path, sizeof(path), name);
    auto* r = new AsyncRead{String_Duplicate(path), callback, userData};
    if (g_JobManager->SubmitJob(RunAsyncRead, r, -1, nullptr, 0, false, DropAsyncRead) < 0) {
        DropAsyncRead(r);
        return false;
    }
    return true;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t length) {
    return LoadSave_WriteSaveFile(LoadSave_ResolveSaveFile(name), data, length);
}

bool LoadSave_WriteSaveFile(const SaveAreaPath& file, const void* data, size_t length) {
    if (file.path().empty()) return false;
    if (!file.folder().empty() && !Directory_Create(file.folder().c_str())) return false;
    return File_WriteWholeAtomic(file.path().c_str(), data, length);
}

namespace {

// A step on two save-area names: the second is resolved only when the first was not refused.
bool WithBothResolved(const char* from, const char* to,
                      bool (*step)(const SaveAreaPath& from, const SaveAreaPath& to)) {
    const SaveAreaPath source = LoadSave_ResolveSaveFile(from);
    return !source.path().empty() && step(source, LoadSave_ResolveSaveFile(to));
}

struct PendingSync {
    int fd;
    std::string folder;
};

void RunPendingSync(void* arg) {
    auto* pending = static_cast<PendingSync*>(arg);
    File_SyncAndClose(pending->fd, pending->folder.c_str());
    delete pending;
}

}  // namespace

bool LoadSave_WriteSaveFileSyncLater(const char* name, const void* data, size_t length) {
    return LoadSave_WriteSaveFileSyncLater(LoadSave_ResolveSaveFile(name), data, length);
}

bool LoadSave_WriteSaveFileSyncLater(const SaveAreaPath& file, const void* data, size_t length) {
    if (file.path().empty()) return false;
    const std::string& folder = file.folder();
    if (!folder.empty() && !Directory_Create(folder.c_str())) return false;
    int fd = -1;
    if (!File_WriteWholeAtomicSyncLater(file.path().c_str(), data, length, &fd)) return false;
    auto* pending = new PendingSync{fd, folder};
    // A sync still queued when the job manager goes is made then: the file written must reach the
    // disk, and its descriptor be closed.
    if (!g_JobManager ||
        g_JobManager->SubmitJob(RunPendingSync, pending, -1, nullptr, 0, false, RunPendingSync) < 0)
        RunPendingSync(pending);
    return true;
}

bool LoadSave_KeepSaveFileAs(const char* from, const char* to) {
    return WithBothResolved(from, to, LoadSave_KeepSaveFileAs);
}

bool LoadSave_KeepSaveFileAs(const SaveAreaPath& from, const SaveAreaPath& to) {
    if (from.path().empty() || to.path().empty()) return false;
    const std::string& source = from.path();
    const std::string& target = to.path();
    // A second name for the file as it stands: every writer replaces a save file by renaming a new
    // one over it, so the linked content never changes afterwards.
    // The temporary name has the six characters of the writers' temporaries, so that a leftover of
    // an interrupted save is swept with theirs.
    char tag[8];
    std::snprintf(tag, sizeof(tag), "lnk%03d", static_cast<int>(getpid() % 1000));
    const std::string temp = target + ".tmp-" + tag;
    unlink(temp.c_str());
    if (link(source.c_str(), temp.c_str()) == 0) {
        const bool renamed = std::rename(temp.c_str(), target.c_str()) == 0;
        // When target already names the same file, the rename leaves the temporary name behind.
        unlink(temp.c_str());
        if (renamed) return true;
    }
    // No links on this file system: a whole copy.
    std::string bytes;
    return File_ReadWholePlain(source.c_str(), &bytes) &&
           File_WriteWholeAtomic(target.c_str(), bytes.data(), bytes.size());
}

bool LoadSave_CopySaveFile(const SaveAreaPath& from, const SaveAreaPath& to, size_t maxBytes) {
    if (from.path().empty() || to.path().empty()) return false;
    std::string bytes, why;
    return File_ReadRegular(from.path().c_str(), maxBytes, &bytes, &why) == FileReadStatus::Read &&
           File_WriteWholeAtomic(to.path().c_str(), bytes.data(), bytes.size());
}

bool LoadSave_SaveFileIdentity(const char* name, SaveFileIdentity* out) {
    return LoadSave_SaveFileIdentity(LoadSave_ResolveSaveFile(name), out);
}

bool LoadSave_SaveFileIdentity(const SaveAreaPath& file, SaveFileIdentity* out) {
    struct stat st;
    if (file.path().empty() || stat(file.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    out->size = static_cast<int64_t>(st.st_size);
    out->changedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool LoadSave_RenameSaveFile(const char* from, const char* to) {
    return WithBothResolved(from, to, LoadSave_RenameSaveFile);
}

bool LoadSave_RenameSaveFile(const SaveAreaPath& from, const SaveAreaPath& to) {
    return !from.path().empty() && !to.path().empty() &&
           std::rename(from.path().c_str(), to.path().c_str()) == 0;
}

int32_t LoadSave_RemoveStaleTemps(const char* name) {
    return LoadSave_RemoveStaleTemps(LoadSave_ResolveSaveFile(name));
}

int32_t LoadSave_RemoveStaleTemps(const SaveAreaPath& file) {
    if (file.path().empty()) return 0;
    const std::string& folder = file.folder();
    const std::string base = file.path().substr(file.path().rfind('/') + 1) + ".tmp-";
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int32_t removed = 0;
    // mkstemp's six characters follow the prefix.
    while (dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() == base.size() + 6 && file.compare(0, base.size(), base) == 0 &&
            unlink((folder + "/" + file).c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

bool LoadSave_DeleteSaveFile(const char* name) {
    return LoadSave_DeleteSaveFile(LoadSave_ResolveSaveFile(name));
}

bool LoadSave_DeleteSaveFile(const SaveAreaPath& file) {
    return !file.path().empty() && unlink(file.path().c_str()) == 0;
}
