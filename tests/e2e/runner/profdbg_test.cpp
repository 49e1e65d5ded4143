// The profiler and the debugger link in a running game made of bytecode: nested script calls timed
// into the "-profiledump" report, and a test client talking to the link over loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "tests/e2e/debug_client.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace e2e_profdbg {

namespace {

// Step: n += 1; bc_outer(); bc_outer(); draw_texture_flush();
const char* kStep = R"(
    push.v self.n
    push.i 1
    add.i.v
    pop.v.v self.n
    call.i bc_outer 0
    popz.v
    call.i bc_outer 0
    popz.v
    call.i draw_texture_flush 0
    popz.v
    exit.i
)";
// bc_outer(): return bc_inner() + 1
const char* kOuter = R"(
    call.i bc_inner 0
    push.i 1
    add.i.v
    ret.v
)";
// bc_inner(): return max(1, 2)
const char* kInner = R"(
    push.i 2
    conv.i.v
    push.i 1
    conv.i.v
    call.i max 2
    ret.v
)";
// Create: n = 0
const char* kCreate = R"(
    push.i 0
    conv.i.v
    pop.v.v self.n
    exit.i
)";

E2EOptions NestedCallsGame() {
    return debug_client::BytecodeProbeGame("e2e profdbg",
                                           {{"bc_create", kCreate, 0, 0},
                                            {"bc_step", kStep, 0, 0},
                                            {"bc_outer", kOuter, 0, 0},
                                            {"bc_inner", kInner, 0, 0}},
                                           {"bc_outer", "bc_inner"});
}

// The report's line for a name: its three figures.
bool ReportLine(const std::string& report, const std::string& name, double* perFrame, double* perCall,
                double* callsPerFrame) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        std::istringstream fields(line.substr(name.size()));
        fields >> *perFrame >> *perCall >> *callsPerFrame;
        return true;
    }
    return false;
}

TEST(ProfilerE2E, TheProfileDumpReportsNestedScriptCallsPerFrame) {
    E2EOptions options = NestedCallsGame();
    const std::string dumpName = "profile_report.txt";
    options.arguments = {"-profiledump", dumpName, "0"};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(4), 4);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "n"), 4);
    // A bare file name goes into the save area; the report is written when the game ends.
    harness->EndPass();
    std::string report;
    ASSERT_TRUE(harness->ReadSavedFile(dumpName, &report));
    EXPECT_NE(report.find("Frame Count:"), std::string::npos);
    double perFrame = 0, perCall = 0, calls = 0;
    ASSERT_TRUE(ReportLine(report, "bc_step", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 1.0);
    ASSERT_TRUE(ReportLine(report, "bc_outer", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "bc_inner", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "max", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 2.0);
    ASSERT_TRUE(ReportLine(report, "[DoAStep]", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 1.0);
    ASSERT_TRUE(ReportLine(report, "[HandleStep]", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 3.0);  // begin, normal and end step stages
    ASSERT_TRUE(ReportLine(report, "[HandleCollision]", &perFrame, &perCall, &calls)) << report;
    EXPECT_DOUBLE_EQ(calls, 1.0);
}

}  // namespace

namespace {

TEST(ProfilerE2E, TraceSwitchesNameEachRunAndListTheBytecode) {
    E2EOptions options = NestedCallsGame();
    options.arguments = {"-trace", "-vmtrace"};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_TRUE(harness->ConsoleHas("script = bc_step"));
    EXPECT_TRUE(harness->ConsoleHas("script call = bc_outer"));
    // The listing of bc_step: its store into n and its calls of the script ids.
    EXPECT_TRUE(harness->ConsoleHas("pop.v.v   $n$"));
    EXPECT_TRUE(harness->ConsoleHas("call.i    100000"));
}

}  // namespace

// ---- the debugger link -----------------------------------------------------------------------------

namespace {

using namespace debug_client;

// The value of variable `id` in an instance answer (command 7, one id), NaN when absent.
double InstanceVariable(const std::vector<uint8_t>& answer, int32_t* instanceId, int32_t variableId) {
    PacketReader r(answer.data(), answer.size());
    r.Skip(12);
    if (r.U32() != 1) return NAN;
    *instanceId = r.S32();
    if (r.U32() != 1) return NAN;
    r.Skip(320);
    r.U32();  // sequence_instance: undefined
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        int32_t id = r.S32();
        std::string name;
        if (id == -1) r.String(&name);
        const uint32_t kind = r.U32();
        if ((kind & 0xFFFFFF) == 0 && id == variableId) return r.F64();
        if ((kind & 0xFFFFFF) == 0 || (kind & 0xFFFFFF) == 13) r.Skip(8);
    }
    return NAN;
}

TEST(DebuggerE2E, AClientOverLoopbackStopsTheGameAtABreakpointReadsItAndLetsItGo) {
    auto harness = StartWithLink(NestedCallsGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    const int port = Debug_ListeningPort();
    ASSERT_GT(port, 0);
    TestClient client(port);
    ASSERT_TRUE(client.Connected());

    client.Send(2);
    ASSERT_EQ(harness->RunFrames(2), 2);
    EXPECT_TRUE(harness->ConsoleHas("Debugger connected"));
    const GameDataAnswer game = ReadGameData(client.Receive());
    ASSERT_TRUE(game.ok);
    EXPECT_EQ(game.objectName, "obj_probe");
    EXPECT_EQ(game.scripts, (std::vector<std::string>{"bc_outer", "bc_inner"}));
    ASSERT_NE(game.stepCode, 0u);

    // A breakpoint on the Step event's first instruction; a wild address is refused.
    client.Send(9, BreakpointRequest(game.stepCode, true));
    client.Send(9, BreakpointRequest(0x1000, true));
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const double before = harness->InstanceReal(probe, "n");

    // The IDE's side runs beside the game, which stops inside the next frame's Step event.
    bool sawPause = false;
    double seenN = NAN;
    int32_t seenId = -1;
    std::thread ide([&] {
        sawPause = StatusUntilPaused(client);
        if (!sawPause) return;
        PacketWriter ids;
        ids.WriteU32(1);
        ids.WriteS32(100001);
        client.Send(7, ids);
        seenN = InstanceVariable(client.Receive(), &seenId, 100000);
        RemoveBreakpointAndResume(client, game.stepCode);
    });
    ASSERT_EQ(harness->RunFrames(3), 3);
    ide.join();
    EXPECT_TRUE(sawPause);
    EXPECT_TRUE(harness->ConsoleHas("Debugger breakpoint at 1000 refused"));
    EXPECT_EQ(seenId, 100001);
    // The breakpoint is patched in at the end of the first frame; the second frame's Step event is
    // held before its first instruction, when n had moved on once.
    EXPECT_EQ(seenN, before + 1);
    EXPECT_EQ(harness->InstanceReal(probe, "n"), before + 3);

    // The frames since queued their texture flushes for the IDE.
    client.Send(1, StatusRequest());
    ASSERT_EQ(harness->RunFrames(1), 1);
    EXPECT_GE(QueuedLines(client.Receive(), "Flushed all textures"), 3);
}

TEST(DebuggerE2E, APacketWithABadHeaderDropsTheClientAndTheGameRunsOn) {
    auto harness = StartWithLink(NestedCallsGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    PacketWriter bad;
    bad.WriteU32(kDebugPacketTag);
    bad.WriteU32(kDebugPacketHeaderTag);
    bad.WriteU32(0xFFFFFFF0u);  // a length past any limit
    bad.WriteU32(1);
    client.SendRaw(bad.Bytes());
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_TRUE(client.Closed());
    EXPECT_TRUE(harness->ConsoleHas("Debugger packet refused"));
    EXPECT_TRUE(harness->ConsoleHas("Debugger disconnected"));
    // A new client is taken after the first one went.
    TestClient again(Debug_ListeningPort());
    again.Send(15);
    ASSERT_EQ(harness->RunFrames(2), 2);
    const std::vector<uint8_t> ping = again.Receive();
    ASSERT_EQ(ping.size(), 16u);
    int32_t selected = 0;
    std::memcpy(&selected, ping.data() + 12, 4);
    EXPECT_EQ(selected, -1);
}

TEST(DebuggerE2E, APeerThatDoesNotIdentifyItselfIsGreetedAndDropped) {
    auto harness = StartWithLink(NestedCallsGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(Debug_ListeningPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A debugger packet straight away, with no identification first.
    PacketWriter status;
    status.WriteU32(kDebugPacketTag);
    status.WriteU32(kDebugPacketHeaderTag);
    status.WriteU32(16);
    status.WriteU32(15);
    for (int i = 0; i < 2; ++i) ::send(fd, status.Bytes().data(), status.Size(), MSG_NOSIGNAL);
    ASSERT_EQ(harness->RunFrames(3), 3);
    // The greeting came, then the connection closed; nothing was answered.
    char got[64];
    size_t total = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        const ssize_t n = ::recv(fd, got + total, sizeof got - total, 0);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    EXPECT_EQ(total, 18u);
    EXPECT_STREQ(got, "ZorvantNetHello01");
    EXPECT_TRUE(harness->ConsoleHas("ERROR: login failed"));
    EXPECT_FALSE(harness->ConsoleHas("Debugger connected"));
    EXPECT_FALSE(Debug_IsDebuggerConnected());
}

}  // namespace

// The step probe game with a debug build's header, listening for the IDE on a free port; null when
// it did not start.
std::unique_ptr<E2EHarness> StartProbeForTheIde() {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.releaseFlag = 0;
    E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
    options.arguments = {"-debuggerport", "0"};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    if (!harness->Start()) return nullptr;
    return harness;
}

TEST(DebuggerE2E, SavesAndAcceptedLoadsAreNoticedToTheIde) {
    std::unique_ptr<E2EHarness> harness = StartProbeForTheIde();
    ASSERT_TRUE(harness);
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) {
        Call(self, "game_save", {Val("slot.dat")});
        Call(self, "game_load", {Val("slot.dat")});
        // Not found: no notice.
        Call(self, "game_load", {Val("missing.dat")});
    }));
    harness->RunFrames(1);
    client.Send(1, StatusRequest());
    ASSERT_EQ(harness->RunFrames(1), 1);
    const std::vector<uint8_t> status = client.Receive();
    constexpr uint16_t kNotice = 2;
    EXPECT_EQ(QueuedLines(status, "Save game", kNotice), 1);
    EXPECT_EQ(QueuedLines(status, "Load game", kNotice), 1);
}

TEST(DebuggerE2E, AScriptRestartIsNoticedToTheIdeOnce) {
    std::unique_ptr<E2EHarness> harness = StartProbeForTheIde();
    ASSERT_TRUE(harness);
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(StepProbe_Run(*harness, [](CInstance* self) { Call(self, "game_restart"); }));
    harness->RunFrames(1);
    client.Send(1, StatusRequest());
    ASSERT_EQ(harness->RunFrames(1), 1);
    const std::vector<uint8_t> status = client.Receive();
    EXPECT_EQ(QueuedLines(status, "Game restarted", 2), 1);
}

}  // namespace e2e_profdbg
