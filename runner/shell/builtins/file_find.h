// File searches: the names found for a mask, read one at a time by the search built-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Attribute bits as scripts know them.
constexpr int32_t kFileAttrReadOnly = 1;
constexpr int32_t kFileAttrHidden = 2;
constexpr int32_t kFileAttrSystem = 4;
constexpr int32_t kFileAttrDirectory = 16;
constexpr int32_t kFileAttrArchive = 32;

struct FileFindList {
    std::vector<std::string> names;  // in the order found
    size_t position = 0;
    bool active = false;

    // Skips "." and "..", and names already listed.
    void Add(const char* name);
    // Adds the entries of the mask's folder whose names match the mask's last component ("*" and
    // "?" wildcards), filtered by the attribute argument as the search built-ins define it.
    void AddMatches(const char* resolvedMask, int32_t attributes);
    // The matches in the save area, then those in the program folder; a name found in both is
    // listed once, where it was found first.
    void AddMatches(const char* savePattern, const char* programPattern, int32_t attributes);
    void Clear();
};

// The attributes of a path (0 when it does not exist): read-only (not writable by us, or by nobody:
// a root process may write anything), hidden (a leading dot), directory, and archive for every
// regular file.
int32_t File_GetAttributes(const char* path);
