// Servers on 127.0.0.1 with clients of the test's own: greeting, identification, refusal beyond the
// limit, disconnects, the WebSocket upgrade, raw servers and datagram servers.
#include <memory>

#include "runner/net/server.h"
#include "tests/net/net_support.h"

namespace test_net_server {

namespace {

using namespace nettest;

class Server : public NetFixture {
  protected:
    kkServer* Make(int32_t kind, int32_t maxClients, bool raw = false) {
        port_ = FreePort(Socket_IsDatagramKind(kind) ? SOCK_DGRAM : SOCK_STREAM);
        auto* server = new kkServer(raw);
        const int32_t slot = SocketTable_Alloc();
        g_SocketTable[slot].server = server;
        EXPECT_EQ(server->Listen(kind, port_, maxClients), 0);
        server->SetId(slot);
        return server;
    }
    // A client that reads the greeting and identifies itself (or sends the given bytes instead).
    int Identify(const std::string& identification) {
        const int fd = ConnectTcp(port_);
        std::string greeting;
        EXPECT_TRUE(Until([&] {
            greeting += Receive(fd, 0);
            return greeting.size() >= 18;
        }));
        EXPECT_EQ(greeting, std::string(NetworkHandshake::kGreeting, 18));
        SendAll(fd, identification);
        return fd;
    }
    static std::string GoodIdentification() {
        return Word(NetworkHandshake::kIdentifyWordA) + Word(NetworkHandshake::kIdentifyWordB) + Word(16) +
               Word(0);
    }
    int ClientsInTable() {
        int n = 0;
        for (const SocketTableEntry& e : g_SocketTable) n += e.inUse && e.owner ? 1 : 0;
        return n;
    }
    int port_ = 0;
};

TEST_F(Server, IdentifiesClientsAndRefusesThoseBeyondTheLimit) {
    kkServer* server = Make(eSocketType_tcp, 2);
    const int a = Identify(GoodIdentification());
    ASSERT_TRUE(Until([&] { return EventsOfType(1).size() == 1; }));
    std::string confirmation = Receive(a);
    EXPECT_EQ(confirmation,
              Word(NetworkHandshake::kConfirmWordA) + Word(NetworkHandshake::kConfirmWordB) + Word(12));
    const Event connected = EventsOfType(1)[0];
    EXPECT_EQ(connected.Int("id"), server->id);
    EXPECT_EQ(connected.keys.at("ip"), "127.0.0.1");
    EXPECT_EQ(connected.Int("port"), port_);
    EXPECT_GT(connected.Int("other_port"), 0);

    // Sixteen other bytes fail the login: no event, the client is freed.
    const int bad = Identify(std::string(16, 'x'));
    ASSERT_TRUE(Until([&] { return lines.Has("ERROR: login failed\n"); }));
    EXPECT_TRUE(Until([&] { return ClientsInTable() == 1; }));
    EXPECT_EQ(EventsOfType(1).size(), 1u);
    close(bad);

    const int b = Identify(GoodIdentification());
    ASSERT_TRUE(Until([&] { return EventsOfType(1).size() == 2; }));
    // A third client gets the refusal and is closed.
    const int c = ConnectTcp(port_);
    std::string refusal;
    ASSERT_TRUE(Until([&] {
        refusal += Receive(c, 0);
        return refusal.size() >= 6;
    }));
    EXPECT_EQ(refusal, std::string(NetworkHandshake::kRefusal, 6));
    EXPECT_TRUE(lines.Has("Client Refused: 127.0.0.1\n"));
    EXPECT_EQ(server->clientCount, 2);
    close(c);

    // Data from an identified client is its event, naming the server.
    SendAll(b, Packet("hello server"));
    ASSERT_TRUE(Until([&] { return EventsOfType(3).size() == 1; }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, "hello server");
    EXPECT_EQ(EventsOfType(3)[0].Int("server"), server->id);
    EXPECT_EQ(EventsOfType(3)[0].Int("id"), EventsOfType(1)[1].Int("socket"));

    // One disconnect makes room for the next client.
    close(a);
    ASSERT_TRUE(Until([&] { return EventsOfType(2).size() == 1; }));
    EXPECT_EQ(EventsOfType(2)[0].Int("socket"), connected.Int("socket"));
    EXPECT_EQ(server->clientCount, 1);
    const int d = Identify(GoodIdentification());
    EXPECT_TRUE(Until([&] { return EventsOfType(1).size() == 3; }));
    close(b);
    close(d);
}

TEST_F(Server, AClientLeavingBeforeItIdentifiesPostsNothing) {
    kkServer* server = Make(eSocketType_tcp, 4);
    const int fd = ConnectTcp(port_);
    ASSERT_TRUE(Until([&] { return server->clientCount == 1; }));
    close(fd);
    ASSERT_TRUE(Until([&] { return server->clientCount == 0; }));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ClientsInTable(), 0);
}

TEST_F(Server, RawServersAnnounceAtOnceAndPassBytesAsTheyCome) {
    Make(eSocketType_tcp, 4, true);
    const int fd = ConnectTcp(port_);
    ASSERT_TRUE(Until([&] { return EventsOfType(1).size() == 1; }));
    SendAll(fd, "no framing here");
    ASSERT_TRUE(Until([&] { return EventsOfType(3).size() == 1; }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, "no framing here");
    close(fd);
    EXPECT_TRUE(Until([&] { return EventsOfType(2).size() == 1; }));
}

std::string UpgradeRequest(const std::string& headers) {
    return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST_F(Server, UpgradesWebSocketClientsAndRefusesBadRequests) {
    Make(eSocketType_ws, 8);
    // The request arrives in two pieces; the answer carries the key's accept value, then the greeting
    // follows as a binary message.
    const int fd = ConnectTcp(port_);
    const std::string request = UpgradeRequest(
        "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: "
        "dGhlIHNhbXBsZSBub25jZQ==\r\n");
    SendAll(fd, request.substr(0, 20));
    ASSERT_TRUE(Until([&] { return ClientsInTable() == 1; }));
    Frame();
    SendAll(fd, request.substr(20));
    std::string reply;
    ASSERT_TRUE(Until([&] {
        reply += Receive(fd, 0);
        return reply.find("\r\n\r\n") != std::string::npos && reply.size() >= reply.find("\r\n\r\n") + 4 + 20;
    }));
    EXPECT_EQ(reply.substr(0, reply.find("\r\n\r\n") + 4),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
              "Upgrade\r\nSec-WebSocket-Accept: "
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    const std::string greeting = reply.substr(reply.find("\r\n\r\n") + 4);
    EXPECT_EQ(greeting, std::string("\x82\x12", 2) + std::string(NetworkHandshake::kGreeting, 18));
    close(fd);

    struct Case {
        const char* headers;
        const char* reason;
    };
    const Case cases[] = {
        {"Upgrade: websocket\r\nConnection: Upgrade\r\n", "'Sec-WebSocket-Key' was not sent"},
        {"Upgrade: websocket\r\nconnection: Upgrade\r\nSec-WebSocket-Key: abc\r\n",
         "'Connection' was not sent"},
        {"Upgrade: web\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\n", "'Upgrade' is not 'websocket'"},
        {"Connection: Upgrade\r\nSec-WebSocket-Key: abc\r\n", "'Upgrade' was not sent"},
        // A header line that ends right after its colon has no value to read.
        {"Upgrade:\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\n", "'Upgrade' is not 'websocket'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int bad = ConnectTcp(port_);
        SendAll(bad, UpgradeRequest(c.headers));
        EXPECT_TRUE(Until([&] { return lines.Has(std::string("WS handshake failed (") + c.reason + ")"); }));
        EXPECT_TRUE(Until([&] { return ClientsInTable() == 0; }));
        close(bad);
    }
    // Not a request at all, and a request head that never ends within its bound.
    const int junk = ConnectTcp(port_);
    SendAll(junk, std::string("\x01\x02\x03\x04", 4));
    EXPECT_TRUE(Until([&] { return lines.Has("first packet isn't a HTTP request"); }));
    EXPECT_TRUE(lines.Has("Request data: 01 02 03 04\n"));
    close(junk);
    const int endless = ConnectTcp(port_);
    SendAll(endless, "GET / HTTP/1.1\r\n" + std::string(kMaxUpgradeRequest + 10, 'h'));
    EXPECT_TRUE(Until([&] { return lines.Has("WS handshake failed (request too long)"); }));
    close(endless);
    EXPECT_TRUE(EventsOfType(1).empty());
}

TEST_F(Server, DatagramServersDeliverEachDatagramWithItsSender) {
    kkServer* server = Make(eSocketType_udp, 4);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string framed = Packet("framed"), plain = "plain datagram";
    sendto(fd, framed.data(), framed.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    sendto(fd, plain.data(), plain.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ASSERT_TRUE(Until([&] { return EventsOfType(3).size() == 2; }));
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len);
    EXPECT_EQ(EventsOfType(3)[0].bytes, "framed");
    EXPECT_EQ(EventsOfType(3)[1].bytes, "plain datagram");
    EXPECT_EQ(EventsOfType(3)[0].Int("id"), server->id);
    EXPECT_EQ(EventsOfType(3)[0].keys.at("ip"), "127.0.0.1");
    EXPECT_EQ(EventsOfType(3)[0].Int("port"), ntohs(mine.sin_port));
    close(fd);
}

TEST(SocketTable, FullTableAndLowestFreeSlot) {
    for (int32_t i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(SocketTable_Alloc(), i);
    EXPECT_EQ(SocketTable_Alloc(), -1);
    FreeSocket(700);
    FreeSocket(5);
    EXPECT_EQ(SocketTable_Alloc(), 5);
    SocketTable_FreeAll();
    EXPECT_EQ(SocketTable_Alloc(), 0);
    SocketTable_FreeAll();
}

TEST(SocketAddresses, LocalhostAndMappedText) {
    std::unique_ptr<char[]> text(Socket_ResolveToText("localhost"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "127.0.0.1");
    std::unique_ptr<char[]> six(Socket_ResolveToText("::1"));
    ASSERT_NE(six, nullptr);
    EXPECT_STREQ(six.get(), "::1");
    sockaddr_in6 linkLocal{};
    linkLocal.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &linkLocal.sin6_addr);
    linkLocal.sin6_scope_id = 3;
    char buffer[64];
    ASSERT_TRUE(Socket_AddressToText(reinterpret_cast<sockaddr*>(&linkLocal), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "fe80::1%3");
}

}  // namespace

}  // namespace test_net_server
