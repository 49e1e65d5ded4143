#include "runner/shell/websocket/tls_library.h"

namespace {

#define ZV_STRINGIFY2(x) #x
#define ZV_STRINGIFY(x) ZV_STRINGIFY2(x)

LazyLibraryTable<TlsLibrary>& Library() {
    // The version the runner was built against: the headers' major version is the files'.
    static LazyLibraryTable<TlsLibrary> library{
        "the TLS libraries",
        "scripts/setup.sh installs them",
        {"libssl.so." ZV_STRINGIFY(OPENSSL_VERSION_MAJOR), "libcrypto.so." ZV_STRINGIFY(OPENSSL_VERSION_MAJOR)}};
    return library;
}

}  // namespace

const TlsLibrary* TlsLibrary_Open(std::string* error) {
    return Library().Open(error);
}

void TlsLibrary_SetFileNames(const std::string& tls, const std::string& cipher) {
    Library().SetFileNames({tls, cipher});
}

void TlsLibrary_ResetFileNames() {
    Library().ResetFileNames();
}
