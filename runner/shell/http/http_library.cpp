#include "runner/shell/http/http_library.h"

#include <mutex>

namespace {

struct State {
    // The file's version has been 4 since the library's interface last changed incompatibly.
    LazyLibraryTable<HttpLibrary> library{"the HTTP library", "scripts/setup.sh installs it", {"libcurl.so.4"}};
    std::once_flag started;
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

const HttpLibrary* HttpLibrary_Open(std::string* error) {
    State& s = TheState();
    const HttpLibrary* table = s.library.Open(error);
    if (table) std::call_once(s.started, [table] { table->curl_global_init(CURL_GLOBAL_DEFAULT); });
    return table;
}

bool HttpLibrary_IsOpen() {
    return TheState().library.IsOpen();
}

void HttpLibrary_SetFileName(const std::string& name) {
    TheState().library.SetFileNames({name});
}

void HttpLibrary_ResetFileName() {
    TheState().library.ResetFileNames();
}
