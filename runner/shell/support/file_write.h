// Writing a whole file so that a crash or a full disk never leaves it truncated: the bytes go to a
// temporary file beside it, which replaces the file only once it is complete on disk.
#pragma once

#include <cstddef>
#include <string>

bool File_WriteWholeAtomic(const char* path, const void* data, size_t size);

// Reads a whole file as it stands on disk (no save-area rules); false when it cannot be read.
bool File_ReadWholePlain(const char* path, std::string* out);
