// The GIF library is opened at the first GIF decoded or recorded, not when the runner starts: a game
// whose pictures are all of other kinds should not pay for loading it. The image decoder and the
// animation recorder call it through this one table.
#pragma once

#include <gif_lib.h>

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_GIF_LIBRARY_FUNCTIONS(X) \
    X(0, DGifOpen)                  \
    X(0, DGifSlurp)                 \
    X(0, DGifCloseFile)             \
    X(0, EGifOpen)                  \
    X(0, EGifSetGifVersion)         \
    X(0, EGifPutScreenDesc)         \
    X(0, EGifPutExtensionLeader)    \
    X(0, EGifPutExtensionBlock)     \
    X(0, EGifPutExtensionTrailer)   \
    X(0, EGifPutImageDesc)          \
    X(0, EGifPutLine)               \
    X(0, EGifCloseFile)             \
    X(0, EGifGCBToExtension)        \
    X(0, GifMakeMapObject)          \
    X(0, GifFreeMapObject)          \
    X(0, GifMakeSavedImage)         \
    X(0, GifAddExtensionBlock)      \
    X(0, GifFreeExtensions)

struct GifLibrary {
    ZV_GIF_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(GifLibrary, ZV_GIF_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread (the
// decoder runs on job workers).
const GifLibrary* GifLibrary_Open(std::string* error);
