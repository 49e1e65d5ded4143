#include "runner/shell/builtins/file_find.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

void FileFindList::Add(const char* name) {
    if (!name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    for (const std::string& n : names)
        if (n == name) return;
    names.emplace_back(name);
}

void FileFindList::Clear() {
    names.clear();
    position = 0;
    active = false;
}

int32_t File_GetAttributes(const char* path) {
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0) return 0;
    int32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= kFileAttrDirectory;
    if (S_ISREG(st.st_mode)) attributes |= kFileAttrArchive;
    if (access(path, W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= kFileAttrReadOnly;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0)
        attributes |= kFileAttrHidden;
    return attributes;
}

void FileFindList::AddMatches(const char* resolvedMask, int32_t attributes) {
    if (!resolvedMask || !*resolvedMask) return;
    std::string mask(resolvedMask);
    for (char& c : mask)
        if (c == '\\') c = '/';
    const size_t cut = mask.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : mask.substr(0, cut));
    std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
    // "*.*" matches every name, also those without a dot.
    if (pattern == "*.*") pattern = "*";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        const std::string full = folder + "/" + entry->d_name;
        const int32_t found = File_GetAttributes(full.c_str());
        bool listed;
        if (found & kFileAttrDirectory)
            listed = (attributes & kFileAttrDirectory) != 0;
        else
            listed = attributes == 0 || attributes == kFileAttrDirectory ||
                     (found & attributes &
                      (kFileAttrReadOnly | kFileAttrHidden | kFileAttrSystem | kFileAttrArchive)) != 0;
        if (listed) Add(entry->d_name);
    }
    closedir(dir);
}

void FileFindList::AddMatches(const char* savePattern, const char* programPattern, int32_t attributes) {
    AddMatches(savePattern, attributes);
    AddMatches(programPattern, attributes);
}
