#include "runner/net/rollback/backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

bool (*SyncTestBackend::debuggerAttached)() = nullptr;

// ---- shared local behaviour ---------------------------------------------------------------------------

int32_t LocalBackend::Idle() {
    if (!running_ && ((!manualStart_ && !usePlayerPrefs_) || startRequested_)) {
        RollbackEvent event;
        event.code = 1003;
        running_ = true;
        listener_->OnEvent(event);
    }
    return RollbackResult_Ok;
}

int32_t LocalBackend::StartGame() {
    if (usePlayerPrefs_ && !prefsSet_) return RollbackResult_NotAllowedNow;
    startRequested_ = true;
    return RollbackResult_Ok;
}

int32_t LocalBackend::SendChat(const char* text, int32_t recipient) {
    RollbackEvent event;
    event.code = 1013;
    event.a = 0;
    event.b = recipient;
    if (text) std::strncpy(reinterpret_cast<char*>(event.payload), text, 127);
    listener_->OnEvent(event);
    return RollbackResult_Ok;
}

int32_t LocalBackend::PostPrefs(const uint8_t* bytes, int32_t size, int32_t player) {
    if (!usePlayerPrefs_ || running_) return RollbackResult_NotAllowedNow;
    if (size < 0 || size > kRollbackPayloadBytes) return RollbackResult_PayloadTooLarge;
    RollbackEvent event;
    event.code = 1014;
    event.a = player;
    event.b = size;
    if (size > 0) std::memcpy(event.payload, bytes, static_cast<size_t>(size));
    listener_->OnEvent(event);
    prefsSet_ = true;
    return RollbackResult_Ok;
}

// ---- single player --------------------------------------------------------------------------------

int32_t SinglePlayerBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle) {
    if (player.number != 1) return RollbackResult_PlayerOutOfRange;
    *handle = 0;
    return RollbackResult_Ok;
}

int32_t SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t size) {
    if (!running_) return RollbackResult_NotRunning;
    const int32_t n = std::clamp(size, 0, kGameInputBytes);
    for (int32_t i = 0; i < n; ++i) input_.bits[i] |= bytes[i];
    return RollbackResult_Ok;
}

int32_t SinglePlayerBackend::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    std::memcpy(bytes, input_.bits, static_cast<size_t>(std::clamp(size, 0, kGameInputBytes)));
    *disconnectFlags = 0;
    return RollbackResult_Ok;
}

int32_t SinglePlayerBackend::AdvanceFrame() {
    ++frame_;
    std::memset(input_.bits, 0, sizeof input_.bits);
    return RollbackResult_Ok;
}

// ---- sync test ----------------------------------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize,
                                 bool manualStart, bool usePlayerPrefs)
    : LocalBackend(listener, manualStart, usePlayerPrefs),
      players_(players),
      inputSize_(std::clamp(inputSize, 1, kGameInputBytes)),
      current_(static_cast<size_t>(players)),
      last_(static_cast<size_t>(players)) {
    SyncConfig config;
    config.listener = listener;
    config.predictionFrames = 8;
    sync_.Init(config);
    for (GameInput& g : current_) g.Init(nullptr, inputSize_);
    for (GameInput& g : last_) g.Init(nullptr, inputSize_);
}

int32_t SyncTestBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle) {
    if (player.number < 1 || player.number > players_) return RollbackResult_PlayerOutOfRange;
    *handle = player.number - 1;
    return RollbackResult_Ok;
}

int32_t SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
    if (!running_) return RollbackResult_NotRunning;
    if (handle < 0 || handle >= players_) return RollbackResult_PlayerOutOfRange;
    const int32_t n = std::clamp(size, 0, kGameInputBytes);
    for (int32_t i = 0; i < n; ++i) current_[static_cast<size_t>(handle)].bits[i] |= bytes[i];
    return RollbackResult_Ok;
}

int32_t SyncTestBackend::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    const std::vector<GameInput>* source = &saved_.inputs;
    if (!rollingBack_) {
        if (sync_.FrameCount() == 0) sync_.SaveCurrentFrame();
        // The other players' inputs come from the C library's generator, never the game's.
        if (randomInput_ && players_ > 1)
            for (int32_t p = 1; p < players_; ++p)
                for (int32_t i = 0; i < inputSize_; ++i)
                    current_[static_cast<size_t>(p)].bits[i] = static_cast<uint8_t>(std::rand());
        source = &current_;
    }
    if (source->size() == static_cast<size_t>(players_)) last_ = *source;
    for (int32_t p = 0; p < players_; ++p) {
        const size_t at = static_cast<size_t>(p * inputSize_);
        if (at + static_cast<size_t>(inputSize_) > static_cast<size_t>(size)) break;
        std::memcpy(bytes + at, last_[static_cast<size_t>(p)].bits, static_cast<size_t>(inputSize_));
    }
    *disconnectFlags = 0;
    return RollbackResult_Ok;
}

int32_t SyncTestBackend::AdvanceFrame() {
    const int32_t f0 = sync_.FrameCount();
    sync_.IncrementFrame();
    const int32_t f = sync_.FrameCount();
    for (GameInput& g : current_) std::memset(g.bits, 0, sizeof g.bits);
    if (rollingBack_) return RollbackResult_Ok;

    const SavedFrame& last = sync_.GetLastSavedFrame();
    saved_.frame = f;
    saved_.inputs = last_;
    saved_.state = last.state;
    saved_.checksum = last.checksum;
    // Frames around a room change, and the first frame, are not compared.
    if (f0 == syncMarker_ || f0 == syncMarker_ + 1 || !last.hasState) {
        lastVerified_ = f;
        return RollbackResult_Ok;
    }
    if (f <= lastVerified_) return RollbackResult_Ok;

    if (!sync_.LoadFrame(lastVerified_)) {
        lastVerified_ = f;
        return RollbackResult_Ok;
    }
    rollingBack_ = true;
    listener_->AdvanceFrame();
    rollingBack_ = false;

    const SavedFrame& again = sync_.GetLastSavedFrame();
    if (saved_.frame != sync_.FrameCount()) {
        std::cerr << "Frame number " << sync_.FrameCount() << " does not match saved frame number "
                  << saved_.frame << "\n";
        DebugBreak();
    }
    if (saved_.checksum != again.checksum) {
        listener_->LogState("state-original.log", saved_.state.data(), saved_.state.size());
        listener_->LogState("state-rollback.log", again.state.data(), again.state.size());
        listener_->CompareStates(saved_.state.data(), saved_.state.size(), again.state.data(),
                                 again.state.size());
        // The store's checksums are signed 32-bit numbers.
        std::cerr << "Checksum for frame " << f << " does not match saved ("
                  << static_cast<int32_t>(again.checksum) << " != " << static_cast<int32_t>(saved_.checksum)
                  << ")\n";
        DebugBreak();
    }
    lastVerified_ = f;
    return RollbackResult_Ok;
}

int64_t SyncTestBackend::GetConfirmedFrame() {
    const int64_t frame = sync_.FrameCount() - (rollingBack_ ? 0 : 1);
    return frame < 0 ? 0 : frame;
}

void SyncTestBackend::DebugBreak() {
    // Without a debugger the report above is all; the run goes on with the next frame.
    if (debuggerAttached && debuggerAttached()) __builtin_trap();
}

// ---- session handle -----------------------------------------------------------------------------------

void RollbackSession::Replace(std::unique_ptr<Backend> backend) {
    std::unique_ptr<Backend> old = std::move(backend_);
    backend_ = std::move(backend);
    old.reset();
}

int32_t RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePlayerPrefs) {
    Replace(std::make_unique<SinglePlayerBackend>(listener, manualStart, usePlayerPrefs));
    return RollbackResult_Ok;
}

int32_t RollbackSession::StartSyncTest(SessionListener* listener, int32_t players, int32_t inputSize,
                                       bool manualStart, bool usePlayerPrefs) {
    Replace(std::make_unique<SyncTestBackend>(listener, players, inputSize, manualStart, usePlayerPrefs));
    return RollbackResult_Ok;
}

int32_t RollbackSession::Idle() {
    if (!backend_) return RollbackResult_NoSession;
    const int32_t r = backend_->Idle();
    if (backend_) backend_->GetStatistics(&statistics_);
    return r;
}

#define ROLLBACK_FORWARD(call) return backend_ ? backend_->call : RollbackResult_NoSession

int32_t RollbackSession::AddPlayer(const RollbackPlayer& player, int32_t* handle) {
    ROLLBACK_FORWARD(AddPlayer(player, handle));
}
int32_t RollbackSession::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
    ROLLBACK_FORWARD(AddLocalInput(handle, bytes, size));
}
int32_t RollbackSession::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) {
    ROLLBACK_FORWARD(SyncInput(bytes, size, disconnectFlags));
}
int32_t RollbackSession::AdvanceFrame() {
    ROLLBACK_FORWARD(AdvanceFrame());
}
int32_t RollbackSession::SetFrameDelay(int32_t frames) {
    ROLLBACK_FORWARD(SetFrameDelay(frames));
}
int32_t RollbackSession::SetRandomInput(bool flag) {
    ROLLBACK_FORWARD(SetRandomInput(flag));
}
int32_t RollbackSession::SyncOnFrame(bool fromRoomChange) {
    ROLLBACK_FORWARD(SyncOnFrame(fromRoomChange));
}
int32_t RollbackSession::StartGame() {
    ROLLBACK_FORWARD(StartGame());
}
int32_t RollbackSession::SendChat(const char* text, int32_t recipient) {
    ROLLBACK_FORWARD(SendChat(text, recipient));
}
int32_t RollbackSession::SetPlayerPrefsFor(const uint8_t* bytes, int32_t size, int32_t player) {
    ROLLBACK_FORWARD(SetPlayerPrefsFor(bytes, size, player));
}
int32_t RollbackSession::SetPlayerPrefs(const uint8_t* bytes, int32_t size) {
    ROLLBACK_FORWARD(SetPlayerPrefs(bytes, size));
}
int32_t RollbackSession::SetExtraLatency(int32_t ms) {
    ROLLBACK_FORWARD(SetExtraLatency(ms));
}
int64_t RollbackSession::GetConfirmedFrame() {
    return backend_ ? backend_->GetConfirmedFrame() : -1;
}

#undef ROLLBACK_FORWARD
