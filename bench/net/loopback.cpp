// Messages per second and round-trip latency over 127.0.0.1: engine packets over TCP from a client to
// a server of the same process, and reliable UDP between two sockets. Every message goes the whole
// way: framing, the server's read, the copy into a buffer and the Networking event's map.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "runner/core/error/console.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_map.h"
#include "runner/net/network_update.h"
#include "runner/net/rely.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"
#include "runner/shell/async/async_queue.h"
#include "tests/net/loopback_port.h"

namespace {

int64_t g_events = 0;

// Quiet console, events counted and freed as the frame's dispatch would.
struct Setup {
    Setup() {
        static DummyConsole quiet;
        MainConsole = &quiet;
        g_NetworkSettings.bindAddress = "::ffff:127.0.0.1";
        AsyncHooks hooks;
        hooks.destroyMap = DsMap_Destroy;
        hooks.freeBuffer = BufferManager_FreeBuffer;
        hooks.raiseOtherEvent = [](int32_t) { ++g_events; };
        Async_SetHooks(hooks);
    }
    ~Setup() {
        Network_Shutdown();
        Async_ProcessQueue();
        Async_SetHooks(AsyncHooks{});
    }
};

// A TCP server and a client that passed the handshake, both in the table.
kkSocket* ConnectedClient() {
    const int port = FreeLoopbackPort();
    auto* server = new kkServer(false);
    const int32_t serverSlot = SocketTable_Alloc();
    g_SocketTable[serverSlot].server = server;
    server->Listen(eSocketType_tcp, port, 4);
    server->SetId(serverSlot);
    auto* client = new kkSocket(eSocketType_tcp);
    client->AllocReceiveBuffer(kSocketReceiveBuffer);
    const int32_t slot = SocketTable_Alloc();
    client->id = slot;
    g_SocketTable[slot].socket = client;
    client->ConnectWrap("127.0.0.1", port, true);
    for (int i = 0; i < 100; ++i) Network_Update();
    Async_ProcessQueue();
    return client;
}

// Frames until n more events arrived.
void Pump(int64_t target) {
    while (g_events < target) {
        Network_Update();
        Async_ProcessQueue();
    }
}

void BM_TcpPackets(benchmark::State& state) {
    Setup setup;
    kkSocket* client = ConnectedClient();
    const std::string payload(64, 'p');
    const int batch = 1000;
    for (auto _ : state) {
        const int64_t target = g_events + batch;
        for (int i = 0; i < batch; ++i)
            client->SendPacket(payload.data(), static_cast<uint32_t>(payload.size()));
        Pump(target);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TcpPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcpLatency(benchmark::State& state) {
    Setup setup;
    kkSocket* client = ConnectedClient();
    const std::string payload(64, 'l');
    for (auto _ : state) {
        const int64_t target = g_events + 1;
        client->SendPacket(payload.data(), static_cast<uint32_t>(payload.size()));
        Pump(target);
    }
}
BENCHMARK(BM_TcpLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct ReliablePair {
    kkSocket* sender;
    int receiverPort;
};

ReliablePair MakeReliablePair() {
    ReliablePair pair{};
    for (int i = 0; i < 2; ++i) {
        auto* s = new kkSocket(eSocketType_udp);
        s->AllocReceiveBuffer(kSocketReceiveBuffer);
        s->Create();
        s->BindAny(0);
        s->reliable = true;
        const int32_t slot = SocketTable_Alloc();
        s->id = slot;
        g_SocketTable[slot].socket = s;
        sockaddr_in6 a{};
        socklen_t len = sizeof a;
        getsockname(static_cast<int>(s->handle), reinterpret_cast<sockaddr*>(&a), &len);
        if (i == 0)
            pair.sender = s;
        else
            pair.receiverPort = ntohs(a.sin6_port);
    }
    return pair;
}

void BM_ReliableUdpPackets(benchmark::State& state) {
    Setup setup;
    ReliablePair pair = MakeReliablePair();
    const std::string payload(64, 'r');
    const int batch = 200;  // within what the socket buffers hold between two reads
    for (auto _ : state) {
        const int64_t target = g_events + batch;
        for (int i = 0; i < batch; ++i)
            Rely_Send(pair.sender->id, "127.0.0.1", pair.receiverPort,
                      reinterpret_cast<const uint8_t*>(payload.data()),
                      static_cast<uint32_t>(payload.size()));
        Pump(target);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["queued_at_end"] = Rely_QueuedCount(true);
}
BENCHMARK(BM_ReliableUdpPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReliableUdpLatency(benchmark::State& state) {
    Setup setup;
    ReliablePair pair = MakeReliablePair();
    const std::string payload(64, 'u');
    for (auto _ : state) {
        const int64_t target = g_events + 1;
        Rely_Send(pair.sender->id, "127.0.0.1", pair.receiverPort,
                  reinterpret_cast<const uint8_t*>(payload.data()), static_cast<uint32_t>(payload.size()));
        Pump(target);
    }
}
BENCHMARK(BM_ReliableUdpLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
