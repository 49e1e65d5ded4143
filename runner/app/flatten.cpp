#include "runner/app/flatten.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "runner/shell/files/folders.h"

std::string Flatten_RestoredName(const std::string& name) {
    if (name.find('@') == std::string::npos) return std::string();
    std::string restored;
    size_t start = 0;
    while (true) {
        const size_t at = name.find('@', start);
        const std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (part.empty() || part == "." || part == "..") return std::string();
        restored += part;
        if (at == std::string::npos) break;
        restored += '/';
        start = at + 1;
    }
    return restored;
}

int Flatten_RepairFolder(const std::string& folder) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // Hidden files stay as they are, like read-only and system ones.
        if (name.empty() || name[0] == '.' || name.find('@') == std::string::npos) continue;
        names.push_back(name);
    }
    closedir(dir);
    const std::string base = folder.empty() ? std::string() : folder + "/";
    int moved = 0;
    for (const std::string& name : names) {
        const std::string from = base + name;
        struct stat st;
        if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(from.c_str(), W_OK) != 0)
            continue;
        const std::string restored = Flatten_RestoredName(name);
        if (restored.empty()) continue;
        // Make each folder along the way.
        for (size_t slash = restored.find('/'); slash != std::string::npos;
             slash = restored.find('/', slash + 1))
            Directory_CreateOne((base + restored.substr(0, slash)).c_str());
        if (File_RenameUtf8(from.c_str(), (base + restored).c_str()) == 0) ++moved;
    }
    return moved;
}
