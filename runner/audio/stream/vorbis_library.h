// The Ogg Vorbis decoder library is opened at the first sound decoded, not when the runner starts:
// a game that plays no compressed sound should not pay for loading it (nor the Ogg library it is
// built on, which it brings). The stream channels call it through this table.
#pragma once

#include <tremor/ivorbisfile.h>

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_VORBIS_LIBRARY_FUNCTIONS(X) \
    X(0, ov_open_callbacks)            \
    X(0, ov_clear)                     \
    X(0, ov_info)                      \
    X(0, ov_pcm_total)                 \
    X(0, ov_time_total)                \
    X(0, ov_read)                      \
    X(0, ov_pcm_seek)                  \
    X(0, ov_pcm_tell)                  \
    X(0, ov_time_seek)

struct VorbisLibrary {
    ZV_VORBIS_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(VorbisLibrary, ZV_VORBIS_LIBRARY_FUNCTIONS)
};

// Opens the library on the first call and answers the table from then on; null with the loader's
// reason when it cannot be opened, and a later call tries again. Safe to call from any thread (the
// stream threads open their sounds).
const VorbisLibrary* VorbisLibrary_Open(std::string* error);
