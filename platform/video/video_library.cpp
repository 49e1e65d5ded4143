#include "platform/video/video_library.h"

namespace {

#define ZV_STRINGIFY2(x) #x
#define ZV_STRINGIFY(x) ZV_STRINGIFY2(x)

// The versions the runner was built against: the headers' major version is the file's.
std::vector<std::string> DefaultNames() {
    return {
        "libavutil.so." ZV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libavcodec.so." ZV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." ZV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libswscale.so." ZV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libswresample.so." ZV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    };
}

bool Fill(const LazyLibrary::Files& files, void* table, std::string* error) {
    auto* t = static_cast<VideoLibrary*>(table);
    ZV_VIDEO_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_LOOKUP)
    return true;
}

struct State {
    VideoLibrary table;
    LazyLibrary files{"the video libraries", "scripts/setup.sh installs them", DefaultNames(), &Fill, &table};
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

const VideoLibrary* VideoLibrary_Open(std::string* error) {
    State& s = TheState();
    return s.files.Open(error) ? &s.table : nullptr;
}

bool VideoLibrary_IsOpen() {
    return TheState().files.IsOpen();
}

void VideoLibrary_SetFileNames(const std::string (&names)[kVideoLibraryFiles]) {
    TheState().files.SetFileNames({std::begin(names), std::end(names)});
}

void VideoLibrary_ResetFileNames() {
    TheState().files.ResetFileNames();
}
