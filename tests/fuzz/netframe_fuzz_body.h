// One input of the network readers. The first byte chooses the reader (engine framing on a stream,
// a raw stream, datagrams, a WebSocket server's client while connected, while identifying or while
// upgrading, and reliable UDP); the second gives the size of the reads the rest is cut into. Any
// input must end in packets, events or a clean refusal, with every block within the cap.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_map.h"
#include "runner/net/rely.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"
#include "runner/shell/async/async_queue.h"

inline void NetFrameFuzz_OneInput(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const int mode = data[0] % 7;
    const size_t chunk = static_cast<size_t>(data[1]) * 16 + 1;
    data += 2;
    size -= 2;
    g_NetworkSettings.maxMessage = 1 << 20;
    AsyncHooks hooks;
    hooks.destroyMap = DsMap_Destroy;
    hooks.freeBuffer = BufferManager_FreeBuffer;
    Async_SetHooks(hooks);

    auto* server = new kkServer(false);
    server->kind = mode >= 3 && mode <= 5 ? eSocketType_ws : eSocketType_tcp;
    server->polling = new SocketSet();
    const int32_t serverSlot = SocketTable_Alloc();
    server->id = serverSlot;
    g_SocketTable[serverSlot].server = server;

    auto* s = new kkSocket(mode == 2 || mode == 6 ? eSocketType_udp : server->kind);
    s->AllocReceiveBuffer(kSocketClientBuffer);
    const int32_t slot = SocketTable_Alloc();
    s->id = slot;
    g_SocketTable[slot].socket = s;
    s->raw = mode == 1;
    if (mode >= 3 && mode <= 5) {
        s->server = server;
        g_SocketTable[slot].owner = server;
        server->polling->Add(s, true, false, false);
        s->connectionState = mode == 3   ? ServerPeerState::Connected
                             : mode == 4 ? ServerPeerState::Identifying
                                         : ServerPeerState::Upgrading;
    }
    for (size_t at = 0; at < size && g_SocketTable[slot].inUse && !s->discarded; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        std::vector<uint8_t> read(data + at, data + at + n);  // each read in a block of its own size
        const uint8_t* cursor = read.data();
        const uint8_t* end = cursor + n;
        const uint8_t* payload = nullptr;
        uint32_t length = 0;
        if (mode == 6) {
            const uint8_t* inner = Rely_Receive(slot, read.data(), static_cast<uint32_t>(n), "127.0.0.1", 1);
            if (inner && s->UnpackZVS(&inner, &end, &payload, &length)) s->Deliver(length, payload, nullptr);
        } else if (mode >= 3) {
            uint8_t* message = nullptr;
            uint32_t messageLength = 0;
            bool isText = false;
            while (!s->discarded && !s->peerDropped &&
                   s->ReadWebSocketFrame(&cursor, &end, &message, &messageLength, &isText)) {
                const uint8_t* mc = message;
                const uint8_t* me = message + messageLength;
                const int32_t type = isText ? 2 : 1;
                while (s->UnpackZVS(&mc, &me, &payload, &length))
                    server->HandleData(s, payload, length, &type);
            }
        } else {
            while (s->UnpackZVS(&cursor, &end, &payload, &length)) s->Deliver(length, payload, nullptr);
        }
        if (s->peerDropped) break;
    }
    SocketTable_FreeAll();
    Rely_Reset();
    Async_ProcessQueue();
    Async_Reset();
    Async_SetHooks(AsyncHooks{});
    g_NetworkSettings = NetworkSettings{};
}
