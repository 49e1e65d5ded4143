// The bzip2 library is opened at the first packed image unpacked, not when the runner starts: a game
// whose texture pages are not packed should not pay for loading it. The image decoder calls it
// through this table.
#pragma once

#include <bzlib.h>

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_BZIP2_LIBRARY_FUNCTIONS(X) \
    X(0, BZ2_bzDecompressInit)        \
    X(0, BZ2_bzDecompress)            \
    X(0, BZ2_bzDecompressEnd)

struct Bzip2Library {
    ZV_BZIP2_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(Bzip2Library, ZV_BZIP2_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread (the
// decoder runs on job workers).
const Bzip2Library* Bzip2Library_Open(std::string* error);
