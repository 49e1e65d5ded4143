// The zip built-ins: archives built from files and saved in the background (KKZipFile), and the
// unpackers at once and in the background, whose results arrive as Save-Load events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/gc/object_base.h"

struct ZipSaveState;

class KKZipFile : public KKObjectBase {
  public:
    KKZipFile();
    ~KKZipFile() override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;

    struct Entry {
        std::string destination;  // name inside the archive
        std::string source;       // file loaded into the archive
        int32_t value = 0;        // kept, not applied
        int32_t buffer = -1;      // the loaded source, -1 when none
        bool held = false;        // the buffer is held for the archive being built
    };

    int32_t requestId = -1;
    int32_t compressionLevel = 0;  // kept, not applied
    int32_t pendingLoads = 0;
    bool saving = false;
    std::string outputPath;
    int32_t outputBuffer = -1;
    int32_t status = 0;
    std::vector<Entry> entries;
};

// Starts a background unpack of the archive (found in the save area, else beside the game) into the
// save-area folder; the request id, or -1 inside a buffer group.
int32_t Zip_UnzipAsync(const char* zipName, const char* destination);

void Zip_RegisterBuiltins();
