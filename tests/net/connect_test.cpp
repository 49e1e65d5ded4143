// Client sockets connecting frame by frame: the outcome is one connect-result event, also when the
// peer never greets or nothing listens.
#include "runner/net/server.h"
#include "tests/net/net_support.h"

namespace test_net_connect {

namespace {

using namespace nettest;

class Connect : public NetFixture {
  protected:
    kkSocket* Client() {
        auto* s = new kkSocket(eSocketType_tcp);
        s->AllocReceiveBuffer(kSocketReceiveBuffer);
        const int32_t slot = SocketTable_Alloc();
        s->id = slot;
        g_SocketTable[slot].socket = s;
        return s;
    }
};

TEST_F(Connect, APeerThatNeverGreetsTimesOutWithOneFailedEvent) {
    // A listener of the test's own that accepts and stays silent.
    const int port = FreePort();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(listener, 1);
    g_network_async_connect = true;
    g_NetworkConnectTimeout = 5000;
    kkSocket* s = Client();
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", port, true), 0);
    ASSERT_TRUE(Until([&] { return s->handshakePending; }));
    // Bytes waiting on a socket whose handshake is pending are not read as data.
    const int server = accept(listener, nullptr, nullptr);
    SendAll(server, "ZorvantNet");
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(EventsOfType(3).empty());
    EXPECT_TRUE(Events().empty());
    FakeNow() += 6000000;
    Frame();
    EXPECT_TRUE(lines.Has("Handshake step 1 timed out"));
    ASSERT_EQ(EventsOfType(4).size(), 1u);
    EXPECT_EQ(EventsOfType(4)[0].Int("succeeded"), 0);
    EXPECT_EQ(EventsOfType(4)[0].keys.at("ip"), "127.0.0.1");
    EXPECT_EQ(s->handle, -1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(EventsOfType(4).size(), 1u);
    close(server);
    close(listener);
}

TEST_F(Connect, ARefusedConnectionFailsOnceAndTheSocketCanTryAgain) {
    const int port = FreePort();
    g_network_async_connect = true;
    kkSocket* s = Client();
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", port, true), 0);
    ASSERT_TRUE(Until([&] { return !EventsOfType(4).empty(); }));
    EXPECT_EQ(EventsOfType(4)[0].Int("succeeded"), 0);
    EXPECT_EQ(s->handle, -1);
    // A synchronous try makes a new handle and fails with -1.
    g_network_async_connect = false;
    EXPECT_EQ(s->ConnectWrap("127.0.0.1", port, true), -1);
    EXPECT_TRUE(lines.Has("Socket ConnectWrap failed error:-1"));
    EXPECT_EQ(s->handle, -1);
}

TEST_F(Connect, AsynchronousConnectAndHandshakeWithAServer) {
    const int port = FreePort();
    auto* server = new kkServer(false);
    const int32_t slot = SocketTable_Alloc();
    g_SocketTable[slot].server = server;
    ASSERT_EQ(server->Listen(eSocketType_tcp, port, 4), 0);
    server->SetId(slot);
    g_network_async_connect = true;
    kkSocket* s = Client();
    ASSERT_EQ(s->ConnectWrap("localhost", port, true), 0);
    ASSERT_TRUE(Until([&] { return !EventsOfType(4).empty(); }));
    EXPECT_EQ(EventsOfType(4)[0].Int("succeeded"), 1);
    EXPECT_EQ(EventsOfType(4)[0].Int("port"), port);
    EXPECT_EQ(EventsOfType(1).size(), 1u);
    // Framed packets now flow to the server's client.
    EXPECT_EQ(s->SendPacket("abc", 3), 15);
    ASSERT_TRUE(Until([&] { return !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, "abc");
}

}  // namespace

}  // namespace test_net_connect
