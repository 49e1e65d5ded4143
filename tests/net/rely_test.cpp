// Reliable UDP between two sockets on 127.0.0.1. The test reads the datagrams itself and drops some of
// them, so loss is exact and repeatable; the clock is the test's own.
#include <algorithm>
#include <set>
#include <thread>

#include "runner/core/value/number.h"
#include "runner/net/network_events.h"
#include "tests/net/net_support.h"

namespace test_net_rely {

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

// A sequenced datagram as a peer would send it.
std::string Sequenced(uint32_t sequence, const std::string& payload) {
    std::string d = Word(0) + std::string{1, 0, 0, 0} + Word(sequence) + payload;
    Net_WriteU32(
        reinterpret_cast<uint8_t*>(d.data()),
        Hash_CRC32Bytes(reinterpret_cast<const uint8_t*>(d.data()) + 4, static_cast<int32_t>(d.size() - 4)));
    return d;
}

// Each datagram is handed on as it arrives, whatever its number: a gap holds nothing back, and a
// copy already had is dropped.
TEST_F(Rely, DatagramsAreHandedOnAsTheyArrive) {
    End b = Make();
    auto receive = [&](uint32_t sequence, const std::string& payload) -> std::string {
        const std::string d = Sequenced(sequence, payload);
        const uint8_t* p = Rely_Receive(b.socket->id, reinterpret_cast<const uint8_t*>(d.data()),
                                        static_cast<uint32_t>(d.size()), "127.0.0.1", 5000);
        return p ? std::string(reinterpret_cast<const char*>(p), d.size() - 12) : "(none)";
    };
    EXPECT_EQ(receive(7, "g"), "g");
    EXPECT_EQ(receive(3, "c"), "c");
    EXPECT_EQ(receive(7, "g"), "(none)");
    EXPECT_TRUE(lines.Has("Already received packet 7 from 127.0.0.1:5000"));
    for (uint32_t n = 100; n < 2000; ++n) EXPECT_EQ(receive(n, "p"), "p") << n;
}

// A lossy path between two reliable sockets served by the network update itself: each end talks to
// a plain loopback socket of the test, which forwards what it gets to the other end unless the
// filter drops it. Acknowledgements go back the same way.
class LossyPath {
  public:
    LossyPath() : facingA_(Bind()), facingB_(Bind()) {}
    ~LossyPath() {
        close(facingA_);
        close(facingB_);
    }
    int PortFacingA() const { return PortOf(facingA_); }
    // Moves every waiting datagram one hop on; keep(bytes, towardsB) decides which go through.
    template <typename Keep>
    void Pump(int portA, int portB, Keep keep) {
        Forward(facingA_, facingB_, portB, [&](const std::string& d) { return keep(d, true); });
        Forward(facingB_, facingA_, portA, [&](const std::string& d) { return keep(d, false); });
    }
    // Sends bytes to B as the path would.
    void Inject(int portB, const std::string& d) { SendTo(facingB_, portB, d); }

  private:
    static int Bind() {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    static int PortOf(int fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    static void SendTo(int fd, int port, const std::string& d) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    template <typename Keep>
    static void Forward(int from, int to, int toPort, Keep keep) {
        char buffer[2048];
        for (;;) {
            const ssize_t n = recv(from, buffer, sizeof buffer, 0);
            if (n < 0) return;
            const std::string d(buffer, static_cast<size_t>(n));
            if (keep(d)) SendTo(to, toPort, d);
        }
    }
    int facingA_, facingB_;
};

class RelyOrder : public Rely {
  protected:
    // The payloads B's socket handed to the script, in the order of their events.
    std::vector<std::string> ReceivedBy(const End& b) {
        std::vector<std::string> out;
        for (const Event& e : EventsOfType(kNetworkEventData))
            if (e.Int("id") == b.socket->id) out.push_back(e.bytes);
        return out;
    }
    // One runner frame of a sixtieth of a second, the path pumped before and after it.
    template <typename Keep>
    void Step(LossyPath& path, const End& a, const End& b, Keep keep) {
        path.Pump(a.port, b.port, keep);
        Frame();
        path.Pump(a.port, b.port, keep);
        FakeNow() += 16667;
    }
    void Send(const End& a, LossyPath& path, const std::string& text) {
        const std::string packet = Packet(text);
        Rely_Send(a.socket->id, "127.0.0.1", path.PortFacingA(),
                  reinterpret_cast<const uint8_t*>(packet.data()), static_cast<uint32_t>(packet.size()));
    }
    static std::string Message(int i) { return "message " + std::to_string(i); }
    static bool Carries(const std::string& datagram, const std::string& text) {
        return datagram.size() >= text.size() &&
               datagram.compare(datagram.size() - text.size(), text.size(), text) == 0;
    }
};

TEST_F(RelyOrder, AThousandMessagesArriveOnceUnderTwentyPercentLoss) {
    End a = Make(), b = Make();
    LossyPath path;
    uint32_t seed = 2024;
    int kept = 0, dropped = 0;
    auto lossy = [&](const std::string&, bool) {
        seed = seed * 1103515245u + 12345u;
        const bool keep = (seed >> 16) % 5 != 0;
        (keep ? kept : dropped)++;
        return keep;
    };
    constexpr int kCount = 1000;
    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i) expected.push_back(Message(i));
    int sent = 0, frames = 0;
    // Twenty messages a frame, as a game would send them; then frames until everything is through.
    for (; frames < 20000 && (ReceivedBy(b).size() < kCount || Rely_QueuedCount(true) > 0); ++frames) {
        for (int i = 0; i < 20 && sent < kCount; ++i) Send(a, path, Message(sent++));
        Step(path, a, b, lossy);
    }
    EXPECT_GT(dropped * 100, (kept + dropped) * 15);  // about a fifth of every datagram was lost
    std::vector<std::string> received = ReceivedBy(b);
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(Rely_QueuedCount(true), 0);
}

// A message lost on the way holds nothing back: those after it arrive in the same frame, and the
// lost one is sent again every three seconds until the sender gives it up.
TEST_F(RelyOrder, ALostMessageHoldsNothingBack) {
    g_RelySettings.maxResends = 2;
    End a = Make(), b = Make();
    LossyPath path;
    // Every copy of message 5 is lost on the way; the first is kept aside by the test.
    std::string firstCopy;
    auto losesFive = [&](const std::string& d, bool towardsB) {
        if (!towardsB || !Carries(d, Message(5))) return true;
        if (firstCopy.empty()) firstCopy = d;
        return false;
    };
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        Send(a, path, Message(i));
        if (i != 5) expected.push_back(Message(i));
    }
    Step(path, a, b, losesFive);
    EXPECT_EQ(ReceivedBy(b), expected);
    // The sender tries three times in all over nine seconds, then gives the packet up.
    int frames = 0;
    for (; frames < 1000 && !lines.Has("RELY: giving up on packet 6 to 127.0.0.1:"); ++frames)
        Step(path, a, b, losesFive);
    EXPECT_GT(frames * 16667, 9000000);
    EXPECT_LT(frames * 16667, 10000000);
    // A straggler still reaches the script, once.
    ASSERT_FALSE(firstCopy.empty());
    path.Inject(b.port, firstCopy);
    path.Inject(b.port, firstCopy);
    for (int i = 0; i < 3; ++i) Step(path, a, b, losesFive);
    expected.push_back(Message(5));
    EXPECT_EQ(ReceivedBy(b), expected);
    EXPECT_TRUE(lines.Has("Already received packet 6 from 127.0.0.1:"));
}

}  // namespace

}  // namespace test_net_rely
