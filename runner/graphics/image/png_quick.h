// PNG writing that trades file size for speed: for large pictures written only to be looked at
// (contact sheets of many screens), where the default compression takes most of the writing time.
#pragma once

#include <cstdint>

// As Image_WritePNGFile (image.h), with the fastest compression and one cheap row filter.
bool Image_WritePNGFileQuick(const char* path, const void* pixels, int32_t width, int32_t height);
