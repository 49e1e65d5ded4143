// A one-connection WebSocket server of the tests' own on 127.0.0.1, plain or over TLS with a
// certificate made at run time, and the frame helpers its scripts use.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runner/shell/websocket/websocket.h"

// A self-signed certificate and its key, made fresh for each test. Its PEM file is what a client
// that trusts this server alone is pointed at.
class TestCertificate {
  public:
    // alternativeNames in the extension's own syntax, e.g. "IP:127.0.0.1,DNS:localhost".
    explicit TestCertificate(const std::string& alternativeNames, const std::string& file) : path(file) {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("zv test"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, alternativeNames.c_str());
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
        X509_sign(cert, key, EVP_sha256());
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            PEM_write_X509(f, cert);
            std::fclose(f);
        }
    }
    ~TestCertificate() {
        std::remove(path.c_str());
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string path;
};

// Points OpenSSL's default trust file at a certificate for the life of the guard.
class TrustOnly {
  public:
    explicit TrustOnly(const TestCertificate& cert) {
        if (const char* before = std::getenv("SSL_CERT_FILE")) saved_ = before;
        setenv("SSL_CERT_FILE", cert.path.c_str(), 1);
    }
    ~TrustOnly() {
        if (saved_.empty())
            unsetenv("SSL_CERT_FILE");
        else
            setenv("SSL_CERT_FILE", saved_.c_str(), 1);
    }
    TrustOnly(const TrustOnly&) = delete;
    TrustOnly& operator=(const TrustOnly&) = delete;

  private:
    std::string saved_;
};

// The server's end of the connection: the socket, and its TLS session when there is one.
struct WsPeer {
    int fd = -1;
    SSL* ssl = nullptr;
    ssize_t Read(uint8_t* out, size_t n) {
        if (ssl) return SSL_read(ssl, out, static_cast<int>(n));
        return recv(fd, out, n, 0);
    }
    ssize_t Write(const uint8_t* bytes, size_t n) {
        if (ssl) return SSL_write(ssl, bytes, static_cast<int>(n));
        return send(fd, bytes, n, MSG_NOSIGNAL);
    }
};

// Reads exactly n bytes; false when the peer went away.
inline bool ReadExactly(WsPeer& p, uint8_t* out, size_t n) {
    while (n > 0) {
        const ssize_t got = p.Read(out, n);
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

inline void SendAll(WsPeer& p, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = p.Write(bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct Frame {
    int op = -1;
    bool masked = false;
    std::string payload;
};

// One frame from the client, unmasked.
inline Frame ReadFrame(WsPeer& p) {
    Frame f;
    uint8_t h[2];
    if (!ReadExactly(p, h, 2)) return f;
    f.op = h[0] & 0x0F;
    f.masked = (h[1] & 0x80) != 0;
    uint64_t length = h[1] & 0x7F;
    uint8_t ext[8];
    if (length == 126) {
        ReadExactly(p, ext, 2);
        length = (ext[0] << 8) | ext[1];
    } else if (length == 127) {
        ReadExactly(p, ext, 8);
        length = 0;
        for (uint8_t b : ext) length = (length << 8) | b;
    }
    uint8_t mask[4] = {0, 0, 0, 0};
    if (f.masked) ReadExactly(p, mask, 4);
    f.payload.resize(length);
    ReadExactly(p, reinterpret_cast<uint8_t*>(f.payload.data()), length);
    for (size_t i = 0; i < length; ++i) f.payload[i] = static_cast<char>(f.payload[i] ^ mask[i & 3]);
    return f;
}

inline std::vector<uint8_t> ServerFrame(int op, const std::string& payload, bool fin = true) {
    // The server side's own framing, with its first byte set for the opcode under test.
    std::vector<uint8_t> frame(payload.size() + 10);
    size_t capacity = frame.size();
    WebSocket_WriteFrame(frame.data(), &capacity, reinterpret_cast<const uint8_t*>(payload.data()),
                         payload.size(), false);
    frame.resize(capacity);
    frame[0] = static_cast<uint8_t>((fin ? 0x80 : 0) | op);
    return frame;
}

// A binary frame head that announces 4 GB, followed by two bytes of it.
inline std::vector<uint8_t> FourGigabyteFrameHead() {
    return std::vector<uint8_t>{0x82, 127, 0, 0, 0, 1, 0, 0, 0, 0, 'x', 'y'};
}

inline std::string Accept(const std::string& head) {
    const std::string name = "Sec-WebSocket-Key: ";
    const size_t at = head.find(name);
    if (at == std::string::npos) return "";
    const std::string key = head.substr(at + name.size(), head.find("\r\n", at) - at - name.size());
    const std::string proof = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(proof.data()), proof.size(), digest);
    unsigned char out[64];
    const int n = EVP_EncodeBlock(out, digest, sizeof digest);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

inline std::string Upgraded(const std::string& head) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           Accept(head) + "\r\n\r\n";
}

// A one-connection server: answers the upgrade through `answer` (given the request head), then runs
// `script` on the connection. With a certificate it speaks TLS first; a client that refuses the
// handshake ends the connection before the script runs.
class Server {
  public:
    using Answer = std::function<std::string(const std::string& head)>;
    Server(Answer answer, std::function<void(WsPeer& peer)> script, const TestCertificate* tls = nullptr) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(listener, 1);
        if (tls) {
            ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(ctx, tls->cert);
            SSL_CTX_use_PrivateKey(ctx, tls->key);
        }
        thread = std::thread([this, answer, script] {
            WsPeer peer;
            peer.fd = accept(listener, nullptr, nullptr);
            if (peer.fd < 0) return;
            if (ctx) {
                peer.ssl = SSL_new(ctx);
                SSL_set_fd(peer.ssl, peer.fd);
                tlsAccepted = SSL_accept(peer.ssl) == 1;
            }
            if (!ctx || tlsAccepted) {
                std::string head;
                uint8_t c;
                while (head.find("\r\n\r\n") == std::string::npos && peer.Read(&c, 1) == 1)
                    head.push_back(static_cast<char>(c));
                request = head;
                SendAll(peer, Bytes(answer(head)));
                if (script) script(peer);
            }
            if (peer.ssl) {
                SSL_shutdown(peer.ssl);
                SSL_free(peer.ssl);
            }
            close(peer.fd);
        });
    }
    ~Server() {
        Join();
        close(listener);
        if (ctx) SSL_CTX_free(ctx);
    }
    void Join() {
        shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path = "/chat", const std::string& host = "127.0.0.1") const {
        return std::string(ctx ? "wss://" : "ws://") + host + ":" + std::to_string(port) + path;
    }

    int listener = -1;
    uint16_t port = 0;
    SSL_CTX* ctx = nullptr;
    bool tlsAccepted = false;
    std::string request;
    std::thread thread;
};
