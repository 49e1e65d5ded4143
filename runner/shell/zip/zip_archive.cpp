#include "runner/shell/zip/zip_archive.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/zip/zip_library.h"

namespace {

std::atomic<int64_t> g_entryLimit{ZipLimits{}.entryBytes};
std::atomic<int64_t> g_totalLimit{ZipLimits{}.totalBytes};
std::atomic<int64_t> g_atOnceLimit{ZipLimits{}.atOnceBytes};

constexpr size_t kFullPathMax = 1023;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Entry names use "/"; a name written with "\" alone is read as the same folders.
std::string NormalisedName(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

enum class ReadResult { Ok, Failed, TooLarge };

// Reads an entry whole, stopping as soon as it unpacks to more than `limit` bytes (the size it declares).
ReadResult ReadEntry(const ZipLibrary* z, zip_t* archive, zip_uint64_t index, int64_t limit,
                     std::vector<uint8_t>* out) {
    zip_file_t* file = z->zip_fopen_index(archive, index, 0);
    if (!file) return ReadResult::Failed;
    out->clear();
    uint8_t block[65536];
    ReadResult result = ReadResult::Ok;
    for (;;) {
        const zip_int64_t n = z->zip_fread(file, block, sizeof block);
        if (n < 0) {
            result = ReadResult::Failed;
            break;
        }
        if (n == 0) break;
        if (static_cast<int64_t>(out->size()) + n > limit) {
            result = ReadResult::TooLarge;
            break;
        }
        out->insert(out->end(), block, block + n);
    }
    z->zip_fclose(file);
    return result;
}

struct EntryWalk {
    const ZipLibrary* z;
    zip_t* archive;
    const char* destination;
    const char* zipName;
    int64_t totalLimit;  // what the archive's entries may unpack to together
    int64_t total = 0;
    bool refused = false;
    bool tooLarge = false;  // an entry was refused for the size it declares
};

// The entry's full path when it is to be unpacked; "" for unsafe or folder entries.
std::string SafeFullPath(const EntryWalk& w, zip_uint64_t i) {
    const char* name = w.z->zip_get_name(w.archive, i, ZIP_FL_ENC_GUESS);
    if (!name) return std::string();
    const std::string full = std::string(w.destination) + "/" + name;
    if (full.size() > kFullPathMax || !Zip_IsSafeEntryPath(w.destination, full.c_str())) {
        MainConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", full.c_str());
        return std::string();
    }
    return std::string(w.destination) + "/" + NormalisedName(name);
}

// Reads entry i within the limits; false when it is to be left out. The size the entry declares is
// judged before anything is inflated, and inflating stops at that size.
bool ReadWithinLimits(EntryWalk* w, zip_uint64_t i, const std::string& full, std::vector<uint8_t>* bytes) {
    const int64_t remaining = w->totalLimit - w->total;
    const int64_t limit = std::min(g_entryLimit.load(), remaining);
    const ZipLibrary* z = w->z;
    zip_stat_t stat;
    z->zip_stat_init(&stat);
    if (z->zip_stat_index(w->archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        MainConsole->Output("read underflow detected\n");
        w->refused = true;
        return false;
    }
    if (stat.size > static_cast<zip_uint64_t>(std::max<int64_t>(limit, 0))) {
        MainConsole->Output("UNZIP: Entry %s of %s unpacks to more than %lld bytes and will be ignored\n",
                            full.c_str(), w->zipName, static_cast<long long>(limit));
        w->refused = true;
        w->tooLarge = true;
        return false;
    }
    const ReadResult r = ReadEntry(z, w->archive, i, static_cast<int64_t>(stat.size), bytes);
    if (r == ReadResult::TooLarge) {
        MainConsole->Output(
            "UNZIP: Entry %s of %s unpacks to more than the %llu bytes it declares and will be "
            "ignored\n",
            full.c_str(), w->zipName, static_cast<unsigned long long>(stat.size));
        w->refused = true;
        return false;
    }
    if (r == ReadResult::Failed) {
        MainConsole->Output("read underflow detected\n");
        w->refused = true;
        return false;
    }
    w->total += static_cast<int64_t>(bytes->size());
    return !bytes->empty();
}

}  // namespace

void Zip_SetLimits(const ZipLimits& limits) {
    g_entryLimit.store(limits.entryBytes);
    g_totalLimit.store(limits.totalBytes);
    g_atOnceLimit.store(limits.atOnceBytes);
}

ZipLimits Zip_GetLimits() {
    return ZipLimits{g_entryLimit.load(), g_totalLimit.load(), g_atOnceLimit.load()};
}

bool Zip_IsSafeEntryName(const char* name) {
    if (!name || !*name || IsSeparator(name[0])) return false;
    if (std::strchr(name, ':')) return false;  // drive letters and stream names
    if (std::strchr(name, '/') && std::strchr(name, '\\')) return false;
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            const size_t len = static_cast<size_t>(p - start);
            if (len == 2 && start[0] == '.' && start[1] == '.') return false;
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return true;
}

bool Zip_IsSafeEntryPath(const char* destination, const char* fullPath) {
    if (!destination || !fullPath) return false;
    const size_t d = std::strlen(destination);
    if (std::strlen(fullPath) <= d || !IsSeparator(fullPath[d])) return false;
    for (size_t i = 0; i < d; ++i)
        if (std::tolower(static_cast<unsigned char>(fullPath[i])) !=
            std::tolower(static_cast<unsigned char>(destination[i])))
            return false;
    return Zip_IsSafeEntryName(fullPath + d + 1);
}

int32_t Zip_Unzip(const char* zipPath, const char* destination, int32_t maxNames, int32_t nameStride,
                  char* namesOut) {
    std::string why;
    const ZipLibrary* z = ZipLibrary_Open(&why);
    if (!z) {
        MainConsole->Output("Unable to open %s for decompression: %s\n", zipPath, why.c_str());
        return 0;
    }
    int error = 0;
    zip_t* archive = z->zip_open(zipPath, ZIP_RDONLY, &error);
    if (!archive) {
        MainConsole->Output("Unable to open %s for decompression\n", zipPath);
        return 0;
    }
    const zip_int64_t count = z->zip_get_num_entries(archive, 0);
    EntryWalk walk{z, archive, destination, zipPath, std::min(g_totalLimit.load(), g_atOnceLimit.load())};
    std::vector<uint8_t> bytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string full = SafeFullPath(walk, static_cast<zip_uint64_t>(i));
        if (full.empty()) continue;
        if (namesOut && i < maxNames && nameStride > 0) {
            char* slot = namesOut + static_cast<size_t>(i) * static_cast<size_t>(nameStride);
            std::strncpy(slot, full.c_str(), static_cast<size_t>(nameStride - 1));
            slot[nameStride - 1] = '\0';
        }
        if (!ReadWithinLimits(&walk, static_cast<zip_uint64_t>(i), full, &bytes)) continue;
        if (!LoadSave_WriteSaveFile(full.c_str(), bytes.data(), bytes.size()))
            MainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    z->zip_close(archive);
    if (walk.tooLarge && walk.totalLimit < g_totalLimit.load())
        MainConsole->Output(
            "UNZIP: zip_unzip unpacks at most %lld bytes at once; zip_unzip_async unpacks "
            "larger archives in the background\n",
            static_cast<long long>(walk.totalLimit));
    return static_cast<int32_t>(count);
}

bool Zip_ExtractMemory(const uint8_t* data, size_t size, const char* zipName, const char* destination,
                       std::vector<ZipExtracted>* out, bool* refused) {
    std::string why;
    const ZipLibrary* z = ZipLibrary_Open(&why);
    if (!z) {
        MainConsole->Output("Unable to open %s for decompression: %s\n", zipName, why.c_str());
        return false;
    }
    zip_error_t error;
    z->zip_error_init(&error);
    zip_source_t* source = z->zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? z->zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    z->zip_error_fini(&error);
    if (!archive) {
        if (source) z->zip_source_free(source);
        return false;
    }
    EntryWalk walk{z, archive, destination, zipName, g_totalLimit.load()};
    const zip_int64_t count = z->zip_get_num_entries(archive, 0);
    std::vector<uint8_t> bytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string full = SafeFullPath(walk, static_cast<zip_uint64_t>(i));
        if (full.empty() || !ReadWithinLimits(&walk, static_cast<zip_uint64_t>(i), full, &bytes)) continue;
        out->push_back(ZipExtracted{full, std::move(bytes)});
        bytes = std::vector<uint8_t>();
    }
    z->zip_close(archive);  // frees the source with it
    if (refused) *refused = walk.refused;
    return true;
}

bool Zip_BuildMemory(const ZipSourceEntry* entries, size_t count, const char* outputName,
                     std::vector<uint8_t>* out) {
    std::string why;
    const ZipLibrary* z = ZipLibrary_Open(&why);
    if (!z) {
        MainConsole->Output("Couldn't start creation of zip: %s: %s\n", outputName, why.c_str());
        return false;
    }
    zip_error_t error;
    z->zip_error_init(&error);
    zip_source_t* target = z->zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = nullptr;
    if (target) {
        z->zip_source_keep(target);  // read back after the archive is closed
        archive = z->zip_open_from_source(target, ZIP_TRUNCATE, &error);
    }
    z->zip_error_fini(&error);
    if (!archive) {
        MainConsole->Output("Couldn't start creation of zip: %s\n", outputName);
        if (target) z->zip_source_free(target);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        zip_source_t* s = z->zip_source_buffer(archive, entries[i].data, entries[i].size, 0);
        if (!s) continue;
        if (z->zip_file_add(archive, entries[i].name, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
            z->zip_source_free(s);
    }
    bool ok = z->zip_close(archive) == 0;
    if (!ok) {
        MainConsole->Output("Couldn't finish creation of zip: %s\n", outputName);
        z->zip_discard(archive);
    } else {
        zip_stat_t st;
        ok = z->zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
             z->zip_source_open(target) == 0;
        if (ok) {
            out->resize(static_cast<size_t>(st.size));
            ok = z->zip_source_read(target, out->data(), st.size) == static_cast<zip_int64_t>(st.size);
            z->zip_source_close(target);
        }
        if (!ok) MainConsole->Output("Couldn't finish creation of zip: %s\n", outputName);
    }
    z->zip_source_free(target);
    return ok;
}
