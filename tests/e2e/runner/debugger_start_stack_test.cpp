// The debugger link at start-up and in the paused state: a runner that pings the IDE and waits for it
// before its first frame, and the call stack the IDE reads while the game is held inside nested
// script calls. Then the overlay's FlexPanel window, edited with scripted keys.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/codes.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/packet_buffer.h"
#include "runner/library/general/general.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/debug/overlay/flex_panel_probe.h"
#include "tests/e2e/debug_client.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/overlay_game.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace e2e_debugger_start_stack {

namespace {

using namespace debug_client;

// Step: n += 1; script_execute(cs_outer, 7);
const char* kStepHead = R"(
    push.v self.n
    push.i 1
    add.i.v
    pop.v.v self.n
    push.i 7
    conv.i.v
    push.i 100000
    conv.i.v
)";
const char* kStepCall = "    call.i script_execute 2\n";
const char* kStepTail = "    popz.v\n    exit.i\n";
// cs_outer(a): var k = 40; return cs_inner(a + 1);
const char* kOuterHead = R"(
    push.i 40
    conv.i.v
    pop.v.v local.k
    push.v arg.0
    push.i 1
    add.i.v
    call.i cs_inner 1
)";
const char* kOuterTail = "    ret.v\n";
// cs_inner(b): return b * 2;
const char* kInner = R"(
    push.v arg.0
    push.i 2
    mul.i.v
    ret.v
)";
const char* kCreate = "    push.i 0\n    conv.i.v\n    pop.v.v self.n\n    exit.i\n";

// The byte size of a piece of assembly: where the instruction after it starts.
uint32_t AssembledSize(const std::string& text) {
    std::vector<std::string> strings;
    BytecodeAssembly a;
    std::string why;
    EXPECT_TRUE(Zvpack_AssembleBytecode(text, &strings, &a, &why)) << why;
    return static_cast<uint32_t>(a.bytecode.size());
}

// One object whose Step event runs cs_outer through script_execute (a second interpreter), which
// calls cs_inner inside that interpreter.
E2EOptions NestedScriptsGame() {
    return BytecodeProbeGame("e2e debugger",
                             {{"cs_create", kCreate, 0, 0},
                              {"cs_step", std::string(kStepHead) + kStepCall + kStepTail, 0, 0},
                              {"cs_outer", std::string(kOuterHead) + kOuterTail, 1, 1},
                              {"cs_inner", kInner, 0, 1}},
                             {"cs_outer", "cs_inner"});
}

// A value record read as a number; NaN for kinds that are not numbers (their payload is skipped).
double ReadNumber(PacketReader& r) {
    switch (r.U32() & 0x0FFFFFFFu) {
        case 0:
        case 13:
            return r.F64();
        case 7:
            return r.S32();
        case 10:
            return static_cast<double>(static_cast<int64_t>(r.U64()));
        case 1: {
            std::string text;
            r.String(&text);
            return NAN;
        }
        case 2:
        case 3:
        case 15:
            r.U64();
            return NAN;
        case 6:
            r.U64();
            r.S32();
            return NAN;
        default:
            return NAN;
    }
}

// Self or other: an instance id, or -1 with an object value after it.
int32_t ReadSelf(PacketReader& r) {
    const int32_t id = r.S32();
    if (id == -1) ReadNumber(r);
    return id;
}

std::vector<double> ReadValues(PacketReader& r) {
    std::vector<double> values(r.U32());
    for (double& v : values) v = ReadNumber(r);
    return values;
}

// Locals: (key, value) pairs; the values.
std::vector<double> ReadMembers(PacketReader& r) {
    std::vector<double> values(r.U32());
    for (double& v : values) {
        r.S32();
        v = ReadNumber(r);
    }
    return values;
}

struct StackFrame {
    uint64_t code = 0;
    uint32_t pc = 0;
    int32_t self = 0, other = 0;
    std::vector<double> args, locals;
};

StackFrame ReadFrame(PacketReader& r) {
    StackFrame f;
    f.code = r.U64();
    f.pc = r.U32();
    f.self = ReadSelf(r);
    f.other = ReadSelf(r);
    f.args = ReadValues(r);
    f.locals = ReadMembers(r);
    return f;
}

// The start of a paused game-state answer (command 11): the held frame, then its call stack.
struct PausedAnswer {
    bool ok = false;
    StackFrame held;
    uint32_t callStackWord = 0;  // the argument count, or 0xFFFFFFFF when the stack was not asked for
    std::vector<double> args;
    std::vector<StackFrame> callers;
};

PausedAnswer ReadPausedState(const std::vector<uint8_t>& answer) {
    PausedAnswer a;
    PacketReader r(answer.data(), answer.size());
    if (r.U32() != kDebugPacketTag || r.U32() != answer.size() || r.U32() != 11 || r.U32() != 1) return a;
    r.Skip(4 + 8);  // memory figures
    a.held.code = r.U64();
    a.held.pc = r.U32();
    a.held.self = ReadSelf(r);
    a.held.other = ReadSelf(r);
    a.held.locals = ReadMembers(r);
    if (r.U32() != 0) return a;  // no instance record asked for
    a.callStackWord = r.U32();
    if (a.callStackWord != 0xFFFFFFFFu) {
        a.args.resize(a.callStackWord);
        for (double& v : a.args) v = ReadNumber(r);
        const uint32_t frames = r.U32();
        for (uint32_t i = 0; i < frames && !r.Failed(); ++i) a.callers.push_back(ReadFrame(r));
    }
    a.ok = !r.Failed();
    return a;
}

PacketWriter GameStateRequest(int32_t flags) {
    PacketWriter w;
    w.WriteS32(flags);
    return w;
}

TEST(DebuggerCallStackE2E, TheIdeReadsEveryCallingFrameWhileTheGameIsHeldInANestedScript) {
    auto harness = StartWithLink(NestedScriptsGame());
    ASSERT_NE(harness, nullptr) << GameData_LastError().message;
    TestClient client(Debug_ListeningPort());
    ASSERT_TRUE(client.Connected());
    client.Send(2);
    ASSERT_TRUE(harness->RunUntil([&] { return client.AnswerWaiting(); }, 10));
    const GameDataAnswer game = ReadGameData(client.Receive());
    ASSERT_TRUE(game.ok);
    ASSERT_EQ(game.scripts, (std::vector<std::string>{"cs_outer", "cs_inner"}));
    const uint64_t outerStart = game.scriptStarts[0], innerStart = game.scriptStarts[1];
    ASSERT_NE(innerStart, 0u);
    client.Send(9, BreakpointRequest(innerStart, true));
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const double before = harness->InstanceReal(probe, "n");

    // The IDE's side runs beside the game, which stops at cs_inner's first instruction.
    bool sawPause = false;
    PausedAnswer full, without;
    std::thread ide([&] {
        sawPause = StatusUntilPaused(client);
        if (!sawPause) return;
        client.Send(11, GameStateRequest(0x10 | 0x40));  // locals and the call stack
        full = ReadPausedState(client.Receive());
        client.Send(11, GameStateRequest(0));
        without = ReadPausedState(client.Receive());
        RemoveBreakpointAndResume(client, innerStart);
    });
    ASSERT_EQ(harness->RunFrames(3), 3);
    ide.join();
    ASSERT_TRUE(sawPause);
    ASSERT_TRUE(full.ok);

    // The held frame: cs_inner at its start, called with 7 + 1.
    EXPECT_EQ(full.held.code + full.held.pc, innerStart);
    EXPECT_EQ(full.held.self, 100001);
    EXPECT_EQ(full.held.other, 100001);
    EXPECT_EQ(full.args, (std::vector<double>{8}));

    // Its callers, innermost first: cs_outer inside script_execute's interpreter, held just after
    // its call of cs_inner with its argument and its local; then the Step event of the outer
    // interpreter, at its script_execute call, with no arguments.
    ASSERT_EQ(full.callers.size(), 2u);
    const StackFrame& outer = full.callers[0];
    EXPECT_EQ(outer.code, outerStart);
    EXPECT_EQ(outer.pc, AssembledSize(kOuterHead));
    EXPECT_EQ(outer.self, 100001);
    EXPECT_EQ(outer.args, (std::vector<double>{7}));
    EXPECT_EQ(outer.locals, (std::vector<double>{40}));
    const StackFrame& step = full.callers[1];
    EXPECT_EQ(step.code, game.stepCode);
    EXPECT_EQ(step.pc, AssembledSize(kStepHead));
    EXPECT_EQ(step.self, 100001);
    EXPECT_TRUE(step.args.empty());
    EXPECT_TRUE(step.locals.empty());

    // Without the flag the stack is the single word 0xFFFFFFFF.
    ASSERT_TRUE(without.ok);
    EXPECT_EQ(without.callStackWord, 0xFFFFFFFFu);
    EXPECT_TRUE(without.callers.empty());
    // The held frame went on after the resume, and so did the frames after it.
    EXPECT_EQ(harness->InstanceReal(probe, "n"), before + 3);
}

// The IDE's side of a waiting runner: its ping port, then the link once the ping has come.
class WaitingIde {
  public:
    WaitingIde() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~WaitingIde() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    // The first datagram, empty when none came (the time-out is reached only by a broken link).
    std::vector<uint8_t> ReceivePing() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return {};
        std::vector<uint8_t> bytes(256);
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether an instance answer (command 7 for one id) found the instance.
bool InstanceFound(const std::vector<uint8_t>& answer) {
    PacketReader r(answer.data(), answer.size());
    r.Skip(12);
    if (r.U32() != 1) return false;
    r.U32();
    return r.U32() == 1;
}

TEST(DebuggerStartE2E, AWaitingRunnerPingsTheIdeAndRunsNoFrameBeforeTheIdeSentItsBreakpoints) {
    WaitingIde ide;
    ASSERT_GT(ide.Port(), 0);
    E2EOptions options = NestedScriptsGame();
    options.arguments = {"-debuggerport", "0", "-debuggerwait", "-debuggerping", std::to_string(ide.Port())};
    auto harness = std::make_unique<E2EHarness>(std::move(options));

    // Start-up holds in script preparation, serving the link, until the IDE has sent its
    // breakpoints; the IDE comes when the ping tells it the runner is there.
    std::vector<uint8_t> ping;
    std::unique_ptr<TestClient> client;
    bool instanceBeforeBreakpoints = true;
    std::thread side([&] {
        ping = ide.ReceivePing();
        client = std::make_unique<TestClient>(Debug_ListeningPort());
        PacketWriter ids;
        ids.WriteU32(1);
        ids.WriteS32(100001);
        client->Send(7, ids);
        instanceBeforeBreakpoints = InstanceFound(client->Receive());
        PacketWriter none;
        none.WriteU32(0);
        client->Send(9, none);
    });
    const bool started = harness->Start();
    side.join();
    ASSERT_TRUE(started) << GameData_LastError().message;

    // The ping: one framed datagram holding the 8-byte text, sent to the IDE's loopback port.
    const uint8_t expected[] = {0xDE, 0xC0, 0xAD, 0xDE, 12,  0,   0,   0,   8,   0,
                                0,    0,    'X',  'O',  'V', ':', 'T', 'h', 'v', 'm'};
    EXPECT_EQ(ping, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    EXPECT_TRUE(harness->ConsoleHas("PingIP 127.0.0.1 Port:" + std::to_string(ide.Port())));
    EXPECT_TRUE(harness->ConsoleHas("Waiting for debugger to connect..."));
    // Connected while no room had started: the probe instance did not exist yet.
    EXPECT_FALSE(instanceBeforeBreakpoints);
    EXPECT_TRUE(harness->ConsoleHas("Debugger connected"));
    // The connection ends the ping.
    EXPECT_TRUE(harness->ConsoleHas("DebuggerDestroyIPSocket"));
    EXPECT_FALSE(g_DebuggerLink.pingActive);

    ASSERT_EQ(harness->RunFrames(2), 2);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "n"), 2);
    EXPECT_TRUE(Debug_IsDebuggerConnected());
}

TEST(DebuggerStartE2E, TheWaitAndThePingNeedTheLinksPort) {
    WaitingIde ide;
    E2EOptions options = NestedScriptsGame();
    options.arguments = {"-debuggerwait", "-debuggerping", std::to_string(ide.Port())};
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start());
    EXPECT_TRUE(harness->ConsoleHas("-debuggerwait and -debuggerping need -debuggerport"));
    EXPECT_FALSE(harness->ConsoleHas("Waiting for debugger to connect..."));
    EXPECT_EQ(Debug_ListeningPort(), -1);
    EXPECT_EQ(harness->RunFrames(1), 1);
}

// ---- the overlay's FlexPanel window -------------------------------------------------------------------

class FlexPanelE2E : public OverlayGameTest {
  protected:
    FlexPanelE2E() { closeAtEnd = kDebugWindowFlexPanel; }
    // The panel's view outlives the run: its first source goes back.
    void BeforeRunEnds() override {
        if (ZVFlexPanelView* view = View(); view && !firstSource.empty()) {
            std::snprintf(view->source, static_cast<size_t>(view->sourceCapacity), "%s", firstSource.c_str());
            view->changed = true;
        }
    }
    // Replaces the editor's whole text with typed text: Ctrl+A, then the characters. Keys reach the
    // overlay a frame after they change, so each is held over two; the overlay refreshes its
    // modifiers only while a key is held, so Shift is held alone to let go of Ctrl before typing.
    void TypeSource(const std::string& text) {
        HoldKey(VK_CONTROL, [&] { HoldKey('A', [] {}); });
        HoldKey(VK_SHIFT, [] {});
        harness->TypeText(text);
        harness->RunFrames(2);
    }
    template <typename Inside>
    void HoldKey(int vk, Inside inside) {
        harness->KeyDown(vk);
        harness->RunFrames(2);
        inside();
        harness->KeyUp(vk);
        harness->RunFrames(2);
    }
    static ZVFlexPanelView* View() {
        for (ZVDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next)
            if (std::strcmp(w->name, "FlexPanel") == 0) return static_cast<ZVFlexPanelView*>(w);
        return nullptr;
    }
    std::string firstSource;
};

TEST_F(FlexPanelE2E, TypedLayoutsAreAppliedAndDrawnAndABadOneKeepsTheLastDrawing) {
    harness = std::make_unique<E2EHarness>(NestedScriptsGame());
    ASSERT_TRUE(harness->Start());
    g_DebugOverlay.openMask = kDebugOverlayShown | kDebugWindowFlexPanel;
    ASSERT_EQ(harness->RunFrames(3), 3);
    ZVFlexPanelView* view = View();
    ASSERT_NE(view, nullptr);
    firstSource = view->source;
    ImGuiWindow* window = ImGui::FindWindowByName("FlexPanel");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Active);
    // The default layout's ten nodes.
    EXPECT_TRUE(view->errorText.empty());
    EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(10));

    // Into the editor, at the top of the left column.
    harness->Click(static_cast<int>(window->Pos.x + 30),
                   static_cast<int>(window->Pos.y + window->TitleBarHeight() + 20));
    harness->RunFrames(2);
    TypeSource(R"({"width": 120, "height": 80, "padding": 5, "nodes": [{"flex": 1}, {"flex": 1}]})");
    EXPECT_TRUE(view->errorText.empty()) << view->errorText;
    EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(3));
    EXPECT_STREQ(view->source,
                 R"({"width": 120, "height": 80, "padding": 5, "nodes": [{"flex": 1}, {"flex": 1}]})");

    TypeSource("{");
    EXPECT_EQ(view->errorText, "unexpected end of data");
    EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(3));
    // The game ran on beneath the overlay.
    EXPECT_GT(harness->InstanceReal(harness->FirstInstance("obj_probe"), "n"), 3);
}

}  // namespace

}  // namespace e2e_debugger_start_stack
