// One Ogg stream channel: decodes a sound in 16384-byte blocks of 16-bit PCM into two device
// buffers queued on a voice's source (or, as a sync-group track, into memory only), carrying out
// loop points, start offsets, seeks, pause and resume itself.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "runner/audio/stream/vorbis_library.h"

struct AudioAsset;
struct AudioNoise;
class COggThread;

// Size of one decode block and of one half of the decode area.
constexpr int32_t kOggBlockBytes = 16384;

// Stream states of a channel.
enum : int32_t {
    OGG_STREAM_CLOSED = 0,
    OGG_STREAM_OPENING = 1,
    OGG_STREAM_OPENED = 2,
    OGG_STREAM_PLAYING = 3,
    OGG_STREAM_PLAYING_LOOPED = 4,
    OGG_STREAM_FINISHED = 5,  // sync-group tracks only
};

// What OpenDecoder answers when the decoder library cannot be opened (no decoder result is this low).
constexpr int kOggNoDecoderLibrary = -1000;

// Channel commands; bit 1 play, bit 2 loop (with play), bit 4 offset (with play) or seek (alone).
enum : uint8_t {
    OGG_CMD_PLAY = 1,
    OGG_CMD_LOOP = 2,
    OGG_CMD_SEEK = 4,
    OGG_CMD_STOP = 8,
    OGG_CMD_PAUSE = 16,
    OGG_CMD_RESUME = 32,
};

// What a channel or a sync group is doing, as its caller sees it.
enum class OggPlayStatus : int32_t { Stopped = 0, Playing = 1, Paused = 2 };

// Where a frame of a queued block lies in the stream.
struct OggPositionMarker {
    int64_t frameOffset;     // within the block
    int64_t streamPosition;  // frames
};
using OggMarkerList = std::vector<OggPositionMarker>;

struct SOggChannel {
    COggThread* owner = nullptr;
    // The decoder library, from the decoder's first opening on: the calls below go through it.
    const VorbisLibrary* vorbis = nullptr;
    OggVorbis_File decoder{};
    vorbis_info* streamInfo = nullptr;
    uint8_t* decodeArea = nullptr;
    uint8_t* halves[2] = {nullptr, nullptr};
    int32_t nextHalf = 0;
    int32_t deviceBuffers[2] = {0, 0};
    int32_t deviceSource = -1;
    int32_t voice = -1;
    AudioAsset* asset = nullptr;
    AudioNoise* instance = nullptr;
    uint32_t readPosition = 0;
    int32_t streamState = OGG_STREAM_CLOSED;
    bool loop = false;
    int32_t startOffset = 0;  // ms
    int64_t decodePosition = 0;
    int64_t totalLength = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    std::deque<OggMarkerList> positionMarkers;
    bool buffersCreated = false;
    bool active = false;
    OggPlayStatus status = OggPlayStatus::Stopped;
    std::deque<uint8_t> commands;
    uint64_t commandsThisPass = 0;
    AudioAsset* pendingAsset = nullptr;
    AudioNoise* pendingInstance = nullptr;
    int32_t listenerMask = 0;
    int32_t pendingStartOffset = 0;  // ms
    float pendingStartSeconds = 0.0f;
    // The instance's loop points (seconds) for the next priming; the stream thread never reads
    // the instance record itself.
    double pendingLoopStart = 0.0;
    double pendingLoopEnd = 0.0;
    // Sync-group tracks only.
    float previousGain = 1.0f;
    int64_t trackPosition = 0;
    int64_t trackLength = INT64_MAX;

    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Takes the device source (-1 for none), makes the two device buffers and the decode area.
    void Init(int32_t source);

    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    void SetLoop(bool flag);
    int64_t GetLoopEnd() const { return loopEnd > 0 ? loopEnd : totalLength; }
    bool InLoopRange(int64_t position) const { return loopStart <= position && position < loopEnd; }
    bool IsOpen() const {
        return streamState >= OGG_STREAM_OPENING && streamState <= OGG_STREAM_PLAYING_LOOPED;
    }
    // Opens the decoder on a source read through callbacks, opening the decoder library first: the
    // decoder's result (0 when open), or kOggNoDecoderLibrary with the loader's reason in the log.
    int OpenDecoder(void* source, const ov_callbacks& callbacks);
    // The decoder's calls (the library's ov_ functions of the same names). On a decoder never opened
    // they answer as the library does on a closed one: OV_EINVAL, and no stream info.
    vorbis_info* Info();
    long Read(char* into, int bytes, int* section);
    ogg_int64_t PcmTotal();
    ogg_int64_t PcmTell();
    int PcmSeek(ogg_int64_t frame);
    ogg_int64_t TimeTotal();
    int TimeSeek(ogg_int64_t ms);
    // Channels, rate and duration of the open stream into the asset.
    void ReadStreamInfo();
    // Closes the decoder (dropping the stream info first) and marks the stream closed.
    void ClearDecoder();
};

// Text of a decoder result code.
const char* ogg_error_text(int code);

// File-open handlers (also used by the sync groups and the asset probe).
void ogg_open_file_stream(void* file, void* channel);
void ogg_open_file_failed(void* channel);
void ogg_thread_file_opened(void* file, void* channel);

// Reads an asset's sample rate, channels and duration from its Ogg header (calling thread).
void ogg_read_asset_info(AudioAsset* asset);

// Device format of a decoded stream: mono 16-bit for one channel, else stereo 16-bit.
int32_t Ogg_FormatForChannels(int32_t channels);
