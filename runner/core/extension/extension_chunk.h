// The EXTN chunk of the game data file: the extension packages with their files, functions and
// options. Records are found through offsets from the start of the file; every count and offset is
// checked against the chunk before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Extension function ids scripts address as 500000 + id; ids at or above this are refused as damage.
constexpr int32_t kExtensionMaxFunctionId = 100000;

// Builds ExtensionPackageTable from the chunk body at bodyOffset (bodyLength bytes) of the file
// image. A chunk whose counts or offsets fall outside it, or whose texts run off the image, is
// refused: the table is left empty, false is answered and *error says what was wrong.
bool Extension_LoadChunk(const uint8_t* file, size_t fileSize, size_t bodyOffset, size_t bodyLength,
                         std::string* error);
