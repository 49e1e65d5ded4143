// The decoding libraries are opened when the first video is, not when the runner starts: they and
// what they depend on are over a hundred shared objects, which a game that plays no video should not
// pay for in start-up time and memory. The calls the decoder makes go through this table.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "platform/loader/lazy_library.h"

// Each entry: the library it lives in (an index into the file names) and the function's name.
#define ZV_VIDEO_LIBRARY_FUNCTIONS(X)   \
    X(0, av_log_set_level)              \
    X(0, av_frame_alloc)                \
    X(0, av_frame_free)                 \
    X(0, av_frame_unref)                \
    X(0, av_rescale_q)                  \
    X(0, av_channel_layout_default)     \
    X(0, av_channel_layout_uninit)      \
    X(1, avcodec_alloc_context3)        \
    X(1, avcodec_free_context)          \
    X(1, avcodec_parameters_to_context) \
    X(1, avcodec_open2)                 \
    X(1, avcodec_send_packet)           \
    X(1, avcodec_receive_frame)         \
    X(1, avcodec_flush_buffers)         \
    X(1, av_packet_alloc)               \
    X(1, av_packet_free)                \
    X(1, av_packet_unref)               \
    X(2, avformat_open_input)           \
    X(2, avformat_find_stream_info)     \
    X(2, avformat_close_input)          \
    X(2, av_find_best_stream)           \
    X(2, av_read_frame)                 \
    X(2, av_seek_frame)                 \
    X(3, sws_getCachedContext)          \
    X(3, sws_scale)                     \
    X(3, sws_freeContext)               \
    X(4, swr_alloc_set_opts2)           \
    X(4, swr_init)                      \
    X(4, swr_free)                      \
    X(4, swr_get_out_samples)           \
    X(4, swr_convert)

struct VideoLibrary {
    ZV_VIDEO_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(VideoLibrary, ZV_VIDEO_LIBRARY_FUNCTIONS)
};

constexpr int kVideoLibraryFiles = 5;

// Opens the libraries on the first call and answers the table from then on; null with the loader's
// reason (the file or the function it could not find) when they cannot be opened. A later call tries
// again. Safe to call from any thread.
const VideoLibrary* VideoLibrary_Open(std::string* error);
// True once the libraries have been opened.
bool VideoLibrary_IsOpen();
// The file names opened, in the table's library order (libavutil, libavcodec, libavformat,
// libswscale, libswresample). Tests put other names in to see the error, and reset them after; the
// next VideoLibrary_Open opens the files named afresh.
void VideoLibrary_SetFileNames(const std::string (&names)[kVideoLibraryFiles]);
void VideoLibrary_ResetFileNames();
