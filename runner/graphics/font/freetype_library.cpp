#include "runner/graphics/font/freetype_library.h"

namespace {

LazyLibraryTable<FreeTypeLibrary>& Library() {
    // The file's version has been 6 since the library's interface last changed incompatibly.
    static LazyLibraryTable<FreeTypeLibrary> library{
        "the font rasteriser library", "scripts/setup.sh installs it", {"libfreetype.so.6"}};
    return library;
}

}  // namespace

const FreeTypeLibrary* FreeTypeLibrary_Open(std::string* error) {
    return Library().Open(error);
}

const FreeTypeLibrary* FreeTypeLibrary_Opened() {
    if (!Library().IsOpen()) return nullptr;
    std::string unused;
    return Library().Open(&unused);
}

void FreeTypeLibrary_SetFileName(const std::string& name) {
    Library().SetFileNames({name});
}

void FreeTypeLibrary_ResetFileName() {
    Library().ResetFileNames();
}
