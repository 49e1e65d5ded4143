#include "runner/net/rollback/sync.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window/window.h"

RollbackSyncHooks g_RollbackSyncHooks;

// ---- game input ------------------------------------------------------------------------------------

void GameInput::Init(const uint8_t* bytes, int32_t newSize) {
    ROLLBACK_ASSERT(newSize, "new_size");
    ROLLBACK_ASSERT(newSize <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS,
                    "new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS");
    if (newSize <= 0 || newSize > kGameInputBytes) return;
    frame = -1;
    secondMarker = -1;
    size = newSize;
    std::memset(bits, 0, sizeof bits);
    if (bytes) std::memcpy(bits, bytes, static_cast<size_t>(newSize));
}

void InputQueue::Init(int32_t queueId, int32_t inputSize) {
    id = queueId;
    flag = 1;
    for (int32_t& m : markers) m = -1;
    counters[0] = counters[1] = 0;
    inputs.assign(128, GameInput{});
    for (GameInput& g : inputs) g.Init(nullptr, inputSize);
    prediction.Init(nullptr, inputSize);
}

// ---- store -----------------------------------------------------------------------------------------

void Sync::Init(const SyncConfig& config) {
    config_ = config;
    frameCount_ = 0;
    rollingBack_ = false;
    queues_.clear();
    for (int32_t i = 0; i < config.players; ++i) {
        queues_.emplace_back();
        queues_.back().Init(i, config.inputSize);
    }
}

void Sync::SaveCurrentFrame() {
    SavedFrame& slot = frames_[frameCount_ % kSlots];
    slot.state.clear();
    slot.savedIds.clear();
    slot.frame = frameCount_;
    slot.hasState = config_.listener && config_.listener->SaveState(&slot.state, &slot.savedIds);
    // A failed save leaves the slot empty: it is neither checksummed nor loaded.
    if (!slot.hasState) {
        slot.state.clear();
        slot.savedIds.clear();
    }
    slot.checksum = slot.hasState ? Sync_Checksum(slot.state.data(), slot.state.size()) : 0;
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", frameCount_,
                 static_cast<int32_t>(slot.state.size()), slot.checksum);
    lastSavedFrame_ = frameCount_;
}

void Sync::IncrementFrame() {
    ++frameCount_;
    SaveCurrentFrame();
}

const SavedFrame& Sync::GetLastSavedFrame() const {
    const int32_t f = lastSavedFrame_ < 0 ? 0 : lastSavedFrame_;
    return frames_[f % kSlots];
}

bool Sync::LoadFrame(int32_t frame) {
    if (frame < 0) return false;
    const SavedFrame& slot = frames_[frame % kSlots];
    ROLLBACK_ASSERT(slot.frame == frame, "state->frame == frame");
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame,
                 static_cast<int32_t>(slot.state.size()), slot.checksum);
    if (slot.frame != frame || !slot.hasState || slot.state.empty()) return false;
    config_.listener->LoadState(slot.state.data(), slot.state.size(), &slot.savedIds);
    frameCount_ = frame;
    lastSavedFrame_ = frame;
    return true;
}

uint32_t Sync_Checksum(const uint8_t* bytes, size_t size) {
    int32_t a = 65535, b = 65535;
    auto add = [](int32_t x, int32_t y) {
        return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
    };
    size_t words = size / 2;
    const uint8_t* p = bytes;
    while (words > 0) {
        const size_t block = words > 360 ? 360 : words;
        words -= block;
        for (size_t i = 0; i < block; ++i, p += 2) {
            const auto word = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            a = add(a, word);
            b = add(b, a);
        }
        a = add(a & 65535, a >> 16);
        b = add(b & 65535, b >> 16);
    }
    if (size & 1) {
        a = add(a, bytes[size - 1]);
        b = add(b, a);
    }
    const uint32_t high = static_cast<uint32_t>(b) & 0xFFFF0000u;
    const uint32_t low = static_cast<uint32_t>(b) << 16;
    return (high + low) | static_cast<uint32_t>(add(a >> 16, a & 65535));
}

// ---- configuration and log -------------------------------------------------------------------------

bool Platform_GetConfigBool(const char* name) {
    const char* raw = std::getenv(name);
    if (!raw) return false;
    char value[1024];
    std::snprintf(value, sizeof value, "%s", raw);
    if (std::strtol(value, nullptr, 10) != 0) return true;
    return strcasecmp(value, "true") == 0;
}

namespace {

struct LogState {
    bool read = false;
    bool enabled = false;
    FILE* file = nullptr;
    std::chrono::steady_clock::time_point start;
};
std::mutex g_logMutex;
LogState g_log;

}  // namespace

void Rollback_ResetLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log.file) std::fclose(g_log.file);
    g_log = LogState{};
}

void Rollback_Log(const char* format, ...) {
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (!g_log.read) {
            g_log.read = true;
            g_log.enabled = Platform_GetConfigBool("ggpo_log");
            g_log.start = std::chrono::steady_clock::now();
            if (g_log.enabled && Platform_GetConfigBool("ggpo_log_file")) {
                char name[64];
                std::snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
                g_log.file = std::fopen(name, "w");
            }
        }
    }
    if (!g_log.enabled) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_log.start)
            .count();
    FILE* out = g_log.file ? g_log.file : stdout;
    std::fprintf(out, "%d.%03d : ", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

void Rollback_AssertFailed(const char* expression, const char* file, int line) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line,
                  static_cast<int>(getpid()));
    Rollback_Log("%s\n\n\n\n", text);
    OsWindow_MessageBox("GGPO Assertion Failed", text);
    // A stopped program does not report success.
    g_RollbackSyncHooks.exit(1);
}
