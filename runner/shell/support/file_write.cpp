#include "runner/shell/support/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

}  // namespace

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
        *why = S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
               : S_ISFIFO(st.st_mode) ? "it is a named pipe, not a file"
               : S_ISSOCK(st.st_mode) ? "it is a socket, not a file"
                                      : "it is a device, not a file";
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
