// Every file zvpack takes from a content folder (and every entry of its cache) is read here: a
// regular file, whole, no larger than a bound. A pipe would hold the build for ever, a link to a
// device would grow without end, and no content file comes near the bound.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kZvpackContentFileLimit = uint64_t{64} << 20;

// The whole of path in bytes. False, with why: "cannot be read", "is a folder, not a file", "is not
// a regular file" or "is larger than <limit> MiB".
bool Zvpack_ReadContentFile(const std::string& path, std::string* bytes, std::string* why,
                            uint64_t limit = kZvpackContentFileLimit);
// Why a file the content names in folder (the working folder when empty) is not one of its files: an
// absolute path, a way up out of the folder, or a link that leads elsewhere ("is outside the content
// folder, ..."); empty when it is. The build reads its content folder only.
std::string Zvpack_ContentNameFault(const std::string& folder, const std::string& file);
// The line for a file the reader refused: "cannot read <what>", otherwise "<what> <why>".
std::string Zvpack_ReadFault(const std::string& what, const std::string& why);
