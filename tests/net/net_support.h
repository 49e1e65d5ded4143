// What the networking tests share: a console that keeps its lines, the Networking events captured
// as plain maps, a clock the test moves, and loopback helpers.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_map.h"
#include "runner/net/network_update.h"
#include "runner/net/rely.h"
#include "runner/net/socket.h"
#include "runner/shell/async/async_queue.h"
#include "tests/core/console_lines.h"
#include "tests/net/loopback_port.h"

namespace nettest {

inline int FreePort(int type = SOCK_STREAM) {
    return FreeLoopbackPort(type);
}

// One Networking event: every key with its value as text; a buffer reference also gives its bytes.
struct Event {
    std::map<std::string, std::string> keys;
    std::string bytes;
    int Int(const char* key) const { return keys.count(key) ? std::stoi(keys.at(key)) : -999; }
    bool Has(const char* key) const { return keys.count(key) != 0; }
};

inline std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}

inline int64_t& FakeNow() {
    static int64_t now = 1000000;
    return now;
}

// Installs the console, the event capture and the clock; undoes it and frees every socket at the end.
class NetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Events().clear();
        FakeNow() = 1000000;
        g_NetworkSettings = NetworkSettings{};
        g_NetworkSettings.clock = [] { return FakeNow(); };
        g_NetworkSettings.bindAddress = "::ffff:127.0.0.1";
        g_RelySettings = RelySettings{};
        g_network_async_connect = false;
        g_NetworkConnectTimeout = 50000;
        AsyncHooks hooks;
        hooks.destroyMap = DsMap_Destroy;
        hooks.freeBuffer = BufferManager_FreeBuffer;
        hooks.raiseOtherEvent = [](int32_t number) {
            if (number != ASYNC_NETWORKING) return;
            Event e;
            CDS_Map* map = DsMap_Get(g_AsyncLoadMap);
            if (!map) return;
            map->ForEach([&](DsMapEntry* entry) {
                const std::string key = RValue_StringText(&entry->key);
                const RValue& v = entry->value;
                if (RValue_Kind(&v) == VALUE_STRING) {
                    e.keys[key] = RValue_StringText(&v);
                } else if (RValue_Kind(&v) == VALUE_REF) {
                    const auto index = static_cast<int32_t>(v.bits & 0xFFFFFFFF);
                    e.keys[key] = "buffer";
                    if (CBuffer* b = BufferManager_GetBuffer(index))
                        e.bytes.assign(reinterpret_cast<const char*>(b->data),
                                       static_cast<size_t>(b->usedSize));
                } else {
                    e.keys[key] = std::to_string(static_cast<long long>(v.real));
                }
            });
            Events().push_back(e);
        };
        Async_SetHooks(hooks);
    }
    void TearDown() override {
        Network_Shutdown();
        Async_ProcessQueue();
        Async_Reset();
        Async_SetHooks(AsyncHooks{});
        g_NetworkSettings = NetworkSettings{};
        g_RelySettings = RelySettings{};
    }
    // Runs the network update and the event dispatch once.
    void Frame() {
        Network_Update();
        Async_ProcessQueue();
    }
    // Frames until the condition holds, each waiting briefly for socket traffic (never a fixed sleep).
    template <typename Pred>
    bool Until(Pred pred, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (pred()) return true;
            std::this_thread::yield();  // loopback bytes are there at once; other threads get a turn
        }
        return false;
    }
    std::vector<Event> EventsOfType(int type) {
        std::vector<Event> out;
        for (const Event& e : Events())
            if (e.Int("type") == type) out.push_back(e);
        return out;
    }
    ConsoleCapture lines;

  private:
};

// A plain blocking TCP client of the test's own.
inline int ConnectTcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline void SendAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// What has arrived on fd within the wait (an event wait, not a sleep); "" when the peer closed.
inline std::string Receive(int fd, int waitMs = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return std::string();
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

inline std::string Word(uint32_t v) {
    std::string s(4, '\0');
    Net_WriteU32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

inline std::string Packet(const std::string& payload) {
    return Word(kNetworkPacketTag) + Word(kNetworkPacketHeader) +
           Word(static_cast<uint32_t>(payload.size())) + payload;
}

}  // namespace nettest
