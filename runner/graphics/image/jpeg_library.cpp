#include "runner/graphics/image/jpeg_library.h"

namespace {

LazyLibraryTable<JpegLibrary>& Library() {
    // The file's version has been 62 since the library's interface last changed incompatibly.
    static LazyLibraryTable<JpegLibrary> library{
        "the JPEG library", "scripts/setup.sh installs it", {"libjpeg.so.62"}};
    return library;
}

}  // namespace

const JpegLibrary* JpegLibrary_Open(std::string* error) {
    return Library().Open(error);
}

void JpegLibrary_SetFileName(const std::string& name) {
    Library().SetFileNames({name});
}

void JpegLibrary_ResetFileName() {
    Library().ResetFileNames();
}
