// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests of the HTTP client. Every
// connection gets its own thread and one answer, chosen by the request's path:
//   /hello     200 "hello", with X-Dup sent twice ("first", then "second")
//   /echo      200 with the method, a space and the body; the request is kept for inspection
//   /redirect  302 to /hello
//   /moved     302 (with its own Content-Length) to /unsized
//   /unsized   200 "abc" without a length, ended by closing
//   /big       200 with kBigSize bytes of a pattern
//   /missing   404 "nope"
//   /empty     200 with an empty body
//   /stall     reads the request and never answers
//   /endless   200 without a length, sending bytes until the client leaves
//   /liar      announces a 2000000000-byte body, sends 5 bytes and closes
// and any path given a body of the test's own with Serve (200 with those bytes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback_port.h"

class LocalHttpServer {
  public:
    static constexpr size_t kBigSize = 3 * 1024 * 1024 + 17;

    struct Request {
        std::string method, path, headers, body;
    };

    LocalHttpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 64);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        {
            std::lock_guard<std::mutex> g(lock_);
            for (int fd : open_) shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : workers_) t.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Port() const { return port_; }
    Request LastRequest() {
        std::lock_guard<std::mutex> g(lock_);
        return all_.empty() ? Request{} : all_.back();
    }
    // The last request to a path (requests may run at once, so the last one overall may be another).
    Request LastRequestTo(const std::string& path) {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = all_.rbegin(); it != all_.rend(); ++it)
            if (it->path == path) return *it;
        return Request{};
    }
    int Served() const { return served_.load(); }
    // Answers 200 with the body for requests to the path.
    void Serve(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> g(lock_);
        files_[path] = body;
    }

    // A port on which nothing listens.
    static int ClosedPort() { return FreeLoopbackPort(); }

  private:
    void AcceptLoop() {
        while (!stop_) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                if (stop_) return;
                continue;
            }
            std::lock_guard<std::mutex> g(lock_);
            open_.push_back(fd);
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static bool SendAll(int fd, const std::string& s) {
        size_t sent = 0;
        while (sent < s.size()) {
            const ssize_t n = send(fd, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string Answer(int code, const char* reason, const std::string& body,
                              const std::string& extra = "") {
        return "HTTP/1.1 " + std::to_string(code) + " " + reason +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra +
               "\r\n" + body;
    }

    bool ReadRequest(int fd, Request* r) {
        std::string data;
        char block[4096];
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(fd, block, sizeof block, 0);
            if (n <= 0) return false;
            data.append(block, static_cast<size_t>(n));
        }
        const std::string head = data.substr(0, end + 2);
        std::string body = data.substr(end + 4);
        const size_t sp1 = head.find(' ');
        const size_t sp2 = head.find(' ', sp1 + 1);
        r->method = head.substr(0, sp1);
        r->path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        r->headers = head.substr(head.find("\r\n") + 2);
        size_t length = 0;
        for (size_t p = 0; p < r->headers.size();) {
            const size_t e = r->headers.find("\r\n", p);
            const std::string line = r->headers.substr(p, e - p);
            if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) length = std::stoul(line.substr(15));
            p = e + 2;
        }
        while (body.size() < length) {
            const ssize_t n = recv(fd, block, sizeof block, 0);
            if (n <= 0) return false;
            body.append(block, static_cast<size_t>(n));
        }
        r->body = body.substr(0, length);
        return true;
    }

    void Serve(int fd) {
        Request r;
        if (ReadRequest(fd, &r)) {
            ++served_;
            {
                std::lock_guard<std::mutex> g(lock_);
                all_.push_back(r);
            }
            std::string file;
            bool own = false;
            {
                std::lock_guard<std::mutex> g(lock_);
                auto it = files_.find(r.path);
                if (it != files_.end()) {
                    file = it->second;
                    own = true;
                }
            }
            if (own) {
                SendAll(fd, Answer(200, "OK", file));
            } else if (r.path == "/hello") {
                SendAll(fd, Answer(200, "OK", "hello", "X-Dup: first\r\nX-Dup: second\r\n"));
            } else if (r.path == "/echo") {
                SendAll(fd, Answer(200, "OK", r.method + " " + r.body));
            } else if (r.path == "/redirect") {
                SendAll(fd, Answer(302, "Found", "", "Location: /hello\r\n"));
            } else if (r.path == "/moved") {
                SendAll(fd, Answer(302, "Found", "moved", "Location: /unsized\r\n"));
            } else if (r.path == "/unsized") {
                SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc");
            } else if (r.path == "/big") {
                std::string body(kBigSize, '\0');
                for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
                SendAll(fd, Answer(200, "OK", body));
            } else if (r.path == "/missing") {
                SendAll(fd, Answer(404, "Not Found", "nope"));
            } else if (r.path == "/empty") {
                SendAll(fd, Answer(200, "OK", ""));
            } else if (r.path == "/stall") {
                char c;
                while (!stop_ && recv(fd, &c, 1, 0) > 0) {
                }
            } else if (r.path == "/endless") {
                if (SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
                    const std::string block(65536, 'z');
                    while (!stop_ && SendAll(fd, block)) {
                    }
                }
            } else if (r.path == "/liar") {
                SendAll(fd,
                        "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\nConnection: close\r\n\r\nshort");
            } else {
                SendAll(fd, Answer(400, "Bad Request", ""));
            }
        }
        std::lock_guard<std::mutex> g(lock_);
        for (size_t i = 0; i < open_.size(); ++i)
            if (open_[i] == fd) {
                open_.erase(open_.begin() + static_cast<long>(i));
                break;
            }
        close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
    std::vector<Request> all_;
    std::map<std::string, std::string> files_;
};
