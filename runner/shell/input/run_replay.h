// What a run reads besides the frame input, recorded beside the command-line input stream so that a
// whole run plays back the same: the random generator at start and the seed of every randomize, the
// clock scripts read (get_timer, current_time, the dates, fps, the frame's delta), the gamepads, the
// window's focus and size. It lives in a companion file, "<stream>.run", so that the stream keeps
// its plain frame blocks. Its header names the runner version, the stream's block size and the data
// file's digest; a playback of a recording made for something else is refused, saying which.
//
// One record per frame, plus record 0 for what start-up reads before the first frame. Each record
// ends with the world (random state, room, instances and where they stand) as the frame left it; a
// playback whose world differs stops with a non-zero exit status and a line saying what differs.
// The header also holds the window's size at the start, which a playback starts at.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The world as a frame leaves it: what a playback compares, and what its line names when they differ.
struct RunReplayInstance {
    int32_t id = 0, object = -1;
    float x = 0, y = 0;
};
struct RunReplayWorld {
    uint32_t random = 0;  // a check of the random generator's whole state
    int32_t room = -1;
    std::vector<RunReplayInstance> instances;  // the room's active instances, in their order
};

struct RunReplayHooks {
    // The data file in use (its digest goes into the header).
    const char* (*gameFile)() = nullptr;
    // The world at the end of a frame.
    void (*world)(RunReplayWorld* out) = nullptr;
    // Names for the divergence line (null: the number is shown).
    const char* (*roomName)(int32_t room) = nullptr;
    const char* (*objectName)(int32_t object) = nullptr;
    // Ends the game with the exit code (after the current frame).
    void (*endGame)(int32_t exitCode) = nullptr;
    // Gives an off-screen screen (a stand-in of any size) the recording's size; false for a real
    // screen, which keeps its own.
    bool (*takeScreenSize)(int32_t width, int32_t height) = nullptr;
};
void RunReplay_SetHooks(const RunReplayHooks& hooks);
const RunReplayHooks& RunReplay_Hooks();

// Opens the companion of the stream file: for recording, writes its header and starts record 0;
// for playback, reads it whole and checks it. False when a playback is refused (the reason is on the
// console and the game ends at its first frame). A playback without a companion plays the plain
// stream (nothing else is replayed) and answers true.
bool RunReplay_Open(const std::string& streamFile, bool playing, int64_t streamBlockSize);
// A playback that cannot play what it was given (its stream is missing, is no regular file, holds
// no frame or no whole frames): the line goes to the console and the game ends at its first frame, status 1.
void RunReplay_Refuse(const std::string& why);
// A recording that cannot be made (its file is missing a folder, is no regular file, is a file the
// runner reads): the line goes to the console and the game ends at its first frame, status 1.
void RunReplay_RefuseRecording(const std::string& why);
// A write of the recording failed (a full disk): the recording stops and the game ends, status 1.
void RunReplay_WriteFailed(const std::string& file, int error);
// Finishes the last record (recording) and closes.
void RunReplay_Close();
// Whether a run is being recorded or played back: work that other threads finish at their own pace
// is then waited for where it is asked for, so that the frame it ends in is the same in both.
bool RunReplay_Active();

// The start of a frame's body, before anything reads the clock: the previous record is finished
// (recording) or checked (playback), the next one begins. False when the playback is over (its
// records ran out, it diverged or was refused): the frame must not run, the game has been ended.
bool RunReplay_BeginFrame();
// The stream had no block left for this frame: the playback ends (exit status 0), or stops (status 1)
// when the companion still holds records of the recording.
void RunReplay_StreamRanOut(int64_t blocksPlayed);
// After the frame's gamepad poll while recording; in place of it while playing back.
void RunReplay_Gamepads();

// The clock scripts read: the live clock, or while recording or playing back the frame's stamp.
int64_t RunReplay_Microseconds();
double RunReplay_Fps(double live);
// Seconds since 1970 of the current date: live, or the first value read in this frame.
std::time_t RunReplay_UnixSeconds(std::time_t live);
// The seed randomize applies: live, or the recorded one.
uint32_t RunReplay_Seed(uint32_t live);
