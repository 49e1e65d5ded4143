// The compressed-sound player: decode-on-load Ogg sounds, the pool of stream threads that
// play every other Ogg sound, and the sync groups. It routes each operation on an Ogg-played
// instance or a sync group to its thread, channel or group; the threads and groups themselves
// do the decoding.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/audio/stream/ogg_channel.h"

struct AudioAsset;
struct AudioNoise;
class COggThread;
class COggSyncGroup;
struct SOggChannel;

// One track row of the sync-group debug record (48 bytes, filled for the debug display).
struct SyncGroupDebugTrack {
    int32_t trackIndex;
    const char* assetName;  // "NULL" without asset
    int32_t channels;       // 1 without asset
    int32_t sampleRate;     // 44100 without asset
    int64_t streamLength;   // frames of the whole stream while the group source has run, else 0
    int64_t trackLength;    // the track's own length field
    bool muted;             // the asset's gain is exactly 0
};

// A device source's state as the debug records give it.
enum class SourceDebugState : int32_t { Initial = 0, Playing = 1, Paused = 2, Stopped = 3 };

struct SyncGroupDebugInfo {
    int32_t slotCount;
    int32_t group;
    SourceDebugState state;
    int64_t position;
    int32_t buffersQueued;
    int32_t restarts;
    float bufferProgress;
    int32_t trackCount;
    SyncGroupDebugTrack* tracks;  // supplied by the caller, one per track
};

// Decodes the asset's whole in-memory Ogg data into a new device buffer; 0 on failure.
int32_t DecompressOgg(AudioAsset* asset);

class COggAudio {
  public:
    COggAudio();
    ~COggAudio();

    COggThread* threads = nullptr;           // thread count records
    std::vector<COggSyncGroup*> syncGroups;  // index = handle; null = empty slot
    int32_t threadCount = 0;
    int32_t streamVoices = 0;
    int32_t debugSyncGroup = 0;

    void Init(int32_t threadCount, int32_t voices);
    void Shutdown();

    static void ReadStreamInfo(AudioAsset* asset);
    int32_t PlaySound(AudioAsset* asset, AudioNoise* noise, int32_t syncGroup);
    OggPlayStatus GetChannelState(int32_t voice);
    // The voice's thread (started when needed) and its channel row; null when it cannot start.
    COggThread* GetThreadForVoice(int32_t voice, int32_t* row);
    SOggChannel* FindChannel(int32_t voice, int32_t syncGroup);

    void SetChannelPosition(int32_t voice, float seconds);
    void SetChannelLoopStart(int32_t voice, double seconds);
    void SetChannelLoopEnd(int32_t voice, double seconds);
    void SetChannelLoopState(int32_t voice, bool loop);
    void StopChannel(int32_t voice);

    int32_t CreateSyncGroup(bool loop);
    void DestroySyncGroup(int32_t handle);
    void StartSyncGroup(int32_t handle);
    void StopSyncGroup(int32_t handle);
    void PauseSyncGroup(int32_t handle);
    void ResumeSyncGroup(int32_t handle);
    bool SyncGroupIsPlaying(int32_t handle);
    bool SyncGroupIsPaused(int32_t handle);
    int32_t GetSyncGroupSampleRate(int32_t handle);
    int32_t GetSyncGroupChannels(int32_t handle);
    // The group in the slot, or null when the handle names nothing.
    COggSyncGroup* GetSyncGroup(int32_t handle) const;

    void SetDebugSyncGroup(int32_t index) { debugSyncGroup = index; }
    int32_t GetDebugTrackCount();
    int32_t SyncGroupDebugGetInfo(SyncGroupDebugInfo* record);

    // Per-tick upkeep over the noise list.
    void Update(std::vector<AudioNoise*>& noises);

  private:
    bool StartThread(int32_t t);
};

extern COggAudio g_OggAudio;

float GetSyncGroupTrackPos(int32_t handle);
int32_t SyncGroupDebugGetInfo(SyncGroupDebugInfo* record);

// Pause and resume of an Ogg-played instance (the source first, then the channel).
void Pause_Sound(int32_t voice);
void Resume_Sound(int32_t voice, AudioNoise* noise);
