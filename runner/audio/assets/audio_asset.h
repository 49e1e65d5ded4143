#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/audio/assets/gain_ramp.h"

struct AudioNoise;
struct SoundAssetDesc;

// Handle ranges of the asset tables; sound instances start above kAudioInstanceHandleBase.
constexpr int32_t kAudioHandleRange = 100000;
constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioInstanceHandleBase = 400000;

// The library's record of one playable sound.
struct AudioAsset {
    std::string name;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    // A 32-bit byte length followed by that many bytes; owned by the runner.
    const uint8_t* data = nullptr;
    int32_t bufferId = 0;
    int32_t groupSlot = 0;
    int32_t deviceBuffer = -1;
    bool streamedFromFile = false;
    bool ogg = false;
    bool decodeOnLoad = false;
    bool removalPending = false;
    const uint8_t* oggData = nullptr;
    int32_t oggDataSize = 0;
    std::string path;
    // A streamed sound's stream thread fills these in when it opens the stream, while the main
    // thread may be reading them.
    std::atomic<float> duration{-1.0f};
    std::atomic<int32_t> sampleRate{0};
    std::atomic<int32_t> channels{1};
    float startPosition = 0.0f;
    int32_t group = 0;
    int32_t queueSampleWidth = 0;
    int32_t queueChannelLayout = 0;
    AudioNoise* queueInstance = nullptr;
    bool isQueue = false;
    bool reportPlayedBuffers = false;

    AudioAsset() = default;
    AudioAsset(const AudioAsset&) = delete;
    AudioAsset& operator=(const AudioAsset&) = delete;
    ~AudioAsset();

    // Sets the three storage flags from a data-file kind code (100 to 103; others mapped).
    void SetStorageKind(int32_t kind);

    // Sound data preparation (defined with the voice code).
    bool InitFromDesc(const SoundAssetDesc& desc);
    bool IsStreamed() const { return streamedFromFile || ogg; }
    double GetLoopStart() const { return loopStart; }
    double GetLoopEnd() const { return loopEnd; }
};

// The four asset tables. An empty slot is null. The data-file table keeps a parallel array of
// names (empty = free slot) and a name -> slot map.
struct AudioAssetTables {
    std::vector<AudioAsset*> assets;
    std::vector<std::string> names;
    std::unordered_map<std::string, int32_t> slotByName;
    std::vector<AudioAsset*> bufferSounds;
    std::vector<AudioAsset*> queues;
    std::vector<AudioAsset*> streams;
};

AudioAssetTables& Audio_GetAssetTables();
// Deletes every asset of every table and empties them (shutdown and tests).
void Audio_ClearAssetTables();

// Finds an asset by handle; none for a negative handle, an empty slot or a slot past the end
// (the last logs "invalid vector subscript" at level 3, except in the stream table).
AudioAsset* Audio_GetAsset(int32_t handle);
// The stream in a slot; none past the end, for an empty slot or while its removal is pending.
AudioAsset* Audio_GetStream(int32_t slot);
