// A sync group: one thread of its own decodes every track block by block and mixes the blocks,
// each with its own gain, into one 16-bit block for the group's single device source, so the
// tracks can never drift apart.
#pragma once

#include <cstdint>
#include <deque>

#include "runner/audio/base/base.h"
#include "runner/audio/stream/ogg_channel.h"
#include "runner/audio/stream/ogg_thread.h"

struct AudioAsset;

// Sync-group commands.
enum : int32_t {
    SYNC_CMD_START = 1,
    SYNC_CMD_STOP = 8,
    SYNC_CMD_PAUSE = 16,
    SYNC_CMD_RESUME = 32,
};

class COggSyncGroup {
  public:
    char errorText[2048] = {};
    bool errorFlag = false;
    bool failedFlag = false;
    bool quitFlag = false;
    bool startedFlag = false;
    SOggChannel* tracks = nullptr;
    int32_t trackCapacity = 0;
    int32_t trackCount = 0;
    int32_t groupIndex = -1;
    int64_t playedFrames = 0;
    int32_t restartCounter = 0;
    int32_t sampleRate = 0;
    int32_t format = 0;
    KKALMutex lock;
    KKALThread thread;
    OggPlayStatus state = OggPlayStatus::Stopped;
    std::deque<int32_t> commands;
    bool loop = false;
    uint8_t* mixMemory = nullptr;
    int16_t* mixHalves[2] = {nullptr, nullptr};
    int32_t deviceBuffers[2] = {0, 0};
    int32_t deviceSource = 0;
    int32_t nextHalf = 0;
    // Set by the thread while its source runs; a later restart of a starved source is counted.
    bool restartMark = false;

    COggSyncGroup() = default;
    ~COggSyncGroup();
    COggSyncGroup(const COggSyncGroup&) = delete;
    COggSyncGroup& operator=(const COggSyncGroup&) = delete;

    bool Create(int32_t index, int32_t capacity);
    void CleanUp();
    void AddTrack(AudioAsset* asset, int32_t* outTrack);
    OggPlayStatus GetState();
    void Play();
    void Stop();
    void Pause();
    void Resume();
    int64_t GetLongestTrackLength();
    bool ReportErrors();
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PushCommand(int32_t command);

    bool OpenTracks(int32_t count, bool loopTracks, int32_t startMs);
    int32_t DecodeTrack(SOggChannel* track, bool loopTrack);
    void MixBlock(const int16_t* samples, int32_t bytes, float g0, float g1);
    void DecodeTracks();
    void UpdatePosition();
    void ResetPositions();
    void CloseTracks();
};

// The group thread's body and one pass of it.
void ogg_sync_thread_func(void* group);
OggPass ogg_sync_thread_pass(COggSyncGroup* group);
