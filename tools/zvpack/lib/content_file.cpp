// The one reader of content files.
#include "tools/zvpack/lib/content_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "runner/shell/files/save_area.h"

bool Zvpack_ReadContentFile(const std::string& path, std::string* bytes, std::string* why, uint64_t limit) {
    bool notRegular = false;
    FILE* f = File_FOpenRegularUtf8(path.c_str(), &notRegular);
    if (!f) {
        std::error_code ignored;
        *why = !notRegular                                    ? "cannot be read"
               : std::filesystem::is_directory(path, ignored) ? "is a folder, not a file"
                                                              : "is not a regular file";
        return false;
    }
    const std::string tooLarge = "is larger than " + std::to_string(limit >> 20) + " MiB";
    struct stat info {};
    if (fstat(fileno(f), &info) == 0 && static_cast<uint64_t>(info.st_size) > limit) {
        std::fclose(f);
        *why = tooLarge;
        return false;
    }
    bytes->clear();
    char buffer[65536];
    size_t n;
    bool over = false;
    while (!over && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // A file still growing while it is read stops at the bound too.
        over = bytes->size() + n > limit;
        if (!over) bytes->append(buffer, n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (over) *why = tooLarge;
    if (failed) *why = "cannot be read";
    return !over && !failed;
}

std::string Zvpack_ReadFault(const std::string& what, const std::string& why) {
    return why == "cannot be read" ? "cannot read " + what : what + " " + why;
}
