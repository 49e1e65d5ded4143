#include "runner/shell/image/gif_library.h"

const GifLibrary* GifLibrary_Open(std::string* error) {
    // The file's version has been 7 since the library's interface last changed incompatibly.
    static LazyLibraryTable<GifLibrary> library{
        "the GIF library", "scripts/setup.sh installs it", {"libgif.so.7"}};
    return library.Open(error);
}
