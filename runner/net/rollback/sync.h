// The session's view of the game (SessionListener), the fixed-size game input record, the sync store
// that keeps the saved states of the last 22 frames with their checksums, the rollback log and the
// assertion stop these pieces share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int32_t GAMEINPUT_MAX_BYTES = 10;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 3;
constexpr int32_t kGameInputBytes = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;
// Bits of one player's input that one game input record holds.
constexpr int32_t kRollbackInputBitBudget = kGameInputBytes * 8;
constexpr int32_t kRollbackPayloadBytes = 800;

struct RollbackEvent {
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
    uint8_t payload[kRollbackPayloadBytes] = {};
};

class SessionListener {
  public:
    virtual ~SessionListener() = default;
    virtual bool SaveState(std::vector<uint8_t>* state, std::vector<int32_t>* savedIds) = 0;
    virtual bool CompressState(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out) = 0;
    virtual bool LoadState(const uint8_t* bytes, size_t size, const std::vector<int32_t>* savedIds) = 0;
    virtual bool DecompressState(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out) = 0;
    virtual bool LogState(const char* label, const uint8_t* bytes, size_t size) = 0;
    virtual bool CompareStates(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB) = 0;
    virtual bool AdvanceFrame() = 0;
    virtual bool OnEvent(const RollbackEvent& event) = 0;
    virtual bool CheckReady() = 0;
};

struct GameInput {
    int32_t frame = -1;
    int32_t secondMarker = -1;
    int32_t size = 0;
    uint8_t bits[kGameInputBytes] = {};

    void Init(const uint8_t* bytes, int32_t newSize);
};

struct InputQueue {
    int32_t id = -1;
    int32_t flag = 1;
    int32_t markers[5] = {-1, -1, -1, -1, -1};
    int32_t counters[2] = {};
    std::vector<GameInput> inputs;
    GameInput prediction;

    void Init(int32_t queueId, int32_t inputSize);
};

struct SyncConfig {
    SessionListener* listener = nullptr;
    int32_t predictionFrames = 8;
    int32_t players = 0;
    int32_t inputSize = 0;
};

struct SavedFrame {
    std::vector<uint8_t> state;
    std::vector<int32_t> savedIds;
    bool hasState = false;
    int32_t frame = 0;
    uint32_t checksum = 0;
};

class Sync {
  public:
    static constexpr int32_t kSlots = 22;

    void Init(const SyncConfig& config);
    void SaveCurrentFrame();
    void IncrementFrame();
    const SavedFrame& GetLastSavedFrame() const;
    // False when the slot holds no state (its save failed): nothing is loaded then.
    bool LoadFrame(int32_t frame);
    int32_t FrameCount() const { return frameCount_; }
    const SavedFrame& Slot(int32_t i) const { return frames_[i]; }
    size_t QueueCount() const { return queues_.size(); }

  private:
    SyncConfig config_;
    SavedFrame frames_[kSlots];
    int32_t lastSavedFrame_ = -1;
    int32_t frameCount_ = 0;
    bool rollingBack_ = false;
    std::vector<InputQueue> queues_;
};

uint32_t Sync_Checksum(const uint8_t* bytes, size_t size);

// True when the environment variable exists and reads as a non-zero decimal number or as "true".
bool Platform_GetConfigBool(const char* name);
void Rollback_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lets the log read its switches again (tests).
void Rollback_ResetLog();

// Where a failed assertion ends the process with a non-zero code (tests replace it).
struct RollbackSyncHooks {
    void (*exit)(int code) = std::exit;
};
extern RollbackSyncHooks g_RollbackSyncHooks;
void Rollback_AssertFailed(const char* expression, const char* file, int line);
// Stops the program with the given text of the condition when it does not hold.
#define ROLLBACK_ASSERT(expr, text) \
    ((expr) ? static_cast<void>(0) : Rollback_AssertFailed((text), __FILE__, __LINE__))
