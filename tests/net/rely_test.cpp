// Reliable UDP between two sockets on 127.0.0.1. The test reads the datagrams itself and drops some of
// them, so loss is exact and repeatable; the clock is the test's own.
#include <set>
#include <thread>

#include "tests/net/net_support.h"

namespace {

using namespace nettest;

class Rely : public NetFixture {
  protected:
    struct End {
        kkSocket* socket;
        int port;
    };
    End Make() {
        auto* s = new kkSocket(eSocketType_udp);
        s->AllocReceiveBuffer(kSocketReceiveBuffer);
        s->Create();
        EXPECT_EQ(s->BindAny(0), 0);
        const int32_t slot = SocketTable_Alloc();
        s->id = slot;
        s->reliable = true;
        g_SocketTable[slot].socket = s;
        sockaddr_in6 a{};
        socklen_t len = sizeof a;
        getsockname(static_cast<int>(s->handle), reinterpret_cast<sockaddr*>(&a), &len);
        return End{s, ntohs(a.sin6_port)};
    }
    // Takes every waiting datagram off the socket, drops those the filter refuses and hands the rest
    // to reliable UDP; the payloads it lets through are collected.
    template <typename Keep>
    void Drain(End& end, Keep keep, std::vector<std::string>* payloads) {
        uint8_t buffer[2048];
        for (;;) {
            const char* from = nullptr;
            int32_t fromPort = 0;
            const int64_t n = end.socket->ReadFrom(buffer, sizeof buffer, 0, &from, &fromPort);
            if (n <= 0) break;
            if (!keep()) continue;
            const std::string sender = from;
            const uint8_t* payload =
                Rely_Receive(end.socket->id, buffer, static_cast<uint32_t>(n), sender.c_str(), fromPort);
            if (payload && payloads)
                payloads->emplace_back(reinterpret_cast<const char*>(payload),
                                       static_cast<size_t>(buffer + n - payload));
            // What the datagram let out of the hold follows it.
            std::vector<uint8_t> released;
            std::string releasedFrom;
            int32_t releasedPort = 0;
            while (Rely_TakeReady(end.socket->id, &released, &releasedFrom, &releasedPort))
                if (payloads) payloads->emplace_back(released.begin(), released.end());
        }
    }
    static void WaitForTraffic() { std::this_thread::yield(); }
};

TEST_F(Rely, EveryPacketArrivesOnceUnderTwentyPercentLoss) {
    End a = Make(), b = Make();
    uint32_t seed = 12345;
    int kept = 0, dropped = 0;
    // Every fifth datagram in either direction is lost, by a fixed sequence.
    auto lossy = [&] {
        seed = seed * 1103515245u + 12345u;
        const bool keep = (seed >> 16) % 5 != 0;
        (keep ? kept : dropped)++;
        return keep;
    };
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        const std::string payload = "message " + std::to_string(i);
        EXPECT_EQ(
            Rely_Send(a.socket->id, "127.0.0.1", b.port, reinterpret_cast<const uint8_t*>(payload.data()),
                      static_cast<uint32_t>(payload.size())),
            static_cast<int64_t>(payload.size()));
    }
    std::vector<std::string> received;
    int frames = 0;
    for (; frames < 20000 && (received.size() < kCount || Rely_QueuedCount(true) > 0); ++frames) {
        WaitForTraffic();
        Drain(b, lossy, &received);
        Drain(a, lossy, nullptr);
        FakeNow() += 100000;  // a tenth of a second per frame
        Rely_Update();
    }
    EXPECT_GT(dropped, kCount / 10);
    std::set<std::string> distinct(received.begin(), received.end());
    EXPECT_EQ(received.size(), static_cast<size_t>(kCount));  // no duplicates reached the receiver
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(distinct.count("message " + std::to_string(i))) << i;
    EXPECT_EQ(Rely_QueuedCount(true), 0);  // every payload was acknowledged
    EXPECT_TRUE(lines.Has("Already received packet"));
}

TEST_F(Rely, DamagedDuplicateAndForeignDatagramsAreDropped) {
    End a = Make(), b = Make();
    const std::string payload = "checked";
    Rely_Send(a.socket->id, "127.0.0.1", b.port, reinterpret_cast<const uint8_t*>(payload.data()), 7);
    std::vector<std::string> received;
    // The first copy arrives with a changed byte; the resend three seconds later gets through.
    WaitForTraffic();
    bool damage = true;
    uint8_t buffer[256];
    const char* from = nullptr;
    int32_t fromPort = 0;
    int64_t n = b.socket->ReadFrom(buffer, sizeof buffer, 0, &from, &fromPort);
    ASSERT_GT(n, 12);
    buffer[n - 1] ^= 0x20;
    EXPECT_EQ(Rely_Receive(b.socket->id, buffer, static_cast<uint32_t>(n), "127.0.0.1", fromPort), nullptr);
    EXPECT_TRUE(lines.Has("RELY: crc on incoming packet from 127.0.0.1:"));
    damage = false;
    FakeNow() += 2900000;
    Rely_Update();
    WaitForTraffic();
    Drain(
        b, [] { return true; }, &received);
    EXPECT_TRUE(received.empty());  // not yet three seconds
    FakeNow() += 200000;
    Rely_Update();
    WaitForTraffic();
    Drain(
        b, [] { return true; }, &received);
    EXPECT_EQ(received, std::vector<std::string>{"checked"});
    EXPECT_FALSE(damage);
    // The same datagram again is a duplicate.
    EXPECT_EQ(Rely_Receive(b.socket->id, buffer, static_cast<uint32_t>(n), "127.0.0.1", fromPort), nullptr);
    // An engine packet from a socket without reliable mode fails the checksum; so does a runt.
    const std::string plain = Packet("plain");
    EXPECT_EQ(Rely_Receive(b.socket->id, reinterpret_cast<const uint8_t*>(plain.data()),
                           static_cast<uint32_t>(plain.size()), "127.0.0.1", 1),
              nullptr);
    const uint8_t runt[3] = {1, 2, 3};
    EXPECT_EQ(Rely_Receive(b.socket->id, runt, 3, "127.0.0.1", 1), nullptr);
}

TEST_F(Rely, ResendsStopAtTheLimitAndPeersAreBounded) {
    g_RelySettings.maxResends = 3;
    g_RelySettings.maxPeers = 4;
    g_RelySettings.peerTimeout = 10.0f;
    End a = Make(), b = Make();
    // Nobody answers: the packet is sent again three times, then given up.
    Rely_Send(a.socket->id, "127.0.0.1", b.port, reinterpret_cast<const uint8_t*>("x"), 1);
    int sends = 1;
    for (int i = 0; i < 20; ++i) {
        FakeNow() += 3100000;
        const int before = Rely_QueuedCount();
        Rely_Update();
        if (before > 0 && Rely_QueuedCount() > 0) ++sends;
    }
    EXPECT_EQ(sends, 4);
    EXPECT_EQ(Rely_QueuedCount(), 0);
    EXPECT_TRUE(lines.Has("after 3 resends"));

    // Sequenced packets from many senders make at most four records; quiet records expire.
    for (int port = 1; port <= 10; ++port)
        EXPECT_EQ(Rely_NoteReceived(b.socket->id, "127.0.0.1", port, 7), port <= 4);
    EXPECT_EQ(Rely_PeerCount(), 4);
    EXPECT_TRUE(lines.Has("RELY: too many peers"));
    FakeNow() += 1100000;
    Rely_Update();  // acknowledges what they sent (to addresses nobody listens on)
    FakeNow() += 11000000;
    Rely_Update();
    EXPECT_EQ(Rely_PeerCount(), 0);
    EXPECT_TRUE(Rely_NoteReceived(b.socket->id, "127.0.0.1", 9, 7));
}

TEST_F(Rely, AFullRingIsAcknowledgedAtOnce) {
    End a = Make(), b = Make();
    for (uint32_t i = 1; i <= 300; ++i) Rely_NoteReceived(b.socket->id, "127.0.0.1", a.port, 1000 + i);
    // One list of 254 numbers went out at once, without waiting for the timer.
    WaitForTraffic();
    uint8_t buffer[2048];
    const int64_t n = a.socket->ReadFrom(buffer, sizeof buffer, 0, nullptr, nullptr);
    EXPECT_EQ(n, 12 + 254 * 4);
    EXPECT_EQ(buffer[4], 2);
    EXPECT_EQ(Net_ReadU32(buffer + 12), 1001u);
}

}  // namespace
