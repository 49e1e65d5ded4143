// The runner's single video player: one file at a time, decoded on a thread of the platform layer,
// its newest frame kept as 32-bit RGBA pixels for video_draw. Scripts open, pause, resume, seek, loop
// and close it; the frame body calls Video_Update once a frame, which handles the session's events,
// takes the frame that is due, applies the volume and carries a close through. Playback start and
// end reach the game as Social async events whose map holds "type" = "video_start" / "video_end".
#pragma once

#include <cstdint>
#include <string>

// Player states.
enum VideoPlayerState : int32_t {
    VIDEO_CREATED = 0,
    VIDEO_STARTING = 1,
    VIDEO_PLAYING = 2,
    VIDEO_STOPPED = 4,
    VIDEO_PAUSED = 5,
    VIDEO_CLOSE_REQUESTED = 6,
    VIDEO_CLOSING = 7,
    VIDEO_CLOSED = 8,
    VIDEO_RELEASED = 9,
};

void Video_Open(const std::string& path);
void Video_Pause();
void Video_Resume();
void Video_SeekTo(double milliseconds);
void Video_SetVolume(double volume);
double Video_GetVolume();
void Video_SetLoop(double x);
int32_t Video_IsLooping();
double Video_GetDuration();
double Video_GetPosition();
// 1 preparing, 2 playing, 3 paused, 0 closed (or no player).
int32_t Video_GetStatus();
int32_t Video_GetFormat();
uint32_t Video_GetWidth();
uint32_t Video_GetHeight();
// -1 without a player or once it has been released, else 0.
int32_t Video_IsClosed();
// Copies the newest frame (at most width x height x 4 bytes of it, none before the first); false
// without an open video.
bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height);
// True once the player holds a decoded frame (never for a file of sound alone).
bool Video_HasFrame();
// video_close: a playing or paused player is asked to close.
void Video_RequestClose();
void Video_Update();

// The video's sound goes out through the runner's audio, which installs these at start-up. They
// act on the one voice of the video: interleaved 16-bit stereo at the mixer's rate.
struct VideoSoundHooks {
    // The mixer's rate; 0 without audio output (audio switched off), and the video plays silently.
    int32_t (*rate)() = nullptr;
    bool (*open)() = nullptr;  // false when no voice can be had
    void (*write)(const int16_t* samples, int32_t frames) = nullptr;
    int64_t (*pending)() = nullptr;  // frames written and not yet mixed
    void (*setGain)(double gain) = nullptr;
    void (*pause)(bool paused) = nullptr;
    void (*flush)() = nullptr;  // drops what was written and not yet mixed
    void (*close)() = nullptr;
};
void Video_SetSoundHooks(const VideoSoundHooks& hooks);
const VideoSoundHooks& Video_SoundHooks();

// How long (microseconds) a frame waits for the decoder to reach the frame that is due before it
// goes on without it; tests raise it so that the frame shown never depends on thread timing.
void Video_SetDecodeWait(int64_t microseconds);
// Closes and frees the player at once (runner shutdown, tests).
void Video_Shutdown();

// The frame conversion of the sample sink, exposed for tests: YUY2 rows (stride bytes apart) into
// width x height RGBA pixels; stops where the sample ends, leaving the rest as it was.
void Video_ConvertYuy2(const uint8_t* sample, size_t length, int32_t stride, uint32_t width, uint32_t height,
                       uint8_t* rgba);
