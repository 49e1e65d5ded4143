#include "runner/audio/stream/vorbis_library.h"

const VorbisLibrary* VorbisLibrary_Open(std::string* error) {
    // The file's version has been 1 since the library's interface last changed incompatibly. The
    // floating-point Vorbis library, which the sound server's libraries load at start-up, has the
    // same function names over other structures and comes first in the process: the decoder's calls
    // among its own functions must stay inside it.
    static LazyLibraryTable<VorbisLibrary> library{"the Ogg Vorbis decoder library",
                                                   "scripts/setup.sh installs it",
                                                   {"libvorbisidec.so.1"},
                                                   LazyLibrary::Calls::OwnFirst};
    return library.Open(error);
}
