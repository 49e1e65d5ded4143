// The zip library is opened at the first archive, not when the runner starts: with the cipher
// library it needs, it is loading time that a game which never unpacks an archive should not pay.
#pragma once

#include <zip.h>

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_ZIP_LIBRARY_FUNCTIONS(X) \
    X(0, zip_open)                  \
    X(0, zip_open_from_source)      \
    X(0, zip_close)                 \
    X(0, zip_discard)               \
    X(0, zip_get_num_entries)       \
    X(0, zip_get_name)              \
    X(0, zip_stat_init)             \
    X(0, zip_stat_index)            \
    X(0, zip_fopen_index)           \
    X(0, zip_fread)                 \
    X(0, zip_fclose)                \
    X(0, zip_error_init)            \
    X(0, zip_error_fini)            \
    X(0, zip_source_buffer_create)  \
    X(0, zip_source_buffer)         \
    X(0, zip_source_keep)           \
    X(0, zip_source_free)           \
    X(0, zip_source_stat)           \
    X(0, zip_source_open)           \
    X(0, zip_source_read)           \
    X(0, zip_source_close)          \
    X(0, zip_file_add)

struct ZipLibrary {
    ZV_ZIP_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(ZipLibrary, ZV_ZIP_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread.
const ZipLibrary* ZipLibrary_Open(std::string* error);
// The file opened. Tests put another name in to see the error, and reset it after.
void ZipLibrary_SetFileName(const std::string& name);
void ZipLibrary_ResetFileName();
