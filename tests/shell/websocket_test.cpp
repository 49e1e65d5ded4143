// The WebSocket client against a small server of the test's own on 127.0.0.1: the upgrade, messages
// both ways, fragments, ping and pong, the close, a frame length of 4 GB, and refused upgrades.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "runner/core/error/console.h"
#include "runner/shell/websocket/tls_library.h"
#include "runner/shell/websocket/websocket.h"
#include "tests/core/console_lines.h"
#include "tests/shell/websocket_server.h"

namespace test_shell_websocket {

namespace {

// Spins until cond holds or a few seconds passed (threads answer in their own time; nothing sleeps).
template <typename Cond>
bool Eventually(Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

struct Message {
    std::string bytes;
    bool isText;
    bool operator==(const Message& o) const { return bytes == o.bytes && isText == o.isText; }
};

class WebSocketTest : public ::testing::Test {
  protected:
    bool Next(WebSocketClient& client, Message* m) {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        bool text = false;
        if (!Eventually([&] { return client.Receive(&bytes, &length, &text); })) return false;
        *m = Message{std::string(reinterpret_cast<const char*>(bytes), length), text};
        return true;
    }
    // The client reports on the debug console.
    ConsoleCapture lines{kCatchDebug};
};

TEST(WebSocketUrlTest, PartsAndFailures) {
    struct Case {
        const char* url;
        WebSocketScheme defaultScheme;
        WebSocketScheme scheme;
        const char* host;
        uint16_t port;
        const char* path;
    };
    const Case good[] = {
        {"ws://example.org:8080", WebSocketScheme::Ws, WebSocketScheme::Ws, "example.org", 8080, "/"},
        {"wss://example.org", WebSocketScheme::Ws, WebSocketScheme::Wss, "example.org", 443, "/"},
        {"example.org", WebSocketScheme::Ws, WebSocketScheme::Ws, "example.org", 80, "/"},
        {"example.org/a/b?c", WebSocketScheme::Wss, WebSocketScheme::Wss, "example.org", 443, "/a/b?c"},
        {"ws:///host:1/x", WebSocketScheme::Wss, WebSocketScheme::Ws, "host", 1, "/x"},
    };
    for (const Case& c : good) {
        const WebSocketUrl u = WebSocketUrl_Parse(c.url, c.defaultScheme);
        EXPECT_EQ(u.scheme, c.scheme) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
    }
    for (const char* bad : {"http://example.org", "ws://", "ws://:80/", "ws://h:65536", "ws://h:/x",
                            "ws://h:80x", "ws://h:99999999999999999999"}) {
        try {
            WebSocketUrl_Parse(bad, WebSocketScheme::Ws);
            ADD_FAILURE() << bad << " parsed";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid WebSocket URL '") + bad + "'");
        }
    }
}

TEST(WebSocketFrameTest, HeaderSizesAndCapacity) {
    for (const auto& [length, header] :
         std::vector<std::pair<size_t, size_t>>{{125, 2}, {126, 4}, {65535, 4}, {65536, 10}}) {
        std::vector<uint8_t> payload(length, 7);
        size_t capacity = 0;
        EXPECT_FALSE(WebSocket_WriteFrame(nullptr, &capacity, payload.data(), length, true));
        EXPECT_EQ(capacity, header + length);
        std::vector<uint8_t> buffer(capacity);
        ASSERT_TRUE(WebSocket_WriteFrame(buffer.data(), &capacity, payload.data(), length, false));
        EXPECT_EQ(buffer[0], 0x82);
        EXPECT_EQ(buffer[header], 7);
    }
}

// The same conversations plain and over TLS; the TLS server's certificate is made for the run and
// trusted through OpenSSL's own trust-file setting, so verification stays on.
class WebSocketTransportTest : public WebSocketTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        WebSocketTest::SetUp();
        if (!GetParam()) return;
        cert = std::make_unique<TestCertificate>("IP:127.0.0.1,DNS:localhost",
                                                 ::testing::TempDir() + "zv_ws_cert_" + std::to_string(getpid()) + ".pem");
        trust = std::make_unique<TrustOnly>(*cert);
    }
    void TearDown() override {
        trust.reset();
        cert.reset();
        WebSocketTest::TearDown();
    }
    std::unique_ptr<TestCertificate> cert;
    std::unique_ptr<TrustOnly> trust;
};

TEST_P(WebSocketTransportTest, MessagesBothWaysPingCloseAndFragments) {
    Frame pong, text, binary, closeReply;
    Server server(
        Upgraded,
        [&](WsPeer& peer) {
            SendAll(peer, ServerFrame(1, "hello"));
            SendAll(peer, ServerFrame(2, std::string("\0\1\2", 3)));
            SendAll(peer, ServerFrame(1, "frag", false));
            SendAll(peer, ServerFrame(0, "men", false));
            SendAll(peer, ServerFrame(0, "ted"));
            SendAll(peer, ServerFrame(9, "ping?"));
            // The pong and the two messages may come in either order.
            for (int i = 0; i < 3; ++i) {
                Frame f = ReadFrame(peer);
                (f.op == 10 ? pong : f.op == 1 ? text : binary) = f;
            }
            SendAll(peer, ServerFrame(8, "\x03\xE8"));
            closeReply = ReadFrame(peer);
        },
        cert.get());
    WinHTTPWebSocketClient client(5, WebSocketUrl_Parse(server.Url().c_str(), WebSocketScheme::Ws), "chat");
    ASSERT_EQ(client.WaitConnected(-1), 1);
    EXPECT_EQ(client.PollConnect(), 1);
    Message m;
    ASSERT_TRUE(Next(client, &m));
    EXPECT_EQ(m, (Message{"hello", true}));
    ASSERT_TRUE(Next(client, &m));
    EXPECT_EQ(m, (Message{std::string("\0\1\2", 3), false}));
    ASSERT_TRUE(Next(client, &m));
    EXPECT_EQ(m, (Message{"fragmented", true}));  // handed out once, whole
    EXPECT_TRUE(client.Send(reinterpret_cast<const uint8_t*>("hi there"), 8, true));
    const std::string big(70000, 'b');
    EXPECT_TRUE(client.Send(reinterpret_cast<const uint8_t*>(big.data()), big.size(), false));
    ASSERT_TRUE(Eventually([&] { return client.IsClosed(); }));
    server.Join();

    EXPECT_NE(server.request.find("GET /chat HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.request.find("Sec-WebSocket-Protocol: chat\r\n"), std::string::npos);
    EXPECT_EQ(pong.op, 10);
    EXPECT_EQ(pong.payload, "ping?");
    EXPECT_TRUE(pong.masked);
    EXPECT_EQ(text.op, 1);
    EXPECT_EQ(text.payload, "hi there");
    EXPECT_EQ(binary.op, 2);
    EXPECT_EQ(binary.payload, big);
    EXPECT_EQ(closeReply.op, 8);
    EXPECT_EQ(closeReply.payload, "\x03\xE8");
    EXPECT_TRUE(lines.Has("Socket(5): WebSocket connection established\n"));
    EXPECT_TRUE(lines.Has("Socket(5) - Lost connection to 127.0.0.1\n"));
    EXPECT_FALSE(client.Send(reinterpret_cast<const uint8_t*>("late"), 4, true));
    EXPECT_TRUE(lines.Has("Attempted to send packet on closed WebSocket\n"));
}

TEST_P(WebSocketTransportTest, AFourGigabyteFrameLengthDropsTheConnection) {
    std::atomic<bool> hungUp{false};
    Server server(
        Upgraded,
        [&](WsPeer& peer) {
            SendAll(peer, ServerFrame(1, "before"));
            SendAll(peer, FourGigabyteFrameHead());
            uint8_t c;
            ReadExactly(peer, &c, 1);  // until the client hangs up
            hungUp = true;
        },
        cert.get());
    WinHTTPWebSocketClient client(6, WebSocketUrl_Parse(server.Url().c_str(), WebSocketScheme::Ws), nullptr);
    ASSERT_EQ(client.WaitConnected(-1), 1);
    ASSERT_TRUE(Eventually([&] { return client.IsClosed(); }));
    EXPECT_TRUE(lines.Has("Socket(6): WebSocket frame of 4294967296 bytes is over the limit"));
    // Dropped means closed: the server sees the hang-up while the client object still exists.
    EXPECT_TRUE(Eventually([&] { return hungUp.load(); }));
    Message m;
    ASSERT_TRUE(Next(client, &m));  // what came before is not lost
    EXPECT_EQ(m, (Message{"before", true}));
}

INSTANTIATE_TEST_SUITE_P(Transports, WebSocketTransportTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Tls" : "Plain";
                         });

TEST_F(WebSocketTest, TlsServersMustProveTheirNameWithATrustedCertificate) {
    TestCertificate ours("IP:127.0.0.1,DNS:localhost", ::testing::TempDir() + "zv_ws_ours_" + std::to_string(getpid()) + ".pem");
    TestCertificate other("DNS:elsewhere.test", ::testing::TempDir() + "zv_ws_other_" + std::to_string(getpid()) + ".pem");
    struct Case {
        const char* name;
        const TestCertificate* served;
        const TestCertificate* trusted;  // null: the system's store alone
        const char* host;
        uint8_t state;
    };
    const Case cases[] = {
        {"trusted, by address", &ours, &ours, "127.0.0.1", 1},
        {"trusted, by name", &ours, &ours, "localhost", 1},
        {"unknown authority", &ours, nullptr, "127.0.0.1", 2},
        {"made out to another host", &other, &other, "127.0.0.1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.text.clear();
        std::unique_ptr<TrustOnly> trust = c.trusted ? std::make_unique<TrustOnly>(*c.trusted) : nullptr;
        Server server(Upgraded, nullptr, c.served);
        {
            WinHTTPWebSocketClient client(
                11, WebSocketUrl_Parse(server.Url("/", c.host).c_str(), WebSocketScheme::Ws), nullptr);
            EXPECT_EQ(client.WaitConnected(-1), c.state);
        }
        server.Join();
        EXPECT_EQ(server.tlsAccepted, c.state == 1);
        if (c.state == 2) {
            EXPECT_TRUE(
                lines.Has(std::string("Socket(11): WebSocket connection failed (secure connection to ") +
                          c.host + " refused: "))
                << lines.text;
        }
    }
}

// The TLS and cipher libraries are opened by the first connection, not with the runner. When they
// cannot be opened the connection fails before it reaches the network, and says which file and what
// installs it; once they can, connections go ahead.
TEST_F(WebSocketTest, WithoutItsLibrariesAConnectionFailsAndSaysWhy) {
    struct Reset {
        ~Reset() { TlsLibrary_ResetFileNames(); }
    } reset;
    TlsLibrary_SetFileNames("libzv-no-such-tls.so.0",
                            "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR));
    WinHTTPWebSocketClient client(8, WebSocketUrl_Parse("ws://127.0.0.1:1/", WebSocketScheme::Ws), nullptr);
    EXPECT_EQ(client.WaitConnected(-1), 2);
    EXPECT_TRUE(
        lines.Has("Socket(8): Error opening WebSocket connection (the TLS libraries could not be opened: "
                  "libzv-no-such-tls.so.0"))
        << lines.text;
    EXPECT_TRUE(lines.Has("(scripts/setup.sh installs them))"));

    TlsLibrary_ResetFileNames();
    std::string why;
    EXPECT_NE(TlsLibrary_Open(&why), nullptr) << why;
}

TEST_F(WebSocketTest, RefusedUpgradesFailTheConnection) {
    struct Case {
        const char* name;
        Server::Answer answer;
        const char* line;
    };
    const Case cases[] = {
        {"200 with a body",
         [](const std::string&) {
             return std::string("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nnot here\r\ngo away");
         },
         "Socket(7): Bad HTTP response code from server (200)\n"},
        {"wrong accept key",
         [](const std::string&) {
             return std::string(
                 "HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: bogus\r\n\r\n");
         },
         "Socket(7): WebSocket upgrade failed"},
        {"endless head", [](const std::string&) { return "HTTP/1.1 101 X\r\n" + std::string(40000, 'h'); },
         "Socket(7): Bad response (header too long)\n"},
        {"no status line", [](const std::string&) { return std::string("garbage\r\n\r\n"); },
         "Socket(7): Error getting response status code\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.text.clear();
        Server server(c.answer, [](WsPeer& peer) {
            uint8_t b;
            ReadExactly(peer, &b, 1);
        });
        WinHTTPWebSocketClient client(7, WebSocketUrl_Parse(server.Url().c_str(), WebSocketScheme::Ws),
                                      nullptr);
        EXPECT_EQ(client.WaitConnected(-1), 2);
        EXPECT_EQ(client.PollConnect(), 2);
        EXPECT_TRUE(lines.Has(c.line)) << lines.text;
        EXPECT_FALSE(client.Send(reinterpret_cast<const uint8_t*>("x"), 1, true));
    }
    EXPECT_TRUE(lines.Has("Socket(7): Error getting response status code\n"));
}

TEST_F(WebSocketTest, ABodyIsPrintedLineByLine) {
    Server server(
        [](const std::string&) {
            return std::string("HTTP/1.1 403 No\r\nContent-Length: 17\r\n\r\nnot here\r\ngo away");
        },
        nullptr);
    WinHTTPWebSocketClient client(8, WebSocketUrl_Parse(server.Url().c_str(), WebSocketScheme::Ws), nullptr);
    EXPECT_EQ(client.WaitConnected(-1), 2);
    EXPECT_TRUE(lines.Has("Socket(8): not here\nSocket(8): go away\n")) << lines.text;
}

TEST_F(WebSocketTest, AClientFreedWhileConnectingStopsItsThread) {
    // The server accepts and never answers; the client goes away while it waits.
    Server server([](const std::string&) { return std::string(); },
                  [](WsPeer& peer) {
                      uint8_t b;
                      ReadExactly(peer, &b, 1);
                  });
    auto client = std::make_unique<WinHTTPWebSocketClient>(
        9, WebSocketUrl_Parse(server.Url().c_str(), WebSocketScheme::Ws), nullptr);
    EXPECT_EQ(client->WaitConnected(0), 0);
    client.reset();
    // And a request line cannot be broken by what the URL or subprotocol hold.
    WinHTTPWebSocketClient bad(10, WebSocketUrl_Parse("ws://127.0.0.1:1/a\r\nX: y", WebSocketScheme::Ws),
                               nullptr);
    EXPECT_EQ(bad.WaitConnected(-1), 2);
}

}  // namespace

}  // namespace test_shell_websocket
