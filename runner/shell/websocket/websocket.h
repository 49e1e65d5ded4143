// The WebSocket client of the ws and wss sockets: the URL they name, the client that runs the HTTP
// upgrade and carries whole messages, and the framing of data sent by a WebSocket server.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class WebSocketScheme : int32_t { Ws = 0, Wss = 1 };

struct WebSocketUrl {
    WebSocketScheme scheme = WebSocketScheme::Ws;
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

// Throws std::runtime_error "Invalid WebSocket URL '<url>'" for a URL it cannot read.
WebSocketUrl WebSocketUrl_Parse(const char* url, WebSocketScheme defaultScheme);

// Writes one final, unmasked frame; when capacity is too small, sets it to the size needed and
// answers false without writing.
bool WebSocket_WriteFrame(uint8_t* buffer, size_t* capacity, const uint8_t* payload, size_t length,
                          bool isText);

// The head of one RFC 6455 frame.
struct WebSocketFrameHeader {
    uint8_t first = 0;  // the first header byte as it came
    bool fin = false;
    int opcode = 0;
    bool masked = false;
    uint8_t mask[4] = {};
    uint64_t length = 0;
    size_t headerSize = 0;  // bytes before the payload
};
// Reads a frame's head from the bytes available; false when they end inside it.
bool WebSocket_ReadFrameHeader(const uint8_t* bytes, size_t available, WebSocketFrameHeader* header);
// The Sec-WebSocket-Accept value that answers a Sec-WebSocket-Key.
std::string WebSocket_AcceptValue(const std::string& key);

// Limits on what a peer may send: one frame, and one message put together from its fragments.
constexpr uint64_t kWebSocketMaxFrame = 16u * 1024 * 1024;
constexpr uint64_t kWebSocketMaxMessage = 64u * 1024 * 1024;

class WebSocketClient {
  public:
    virtual ~WebSocketClient() = default;
    // 1 connected, 0 pending, 2 failed.
    virtual uint8_t PollConnect() = 0;
    virtual uint8_t WaitConnected(int32_t timeoutMs) = 0;
    virtual bool Send(const uint8_t* bytes, size_t length, bool isText) = 0;
    // The next whole message; the bytes stay valid until the next call.
    virtual bool Receive(const uint8_t** bytes, size_t* length, bool* isText) = 0;
    virtual bool IsClosed() = 0;
};

// The client over POSIX sockets (TLS for wss). One thread per client does the connecting, reading and
// writing; the destructor stops it and waits for it, so nothing it touches goes away under it.
class WinHTTPWebSocketClient : public WebSocketClient {
  public:
    WinHTTPWebSocketClient(int32_t socketId, const WebSocketUrl& url, const char* subprotocol);
    ~WinHTTPWebSocketClient() override;
    WinHTTPWebSocketClient(const WinHTTPWebSocketClient&) = delete;
    WinHTTPWebSocketClient& operator=(const WinHTTPWebSocketClient&) = delete;

    uint8_t PollConnect() override;
    uint8_t WaitConnected(int32_t timeoutMs) override;
    bool Send(const uint8_t* bytes, size_t length, bool isText) override;
    bool Receive(const uint8_t** bytes, size_t* length, bool* isText) override;
    bool IsClosed() override;

    struct Connection;  // the socket and its TLS session, worker thread only

  private:
    struct Packet {
        std::vector<uint8_t> bytes;
        bool isText = false;
    };
    void Run(std::string subprotocol);
    bool StartTls(Connection& c);
    bool Upgrade(Connection& c, const std::string& subprotocol);
    void Serve(Connection& c);
    bool ReadFrames(Connection& c, std::vector<uint8_t>& pending, std::vector<uint8_t>& message,
                    int& messageOp);
    bool WriteFrame(Connection& c, int opcode, const uint8_t* bytes, size_t length);
    void Fail();
    void Lost();
    void Wake();

    int32_t socketId;
    WebSocketUrl url;

    std::mutex connectionLock;
    std::condition_variable connectionChanged;
    bool connected = false;
    bool failed = false;
    bool stopping = false;
    int fd = -1;

    std::recursive_mutex receiveLock;
    std::deque<Packet> received;
    Packet current;  // the message handed out last
    bool connectionLost = false;

    std::recursive_mutex sendLock;
    std::deque<Packet> sendQueue;

    int wakeFds[2] = {-1, -1};
    std::vector<uint8_t> pendingAfterUpgrade;  // frame bytes that came with the upgrade's answer
    std::thread worker;
};
