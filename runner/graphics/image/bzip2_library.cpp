#include "runner/graphics/image/bzip2_library.h"

const Bzip2Library* Bzip2Library_Open(std::string* error) {
    // The file's version has been 1.0 since the library's interface last changed incompatibly.
    static LazyLibraryTable<Bzip2Library> library{
        "the bzip2 library", "scripts/setup.sh installs it", {"libbz2.so.1.0"}};
    return library.Open(error);
}
