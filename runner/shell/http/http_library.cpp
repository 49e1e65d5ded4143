#include "runner/shell/http/http_library.h"

#include <mutex>

namespace {

bool Fill(const LazyLibrary::Files& files, void* table, std::string* error) {
    auto* t = static_cast<HttpLibrary*>(table);
    ZV_HTTP_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_LOOKUP)
    return true;
}

struct State {
    HttpLibrary table;
    // The file's version has been 4 since the library's interface last changed incompatibly.
    LazyLibrary files{"the HTTP library", "scripts/setup.sh installs it", {"libcurl.so.4"}, &Fill, &table};
    std::once_flag started;
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

const HttpLibrary* HttpLibrary_Open(std::string* error) {
    State& s = TheState();
    if (!s.files.Open(error)) return nullptr;
    std::call_once(s.started, [&s] { s.table.curl_global_init(CURL_GLOBAL_DEFAULT); });
    return &s.table;
}

bool HttpLibrary_IsOpen() {
    return TheState().files.IsOpen();
}

void HttpLibrary_SetFileName(const std::string& name) {
    TheState().files.SetFileNames({name});
}

void HttpLibrary_ResetFileName() {
    TheState().files.ResetFileNames();
}
