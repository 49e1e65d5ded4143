// The IDE's side of the debugger link in end-to-end tests: a client over loopback that sends
// packets and reads whole answers, and the requests and answers the tests share.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "runner/net/handshake.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace debug_client {

// A one-object game made of bytecode with the debugger-off byte clear: entries 0 and 1 are
// obj_probe's Create and Step events, and script k (named in scripts) is entry k + 2.
inline E2EOptions BytecodeProbeGame(const char* displayName, const std::vector<BytecodeEntryInfo>& entries,
                                    const std::vector<std::string>& scripts) {
    static const CompiledFunctionTable kNoFunctions{nullptr, 0};
    ProbeGameSetup setup;
    setup.displayName = displayName;
    setup.releaseFlag = 0;  // the profiler and the link may run
    setup.lastInstanceId = 100000;
    setup.bytecode = entries;
    for (size_t k = 0; k < scripts.size(); ++k)
        setup.scripts.push_back(ScriptInfo{scripts[k], static_cast<int32_t>(k + 2)});
    setup.probeEvents.resize(4);
    setup.probeEvents[0] = {{0, 0}};  // Create
    setup.probeEvents[3] = {{0, 1}};  // Step
    return ProbeGameOptions(kNoFunctions, setup);
}

// The IDE's side: packets out, whole answers in. Reads wait for the runner's answer with a generous
// time-out that only a broken link reaches.
class TestClient {
  public:
    explicit TestClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Requests go out at once: frames without a body run faster than a delayed acknowledgement.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        // The identification goes out at once; the runner's greeting and confirmation are read
        // before the first answer.
        const uint32_t identify[4] = {NetworkHandshake::kIdentifyWordA, NetworkHandshake::kIdentifyWordB, 16, 0};
        if (connected_) ::send(fd_, identify, sizeof identify, MSG_NOSIGNAL);
    }
    ~TestClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Connected() const { return connected_; }
    void Send(uint32_t command, const PacketWriter& payload = PacketWriter()) {
        PacketWriter p;
        p.WriteU32(kDebugPacketTag);
        p.WriteU32(kDebugPacketHeaderTag);
        p.WriteU32(static_cast<uint32_t>(16 + payload.Size()));
        p.WriteU32(command);
        p.WriteBytes(payload.Bytes().data(), payload.Size());
        SendRaw(p.Bytes());
    }
    void SendRaw(const std::vector<uint8_t>& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // One answer (header included); empty when the link closed or nothing came.
    std::vector<uint8_t> Receive() {
        if (!Greeted()) return {};
        std::vector<uint8_t> head;
        if (!ReadExactly(8, &head)) return {};
        uint32_t length;
        std::memcpy(&length, head.data() + 4, 4);
        std::vector<uint8_t> rest;
        if (length < 8 || !ReadExactly(length - 8, &rest)) return {};
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }
    // Whether an answer (past the greeting and confirmation) waits to be read now.
    bool AnswerWaiting() {
        int available = 0;
        if (::ioctl(fd_, FIONREAD, &available) != 0) return false;
        constexpr int kHandshake = sizeof NetworkHandshake::kGreeting + 12;
        if (!greeted_) return available > kHandshake && Greeted();
        return available > 0;
    }
    // True when the runner closed the connection.
    bool Closed() {
        Greeted();
        std::vector<uint8_t> b;
        return !ReadExactly(1, &b);
    }

    // The runner's greeting and its confirmation of the identification, read once.
    bool Greeted() {
        if (greeted_) return true;
        std::vector<uint8_t> greeting, confirm;
        if (!ReadExactly(sizeof NetworkHandshake::kGreeting, &greeting) || !ReadExactly(12, &confirm)) return false;
        uint32_t words[3];
        std::memcpy(words, confirm.data(), 12);
        greeted_ = std::memcmp(greeting.data(), NetworkHandshake::kGreeting, sizeof NetworkHandshake::kGreeting) == 0 &&
                   words[0] == NetworkHandshake::kConfirmWordA && words[1] == NetworkHandshake::kConfirmWordB &&
                   words[2] == 12;
        return greeted_;
    }

  private:
    bool greeted_ = false;
    bool ReadExactly(size_t n, std::vector<uint8_t>* out) {
        out->resize(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return false;
            const ssize_t r = ::recv(fd_, out->data() + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
};

struct GameDataAnswer {
    bool ok = false;
    uint64_t stepCode = 0;
    std::string objectName;
    std::vector<std::string> scripts;
    std::vector<uint64_t> scriptStarts;  // the address of each script's first instruction, 0 for none
};

inline GameDataAnswer ReadGameData(const std::vector<uint8_t>& answer) {
    GameDataAnswer g;
    PacketReader r(answer.data(), answer.size());
    if (r.U32() != kDebugPacketTag || r.U32() != answer.size() || r.U32() != 2) return g;
    if (r.U32() != 0x5645525Fu || r.U32() != 18) return g;
    r.U32();
    if (r.U32() != 0x434F4445u) return g;
    const uint32_t codes = r.U32();
    std::string name;
    for (uint32_t i = 0; i < codes; ++i) {
        r.U32();
        r.String(&name);
    }
    if (r.U32() != 0x4F424A5Fu) return g;
    const uint32_t objects = r.U32();
    for (uint32_t o = 0; o < objects && !r.Failed(); ++o) {
        r.Skip(24);
        std::string objectName;
        r.String(&objectName);
        for (int type = 0; type < 15; ++type) {
            const uint32_t n = r.U32();
            for (uint32_t e = 0; e < n; ++e) {
                r.U32();
                r.U32();
                const uint64_t address = r.U64();
                r.String(&name);
                if (type == 3 && objectName == "obj_probe") g.stepCode = address;
            }
        }
        if (objectName == "obj_probe") g.objectName = objectName;
    }
    if (r.U32() != 0x53435254u) return g;
    const uint32_t scripts = r.U32();
    for (uint32_t i = 0; i < scripts; ++i) {
        uint64_t start = 0;
        if (r.U32() != 0xFFFFFFFFu) {
            r.U64();
            start = r.U64();
        }
        r.String(&name);
        g.scripts.push_back(name);
        g.scriptStarts.push_back(start);
    }
    g.ok = !r.Failed() && r.U32() == 0x46554E43u;
    return g;
}

// Adds or removes one breakpoint; a condition is a compiled expression's bytes.
inline PacketWriter BreakpointRequest(uint64_t address, bool add, const std::vector<uint8_t>& condition = {}) {
    PacketWriter w;
    w.WriteU32(1);
    w.WriteU64(address);
    w.WriteU32(add ? 1 : 0);
    w.WriteU32(static_cast<uint32_t>(condition.size()));
    w.WriteBytes(condition.data(), condition.size());
    return w;
}

inline PacketWriter StatusRequest() {
    PacketWriter w;
    w.WriteU32(77);  // cookie
    w.WriteS32(0);
    return w;
}

// The paused word and the cookie of a status answer.
inline bool StatusPaused(const std::vector<uint8_t>& answer) {
    PacketReader r(answer.data(), answer.size());
    r.Skip(12);
    const uint32_t paused = r.U32();
    return r.U32() == 77 && paused == 1;
}

// How many queued lines of kind `wanted` a status answer carries with the text; -1 when the answer is
// cut short.
inline int QueuedLines(const std::vector<uint8_t>& answer, const std::string& text,
                       uint16_t wanted = kDebugOutputSurface) {
    PacketReader r(answer.data(), answer.size());
    r.Skip(12 + 8);
    const uint32_t samples = r.U32();
    r.Skip(4 * size_t{samples} + 4 + 4 + 8);
    uint16_t lines = 0;
    r.Read(&lines);
    int found = 0;
    for (uint16_t i = 0; i < lines && !r.Failed(); ++i) {
        uint16_t kind = 0;
        r.Read(&kind);
        std::string line;
        r.String(&line);
        if (kind == wanted && line == text) ++found;
    }
    return r.Failed() ? -1 : found;
}

// Asks for the status until it says the game is held; false when the link closed or the game never
// stopped.
inline bool StatusUntilPaused(TestClient& client) {
    for (int tries = 0; tries < 1000; ++tries) {
        client.Send(1, StatusRequest());
        const std::vector<uint8_t> status = client.Receive();
        if (status.empty()) return false;
        if (StatusPaused(status)) return true;
    }
    return false;
}

// Removes the breakpoint and lets the held game go. The ping is answered while the game is still
// held and the resume is the last request, so the game's frames never run ahead of an answer the
// IDE still waits for.
inline void RemoveBreakpointAndResume(TestClient& client, uint64_t address) {
    client.Send(9, BreakpointRequest(address, false));
    client.Send(15);
    client.Receive();
    client.Send(4);
}

// Starts the game with the link listening on a port the system picks; null when it did not start.
inline std::unique_ptr<E2EHarness> StartWithLink(E2EOptions options) {
    options.arguments.insert(options.arguments.end(), {"-debuggerport", "0"});
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    if (!harness->Start()) return nullptr;
    return harness;
}

}  // namespace debug_client
