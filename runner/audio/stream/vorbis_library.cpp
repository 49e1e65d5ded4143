#include "runner/audio/stream/vorbis_library.h"

const VorbisLibrary* VorbisLibrary_Open(std::string* error) {
    // The file's version has been 1 since the library's interface last changed incompatibly.
    static LazyLibraryTable<VorbisLibrary> library{
        "the Ogg Vorbis decoder library", "scripts/setup.sh installs it", {"libvorbisidec.so.1"}};
    return library.Open(error);
}
