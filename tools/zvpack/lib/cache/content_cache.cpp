#include "tools/zvpack/lib/cache/content_cache.h"

#include "tools/zvpack/lib/content_file.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// An entry: magic, format, key length, payload length (u64 each after the magic), key, payload, and
// the SHA-256 of everything before it.
constexpr char kMagic[8] = {'Z', 'V', 'C', 'A', 'C', 'H', 'E', '1'};
constexpr size_t kHeader = 8 + 8 + 8;
constexpr size_t kDigest = 32;
// Entries are drawn pages and encoded sounds; anything larger under an entry's name is no entry.
constexpr uint64_t kEntryLimit = uint64_t{512} << 20;

void Digest(const void* bytes, size_t size, uint8_t out[kDigest]) {
    unsigned int length = 0;
    EVP_Digest(bytes, size, out, &length, EVP_sha256(), nullptr);
}

void PutU64(std::vector<uint8_t>* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t U64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

ContentCache* g_cache = nullptr;

}  // namespace

std::string Zvpack_DigestHex(const void* bytes, size_t size) {
    uint8_t digest[kDigest];
    Digest(bytes, size, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : digest) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

ContentCache::ContentCache(std::string folder) : m_folder(std::move(folder)) {}

std::string ContentCache::PathOf(const std::string& key) const {
    return m_folder + "/" + Zvpack_DigestHex(key.data(), key.size());
}

bool ContentCache::Get(const std::string& key, std::vector<uint8_t>* bytes) {
    const auto refuse = [this] {
        ++damaged;
        ++misses;
        return false;
    };
    std::string bytesRead, why;
    if (!Zvpack_ReadContentFile(PathOf(key), &bytesRead, &why, kEntryLimit)) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(PathOf(key), ec))) {
            ++misses;
            return false;
        }
        return refuse();  // something else under the entry's name: built again, written over
    }
    const std::vector<uint8_t> entry(bytesRead.begin(), bytesRead.end());
    if (entry.size() < kHeader + kDigest || std::memcmp(entry.data(), kMagic, 8) != 0) return refuse();
    const uint64_t keySize = U64(entry.data() + 8), payloadSize = U64(entry.data() + 16);
    const size_t body = entry.size() - kHeader - kDigest;
    if (keySize > body || payloadSize != body - keySize) return refuse();
    uint8_t digest[kDigest];
    Digest(entry.data(), entry.size() - kDigest, digest);
    if (std::memcmp(digest, entry.data() + entry.size() - kDigest, kDigest) != 0) return refuse();
    if (keySize != key.size() || std::memcmp(entry.data() + kHeader, key.data(), key.size()) != 0)
        return refuse();
    const uint8_t* payload = entry.data() + kHeader + keySize;
    bytes->assign(payload, payload + payloadSize);
    ++hits;
    return true;
}

bool ContentCache::Put(const std::string& key, const std::vector<uint8_t>& bytes) {
    if (!m_folderMade) {
        std::error_code ec;
        std::filesystem::create_directories(m_folder, ec);
        if (ec) return false;
        m_folderMade = true;
    }
    std::vector<uint8_t> entry(kMagic, kMagic + 8);
    PutU64(&entry, key.size());
    PutU64(&entry, bytes.size());
    entry.insert(entry.end(), key.begin(), key.end());
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    uint8_t digest[kDigest];
    Digest(entry.data(), entry.size(), digest);
    entry.insert(entry.end(), digest, digest + kDigest);
    // A name of this process's own, so that builds sharing the folder never write one file together.
    const std::string path = PathOf(key);
    const std::string temp =
        path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(m_tempCounter++);
    bool ok = false;
    if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
        ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    ++writes;
    return true;
}

std::string Zvpack_DefaultCacheFolder() {
    return ZVPACK_BUILD_FOLDER "/zvpack-cache";
}

void Zvpack_SetContentCache(ContentCache* cache) {
    g_cache = cache;
}

ContentCache* Zvpack_GetContentCache() {
    return g_cache;
}

void Zvpack_UseDefaultContentCache() {
    static ContentCache cache(Zvpack_DefaultCacheFolder());
    Zvpack_SetContentCache(&cache);
}
