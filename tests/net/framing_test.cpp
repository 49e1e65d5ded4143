// The engine framing and the server-side WebSocket frame reader over local socket pairs: packets
// split over reads, several in one read, malformed starts, raw sockets, datagrams, fragments, pings,
// close frames, and peers announcing lengths beyond the limit.
#include <sys/socket.h>

#include <memory>

#include "runner/net/server.h"
#include "tests/net/net_support.h"

namespace test_net_framing {

namespace {

using namespace nettest;

class Framing : public NetFixture {
  protected:
    // A socket of the kind in its own slot over one end of a local pair; the test holds the other.
    kkSocket* Pair(int32_t kind, int type, kkServer* owner = nullptr) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, type, 0, fds), 0);
        peer_ = fds[1];
        auto* s = new kkSocket(fds[0], kind, false);
        s->AllocReceiveBuffer(kSocketClientBuffer);
        const int32_t slot = SocketTable_Alloc();
        s->id = slot;
        g_SocketTable[slot].socket = s;
        if (owner) {
            s->server = owner;
            s->connectionState = ServerPeerState::Connected;
            g_SocketTable[slot].owner = owner;
        }
        return s;
    }
    // A WebSocket server in a slot of its own, listening nowhere: its clients are pairs.
    kkServer* WsServer() {
        auto* server = new kkServer(false);
        server->kind = eSocketType_ws;
        server->polling = new SocketSet();
        const int32_t slot = SocketTable_Alloc();
        server->id = slot;
        g_SocketTable[slot].server = server;
        return server;
    }
    void TearDown() override {
        if (peer_ >= 0) close(peer_);
        NetFixture::TearDown();
    }
    void Read(kkSocket* s) {
        if (s->kind == 1)
            s->ReceiveUDP();
        else
            s->ReceiveStream(s->server);
        Async_ProcessQueue();
    }
    std::vector<std::string> Payloads() {
        std::vector<std::string> out;
        for (const Event& e : EventsOfType(3)) out.push_back(e.bytes);
        return out;
    }
    int peer_ = -1;
};

std::string WsFrame(int opcode, bool fin, const std::string& payload, bool masked = true) {
    std::string f;
    f += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const size_t n = payload.size();
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    if (n < 126) {
        f += static_cast<char>(maskBit | static_cast<char>(n));
    } else {
        f += static_cast<char>(maskBit | 126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xFF);
    }
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked) f.append(key, 4);
    for (size_t i = 0; i < n; ++i) f += masked ? static_cast<char>(payload[i] ^ key[i & 3]) : payload[i];
    return f;
}

TEST_F(Framing, StreamPacketsAreCutBackOutOfTheBytes) {
    kkSocket* s = Pair(eSocketType_tcp, SOCK_STREAM);
    const std::string one = Packet("first"), two = Packet("second!");
    // The header alone, then its payload: one event after the second read.
    SendAll(peer_, one.substr(0, 12));
    Read(s);
    EXPECT_TRUE(Payloads().empty());
    SendAll(peer_, one.substr(12));
    Read(s);
    EXPECT_EQ(Payloads(), std::vector<std::string>{"first"});
    // Two packets in one read, in order; then one split over three reads.
    SendAll(peer_, one + two);
    Read(s);
    SendAll(peer_, two.substr(0, 5));
    Read(s);
    SendAll(peer_, two.substr(5, 9));
    Read(s);
    EXPECT_EQ(Payloads().size(), 3u);
    SendAll(peer_, two.substr(14));
    Read(s);
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"first", "first", "second!", "second!"}));
    const Event e = EventsOfType(3).back();
    EXPECT_EQ(e.Int("id"), s->id);
    EXPECT_EQ(e.Int("size"), 7);
    EXPECT_FALSE(e.Has("server"));
    EXPECT_FALSE(e.Has("message_type"));

    // A wrong start is dropped with one warning; the next packet is read afresh.
    SendAll(peer_, "NOT A PACKET AT ALL");
    Read(s);
    EXPECT_EQ(lines.Count("WARNING: Discarding malformed data on socket"), 1);
    SendAll(peer_, Packet("after"));
    Read(s);
    EXPECT_EQ(Payloads().back(), "after");
}

TEST_F(Framing, RawStreamsDeliverEachReadAsItCame) {
    kkSocket* s = Pair(eSocketType_tcp, SOCK_STREAM);
    s->raw = true;
    const std::string looksFramed = Packet("x");
    SendAll(peer_, looksFramed);
    Read(s);
    SendAll(peer_, "plain");
    Read(s);
    EXPECT_EQ(Payloads(), (std::vector<std::string>{looksFramed, "plain"}));
}

TEST_F(Framing, DatagramsAreUnwrappedOnlyWhenWhole) {
    kkSocket* s = Pair(eSocketType_udp, SOCK_DGRAM);
    SendAll(peer_, "not an engine packet");
    SendAll(peer_, Packet("one") + Packet("two"));
    SendAll(peer_, Packet("cut").substr(0, 13));
    Read(s);
    EXPECT_EQ(Payloads(),
              (std::vector<std::string>{"not an engine packet", "one", Packet("cut").substr(0, 13)}));
}

TEST_F(Framing, HostileLengthsDropThePeerWithoutAnEventOfItsOwn) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"engine packet of 4 GB", Word(kNetworkPacketTag) + Word(12) + Word(0xFFFFFFF0u) + "abc"},
        {"debugger packet of 4 GB", Word(kDebuggerPacketTag) + Word(44) + Word(0xFFFFFFFFu)},
        {"just over the limit", Word(kNetworkPacketTag) + Word(12) + Word(1025)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        g_NetworkSettings.maxMessage = 1024;
        kkSocket* s = Pair(eSocketType_tcp, SOCK_STREAM);
        const int32_t id = s->id;
        SendAll(peer_, c.bytes);
        Read(s);
        EXPECT_TRUE(Payloads().empty());
        EXPECT_TRUE(EventsOfType(2).empty());  // only a server reports its clients' disconnections
        EXPECT_EQ(s->handle, -1);
        EXPECT_TRUE(s->reassembly.empty());
        FreeSocket(id);
        close(peer_);
        peer_ = -1;
    }
    EXPECT_TRUE(lines.Has("over the limit of 1024; dropping the connection"));
    // A debugger packet that claims less than its own header is malformed, not awaited forever.
    kkSocket* s = Pair(eSocketType_tcp, SOCK_STREAM);
    SendAll(peer_, Word(kDebuggerPacketTag) + Word(44) + Word(10));
    Read(s);
    EXPECT_TRUE(lines.Has("WARNING: Discarding malformed data"));
    EXPECT_TRUE(s->reassembly.empty());
}

TEST_F(Framing, WebSocketFragmentsPingsAndCloseFrames) {
    kkServer* server = WsServer();
    kkSocket* s = Pair(eSocketType_ws, SOCK_STREAM, server);
    s->raw = true;
    // A text message in three fragments is one event with every byte.
    SendAll(peer_, WsFrame(1, false, "Hel") + WsFrame(0, false, "lo, ") + WsFrame(0, true, "world"));
    Read(s);
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, "Hello, world");
    EXPECT_EQ(EventsOfType(3)[0].Int("message_type"), 2);
    EXPECT_EQ(EventsOfType(3)[0].Int("server"), server->id);

    // A masked ping is answered with its bytes; the binary frame behind it still arrives.
    SendAll(peer_, WsFrame(9, true, "are you there") + WsFrame(2, true, std::string("\x01\x02", 2)));
    Read(s);
    EXPECT_EQ(Receive(peer_), WsFrame(10, true, "are you there", false));
    ASSERT_EQ(EventsOfType(3).size(), 2u);
    EXPECT_EQ(EventsOfType(3)[1].bytes, std::string("\x01\x02", 2));
    EXPECT_EQ(EventsOfType(3)[1].Int("message_type"), 1);

    // A frame whose head arrives in two reads waits for the rest.
    const std::string split = WsFrame(2, true, std::string(300, 'z'));
    SendAll(peer_, split.substr(0, 3));
    Read(s);
    SendAll(peer_, split.substr(3));
    Read(s);
    ASSERT_EQ(EventsOfType(3).size(), 3u);
    EXPECT_EQ(EventsOfType(3)[2].bytes, std::string(300, 'z'));

    // Close frames with and without a status, one of them a single byte long.
    SendAll(peer_, WsFrame(8, true, std::string("\x03\xE8", 2)));
    Read(s);
    EXPECT_TRUE(lines.Has("Connection closed, error code 1000."));
    SendAll(peer_, WsFrame(8, true, "x"));
    Read(s);
    EXPECT_TRUE(lines.Has("Connection closed, no error."));
}

TEST_F(Framing, AWebSocketFrameBeyondTheLimitEndsTheClient) {
    g_NetworkSettings.maxMessage = 1 << 20;
    kkServer* server = WsServer();
    kkSocket* s = Pair(eSocketType_ws, SOCK_STREAM, server);
    std::string head = "\x82\xFF";
    for (int i = 0; i < 8; ++i) head += static_cast<char>(i == 3 ? 1 : 0);  // 2^32 bytes
    head += "abcd";
    SendAll(peer_, head);
    EXPECT_FALSE(s->ReceiveStream(server));
    EXPECT_TRUE(s->wsRemainder.empty());
    EXPECT_TRUE(lines.Has("over the limit"));
    // Fragments that together pass the limit end it the same way.
    kkSocket* t = Pair(eSocketType_ws, SOCK_STREAM, server);
    const std::string part(600 * 1024, 'q');
    SendAll(peer_, WsFrame(2, false, part.substr(0, 60000)));
    EXPECT_TRUE(t->ReceiveStream(server));
    g_NetworkSettings.maxMessage = 100000;
    SendAll(peer_, WsFrame(0, true, part.substr(0, 60000)));
    EXPECT_FALSE(t->ReceiveStream(server));
}

}  // namespace

}  // namespace test_net_framing
