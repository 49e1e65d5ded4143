// Zip archives read and written through libzip: the at-once unpacker, the entry-name safety test that
// keeps every entry inside its destination folder, the size limits that stop an archive from
// unpacking into more than it may, and in-memory extraction and building for the background jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An entry is refused when it would unpack to more than the entry limit, and unpacking stops once
// the entries together would pass the total limit. The at-once unpacker holds the main thread while it
// inflates, so it keeps to the lower at-once limit for its whole archive; the background unpacker
// inflates on a worker and keeps to the other two. The game may set all three.
struct ZipLimits {
    int64_t entryBytes = 512LL * 1024 * 1024;
    int64_t totalBytes = 1024LL * 1024 * 1024;
    int64_t atOnceBytes = 64LL * 1024 * 1024;
};
void Zip_SetLimits(const ZipLimits& limits);
ZipLimits Zip_GetLimits();

// True when the entry name is a relative path whose every component stays below the folder it is
// unpacked into: no "..", no absolute or drive-letter start, no ':' and no mixture of "/" and "\".
bool Zip_IsSafeEntryName(const char* name);
// fullPath = destination + separator + entry name, checked against destination and component by
// component.
bool Zip_IsSafeEntryPath(const char* destination, const char* fullPath);

// Unpacks at once into save-area files; the number of entries in the archive (0 when it cannot be
// opened). The full paths of the first maxNames entries go to namesOut at nameStride bytes each.
int32_t Zip_Unzip(const char* zipPath, const char* destination, int32_t maxNames, int32_t nameStride,
                  char* namesOut);

struct ZipExtracted {
    std::string path;  // destination + "/" + entry name
    std::vector<uint8_t> bytes;
};
// Reads the safe, non-empty entries of an archive held in memory; false when it cannot be opened.
// *refused is set when an entry passed a size limit (those entries are left out).
bool Zip_ExtractMemory(const uint8_t* data, size_t size, const char* zipName, const char* destination,
                       std::vector<ZipExtracted>* out, bool* refused);

struct ZipSourceEntry {
    const char* name;  // inside the archive
    const uint8_t* data;
    size_t size;
};
// Builds an archive of the entries into out; false (with the reason on the console) on failure.
bool Zip_BuildMemory(const ZipSourceEntry* entries, size_t count, const char* outputName,
                     std::vector<uint8_t>* out);
