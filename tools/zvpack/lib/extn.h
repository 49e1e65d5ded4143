// The EXTN chunk writer: extension packages with their files, each file's functions, and the
// packages' options (values written in Base64 as the runner reads them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct ExtensionFunctionInfo {
    std::string name;          // the name scripts call
    std::string externalName;  // the library's symbol
    int32_t id = 0;
    int32_t kind = 12;
    int32_t returnType = 2;         // 1 text, 2 number
    std::vector<int32_t> argTypes;  // 1 text, 2 number
};
struct ExtensionFileInfo {
    std::string fileName;
    std::string initName;
    std::string finalName;
    int32_t kind = 1;
    std::vector<ExtensionFunctionInfo> functions;
};
struct ExtensionOptionInfo {
    std::string name;
    std::string value;  // plain text; written in Base64
    int32_t kind = 2;   // 0 Boolean, 1 number, 2 text
};
struct ExtensionPackageInfo {
    std::string folderName;
    std::string name;
    std::string version;
    std::string fourthText;
    std::vector<std::optional<ExtensionFileInfo>> files;  // none: an empty slot
    std::vector<ExtensionOptionInfo> options;
};
// A missing package leaves an empty slot (offset 0).
void Zvpack_WriteEXTN(DataFileWriter& writer,
                      const std::vector<std::optional<ExtensionPackageInfo>>& packages);

// The declaration of the platform package built into the runner: every function the game calls,
// with ids from firstId on.
ExtensionPackageInfo Zvpack_PlatformPackage(int32_t firstId = 0);
