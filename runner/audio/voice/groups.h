// Audio groups: the group record, the table, the load/unload state machine driven by the
// per-tick update, and the queues through which the runner learns that a group finished loading
// and that a group's file data may be freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/audio/assets/gain_ramp.h"

struct AudioAsset;
class KKALThread;

enum AudioGroupState : int32_t {
    AudioGroupState_Unloaded = 0,
    AudioGroupState_Loading = 1,
    AudioGroupState_Loaded = 2,
    AudioGroupState_Unloading = 3,
};

const char* AudioGroup_StateName(int32_t state);

class AudioGroup {
  public:
    AudioGroup(int32_t id, const char* name);
    ~AudioGroup();
    AudioGroup(const AudioGroup&) = delete;
    AudioGroup& operator=(const AudioGroup&) = delete;

    int32_t state = AudioGroupState_Unloaded;
    int32_t id;
    std::atomic<bool> finished{false};
    const void* data = nullptr;  // the group file data handed to the load; null when not loaded
    std::string name;
    std::unique_ptr<KKALThread> loaderThread;  // the last load's thread; empty when none
    std::vector<AudioAsset*> assets;
    // The assets the running loader prepares, copied at the load so that the loader never reads
    // lists the main thread may grow meanwhile (an asset added during the load prepares itself).
    std::vector<AudioAsset*> loadList;
    GainRamp gain{1.0f};

    void AddAsset(AudioAsset* asset);
    void SetGain(float gain, int32_t ms);
    float GetGain() const { return gain.Get(); }
    void SetState(int32_t newState);
    // Joins and releases the loader thread, if any.
    void JoinLoader();
};

class AudioGroupTable {
  public:
    AudioGroupTable() = default;
    ~AudioGroupTable();

    std::unordered_map<int32_t, std::unique_ptr<AudioGroup>> groups;
    int32_t nextId = 0;
    std::deque<int32_t> loadedQueue;
    std::deque<const void*> releaseQueue;

    AudioGroup* Create(const char* name);
    AudioGroup* Find(int32_t id) const;
    std::string GetName(int32_t id) const;
    double GetLoadProgress(int32_t id) const;
    bool IsLoaded(int32_t id) const;
    bool Load(int32_t id, const void* data);
    bool Unload(int32_t id);
    void Update();
    int32_t PopLoaded();
    const void* PopReleasedData();
    // Frees every group (shutdown); the counter and the loaded queue start over. The release queue
    // keeps its data, including the data of groups freed here, until the host pops it.
    void Clear();
};

extern AudioGroupTable g_AudioGroups;

// False while some active instance plays an asset of the group.
bool AudioGroup_IsIdle(int32_t id);
// Loader thread body: prepares the group's assets, then raises the finished flag.
void AudioGroup_LoaderThread(void* group);
