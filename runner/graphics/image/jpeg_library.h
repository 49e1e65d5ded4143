// The JPEG library is opened at the first JPEG decoded, not when the runner starts: a game whose
// pictures are all of other kinds should not pay for loading it. The decoder calls it through this
// table.
#pragma once

#include <cstdio>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <string>

#include "platform/loader/lazy_library.h"

// jpeg_create_decompress is the library's macro over jpeg_CreateDecompress, which takes the version
// and structure size the header was built with.
#define ZV_JPEG_LIBRARY_FUNCTIONS(X)  \
    X(0, jpeg_std_error)              \
    X(0, jpeg_CreateDecompress)       \
    X(0, jpeg_destroy_decompress)     \
    X(0, jpeg_read_header)            \
    X(0, jpeg_calc_output_dimensions) \
    X(0, jpeg_start_decompress)       \
    X(0, jpeg_read_scanlines)         \
    X(0, jpeg_finish_decompress)      \
    X(0, jpeg_abort_decompress)       \
    X(0, jpeg_resync_to_restart)

struct JpegLibrary {
    ZV_JPEG_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(JpegLibrary, ZV_JPEG_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread (the
// decoder runs on job workers).
const JpegLibrary* JpegLibrary_Open(std::string* error);
// The file opened. Tests put another name in to see the error, and reset it after.
void JpegLibrary_SetFileName(const std::string& name);
void JpegLibrary_ResetFileName();
