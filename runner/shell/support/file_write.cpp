#include "runner/shell/support/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The bytes go to a temporary file beside path, which then replaces path. With sync the file is on
// disk before it replaces path; without, syncFd receives the open temporary file for a later flush.
bool WriteThenReplace(const char* path, const void* data, size_t size, bool sync, int* syncFd) {
    if (syncFd) *syncFd = -1;
    if (!path || !*path) return false;
    std::string temp = std::string(path) + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    const auto* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp makes the file private; keep the replaced file's permissions, or the usual ones.
    struct stat old;
    const mode_t mode = stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (ok) ok = fchmod(fd, mode) == 0;
    if (ok && sync) ok = fsync(fd) == 0;
    bool stillOpen = true;
    if (sync || !ok) {
        if (close(fd) != 0) ok = false;
        stillOpen = false;
    }
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) unlink(temp.c_str());
    if (stillOpen) {
        if (ok && syncFd)
            *syncFd = fd;
        else
            close(fd);
    }
    return ok;
}

// What a file that is no regular one is, for the refusals.
const char* NotAFile(mode_t mode) {
    return S_ISDIR(mode)    ? "a folder, not a file"
           : S_ISFIFO(mode) ? "a named pipe, not a file"
           : S_ISSOCK(mode) ? "a socket, not a file"
                            : "a device, not a file";
}

struct HeldInput {
    dev_t device;
    ino_t inode;
};
std::mutex g_heldLock;
std::map<std::string, HeldInput> g_held;

// The role of the held input the file is, or empty.
std::string HeldRole(const struct stat& st) {
    std::lock_guard<std::mutex> guard(g_heldLock);
    for (const auto& [role, held] : g_held)
        if (held.device == st.st_dev && held.inode == st.st_ino) return role;
    return {};
}

// The folders whose files the run reads (the game's own, the save area), by name: a save area is
// made only at the first save. Compared by identity when a file is looked at. A folder the run writes
// whole (the save area) holds its inputs under names not made yet too, and in its subfolders.
struct HeldFolder {
    std::string path;
    bool everyName;
};
std::map<std::string, HeldFolder> g_heldFolders;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder that holds the file path names, through any link, with the folders above it; empty when
// that folder is not there.
std::vector<struct stat> FoldersAbove(const char* path) {
    std::vector<struct stat> folders;
    std::string folder;
    if (char* real = realpath(path, nullptr)) {
        folder = real;
        std::free(real);
        const size_t slash = folder.rfind('/');
        folder = slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    } else {
        // A name not made yet: its folder, as it is reached.
        std::string named = path;
        const size_t slash = named.rfind('/');
        named = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
        char* realFolder = realpath(named.c_str(), nullptr);
        if (!realFolder) return folders;
        folder = realFolder;
        std::free(realFolder);
    }
    for (;;) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) folders.push_back(st);
        if (folder == "/" || folder.empty()) break;
        const size_t slash = folder.rfind('/');
        folder = slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    }
    return folders;
}

// The role of the held folder that holds the file path names (through any link), or empty: the
// folder itself for a file already there, it or any folder above for one the run writes whole.
std::string FolderRole(const char* path) {
    struct stat file;
    const bool exists = stat(path, &file) == 0;
    const std::vector<struct stat> above = FoldersAbove(path);
    if (above.empty()) return {};
    std::lock_guard<std::mutex> guard(g_heldLock);
    for (const auto& [role, held] : g_heldFolders) {
        struct stat h;
        if (stat(held.path.c_str(), &h) != 0) continue;
        if (held.everyName) {
            for (const struct stat& f : above)
                if (SameFile(f, h)) return role;
        } else if (exists && SameFile(above.front(), h)) {
            return role;
        }
    }
    return {};
}

// The role of the held folder one of whose files is this one under another name (a hard link), or
// empty.
std::string LinkedFolderRole(const struct stat& st) {
    if (st.st_nlink < 2) return {};
    std::lock_guard<std::mutex> guard(g_heldLock);
    for (const auto& [role, held] : g_heldFolders) {
        DIR* dir = opendir(held.path.c_str());
        if (!dir) continue;
        bool found = false;
        while (!found) {
            const dirent* entry = readdir(dir);
            if (!entry) break;
            struct stat other;
            found = fstatat(dirfd(dir), entry->d_name, &other, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(other.st_mode) && SameFile(other, st);
        }
        closedir(dir);
        if (found) return role;
    }
    return {};
}

std::string FolderRefusal(const std::string& role) {
    return "is a file of " + role + ", which the run reads";
}

// Why a file of this description cannot take an output; empty when it can. A file already in a
// folder whose files the run reads is one of its inputs; a new name there is not, unless the run
// writes that folder whole.
std::string RefusalOf(const struct stat& st, const char* path) {
    if (!S_ISREG(st.st_mode)) return std::string("is ") + NotAFile(st.st_mode);
    const std::string role = HeldRole(st);
    if (!role.empty()) return "is " + role;
    std::string folder = path ? FolderRole(path) : std::string();
    if (folder.empty()) folder = LinkedFolderRole(st);
    return folder.empty() ? std::string() : FolderRefusal(folder);
}

std::string CannotWrite(int error) {
    return std::string("cannot be written: ") + std::strerror(error);
}

}  // namespace

void File_HoldInput(const char* role, int fd) {
    struct stat st;
    if (!role || fd < 0 || fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> guard(g_heldLock);
    g_held[role] = HeldInput{st.st_dev, st.st_ino};
}

void File_HoldInputFile(const char* role, const char* path) {
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(path, SIZE_MAX, &size, &status, &why);
    if (fd < 0) return;
    File_HoldInput(role, fd);
    close(fd);
}

void File_HoldFolder(const char* role, const char* path, bool everyName) {
    if (!role || !path || !*path) return;
    std::lock_guard<std::mutex> guard(g_heldLock);
    g_heldFolders[role] = HeldFolder{path, everyName};
}

void File_ReleaseInput(const char* role) {
    std::lock_guard<std::mutex> guard(g_heldLock);
    if (role) g_held.erase(role);
    if (role) g_heldFolders.erase(role);
}

std::string File_InputRefusal(const char* path) {
    if (!path || !*path) return {};
    struct stat st;
    if (stat(path, &st) == 0) return S_ISREG(st.st_mode) ? RefusalOf(st, path) : std::string();
    const std::string folder = FolderRole(path);
    return folder.empty() ? std::string() : FolderRefusal(folder);
}

std::string File_OutputRefusal(const char* path) {
    if (!path || !*path) return "names no file";
    struct stat st;
    if (stat(path, &st) == 0) return RefusalOf(st, path);
    if (errno != ENOENT) return CannotWrite(errno);
    const std::string input = File_InputRefusal(path);
    if (!input.empty()) return input;
    // A new file: its folder must be there to take it.
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0) return CannotWrite(errno);
    return S_ISDIR(st.st_mode) ? std::string() : CannotWrite(ENOTDIR);
}

int File_OpenOutput(const char* path, std::string* why) {
    why->clear();
    if (!path || !*path) {
        *why = "names no file";
        return -1;
    }
    // A file already in a folder the run reads, or a name in one it writes whole, is refused before
    // it is opened.
    *why = File_InputRefusal(path);
    if (!why->empty()) return -1;
    // Neither truncated nor waited on before it is looked at: a pipe without a reader fails at once.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        const bool there = stat(path, &st) == 0;
        *why = there && !S_ISREG(st.st_mode) ? RefusalOf(st, nullptr) : CannotWrite(error);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *why = CannotWrite(errno);
    } else {
        *why = RefusalOf(st, nullptr);
        if (why->empty() && ftruncate(fd, 0) != 0) *why = CannotWrite(errno);
    }
    if (!why->empty()) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool File_WriteWholeAtomic(const char* path, const void* data, size_t size) {
    return WriteThenReplace(path, data, size, true, nullptr);
}

bool File_WriteWholeAtomicSyncLater(const char* path, const void* data, size_t size, int* syncFd) {
    return WriteThenReplace(path, data, size, false, syncFd);
}

void File_SyncAndClose(int fd, const char* folder) {
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    if (!folder) return;
    const int dir = open(*folder ? folder : ".", O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

bool File_ReadWholePlain(const char* path, std::string* out) {
    std::string why;
    return File_ReadRegular(path, SIZE_MAX, out, &why) == FileReadStatus::Read;
}

int File_OpenRegular(const char* path, size_t maxBytes, size_t* size, FileReadStatus* status,
                     std::string* why) {
    *size = 0;
    why->clear();
    if (!path || !*path) {
        *status = FileReadStatus::Missing;
        return -1;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        *status = error == ENOENT || error == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::Unreadable;
        if (*status == FileReadStatus::Unreadable)
            *why = std::string("it cannot be read (") + std::strerror(error) + ")";
        errno = error;  // for callers that say why in their own words
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *status = FileReadStatus::Unreadable;
        *why = std::string("it cannot be read (") + std::strerror(errno) + ")";
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *status = FileReadStatus::NotAFile;
        *why = std::string("it is ") + NotAFile(st.st_mode);
        close(fd);
        return -1;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        *status = FileReadStatus::TooLarge;
        *why = "it holds " + std::to_string(st.st_size) + " bytes, more than the " +
               std::to_string(maxBytes) + " a file of its kind may hold";
        close(fd);
        return -1;
    }
    // Regular files never block; the flag is cleared all the same for what reads the descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *size = static_cast<size_t>(st.st_size);
    *status = FileReadStatus::Read;
    return fd;
}

size_t File_ReadFully(int fd, char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

FileReadStatus File_ReadRegular(const char* path, size_t maxBytes, std::string* out, std::string* why) {
    out->clear();
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    const int fd = File_OpenRegular(path, maxBytes, &size, &status, why);
    if (fd < 0) return status;
    out->resize(size);
    out->resize(File_ReadFully(fd, out->data(), size));
    // A file that grew while being read gives what it held when it was looked at.
    close(fd);
    return FileReadStatus::Read;
}
