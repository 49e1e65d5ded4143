// A video file decoded on a thread of its own. Frames come out as packed YUY2 rows (Y0 U Y1 V) with
// their presentation times, a few ahead of the one shown, so that the player on the main thread
// takes the frame that is due without waiting for the decoder in the common case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoFileInfo {
    int32_t width = 0, height = 0;  // 0 when the file has no video stream
    int64_t duration = 0;           // 100-nanosecond units, 0 when unknown
    bool seekable = false;
    bool h264 = false;  // rows of H.264 frames are padded to a multiple of 16 pixels
    bool hasAudio = false;
};

struct VideoFrame {
    std::vector<uint8_t> yuy2;  // stride x height bytes
    int32_t stride = 0;         // bytes per row: 2 x the row width in pixels
    int64_t time = 0;           // presentation time, 100-nanosecond units from the start
};

// A run of the sound track, converted to interleaved signed 16-bit samples of the format asked for.
struct VideoAudioChunk {
    std::vector<int16_t> samples;
    int64_t time = 0;  // presentation time of the first sample, 100-nanosecond units from the start
};

class VideoDecoder;

// Opens a file (or any address the libraries take) and starts decoding from its start; null with
// a reason when it cannot be played. With audioRate > 0 the sound track (when there is one) is
// decoded too and resampled to audioRate and audioChannels.
VideoDecoder* VideoDecoder_Open(const std::string& path, VideoFileInfo* info, std::string* error,
                                int32_t audioRate = 0, int32_t audioChannels = 2);
// Stops the decoder's thread and frees everything it holds.
void VideoDecoder_Close(VideoDecoder* decoder);
// Decoding restarts at the position (100-ns units); frames decoded before it are dropped.
void VideoDecoder_Seek(VideoDecoder* decoder, int64_t position);
// The latest frame due at the position, dropping those before it. Waits up to waitMicroseconds for
// the decoder to get past the position, so a frame that should be there is not skipped for being
// late. False when no frame is due yet; *ended tells whether the decoder has no more frames.
bool VideoDecoder_TakeDue(VideoDecoder* decoder, int64_t position, int64_t waitMicroseconds, VideoFrame* out,
                          bool* ended);
// The next run of sound that starts before the time given (100-ns units); false when there is none.
// Waits up to waitMicroseconds for a decoder that has not got that far yet. The decoder keeps a
// quarter of a second of sound ahead of the frame shown.
bool VideoDecoder_TakeAudio(VideoDecoder* decoder, int64_t before, int64_t waitMicroseconds,
                            VideoAudioChunk* out);
