#include "runner/shell/zip/zip_library.h"

namespace {

LazyLibraryTable<ZipLibrary>& Library() {
    // The file's version has been 4 since the library's interface last changed incompatibly.
    static LazyLibraryTable<ZipLibrary> library{"the zip library", "scripts/setup.sh installs it", {"libzip.so.4"}};
    return library;
}

}  // namespace

const ZipLibrary* ZipLibrary_Open(std::string* error) {
    return Library().Open(error);
}

void ZipLibrary_SetFileName(const std::string& name) {
    Library().SetFileNames({name});
}

void ZipLibrary_ResetFileName() {
    Library().ResetFileNames();
}
