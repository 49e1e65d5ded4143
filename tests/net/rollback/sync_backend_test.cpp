// The sync store, the checksum, the game input record, the local backends and the state check, over
// a listener whose "game" is one counter: saving writes it, loading puts it back, advancing adds the
// frame's input to it (and, when told, something from outside the state).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/net/rollback/backend.h"
#include "runner/net/rollback/state_stream.h"
#include "platform/window/window.h"
#include "runner/net/rollback/sync.h"
#include "tests/fuzz/rollback_state_fuzz_body.h"

namespace test_net_sync_backend {

namespace {

int g_exitCode = -1;
void RecordExit(int code) {
    g_exitCode = code;
}

class CounterGame : public SessionListener {
  public:
    bool SaveState(std::vector<uint8_t>* state, std::vector<int32_t>* ids) override {
        if (failSaves) return false;
        state->resize(sizeof counter);
        std::memcpy(state->data(), &counter, sizeof counter);
        ids->assign({0});
        ++saves;
        return true;
    }
    bool CompressState(const uint8_t*, size_t, std::vector<uint8_t>*) override { return false; }
    bool DecompressState(const uint8_t*, size_t, std::vector<uint8_t>*) override { return false; }
    bool LoadState(const uint8_t* bytes, size_t size, const std::vector<int32_t>*) override {
        if (size != sizeof counter) return false;
        std::memcpy(&counter, bytes, sizeof counter);
        ++loads;
        return true;
    }
    bool LogState(const char* label, const uint8_t*, size_t) override {
        logged.push_back(label);
        return false;
    }
    bool CompareStates(const uint8_t*, size_t, const uint8_t*, size_t) override {
        ++compares;
        return true;
    }
    // One simulated frame: the inputs of every player are added to the counter.
    bool AdvanceFrame() override {
        std::vector<uint8_t> inputs(static_cast<size_t>(players * inputSize));
        int32_t flags = 0;
        if (backend->SyncInput(inputs.data(), static_cast<int32_t>(inputs.size()), &flags) != 0) return false;
        lastInputs = inputs;
        for (uint8_t b : inputs) counter += b;
        counter += outside++ * (chaotic ? 1 : 0);
        backend->AdvanceFrame();
        return true;
    }
    bool OnEvent(const RollbackEvent& event) override {
        events.push_back(event.code);
        lastEvent = event;
        return true;
    }
    bool CheckReady() override { return true; }

    Backend* backend = nullptr;
    int32_t players = 1, inputSize = 2;
    int64_t counter = 0;
    int64_t outside = 0;
    bool chaotic = false;
    bool failSaves = false;
    int saves = 0, loads = 0, compares = 0;
    std::vector<int32_t> events;
    RollbackEvent lastEvent;
    std::vector<std::string> logged;
    std::vector<uint8_t> lastInputs;
};

TEST(RollbackSync, ChecksumMatchesKnownValues) {
    EXPECT_EQ(Sync_Checksum(reinterpret_cast<const uint8_t*>("abc"), 3), 0xC52562C4u);
    EXPECT_EQ(Sync_Checksum(nullptr, 0), 0xFFFFFFFFu);
    // Blocks of 360 words fold their sums: 722 bytes of 0xFF differ from 720 bytes plus one word.
    std::vector<uint8_t> ones(722, 0xFF);
    EXPECT_NE(Sync_Checksum(ones.data(), 720), Sync_Checksum(ones.data(), 722));
}

TEST(RollbackSync, GameInputKeepsThirtyBytesAndStopsBeyond) {
    g_exitCode = -1;
    g_RollbackSyncHooks.exit = RecordExit;
    uint8_t bytes[31];
    for (int i = 0; i < 31; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    GameInput input;
    input.Init(bytes, 30);
    EXPECT_EQ(input.size, 30);
    EXPECT_EQ(std::memcmp(input.bits, bytes, 30), 0);
    EXPECT_EQ(g_exitCode, -1);
    std::string caption, text;
    OsWindow_SetMessageBoxHook([&](const std::string& c, const std::string& t) {
        caption = c;
        text = t;
        return 0;
    });
    input.Init(bytes, 31);
    OsWindow_SetMessageBoxHook(nullptr);
    EXPECT_NE(g_exitCode, -1);
    EXPECT_NE(g_exitCode, 0);  // a failed assertion ends the process with a failure code
    EXPECT_EQ(input.size, 30);
    // The stop shows its text in a message box.
    EXPECT_EQ(caption, "GGPO Assertion Failed");
    EXPECT_EQ(text.rfind("Assertion: new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS @ ", 0), 0u)
        << text;
    EXPECT_NE(text.find(" (pid:" + std::to_string(getpid()) + ")"), std::string::npos) << text;
    g_RollbackSyncHooks.exit = std::exit;
}

TEST(RollbackSync, StoreKeepsTheLastTwentyTwoFrames) {
    g_exitCode = -1;
    g_RollbackSyncHooks.exit = RecordExit;
    CounterGame game;
    Sync sync;
    SyncConfig config;
    config.listener = &game;
    sync.Init(config);
    EXPECT_EQ(sync.QueueCount(), 0u);
    for (int f = 0; f < 23; ++f) {
        game.counter = 100 + f;
        if (f == 0)
            sync.SaveCurrentFrame();
        else
            sync.IncrementFrame();
    }
    EXPECT_EQ(sync.Slot(0).frame, 22);  // frame 22 replaced frame 0
    EXPECT_EQ(sync.Slot(21).frame, 21);
    EXPECT_TRUE(sync.LoadFrame(5));
    EXPECT_EQ(game.counter, 105);
    EXPECT_EQ(sync.FrameCount(), 5);
    EXPECT_EQ(g_exitCode, -1);
    EXPECT_FALSE(sync.LoadFrame(0));  // gone: the store stops with an assertion
    EXPECT_EQ(g_exitCode, 1);
    g_RollbackSyncHooks.exit = std::exit;

    // A failed save leaves its slot empty; it is neither checksummed nor loaded.
    game.failSaves = true;
    sync.IncrementFrame();
    EXPECT_FALSE(sync.GetLastSavedFrame().hasState);
    const int loads = game.loads;
    EXPECT_FALSE(sync.LoadFrame(6));
    EXPECT_EQ(game.loads, loads);
}

TEST(RollbackBackends, SinglePlayerStartsOnIdleAndCombinesInputs) {
    CounterGame game;
    SinglePlayerBackend backend(&game, false, false);
    int32_t handle = -1;
    EXPECT_EQ(backend.AddPlayer({0, 2}, &handle), RollbackResult_PlayerOutOfRange);
    EXPECT_EQ(backend.AddPlayer({0, 1}, &handle), RollbackResult_Ok);
    const uint8_t a[2] = {1, 0}, b[2] = {2, 4};
    EXPECT_EQ(backend.AddLocalInput(0, a, 2), RollbackResult_NotRunning);
    backend.Idle();
    EXPECT_EQ(game.events, std::vector<int32_t>{1003});
    backend.Idle();
    EXPECT_EQ(game.events.size(), 1u);
    EXPECT_EQ(backend.AddLocalInput(0, a, 2), RollbackResult_Ok);
    EXPECT_EQ(backend.AddLocalInput(0, b, 2), RollbackResult_Ok);
    uint8_t out[2] = {};
    int32_t flags = -1;
    backend.SyncInput(out, 2, &flags);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(flags, 0);
    backend.AdvanceFrame();
    EXPECT_EQ(backend.GetConfirmedFrame(), 0);
    EXPECT_EQ(backend.SetPlayerPrefsFor(a, 2, 0), RollbackResult_Unsupported);
}

TEST(RollbackBackends, ManualStartAndPreferencesGateTheRunningEvent) {
    CounterGame game;
    SyncTestBackend backend(&game, 2, 2, true, true);
    backend.Idle();
    EXPECT_TRUE(game.events.empty());
    EXPECT_EQ(backend.StartGame(), RollbackResult_NotAllowedNow);
    std::vector<uint8_t> big(801, 1);
    EXPECT_EQ(backend.SetPlayerPrefsFor(big.data(), 801, 1), RollbackResult_PayloadTooLarge);
    EXPECT_EQ(backend.SetPlayerPrefsFor(big.data(), 800, 1), RollbackResult_Ok);
    EXPECT_EQ(game.lastEvent.code, 1014);
    EXPECT_EQ(game.lastEvent.a, 1);
    EXPECT_EQ(game.lastEvent.b, 800);
    backend.Idle();
    EXPECT_EQ(game.events.back(), 1014);  // still waiting for the start request
    EXPECT_EQ(backend.StartGame(), RollbackResult_Ok);
    backend.Idle();
    EXPECT_EQ(game.events.back(), 1003);
    EXPECT_EQ(backend.SetPlayerPrefs(big.data(), 10), RollbackResult_NotAllowedNow);
}

// Runs frames of a sync test as the session does: local input for player 0, then an advance.
void RunSyncTest(CounterGame& game, SyncTestBackend& backend, int frames) {
    game.backend = &backend;
    backend.Idle();
    const uint8_t local[2] = {1, 0};
    for (int f = 0; f < frames; ++f) {
        backend.AddLocalInput(0, local, 2);
        game.AdvanceFrame();
    }
}

TEST(RollbackBackends, SyncTestReSimulatesEveryFrameAndFindsOutsideState) {
    CounterGame game;
    game.players = 2;
    SyncTestBackend backend(&game, 2, 2, false, false);
    RunSyncTest(game, backend, 50);
    EXPECT_EQ(game.compares, 0);
    EXPECT_GE(game.loads, 48);  // one load per compared frame
    EXPECT_EQ(backend.GetConfirmedFrame(), 49);
    // Player 1's input comes from the C library's generator, player 0's from the local input.
    EXPECT_EQ(game.lastInputs[0], 1);

    CounterGame chaotic;
    chaotic.players = 1;
    chaotic.chaotic = true;
    SyncTestBackend other(&chaotic, 1, 2, false, false);
    RunSyncTest(chaotic, other, 10);
    EXPECT_GE(chaotic.compares, 8);
    ASSERT_GE(chaotic.logged.size(), 2u);
    EXPECT_EQ(chaotic.logged[0], "state-original.log");
    EXPECT_EQ(chaotic.logged[1], "state-rollback.log");
}

// A game whose state is a text: "abc" as first simulated, "abd" when simulated again.
class TextGame : public CounterGame {
  public:
    bool SaveState(std::vector<uint8_t>* state, std::vector<int32_t>* ids) override {
        const char* text = depth > 1 ? "abd" : "abc";
        state->assign(text, text + 3);
        ids->assign({0});
        return true;
    }
    bool LoadState(const uint8_t*, size_t, const std::vector<int32_t>*) override { return true; }
    bool AdvanceFrame() override {
        ++depth;
        const bool ok = CounterGame::AdvanceFrame();
        --depth;
        return ok;
    }
    int depth = 0;
};

// The checksums are signed 32-bit numbers; the report gives them in decimal as such.
TEST(RollbackBackends, SyncTestMismatchReportsSignedChecksums) {
    TextGame game;
    SyncTestBackend backend(&game, 1, 2, false, false);
    testing::internal::CaptureStderr();
    RunSyncTest(game, backend, 2);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Checksum for frame 2 does not match saved (-987340091 != -987405628)\n"),
              std::string::npos)
        << report;
}

TEST(RollbackBackends, RandomInputCanBeSwitchedOff) {
    CounterGame game;
    game.players = 2;
    SyncTestBackend backend(&game, 2, 2, false, false);
    backend.SetRandomInput(false);
    RunSyncTest(game, backend, 5);
    EXPECT_EQ(game.lastInputs, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(RollbackBackends, SessionHandleWithoutBackendAnswersNoSession) {
    RollbackSession session;
    int32_t handle = 0;
    EXPECT_EQ(session.Idle(), RollbackResult_NoSession);
    EXPECT_EQ(session.AddPlayer({0, 1}, &handle), RollbackResult_NoSession);
    EXPECT_EQ(session.GetConfirmedFrame(), -1);
}

TEST(RollbackConfig, SwitchesReadNumbersAndTrue) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"TRUE", true}, {"yes", false}, {"12", true}};
    for (const auto& [value, expected] : cases) {
        setenv("zv_rollback_switch", value, 1);
        EXPECT_EQ(Platform_GetConfigBool("zv_rollback_switch"), expected) << value;
    }
    unsetenv("zv_rollback_switch");
    EXPECT_FALSE(Platform_GetConfigBool("zv_rollback_switch"));
}

TEST(RollbackConfig, LogFileNamedByTheProcessReceivesSavedFrameLines) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zv_rollback_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    setenv("ggpo_log", "1", 1);
    setenv("ggpo_log_file", "TRUE", 1);
    Rollback_ResetLog();
    CounterGame game;
    Sync sync;
    SyncConfig config;
    config.listener = &game;
    sync.Init(config);
    sync.SaveCurrentFrame();
    Rollback_ResetLog();
    unsetenv("ggpo_log");
    unsetenv("ggpo_log_file");
    std::ifstream in(dir / ("log-" + std::to_string(getpid()) + ".log"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("=== Saved frame info 0 (size: 8  checksum: "), std::string::npos) << text;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

// ---- the state check -------------------------------------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(RollbackStreamCheck, RefusesWhatNoWriterProduces) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    RollbackByteWriter shared;
    shared.U32(2);  // an array holding itself
    shared.U8(0);
    shared.I32(0);
    shared.I32(1);
    shared.U32(2);
    shared.U8(1);
    shared.I32(0);
    RollbackByteWriter wrongKind;
    wrongKind.U32(2);  // an array whose element names it as a struct
    wrongKind.U8(0);
    wrongKind.I32(0);
    wrongKind.I32(1);
    wrongKind.U32(6);
    wrongKind.I32(0);
    wrongKind.I32(0);
    wrongKind.U8(1);
    wrongKind.I32(0);
    const Case cases[] = {
        {"real", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
        {"undefined", Bytes({5, 0, 0, 0}), true},
        {"cut real", Bytes({0, 0, 0, 0, 0, 0}), false},
        {"unknown kind", Bytes({99, 0, 0, 0}), false},
        {"vec3", Bytes({4, 0, 0, 0}), false},
        {"string without end", Bytes({1, 0, 0, 0, 'a', 'b'}), false},
        {"negative array length", Bytes({2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"huge array length", Bytes({2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0x7F}), false},
        {"unknown reference kind", Bytes({2, 0, 0, 0, 9}), false},
        {"back-reference to nothing", Bytes({2, 0, 0, 0, 1, 7, 0, 0, 0}), false},
        {"owner header on an array", Bytes({2, 0, 0, 0, 2}), false},
        {"weak reference object", Bytes({6, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0}), false},
        {"self-holding array", shared.Bytes(), true},
        {"back-reference of the wrong kind", wrongKind.Bytes(), false},
    };
    for (const Case& c : cases) {
        RollbackByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(RollbackStream_CheckValue(reader, 0), c.ok) << c.what;
    }
    // An instance position outside the saved list.
    RollbackByteWriter ref;
    ref.U32(15);
    ref.I32(3);
    ref.I32(0x4000001);
    RollbackByteReader three(ref.Bytes().data(), ref.Bytes().size());
    EXPECT_FALSE(RollbackStream_CheckValue(three, 3));
    RollbackByteReader unmapped(ref.Bytes().data(), ref.Bytes().size());
    EXPECT_TRUE(RollbackStream_CheckValue(unmapped, 0));
}

TEST(RollbackStreamCheck, FuzzCorpusEndsInsideItsBytes) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZV_ROLLBACK_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        RollbackStateFuzz_OneInput(bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace

}  // namespace test_net_sync_backend
