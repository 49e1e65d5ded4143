#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/shell/websocket/tls_library.h"
#include "runner/shell/websocket/websocket.h"

namespace {

constexpr size_t kMaxResponseHead = 16 * 1024;
constexpr size_t kMaxResponseBody = 64 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
constexpr int kOpContinuation = 0, kOpText = 1, kOpBinary = 2, kOpClose = 8, kOpPing = 9, kOpPong = 10;

std::mutex& SayLock() {
    static std::mutex lock;
    return lock;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(SayLock());
    if (DebugConsole) DebugConsole->Output("%s", line);
}

// Request lines carry these texts as they are: anything that could end a line or a field is refused.
bool PlainText(const std::string& s, bool spacesAllowed) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || (!spacesAllowed && c == ' ')) return false;
    return true;
}

std::string Base64(const TlsLibrary* tls, const uint8_t* bytes, size_t length) {
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int n =
        tls->EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(length));
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A header's value from a response head (names compared without case), or "".
std::string HeaderValue(const std::string& head, const char* name) {
    const std::string want = Lower(name) + ":";
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t start = at + 2;
        const size_t end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (Lower(line.substr(0, want.size())) == want) {
            std::string value = line.substr(want.size());
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            while (!value.empty() && value.back() == ' ') value.pop_back();
            return value;
        }
        at = end;
    }
    return std::string();
}

}  // namespace

// The socket and its TLS session; used by the client's thread alone.
struct WinHTTPWebSocketClient::Connection {
    int fd = -1;
    int wake = -1;
    const TlsLibrary* tls = nullptr;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Connection() {
        if (ssl) tls->SSL_free(ssl);
        if (ctx) tls->SSL_CTX_free(ctx);
    }
    // Waits until the socket (or the wake pipe) has something; false when only the pipe woke.
    bool WaitReadable(bool* woken) {
        *woken = false;
        if (ssl && tls->SSL_pending(ssl) > 0) return true;
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        while (poll(p, 2, -1) < 0)
            if (errno != EINTR) return false;
        *woken = (p[1].revents & POLLIN) != 0;
        return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    // Bytes read (0 at the end of the stream, < 0 on a failure).
    ssize_t Read(uint8_t* buffer, size_t size) {
        if (ssl) {
            const int n = tls->SSL_read(ssl, buffer, static_cast<int>(size));
            if (n > 0) return n;
            return tls->SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        for (;;) {
            const ssize_t n = recv(fd, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    bool WriteAll(const uint8_t* bytes, size_t size) {
        while (size > 0) {
            ssize_t n;
            if (ssl) {
                const int w = tls->SSL_write(ssl, bytes, static_cast<int>(std::min<size_t>(size, 1 << 30)));
                n = w > 0 ? w : -1;
            } else {
                n = send(fd, bytes, size, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
            }
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
};

WinHTTPWebSocketClient::WinHTTPWebSocketClient(int32_t id, const WebSocketUrl& target,
                                               const char* subprotocol)
    : socketId(id), url(target) {
    if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Say("Socket(%d): Error opening WebSocket connection (error code %d)\n", socketId, errno);
        failed = true;
        return;
    }
    worker = std::thread(&WinHTTPWebSocketClient::Run, this, std::string(subprotocol ? subprotocol : ""));
}

WinHTTPWebSocketClient::~WinHTTPWebSocketClient() {
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        stopping = true;
        if (fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    Wake();
    // The thread may be inside a read or write for this client: it finishes before anything goes.
    if (worker.joinable()) worker.join();
    if (fd >= 0) close(fd);
    for (int& w : wakeFds)
        if (w >= 0) close(w);
}

void WinHTTPWebSocketClient::Wake() {
    if (wakeFds[1] < 0) return;
    const char one = 1;
    if (write(wakeFds[1], &one, 1) < 0) {
        // A full pipe already wakes the thread.
    }
}

void WinHTTPWebSocketClient::Fail() {
    std::lock_guard<std::mutex> guard(connectionLock);
    failed = true;
    connectionChanged.notify_all();
}

void WinHTTPWebSocketClient::Lost() {
    std::lock_guard<std::recursive_mutex> guard(receiveLock);
    if (connectionLost) return;
    connectionLost = true;
    Say("Socket(%d) - Lost connection to %s\n", socketId, url.host.c_str());
}

void WinHTTPWebSocketClient::Run(std::string subprotocol) {
    // Writes to a peer that went away report an error instead of ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    if (!PlainText(url.host, false) || !PlainText(url.path, false) || !PlainText(subprotocol, true)) {
        Say("Socket(%d): Error opening WebSocket connection (bad characters in the request)\n", socketId);
        Fail();
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(url.port);
    if (getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        Say("Socket(%d): WebSocket connection failed (unable to resolve %s)\n", socketId, url.host.c_str());
        Fail();
        return;
    }
    // The cipher library makes the handshake's key and the frames' masks, whatever the scheme.
    std::string why;
    const TlsLibrary* tls = TlsLibrary_Open(&why);
    if (!tls) {
        freeaddrinfo(found);
        Say("Socket(%d): Error opening WebSocket connection (%s)\n", socketId, why.c_str());
        Fail();
        return;
    }
    Connection c;
    c.tls = tls;
    c.wake = wakeFds[0];
    int lastError = 0;
    for (addrinfo* a = found; a && c.fd < 0; a = a->ai_next) {
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        {
            std::lock_guard<std::mutex> guard(connectionLock);
            if (stopping) {
                close(s);
                break;
            }
            fd = s;
        }
        bool ok = connect(s, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p[2] = {{s, POLLOUT, 0}, {wakeFds[0], POLLIN, 0}};
            while (poll(p, 2, -1) < 0 && errno == EINTR) {
            }
            int error = 0;
            socklen_t len = sizeof error;
            ok = (p[0].revents & POLLOUT) && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                 error == 0;
            lastError = error;
        } else if (!ok) {
            lastError = errno;
        }
        if (ok) {
            c.fd = s;
            break;
        }
        std::lock_guard<std::mutex> guard(connectionLock);
        close(s);
        fd = -1;
    }
    freeaddrinfo(found);
    if (c.fd < 0) {
        Say("Socket(%d): WebSocket connection failed (error code %d)\n", socketId, lastError);
        Fail();
        return;
    }
    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (url.scheme == WebSocketScheme::Wss && !StartTls(c)) {
        Fail();
        return;
    }
    if (!Upgrade(c, subprotocol)) {
        Fail();
        return;
    }
    Serve(c);
    // However the conversation ended, the peer is told at once rather than when the socket goes.
    std::lock_guard<std::mutex> guard(connectionLock);
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// The server must prove it is the host the URL names, with a certificate the machine trusts (the
// system's store, or the file SSL_CERT_FILE names for a private authority).
bool WinHTTPWebSocketClient::StartTls(Connection& c) {
    const TlsLibrary* tls = c.tls;
    c.ctx = tls->SSL_CTX_new(tls->TLS_client_method());
    if (c.ctx) {
        tls->SSL_CTX_set_default_verify_paths(c.ctx);
        tls->SSL_CTX_set_verify(c.ctx, SSL_VERIFY_PEER, nullptr);
        c.ssl = tls->SSL_new(c.ctx);
    }
    // An address is checked against the certificate's addresses and never sent as a server name.
    in6_addr address;
    const bool literal = inet_pton(AF_INET, url.host.c_str(), &address) == 1 ||
                         inet_pton(AF_INET6, url.host.c_str(), &address) == 1;
    bool ready = c.ssl && tls->SSL_set_fd(c.ssl, c.fd);
    if (ready && literal)
        ready = tls->X509_VERIFY_PARAM_set1_ip_asc(tls->SSL_get0_param(c.ssl), url.host.c_str()) == 1;
    else if (ready)
        ready = tls->SSL_ctrl(c.ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                              const_cast<char*>(url.host.c_str())) &&
                tls->SSL_set1_host(c.ssl, url.host.c_str());
    if (ready && tls->SSL_connect(c.ssl) == 1) return true;
    const long verdict = c.ssl ? tls->SSL_get_verify_result(c.ssl) : X509_V_OK;
    Say("Socket(%d): WebSocket connection failed (secure connection to %s refused: %s)\n", socketId,
        url.host.c_str(),
        verdict != X509_V_OK ? tls->X509_verify_cert_error_string(verdict) : "the handshake failed");
    return false;
}

bool WinHTTPWebSocketClient::Upgrade(Connection& c, const std::string& subprotocol) {
    uint8_t nonce[16];
    if (c.tls->RAND_bytes(nonce, sizeof nonce) != 1) return false;
    const std::string key = Base64(c.tls, nonce, sizeof nonce);
    std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host + ":" +
                          std::to_string(url.port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\nUser-Agent: Zorvant\r\n";
    if (!subprotocol.empty()) request += "Sec-WebSocket-Protocol: " + subprotocol + "\r\n";
    request += "\r\n";
    if (!c.WriteAll(reinterpret_cast<const uint8_t*>(request.data()), request.size())) {
        Say("Socket(%d): WebSocket connection failed (error code %d)\n", socketId, errno);
        return false;
    }
    // The response head, read whole before anything in it is believed.
    std::string head;
    uint8_t buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = head.find("\r\n\r\n")) == std::string::npos) {
        if (head.size() > kMaxResponseHead) {
            Say("Socket(%d): Bad response (header too long)\n", socketId);
            return false;
        }
        bool woken = false;
        if (!c.WaitReadable(&woken)) return false;
        {
            std::lock_guard<std::mutex> guard(connectionLock);
            if (stopping) return false;
        }
        const ssize_t n = c.Read(buffer, sizeof buffer);
        if (n <= 0) {
            Say("Socket(%d): Bad response (connection closed)\n", socketId);
            return false;
        }
        head.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    std::string rest = head.substr(headEnd + 4);
    head.resize(headEnd + 2);
    unsigned status = 0;
    if (std::sscanf(head.c_str(), "HTTP/%*d.%*d %u", &status) != 1) {
        Say("Socket(%d): Error getting response status code\n", socketId);
        return false;
    }
    if (status != 101) {
        Say("Socket(%d): Bad HTTP response code from server (%u)\n", socketId, status);
        // The body says why; it is printed line by line, as much of it as the limit lets through.
        const std::string lengthText = HeaderValue(head, "Content-Length");
        const size_t wanted =
            lengthText.empty()
                ? kMaxResponseBody
                : std::min<size_t>(kMaxResponseBody, std::strtoull(lengthText.c_str(), nullptr, 10));
        while (rest.size() < wanted) {
            bool woken = false;
            if (!c.WaitReadable(&woken)) break;
            const ssize_t n = c.Read(buffer, sizeof buffer);
            if (n <= 0) break;
            rest.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        }
        rest.resize(std::min(rest.size(), wanted));
        size_t at = 0;
        while (at < rest.size()) {
            size_t end = rest.find('\n', at);
            if (end == std::string::npos) end = rest.size();
            std::string line = rest.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Say("Socket(%d): %s\n", socketId, line.c_str());
            at = end + 1;
        }
        return false;
    }
    if (Lower(HeaderValue(head, "Upgrade")) != "websocket" ||
        HeaderValue(head, "Sec-WebSocket-Accept") != WebSocket_AcceptValue(key)) {
        Say("Socket(%d): WebSocket upgrade failed (the server's answer does not complete it)\n", socketId);
        return false;
    }
    Say("Socket(%d): WebSocket connection established\n", socketId);
    pendingAfterUpgrade.assign(rest.begin(), rest.end());
    std::lock_guard<std::mutex> guard(connectionLock);
    connected = true;
    connectionChanged.notify_all();
    return true;
}

bool WinHTTPWebSocketClient::WriteFrame(Connection& c, int opcode, const uint8_t* bytes, size_t length) {
    // Frames from a client are masked.
    std::vector<uint8_t> frame;
    frame.reserve(length + 14);
    frame.push_back(static_cast<uint8_t>(0x80 | opcode));
    if (length < 126) {
        frame.push_back(static_cast<uint8_t>(0x80 | length));
    } else if (length < 65536) {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<uint8_t>(length >> 8));
        frame.push_back(static_cast<uint8_t>(length));
    } else {
        frame.push_back(0x80 | 127);
        for (int i = 0; i < 8; ++i)
            frame.push_back(static_cast<uint8_t>(static_cast<uint64_t>(length) >> (56 - 8 * i)));
    }
    uint8_t mask[4];
    if (c.tls->RAND_bytes(mask, sizeof mask) != 1) return false;
    frame.insert(frame.end(), mask, mask + 4);
    for (size_t i = 0; i < length; ++i) frame.push_back(bytes[i] ^ mask[i & 3]);
    return c.WriteAll(frame.data(), frame.size());
}

// Takes every whole frame off the front of pending; false when the connection must end.
bool WinHTTPWebSocketClient::ReadFrames(Connection& c, std::vector<uint8_t>& pending,
                                        std::vector<uint8_t>& message, int& messageOp) {
    size_t at = 0;
    auto protocolError = [&](const char* why) {
        Say("Socket(%d): WebSocket protocol error (%s)\n", socketId, why);
        return false;
    };
    bool keepGoing = true;
    while (keepGoing) {
        const size_t left = pending.size() - at;
        if (left < 2) break;
        const uint8_t* p = pending.data() + at;
        WebSocketFrameHeader h;
        if (!WebSocket_ReadFrameHeader(p, left, &h)) break;
        const bool fin = h.fin;
        const int op = h.opcode;
        const size_t header = h.headerSize;
        const uint64_t length = h.length;
        if (p[0] & 0x70) return protocolError("reserved bits set");
        if (h.masked) return protocolError("masked frame from the server");
        if (length > kWebSocketMaxFrame) {
            // Refused before a byte of it is kept.
            Say("Socket(%d): WebSocket frame of %llu bytes is over the limit of %llu, dropping the "
                "connection\n",
                socketId, static_cast<unsigned long long>(length),
                static_cast<unsigned long long>(kWebSocketMaxFrame));
            return false;
        }
        if (op >= 8 && (!fin || length > 125)) return protocolError("bad control frame");
        if (left - header < length) break;  // the rest has not arrived yet
        const uint8_t* payload = p + header;
        const size_t size = static_cast<size_t>(length);
        switch (op) {
            case kOpText:
            case kOpBinary:
            case kOpContinuation: {
                if (op == kOpContinuation ? messageOp == 0 : messageOp != 0)
                    return protocolError("fragments out of order");
                if (op != kOpContinuation) {
                    message.clear();
                    messageOp = op;
                }
                if (message.size() + size > kWebSocketMaxMessage) {
                    Say("Socket(%d): WebSocket message over the limit of %llu bytes, dropping the "
                        "connection\n",
                        socketId, static_cast<unsigned long long>(kWebSocketMaxMessage));
                    return false;
                }
                message.insert(message.end(), payload, payload + size);
                if (fin) {
                    std::lock_guard<std::recursive_mutex> guard(receiveLock);
                    received.push_back(Packet{std::move(message), messageOp == kOpText});
                    message.clear();
                    messageOp = 0;
                }
                break;
            }
            case kOpClose:
                // Answered with the peer's own status code, then the connection ends.
                WriteFrame(c, kOpClose, payload, std::min<size_t>(size, 2));
                keepGoing = false;
                break;
            case kOpPing:
                if (!WriteFrame(c, kOpPong, payload, size)) return false;
                break;
            case kOpPong:
                break;
            default:
                return protocolError("unknown opcode");
        }
        at += header + size;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    return keepGoing;
}

void WinHTTPWebSocketClient::Serve(Connection& c) {
    std::vector<uint8_t> pending = std::move(pendingAfterUpgrade);
    std::vector<uint8_t> message;
    int messageOp = 0;
    std::vector<uint8_t> chunk(kReadChunk);
    bool open = ReadFrames(c, pending, message, messageOp);
    while (open) {
        bool woken = false;
        const bool readable = c.WaitReadable(&woken);
        if (!readable && !woken) break;  // the socket failed
        {
            std::lock_guard<std::mutex> guard(connectionLock);
            if (stopping) return;
        }
        if (woken) {
            char drain[64];
            while (read(wakeFds[0], drain, sizeof drain) > 0) {
            }
        }
        for (;;) {
            Packet packet;
            {
                std::lock_guard<std::recursive_mutex> guard(sendLock);
                if (sendQueue.empty()) break;
                packet = std::move(sendQueue.front());
                sendQueue.pop_front();
            }
            if (!WriteFrame(c, packet.isText ? kOpText : kOpBinary, packet.bytes.data(),
                            packet.bytes.size())) {
                open = false;
                break;
            }
        }
        if (open && readable) {
            const ssize_t n = c.Read(chunk.data(), chunk.size());
            if (n <= 0) break;
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
            open = ReadFrames(c, pending, message, messageOp);
        }
    }
    Lost();
}

uint8_t WinHTTPWebSocketClient::PollConnect() {
    std::lock_guard<std::mutex> guard(connectionLock);
    return connected ? 1 : (failed ? 2 : 0);
}

uint8_t WinHTTPWebSocketClient::WaitConnected(int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(connectionLock);
    auto ready = [this] { return connected || failed; };
    if (timeoutMs < 0)
        connectionChanged.wait(lock, ready);
    else
        connectionChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return connected ? 1 : (failed ? 2 : 0);
}

bool WinHTTPWebSocketClient::Send(const uint8_t* bytes, size_t length, bool isText) {
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        if (!connected) return false;
    }
    if (IsClosed()) {
        Say("Attempted to send packet on closed WebSocket\n");
        return false;
    }
    if (length > kWebSocketMaxMessage) return false;
    {
        std::lock_guard<std::recursive_mutex> guard(sendLock);
        sendQueue.push_back(Packet{std::vector<uint8_t>(bytes, bytes + length), isText});
    }
    Wake();
    return true;
}

bool WinHTTPWebSocketClient::Receive(const uint8_t** bytes, size_t* length, bool* isText) {
    // Messages that arrived before the connection ended are still handed out.
    std::lock_guard<std::recursive_mutex> guard(receiveLock);
    if (received.empty()) return false;
    current = std::move(received.front());
    received.pop_front();
    *bytes = current.bytes.data();
    *length = current.bytes.size();
    *isText = current.isText;
    return true;
}

bool WinHTTPWebSocketClient::IsClosed() {
    std::lock_guard<std::recursive_mutex> guard(receiveLock);
    return connectionLost;
}
