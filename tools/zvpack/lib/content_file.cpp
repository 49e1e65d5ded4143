// The one reader of content files.
#include "tools/zvpack/lib/content_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

std::string Zvpack_ContentNameFault(const std::string& folder, const std::string& file) {
    const std::string outside = "is outside the content folder, which alone the build reads";
    if (!file.empty() && file[0] == '/') return outside;
    // By its words: no step climbs above the folder.
    int depth = 0;
    for (size_t at = 0; at <= file.size();) {
        const size_t end = std::min(file.find('/', at), file.size());
        const std::string step = file.substr(at, end - at);
        depth += step == ".." ? -1 : step.empty() || step == "." ? 0 : 1;
        if (depth < 0) return outside;
        at = end + 1;
    }
    // By where its links lead.
    const auto real = [](const std::string& p) {
        char* r = realpath(p.empty() ? "." : p.c_str(), nullptr);
        const std::string out = r ? r : "";
        std::free(r);
        return out;
    };
    const std::string inside = real(folder), target = real(folder.empty() ? file : folder + "/" + file);
    if (!inside.empty() && !target.empty() && target != inside &&
        target.compare(0, inside.size() + 1, inside + "/") != 0)
        return "leads outside the content folder, which alone the build reads";
    return {};
}

std::string Zvpack_ReadFault(const std::string& what, const std::string& why) {
    return why == "cannot be read" ? "cannot read " + what : what + " " + why;
}
