// A folder of drawn images and encoded sounds kept between content builds, so that an unchanged
// build reads them back instead of drawing and encoding again. An entry is found by the digest of its
// key (the full description of what was made, with the version of the code that made it) and holds
// the key itself and a checksum: a damaged entry, or one whose key differs, reads as missing and is
// made again. Entries are written to a temporary file and renamed into place, so a build that stops
// half-way never leaves half an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ContentCache {
  public:
    explicit ContentCache(std::string folder);

    const std::string& Folder() const { return m_folder; }

    // The bytes stored under key; false when there is no intact entry for it.
    bool Get(const std::string& key, std::vector<uint8_t>* bytes);
    // Stores bytes under key; false when the folder cannot be written (the build goes on without).
    bool Put(const std::string& key, const std::vector<uint8_t>& bytes);

    // Counts since construction, for reports and tests.
    size_t hits = 0;
    size_t misses = 0;
    size_t damaged = 0;  // entries found but refused (checksum, size or key)
    size_t writes = 0;

  private:
    std::string PathOf(const std::string& key) const;

    std::string m_folder;
    bool m_folderMade = false;
    uint32_t m_tempCounter = 0;
};

// SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string Zvpack_DigestHex(const void* bytes, size_t size);

// Where the zvpack command keeps its cache unless told otherwise: "zvpack-cache" in the build folder.
std::string Zvpack_DefaultCacheFolder();

// The cache the content reader uses (set by the command; null, the default, makes everything anew).
void Zvpack_SetContentCache(ContentCache* cache);
ContentCache* Zvpack_GetContentCache();
// Installs a cache in the default folder for the rest of the process. Test programs build their
// probe content anew in every process, and checking a shader runs the GLSL validator: most of a
// process's start, paid again by every suite and every death test's child.
void Zvpack_UseDefaultContentCache();
