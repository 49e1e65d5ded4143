#include "runner/shell/support/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
