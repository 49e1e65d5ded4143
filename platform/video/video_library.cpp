#include "platform/video/video_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

#define ZV_STRINGIFY2(x) #x
#define ZV_STRINGIFY(x) ZV_STRINGIFY2(x)

// The versions the runner was built against: the headers' major version is the file's.
const char* const kDefaultNames[kVideoLibraryFiles] = {
    "libavutil.so." ZV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." ZV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." ZV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." ZV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." ZV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

struct State {
    std::mutex mutex;
    std::string names[kVideoLibraryFiles];
    VideoLibrary table;
    bool filled = false;
    std::atomic<bool> open{false};

    State() { Reset(); }
    void Reset() {
        for (int i = 0; i < kVideoLibraryFiles; ++i) names[i] = kDefaultNames[i];
    }
};

State& TheState() {
    static State state;
    return state;
}

// Under the state's lock: opens the five files and looks every function up into a fresh table.
bool Load(State& s, std::string* error) {
    void* handles[kVideoLibraryFiles] = {};
    for (int i = 0; i < kVideoLibraryFiles; ++i) {
        // A file the process has already opened is only counted again, so a reopen costs nothing.
        handles[i] = dlopen(s.names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* why = dlerror();
            *error = "the video libraries could not be opened: " + (why ? std::string(why) : s.names[i]) +
                     " (scripts/setup.sh installs them)";
            return false;
        }
    }
    VideoLibrary table;
#define ZV_VIDEO_LIBRARY_LOOKUP(lib, name)                                                               \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(handles[lib], #name));                     \
    if (!table.name) {                                                                                   \
        *error = "the video libraries could not be opened: " + s.names[lib] + " has no function " #name; \
        return false;                                                                                    \
    }
    ZV_VIDEO_LIBRARY_FUNCTIONS(ZV_VIDEO_LIBRARY_LOOKUP)
#undef ZV_VIDEO_LIBRARY_LOOKUP
    // Decoders of an earlier opening may still be calling through the table: it is filled once, and
    // a later opening finds the same functions.
    if (!s.filled) s.table = table;
    s.filled = true;
    return true;
}

}  // namespace

const VideoLibrary* VideoLibrary_Open(std::string* error) {
    State& s = TheState();
    if (s.open.load(std::memory_order_acquire)) return &s.table;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open.load(std::memory_order_relaxed)) return &s.table;
    if (!Load(s, error)) return nullptr;
    s.open.store(true, std::memory_order_release);
    return &s.table;
}

bool VideoLibrary_IsOpen() {
    return TheState().open.load(std::memory_order_acquire);
}

void VideoLibrary_SetFileNames(const std::string (&names)[kVideoLibraryFiles]) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int i = 0; i < kVideoLibraryFiles; ++i) s.names[i] = names[i];
    s.open.store(false, std::memory_order_release);
}

void VideoLibrary_ResetFileNames() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.Reset();
    s.open.store(false, std::memory_order_release);
}
