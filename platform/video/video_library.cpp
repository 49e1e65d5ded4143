#include "platform/video/video_library.h"

namespace {

#define ZV_STRINGIFY2(x) #x
#define ZV_STRINGIFY(x) ZV_STRINGIFY2(x)

LazyLibraryTable<VideoLibrary>& Library() {
    // The versions the runner was built against: the headers' major version is the file's.
    static LazyLibraryTable<VideoLibrary> library{"the video libraries",
                                                  "scripts/setup.sh installs them",
                                                  {
                                                      "libavutil.so." ZV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                                      "libavcodec.so." ZV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                                      "libavformat.so." ZV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                                                      "libswscale.so." ZV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                                                      "libswresample.so." ZV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                                                  }};
    return library;
}

}  // namespace

const VideoLibrary* VideoLibrary_Open(std::string* error) {
    return Library().Open(error);
}

bool VideoLibrary_IsOpen() {
    return Library().IsOpen();
}

void VideoLibrary_SetFileNames(const std::string (&names)[kVideoLibraryFiles]) {
    Library().SetFileNames({std::begin(names), std::end(names)});
}

void VideoLibrary_ResetFileNames() {
    Library().ResetFileNames();
}
