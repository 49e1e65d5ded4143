// Networking in a running game: the probe's Step opens servers and sockets on 127.0.0.1 through the
// network_* built-ins and talks to itself over TCP, UDP, reliable UDP and WebSocket; what arrives
// comes back through the Networking event, whose handler reads async_load.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/value/number.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/net/socket.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/net/loopback_port.h"

namespace e2e_net {

namespace {

constexpr int kEventOther = 7;
constexpr int kTcp = 0, kUdp = 1, kWs = 6;

using EventMap = std::map<std::string, std::string>;

struct Probe {
    std::vector<EventMap> events;
};
Probe g_probe;

// Every key of the map as text; "buffer" gives the bytes of the buffer it names.
void ProbeNetworking(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    EXPECT_TRUE(AsyncLoad(self, &map));
    EventMap e;
    for (const char* key : {"type", "id", "socket", "size", "server", "ip", "port", "other_port",
                            "message_type", "succeeded"}) {
        if (Call(self, "ds_map_exists", {map, Val(key)}).Real() == 0) continue;
        Val v = Call(self, "ds_map_find_value", {map, Val(key)});
        e[key] = v.Kind() == VALUE_STRING ? v.Text() : std::to_string(static_cast<long long>(v.Real()));
    }
    if (Call(self, "ds_map_exists", {map, Val("buffer")}).Real() != 0) {
        Val buffer = Call(self, "ds_map_find_value", {map, Val("buffer")});
        EXPECT_EQ(buffer.Kind(), VALUE_REF);
        CBuffer* b = BufferManager_GetBuffer(static_cast<int32_t>(buffer.Real()));
        if (b) e["bytes"].assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
    }
    g_probe.events.push_back(e);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_68", AsCompiled(&ProbeNetworking)},
};
const CompiledFunctionTable kTable{kDefs, 2};

class Networking : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        // Servers and datagram sockets listen on the loopback address only.
        g_NetworkSettings.bindAddress = "::ffff:127.0.0.1";
        ProbeGameSetup setup;
        setup.displayName = "e2e networking";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{68, 1}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        g_NetworkSettings = NetworkSettings{};
    }
    // Frames until an event matches; the traffic is real, so this counts frames, not time.
    // A copy: later events may move the list.
    std::optional<EventMap> Await(const std::function<bool(const EventMap&)>& match) {
        std::optional<EventMap> found;
        harness_->RunUntil(
            [&] {
                for (const EventMap& e : g_probe.events)
                    if (match(e)) found = e;
                if (!found) std::this_thread::yield();  // the WebSocket client's thread moves the bytes
                return found.has_value();
            },
            200000);
        return found;
    }
    static Val Bytes(CInstance* self, const std::string& text) {
        Val buffer = Call(self, "buffer_create", {Val(static_cast<int>(text.size())), Val(0), Val(1)});
        for (char c : text) Call(self, "buffer_write", {buffer, Val(1), Val(static_cast<int>(c))});
        return buffer;
    }
    static std::function<bool(const EventMap&)> Is(int type, const std::string& key,
                                                   const std::string& value) {
        return [=](const EventMap& e) {
            return e.count("type") && e.at("type") == std::to_string(type) && e.count(key) &&
                   e.at(key) == value;
        };
    }
};

TEST_F(Networking, TcpServerAndClientExchangePacketsWithTheirEvents) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    double server = -1, client = -1, connected = -1, sent = -1;
    InStep([&](CInstance* self) {
        server = Call(self, "network_create_server", {Val(kTcp), Val(port), Val(4)}).Real();
        client = Call(self, "network_create_socket", {Val(kTcp)}).Real();
        // Synchronous: the server of this same game greets and confirms while the client waits.
        connected = Call(self, "network_connect", {Val(client), Val("127.0.0.1"), Val(port)}).Real();
        sent = Call(self, "network_send_packet", {Val(client), Bytes(self, "hello"), Val(5)}).Real();
    });
    EXPECT_EQ(server, 0);
    EXPECT_EQ(client, 1);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(sent, 17);
    EXPECT_TRUE(harness_->ConsoleHas("Socket(1): Handshake completed."));
    const std::optional<EventMap> joined = Await(Is(1, "id", "0"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->at("ip"), "127.0.0.1");
    EXPECT_EQ(joined->at("port"), std::to_string(port));
    const std::string serverSide = joined->at("socket");
    const std::optional<EventMap> data = Await(Is(3, "server", "0"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("bytes"), "hello");
    EXPECT_EQ(data->at("id"), serverSide);
    EXPECT_EQ(data->at("size"), "5");
    EXPECT_EQ(data->count("message_type"), 0u);

    // The server answers through its client's id; the client's event names no server.
    double raw = -1;
    InStep([&](CInstance* self) {
        Call(self, "network_send_packet", {Val(std::stod(serverSide)), Bytes(self, "welcome"), Val(7)});
        raw = Call(self, "network_send_raw", {Val(client), Bytes(self, "0123456789"), Val(10)}).Real();
    });
    EXPECT_EQ(raw, 10);
    EXPECT_TRUE(harness_->ConsoleHas("WARNING: network_send_raw() called on NON-RAW socket"));
    const std::optional<EventMap> back = Await(Is(3, "id", "1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("bytes"), "welcome");
    EXPECT_EQ(back->count("server"), 0u);

    // A non-blocking connect reports through one type 4 event; so does one that is refused.
    const int closed = FreeLoopbackPort(SOCK_STREAM);
    double later = -1, refused = -1;
    InStep([&](CInstance* self) {
        const Val a = Call(self, "network_create_socket", {Val(kTcp)});
        later = Call(self, "network_connect_async", {a, Val("127.0.0.1"), Val(port)}).Real();
        const Val b = Call(self, "network_create_socket", {Val(kTcp)});
        refused = Call(self, "network_connect_async", {b, Val("127.0.0.1"), Val(closed)}).Real();
    });
    const std::optional<EventMap> ok = Await(Is(4, "socket", std::to_string(static_cast<int>(later))));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->at("succeeded"), "1");
    EXPECT_EQ(ok->at("ip"), "127.0.0.1");
    const std::optional<EventMap> failed = Await(Is(4, "socket", std::to_string(static_cast<int>(refused))));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->at("succeeded"), "0");

    // Destroying the client ends its server-side twin with a disconnect event.
    InStep([&](CInstance* self) { Call(self, "network_destroy", {Val(client)}); });
    EXPECT_TRUE(Await(Is(2, "socket", serverSide)));
}

TEST_F(Networking, DatagramsPlainAndReliable) {
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    double receiver = -1, sender = -1, plain = -1, reliable = -1;
    InStep([&](CInstance* self) {
        receiver = Call(self, "network_create_socket_ext", {Val(kUdp), Val(port)}).Real();
        sender = Call(self, "network_create_socket", {Val(kUdp)}).Real();
        plain = Call(self, "network_send_udp",
                     {Val(sender), Val("127.0.0.1"), Val(port), Bytes(self, "dgram"), Val(5)})
                    .Real();
    });
    EXPECT_EQ(plain, 17);
    std::optional<EventMap> got = Await(Is(3, "id", std::to_string(static_cast<int>(receiver))));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at("bytes"), "dgram");
    EXPECT_EQ(got->at("ip"), "127.0.0.1");
    g_probe.events.clear();
    InStep([&](CInstance* self) {
        Call(self, "network_set_config", {Val(2), Val(sender)});
        Call(self, "network_set_config", {Val(2), Val(receiver)});
        reliable = Call(self, "network_send_udp",
                        {Val(sender), Val("localhost"), Val(port), Bytes(self, "sure"), Val(4)})
                       .Real();
    });
    EXPECT_EQ(reliable, 4);
    got = Await(Is(3, "id", std::to_string(static_cast<int>(receiver))));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->at("bytes"), "sure");
}

TEST_F(Networking, WebSocketClientThroughTheGamesOwnServer) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    double server = -1, client = -1, connected = -1;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
    InStep([&](CInstance* self) {
        server = Call(self, "network_create_server", {Val(kWs), Val(port), Val(4)}).Real();
        client = Call(self, "network_create_socket", {Val(kWs)}).Real();
        connected = Call(self, "network_connect", {Val(client), Val(url.c_str()), Val(0)}).Real();
        Call(self, "network_send_packet", {Val(client), Bytes(self, "over ws"), Val(7)});
    });
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(harness_->ConsoleHas("WebSocket handshake completed, switching to WS protocol."));
    const std::optional<EventMap> joined = Await(Is(1, "id", std::to_string(static_cast<int>(server))));
    ASSERT_TRUE(joined);
    const std::optional<EventMap> data = Await(Is(3, "server", std::to_string(static_cast<int>(server))));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("bytes"), "over ws");
    EXPECT_EQ(data->at("message_type"), "1");
    const std::string serverSide = joined->at("socket");
    InStep([&](CInstance* self) {
        Call(self, "network_send_packet", {Val(std::stod(serverSide)), Bytes(self, "from server"), Val(11)});
    });
    const std::optional<EventMap> back = Await(Is(3, "id", std::to_string(static_cast<int>(client))));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("bytes"), "from server");
    EXPECT_EQ(back->at("message_type"), "1");
}

// A reliable datagram as a peer sends it: checksum, kind 1, sequence number, payload.
std::string ReliableDatagram(uint32_t sequence, const std::string& payload) {
    std::string d(12, '\0');
    d[4] = 1;
    std::memcpy(&d[8], &sequence, 4);
    d += payload;
    const uint32_t crc = Hash_CRC32Bytes(d.data() + 4, static_cast<int32_t>(d.size() - 4));
    std::memcpy(&d[0], &crc, 4);
    return d;
}

// A reliable socket hands each datagram to the game as it comes: one that is ahead of a missing
// number waits for nothing, and a receiver made again on the same port hears the next message at once.
TEST_F(Networking, ReliableDatagramsArriveAsTheyCome) {
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    double receiver = -1, sender = -1;
    InStep([&](CInstance* self) {
        receiver = Call(self, "network_create_socket_ext", {Val(kUdp), Val(port)}).Real();
        Call(self, "network_set_config", {Val(2), Val(receiver)});
    });
    const std::string receiverId = std::to_string(static_cast<int>(receiver));
    const int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const auto& [sequence, text] : {std::pair<uint32_t, std::string>{5, "fifth"}, {3, "third"}}) {
        const std::string d = ReliableDatagram(sequence, text);
        sendto(peer, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(peer);
    ASSERT_TRUE(
        Await([&](const EventMap& e) { return Is(3, "id", receiverId)(e) && e.at("bytes") == "third"; }));
    std::vector<std::string> got;
    for (const EventMap& e : g_probe.events)
        if (Is(3, "id", receiverId)(e)) got.push_back(e.at("bytes"));
    EXPECT_EQ(got, (std::vector<std::string>{"fifth", "third"}));

    // The game's own reliable sender; the receiver goes and is made again on its port.
    auto send = [&](const char* text) {
        InStep([&](CInstance* self) {
            Call(self, "network_send_udp",
                 {Val(sender), Val("127.0.0.1"), Val(port), Bytes(self, text),
                  Val(static_cast<int>(strlen(text)))});
        });
    };
    InStep([&](CInstance* self) {
        sender = Call(self, "network_create_socket", {Val(kUdp)}).Real();
        Call(self, "network_set_config", {Val(2), Val(sender)});
    });
    send("before");
    ASSERT_TRUE(
        Await([&](const EventMap& e) { return Is(3, "id", receiverId)(e) && e.at("bytes") == "before"; }));
    InStep([&](CInstance* self) {
        Call(self, "network_destroy", {Val(receiver)});
        receiver = Call(self, "network_create_socket_ext", {Val(kUdp), Val(port)}).Real();
        Call(self, "network_set_config", {Val(2), Val(receiver)});
    });
    g_probe.events.clear();
    send("after");
    harness_->RunUntil(
        [&] {
            std::this_thread::yield();
            return !g_probe.events.empty();
        },
        100000);
    ASSERT_EQ(g_probe.events.size(), 1u);
    EXPECT_EQ(g_probe.events[0].at("bytes"), "after");
    EXPECT_EQ(g_probe.events[0].at("id"), std::to_string(static_cast<int>(receiver)));
}

// The server hanging up closes the client without an event of its own: the game hears of
// disconnections of a server's clients only.
TEST_F(Networking, AWebSocketClientWhoseServerHangsUpPostsNothingOfItsOwn) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    double server = -1, client = -1;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
    InStep([&](CInstance* self) {
        server = Call(self, "network_create_server", {Val(kWs), Val(port), Val(4)}).Real();
        client = Call(self, "network_create_socket", {Val(kWs)}).Real();
        Call(self, "network_connect", {Val(client), Val(url.c_str()), Val(0)});
    });
    const std::optional<EventMap> joined = Await(Is(1, "id", std::to_string(static_cast<int>(server))));
    ASSERT_TRUE(joined);
    const std::string serverSide = joined->at("socket");
    InStep([&](CInstance* self) { Call(self, "network_destroy", {Val(std::stod(serverSide))}); });
    const std::string clientId = std::to_string(static_cast<int>(client));
    // Frames until the close reached the client (the client's thread carries it), then some more.
    const kkSocket* socket = g_SocketTable[static_cast<int>(client)].socket;
    ASSERT_NE(socket, nullptr);
    EXPECT_TRUE(harness_->RunUntil(
        [&] {
            std::this_thread::yield();
            return !socket->wsClient;
        },
        200000));
    harness_->RunFrames(3);
    for (const EventMap& e : g_probe.events)
        EXPECT_FALSE(Is(2, "socket", clientId)(e) || Is(2, "id", clientId)(e));
}

TEST_F(Networking, RawServersAndAsynchronousWebSocketConnects) {
    const int rawPort = FreeLoopbackPort(SOCK_STREAM), wsPort = FreeLoopbackPort(SOCK_STREAM);
    double rawServer = -1, rawClient = -1, rawConnected = -1, wsClient = -1, started = -1;
    const std::string url = "ws://127.0.0.1:" + std::to_string(wsPort);
    InStep([&](CInstance* self) {
        rawServer = Call(self, "network_create_server_raw", {Val(kTcp), Val(rawPort), Val(2)}).Real();
        rawClient = Call(self, "network_create_socket", {Val(kTcp)}).Real();
        rawConnected =
            Call(self, "network_connect_raw", {Val(rawClient), Val("127.0.0.1"), Val(rawPort)}).Real();
        Call(self, "network_send_raw", {Val(rawClient), Bytes(self, "as it is"), Val(8)});
        Call(self, "network_create_server", {Val(kWs), Val(wsPort), Val(2)});
        wsClient = Call(self, "network_create_socket", {Val(kWs)}).Real();
        started = Call(self, "network_connect_async", {Val(wsClient), Val(url.c_str()), Val(0)}).Real();
    });
    EXPECT_EQ(rawConnected, 0);
    EXPECT_EQ(started, wsClient);
    // A raw server announces its client at once and passes the bytes without framing.
    EXPECT_TRUE(Await(Is(1, "id", std::to_string(static_cast<int>(rawServer)))));
    const std::optional<EventMap> raw = Await(Is(3, "server", std::to_string(static_cast<int>(rawServer))));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->at("bytes"), "as it is");
    // The WebSocket connection and its handshake finish over later frames: one type 4 event.
    const std::optional<EventMap> done = Await(Is(4, "socket", std::to_string(static_cast<int>(wsClient))));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->at("succeeded"), "1");
    EXPECT_EQ(done->at("ip"), "127.0.0.1");
    EXPECT_EQ(done->at("port"), std::to_string(wsPort));
}

// A WebSocket target is a URL: one the parser refuses fails the connect, and a secure socket given
// an insecure URL is upgraded, its default port 80 becoming 443.
TEST_F(Networking, WebSocketTargetsAreParsedAndUpgraded) {
    constexpr int kWss = 7;
    double refused = -1, secure = -1, started = -1;
    InStep([&](CInstance* self) {
        const Val plain = Call(self, "network_create_socket", {Val(kWs)});
        refused = Call(self, "network_connect_async", {plain, Val("http://127.0.0.1/"), Val(0)}).Real();
        secure = Call(self, "network_create_socket", {Val(kWss)}).Real();
        started = Call(self, "network_connect_async", {Val(secure), Val("ws://127.0.0.1:80/"), Val(0)}).Real();
    });
    EXPECT_EQ(refused, -1);
    EXPECT_TRUE(harness_->ConsoleHas("Invalid WebSocket URL 'http://127.0.0.1/'"));
    EXPECT_EQ(started, secure);
    EXPECT_TRUE(harness_->ConsoleHas(
        "Socket type is eSocketType_wss, but URL (ws://127.0.0.1:80/) is insecure - upgrading to wss://"));
    const std::optional<EventMap> done = Await(Is(4, "socket", std::to_string(static_cast<int>(secure))));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->at("ip"), "127.0.0.1");
    EXPECT_EQ(done->at("port"), "443");
}

TEST_F(Networking, MisuseRaisesTheBuiltInsErrors) {
    InStep([&](CInstance* self) {
        const int port = FreeLoopbackPort(SOCK_STREAM);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "network_create_server", {Val(kTcp), Val(port), Val(1015)});
                  }),
                  "Maximum number of clients for server must be less than 1014 on this platform");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "network_create_server", {Val(kTcp), Val(port), Val(0)});
                  }),
                  "Maximum number of clients for server cannot be less than 1");
        EXPECT_EQ(ErrorOf([&] { Call(self, "network_create_socket", {Val(2)}); }),
                  "Error: Bluetooth not yet implemented");
        const Val udp = Call(self, "network_create_socket", {Val(kUdp)});
        EXPECT_EQ(udp.Real(), 0);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "network_connect", {udp, Val("127.0.0.1")});
                  }),
                  "Illegal argument count");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "network_connect", {Val(-1), Val("127.0.0.1"), Val(port)});
                  }),
                  "Illegal socket index");
        // Both option bits are the combined-use error even beside other bits; any other value above 3
        // is an invalid option.
        const struct {
            double options;
            const char* error;
        } rawOptions[] = {
            {3, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
            {7, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
            {4, "network_send_raw() - Invalid 'options' parameter"},
            {9, "network_send_raw() - Invalid 'options' parameter"},
        };
        for (const auto& c : rawOptions)
            EXPECT_EQ(ErrorOf([&] {
                          Call(self, "network_send_raw", {udp, Val(0), Val(1), Val(c.options)});
                      }),
                      c.error)
                << c.options;
        EXPECT_EQ(ErrorOf([&] { Call(self, "network_set_config", {Val(9)}); }),
                  "network_set_config : unknown parameter");
        // A time-out on a slot that holds nothing answers 0, as its result starts.
        EXPECT_EQ(Call(self, "network_set_timeout", {Val(900), Val(10), Val(10)}).Real(), 0);
        const Val server =
            Call(self, "network_create_server", {Val(kUdp), Val(FreeLoopbackPort(SOCK_DGRAM)), Val(2)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "network_set_config", {Val(2), server});
                  }),
                  "unable to enable reliable UDP on a server it must be a socket");
        // Slots come back lowest first.
        Call(self, "network_destroy", {udp});
        EXPECT_EQ(Call(self, "network_create_socket", {Val(kUdp)}).Real(), 0);
        EXPECT_EQ(Call(self, "network_resolve", {Val("localhost")}).Text(), "127.0.0.1");
    });
}

// Kind 3 is a stream kind for which no system socket can be made: its I/O fails with the system's
// error on the missing handle, a connect saying so like any failed connect.
TEST_F(Networking, IoOnAKindWithoutASystemSocketFailsWithTheSystemsError) {
    constexpr int kNoSystemSocket = 3;
    double socket = -1, result = 0, timeouts = 0;
    InStep([&](CInstance* self) {
        socket = Call(self, "network_create_socket", {Val(kNoSystemSocket)}).Real();
        timeouts = Call(self, "network_set_timeout", {Val(socket), Val(10), Val(10)}).Real();
        result = Call(self, "network_connect_raw",
                      {Val(socket), Val("127.0.0.1"), Val(FreeLoopbackPort(SOCK_STREAM))})
                     .Real();
    });
    ASSERT_GE(socket, 0);
    EXPECT_EQ(timeouts, -1);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(harness_->ConsoleHas("Socket(" + std::to_string(static_cast<int>(socket)) +
                                     "): Connection to 127.0.0.1 failed ("))
        << harness_->ConsoleText();
}

}  // namespace

}  // namespace e2e_net
