// Rollback backends: the object that decides when the game runs, which inputs a frame gets and when
// frames are saved, loaded and compared. This runner has two, both local: single player (no rollback)
// and sync test (every frame is simulated again from the state saved before it and the checksums are
// compared). The runner reaches them only through the RollbackSession handle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/net/rollback/sync.h"

enum RollbackResult : int32_t {
    RollbackResult_Ok = 0,
    RollbackResult_NoSession = 1,
    RollbackResult_PlayerOutOfRange = 3,
    RollbackResult_Unsupported = 5,
    RollbackResult_NotRunning = 6,
    RollbackResult_NotAllowedNow = 11,
    RollbackResult_PayloadTooLarge = 14,
};

struct RollbackPlayer {
    int32_t type = 0;
    int32_t number = 1;
};

struct RollbackStatistics {
    int32_t unused = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual int32_t Idle() { return RollbackResult_Ok; }
    virtual int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) = 0;
    virtual int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) = 0;
    virtual int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) = 0;
    virtual int32_t AdvanceFrame() { return RollbackResult_Ok; }
    virtual int32_t SetFrameDelay(int32_t) { return RollbackResult_Unsupported; }
    virtual int32_t SetRandomInput(bool) { return RollbackResult_Unsupported; }
    virtual int32_t SyncOnFrame(bool) { return RollbackResult_Unsupported; }
    virtual int32_t StartGame() { return RollbackResult_Unsupported; }
    virtual int32_t SendChat(const char*, int32_t) { return RollbackResult_Unsupported; }
    virtual int32_t SetPlayerPrefsFor(const uint8_t*, int32_t, int32_t) { return RollbackResult_Unsupported; }
    virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t) { return RollbackResult_Unsupported; }
    virtual int32_t SetExtraLatency(int32_t) { return RollbackResult_Unsupported; }
    virtual int64_t GetConfirmedFrame() { return -1; }
    virtual void GetStatistics(RollbackStatistics*) {}
};

// What both local backends share: the running event once the start conditions hold, the start
// request, chat and the preferences events.
class LocalBackend : public Backend {
  public:
    LocalBackend(SessionListener* listener, bool manualStart, bool usePlayerPrefs)
        : listener_(listener), manualStart_(manualStart), usePlayerPrefs_(usePlayerPrefs) {}
    int32_t Idle() override;
    int32_t StartGame() override;
    int32_t SendChat(const char* text, int32_t recipient) override;
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t size) override { return PostPrefs(bytes, size, 0); }
    bool Running() const { return running_; }

  protected:
    int32_t PostPrefs(const uint8_t* bytes, int32_t size, int32_t player);

    SessionListener* listener_;
    bool running_ = false;
    bool manualStart_;
    bool usePlayerPrefs_;
    bool prefsSet_ = false;
    bool startRequested_ = false;
};

class SinglePlayerBackend : public LocalBackend {
  public:
    using LocalBackend::LocalBackend;
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SyncOnFrame(bool) override { return RollbackResult_Ok; }
    int64_t GetConfirmedFrame() override { return frame_; }

  private:
    int32_t frame_ = -1;
    GameInput input_;
};

class SyncTestBackend : public LocalBackend {
  public:
    SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                    bool usePlayerPrefs);
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SetRandomInput(bool flag) override {
        randomInput_ = flag;
        return RollbackResult_Ok;
    }
    int32_t SyncOnFrame(bool) override {
        syncMarker_ = sync_.FrameCount();
        return RollbackResult_Ok;
    }
    int32_t SetPlayerPrefsFor(const uint8_t* bytes, int32_t size, int32_t player) override {
        return PostPrefs(bytes, size, player);
    }
    int64_t GetConfirmedFrame() override;
    // A checksum mismatch asks for a debugger break; it happens only when a debugger is attached.
    static bool (*debuggerAttached)();

  private:
    struct SavedInfo {
        int32_t frame = 0;
        uint32_t checksum = 0;
        std::vector<uint8_t> state;
        std::vector<GameInput> inputs;
    };
    void DebugBreak();

    Sync sync_;
    int32_t players_;
    int32_t inputSize_;
    int32_t lastVerified_ = 0;
    int32_t syncMarker_ = -1;
    bool rollingBack_ = false;
    bool randomInput_ = true;
    std::vector<GameInput> current_;
    std::vector<GameInput> last_;
    SavedInfo saved_;
};

class RollbackSession {
  public:
    int32_t StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePlayerPrefs);
    int32_t StartSyncTest(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                          bool usePlayerPrefs);
    int32_t Idle();
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle);
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size);
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags);
    int32_t AdvanceFrame();
    int32_t SetFrameDelay(int32_t frames);
    int32_t SetRandomInput(bool flag);
    int32_t SyncOnFrame(bool fromRoomChange);
    int32_t StartGame();
    int32_t SendChat(const char* text, int32_t recipient);
    int32_t SetPlayerPrefsFor(const uint8_t* bytes, int32_t size, int32_t player);
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t size);
    int32_t SetExtraLatency(int32_t ms);
    int64_t GetConfirmedFrame();
    Backend* GetBackend() { return backend_.get(); }

  private:
    void Replace(std::unique_ptr<Backend> backend);
    std::unique_ptr<Backend> backend_;
    RollbackStatistics statistics_;
};
