// The engine's framing (a 12-byte header in front of every payload), the receive loops of datagram,
// stream and WebSocket sockets, the server-side WebSocket frame reader, the send operations and the
// client side of the engine handshake.
#include <algorithm>
#include <cstring>

#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/net/network_events.h"
#include "runner/net/rely.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"

namespace {

constexpr int32_t kMessageBinary = 1, kMessageText = 2;

void Grow(std::vector<uint8_t>& block, size_t size) {
    if (block.size() < size) block.resize(size);
}

}  // namespace

bool kkSocket::CheckAnnounced(uint64_t announced) {
    if (announced <= g_NetworkSettings.maxMessage) return true;
    DropOversizedPeer(announced);
    return false;
}

void kkSocket::DropOversizedPeer(uint64_t announced) {
    Network_Say("Socket(%d): peer announced %llu bytes, over the limit of %llu; dropping the connection\n",
                id, static_cast<unsigned long long>(announced),
                static_cast<unsigned long long>(g_NetworkSettings.maxMessage));
    peerDropped = true;
    reassembly.clear();
    wsRemainder.clear();
    wsMessage.clear();
    // A server's client is ended by its server, which reports the disconnect; any other socket is
    // closed without an event (disconnections are reported for a server's clients only).
    if (server) return;
    wsClient.reset();
    Close();
}

bool kkSocket::UnpackZVS(const uint8_t** cursor, const uint8_t** end, const uint8_t** payload,
                         uint32_t* length) {
    // Kept bytes wait for new ones: without any there is nothing new to unpack.
    if (peerDropped || discarded || *cursor >= *end) return false;
    if (!reassembly.empty()) {
        std::vector<uint8_t> joined(reassembly);
        joined.insert(joined.end(), *cursor, *end);
        unpackWork.swap(joined);
        reassembly.clear();
        *cursor = unpackWork.data();
        *end = unpackWork.data() + unpackWork.size();
    }
    const uint8_t* p = *cursor;
    const size_t n = static_cast<size_t>(*end - *cursor);
    auto handOver = [&](size_t count) {
        *payload = p;
        *length = static_cast<uint32_t>(count);
        *cursor = p + count;
        return true;
    };
    auto keep = [&] {
        // Bytes of an incomplete packet wait for the rest.
        std::vector<uint8_t> kept(p, p + n);
        reassembly.swap(kept);
        *cursor = *end;
        return false;
    };
    if (server) {
        if (connectionState == ServerPeerState::Upgrading) return handOver(n);
        if (connectionState == ServerPeerState::Identifying) return n >= 16 ? handOver(16) : keep();
    }
    if (raw && Socket_IsStreamKind(kind)) return handOver(n);
    bool malformed = false;
    if (n >= kNetworkPacketHeader) {
        const uint32_t tag = Net_ReadU32(p), header = Net_ReadU32(p + 4), size = Net_ReadU32(p + 8);
        if (tag == kNetworkPacketTag && header == kNetworkPacketHeader) {
            if (!CheckAnnounced(size)) return false;
            if (n - kNetworkPacketHeader >= size) {
                *payload = p + kNetworkPacketHeader;
                *length = size;
                *cursor = p + kNetworkPacketHeader + size;
                return true;
            }
        } else if (tag == kDebuggerPacketTag && header == kDebuggerPacketHeader) {
            if (!CheckAnnounced(size)) return false;
            // Its length counts the header: a shorter one could never be complete.
            if (size < kDebuggerPacketHeader)
                malformed = true;
            else if (n >= size)
                return handOver(size);
        } else {
            malformed = true;
        }
    }
    if (malformed && Socket_IsStreamKind(kind)) {
        Network_Say(
            "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n",
            id);
        *cursor = *end;
        return false;
    }
    if (Socket_IsDatagramKind(kind)) return handOver(n);
    return keep();
}

void kkSocket::Deliver(uint32_t length, const uint8_t* payload, const int32_t* messageType) {
    if (!payload) payload = receiveBuffer.data();
    if (g_NetworkSettings.debugDump) Network_HexDump("RCV : ", payload, length);
    const int32_t index = BufferManager_CreateBuffer(length, kBufferFixed, 1);
    CBuffer* b = BufferManager_GetBuffer(index);
    if (!b) return;
    if (length) std::memcpy(b->data, payload, length);
    b->usedSize = length;
    NetworkEvent_Data(id, index, length, messageType);
}

void kkSocket::ReceiveUDP() {
    for (;;) {
        const int32_t waiting = BytesAvailable();
        while (waiting > static_cast<int32_t>(receiveBuffer.size()))
            receiveBuffer.resize(receiveBuffer.size() + 32768);
        if (waiting <= 0) {
            // A datagram of no bytes still waits in the queue: take it off.
            uint8_t none;
            if (handle >= 0) Read(&none, 0, 0);
            break;
        }
        const char* from = nullptr;
        int32_t fromPort = 0;
        const int64_t n = ReadFrom(receiveBuffer.data(), receiveBuffer.size(), 0, &from, &fromPort);
        if (n <= 0) break;
        std::snprintf(ip, sizeof ip, "%s", from ? from : "");
        port = fromPort;
        const uint8_t* start = receiveBuffer.data();
        const uint8_t* end = start + n;
        if (reliable) {
            start = Rely_Receive(id, start, static_cast<uint32_t>(n), ip, port);
            if (start) DeliverDatagram(start, end);
            continue;
        }
        DeliverDatagram(start, end);
    }
}

void kkSocket::DeliverDatagram(const uint8_t* start, const uint8_t* end) {
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    if (UnpackZVS(&start, &end, &payload, &length))
        Deliver(length, payload, nullptr);
    else
        Network_Say("Got a UDP packet, but UnpackZVS() didn't like it, dropping!\n");
}

bool kkSocket::ReceiveStream(kkServer* owner) {
    if ((kind == 6 || kind == 7) && !server) {
        if (!wsClient) return false;
        bool any = false;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        bool isText = false;
        while (!peerDropped && wsClient && wsClient->Receive(&bytes, &size, &isText)) {
            any = true;
            if (!CheckAnnounced(size)) break;
            const uint8_t* cursor = bytes;
            const uint8_t* end = bytes + size;
            const uint8_t* payload = nullptr;
            uint32_t length = 0;
            const int32_t type = isText ? kMessageText : kMessageBinary;
            if (UnpackZVS(&cursor, &end, &payload, &length))
                Deliver(length, payload, &type);
            else
                Network_Say("Got a WebSocket message, but UnpackZVS() didn't like it, dropping!\n");
        }
        peerDropped = false;
        // The server hung up (the messages it sent before are delivered above): the socket sends
        // nothing more. Disconnections are reported for a server's clients only.
        if (wsClient && wsClient->IsClosed()) {
            wsClient.reset();
            Close();
        }
        return any;
    }
    int32_t waiting = BytesAvailable();
    if (waiting <= 0 || receiveBuffer.empty()) return false;
    size_t used = 0;
    const int32_t first = waiting;
    for (;;) {
        if (static_cast<size_t>(waiting) > receiveBuffer.size() - used)
            receiveBuffer.resize(used + static_cast<size_t>(waiting) + 16384);
        // Never more than the room left, whatever the first count was.
        const size_t want = std::min(static_cast<size_t>(first), receiveBuffer.size() - used);
        const int64_t n = Read(receiveBuffer.data() + used, want, 0);
        if (n <= 0) break;
        used += static_cast<size_t>(n);
        if (n == first) break;
        waiting = BytesAvailable();
        if (waiting <= 0) break;
    }
    if (used == 0) return false;
    const uint8_t* cursor = receiveBuffer.data();
    const uint8_t* end = cursor + used;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    if (kind == 6 && server) {
        uint8_t* message = nullptr;
        uint32_t messageLength = 0;
        bool isText = false;
        while (!discarded && !peerDropped &&
               ReadWebSocketFrame(&cursor, &end, &message, &messageLength, &isText)) {
            const uint8_t* mc = message;
            const uint8_t* me = message + messageLength;
            const int32_t type = isText ? kMessageText : kMessageBinary;
            while (UnpackZVS(&mc, &me, &payload, &length)) owner->HandleData(this, payload, length, &type);
        }
    } else {
        while (UnpackZVS(&cursor, &end, &payload, &length)) {
            if (owner)
                owner->HandleData(this, payload, length, nullptr);
            else
                Deliver(length, payload, nullptr);
        }
    }
    if (peerDropped) {
        peerDropped = false;
        // A server's client that was dropped reads as gone.
        return owner == nullptr;
    }
    return true;
}

bool kkSocket::ReadWebSocketFrame(const uint8_t** cursor, const uint8_t** end, uint8_t** message,
                                  uint32_t* length, bool* isText) {
    if (connectionState == ServerPeerState::Upgrading || kind != 6 || !server) {
        if (*cursor == *end) return false;
        *message = const_cast<uint8_t*>(*cursor);
        *length = static_cast<uint32_t>(*end - *cursor);
        *isText = false;
        *cursor = *end;
        return true;
    }
    if (!wsRemainder.empty() && *cursor < *end) {
        std::vector<uint8_t> joined(wsRemainder);
        joined.insert(joined.end(), *cursor, *end);
        wsWork.swap(joined);
        wsRemainder.clear();
        *cursor = wsWork.data();
        *end = wsWork.data() + wsWork.size();
    }
    while (*cursor < *end) {
        uint8_t* p = const_cast<uint8_t*>(*cursor);
        const size_t left = static_cast<size_t>(*end - *cursor);
        WebSocketFrameHeader h;
        if (!WebSocket_ReadFrameHeader(p, left, &h)) {
            wsRemainder.assign(p, p + left);
            *cursor = *end;
            return false;
        }
        if (!CheckAnnounced(h.length) || (h.opcode <= 2 && !CheckAnnounced(wsMessage.size() + h.length)))
            return false;
        if (left - h.headerSize < h.length) {
            wsRemainder.assign(p, p + left);
            *cursor = *end;
            return false;
        }
        uint8_t* data = p + h.headerSize;
        const size_t size = static_cast<size_t>(h.length);
        *cursor = data + size;
        if (h.opcode <= 2) {
            if (h.masked)
                for (size_t i = 0; i < size; ++i) data[i] ^= h.mask[i & 3];
            if (h.opcode == 1) wsMessageText = true;
            if (h.opcode == 2) wsMessageText = false;
            if (h.fin && h.opcode != 0) {
                *message = data;
                *length = static_cast<uint32_t>(size);
                *isText = wsMessageText;
                return true;
            }
            if (h.opcode != 0) wsMessage.clear();
            wsMessage.insert(wsMessage.end(), data, data + size);
            if (h.fin) {
                // The message is handed out from a copy, so the block can be reused.
                wsDelivered.swap(wsMessage);
                wsMessage.clear();
                *message = wsDelivered.data();
                *length = static_cast<uint32_t>(wsDelivered.size());
                *isText = wsMessageText;
                return true;
            }
            continue;
        }
        if (h.opcode == 8) {
            if (size >= 2) {
                const uint8_t b0 = static_cast<uint8_t>(data[0] ^ (h.masked ? h.mask[0] : 0));
                const uint8_t b1 = static_cast<uint8_t>(data[1] ^ (h.masked ? h.mask[1] : 0));
                Network_Say("Socket(%d): Connection closed, error code %d.\n", id, (b0 << 8) | b1);
            } else {
                Network_Say("Socket(%d): Connection closed, no error.\n", id);
            }
            *cursor = *end;
            return false;
        }
        if (h.opcode == 9) {
            std::vector<uint8_t> ping(data, data + size);
            if (h.masked)
                for (size_t i = 0; i < size; ++i) ping[i] ^= h.mask[i & 3];
            uint8_t pong[2 + 125];
            if (size <= 125) {
                pong[0] = 0x8A;
                pong[1] = static_cast<uint8_t>(size);
                if (size) std::memcpy(pong + 2, ping.data(), size);
                Write(pong, size + 2);
            }
            continue;
        }
        if (h.opcode == 10) continue;
        Network_Say("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id, h.opcode,
                    h.first, static_cast<int>(left));
        *cursor = *end;
        return false;
    }
    return false;
}

int kkSocket::ReadExact(void* buffer, int32_t size) {
    if (kind == 6 || kind == 7) {
        if (!wsClient) return 0;
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        bool isText = false;
        if (!wsClient->Receive(&bytes, &length, &isText)) return 1;
        if (length != static_cast<size_t>(size)) return 0;
        std::memcpy(buffer, bytes, length);
        return 2;
    }
    if (BytesAvailable() < size) return 1;
    return Read(buffer, static_cast<size_t>(size), 0) == size ? 2 : 0;
}

int64_t kkSocket::SendPacket(const void* data, uint32_t length) {
    if (g_NetworkSettings.debugDump) Network_HexDump("WRI : ", static_cast<const uint8_t*>(data), length);
    Grow(sendScratch, length + kNetworkPacketHeader);
    NetworkPacket::WriteHeader(sendScratch.data(), length);
    if (length) std::memcpy(sendScratch.data() + kNetworkPacketHeader, data, length);
    return Write(sendScratch.data(), length + kNetworkPacketHeader);
}

int64_t kkSocket::SendDatagram(const char* host, int32_t toPort, const void* data, uint32_t length,
                               bool framed) {
    const uint32_t header = framed ? kNetworkPacketHeader : 0;
    Grow(sendScratch, length + header);
    if (framed) NetworkPacket::WriteHeader(sendScratch.data(), length);
    if (length) std::memcpy(sendScratch.data() + header, data, length);
    const int r = SendTo(host, toPort, sendScratch.data(), length + header);
    return r < 0 ? r : static_cast<int64_t>(length + header);
}

int64_t kkSocket::SendWebSocket(const void* data, uint32_t length, bool framed, bool text) {
    if (!server && !wsClient) return -1;
    std::vector<uint8_t> block;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t size = length;
    if (framed) {
        block.resize(length + kNetworkPacketHeader);
        NetworkPacket::WriteHeader(block.data(), length);
        if (length) std::memcpy(block.data() + kNetworkPacketHeader, data, length);
        bytes = block.data();
        size = block.size();
    }
    if (wsClient) return wsClient->Send(bytes, size, text) ? static_cast<int64_t>(length) : -1;
    size_t capacity = sendScratch.size();
    if (!WebSocket_WriteFrame(sendScratch.data(), &capacity, bytes, size, text)) {
        sendScratch.resize(capacity);
        WebSocket_WriteFrame(sendScratch.data(), &capacity, bytes, size, text);
    }
    return Write(sendScratch.data(), capacity) == static_cast<int64_t>(capacity) ? length : -1;
}

int kkSocket::ProcessZVSHandshake() {
    const int64_t now = Network_Now();
    const bool timedOut = (now - handshakeStepStart) / 1000 > g_NetworkConnectTimeout;
    auto send = [&](const uint8_t* bytes, size_t size) {
        if (kind == 6 || kind == 7) {
            if (wsClient) wsClient->Send(bytes, size, false);
        } else {
            Write(bytes, size);
        }
    };
    // A step whose bytes are not (all) there: a wrong size fails, else it waits up to the time-out.
    auto notYet = [&](int readResult, int step) {
        if (readResult == 0) {
            Network_Say("Socket(%d): Handshake step %d failed (format mismatch).\n", id, step);
            return 0;
        }
        if (timedOut) {
            Network_Say("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", id, step,
                        static_cast<long long>(handshakeStepStart), static_cast<long long>(now));
            return 0;
        }
        return 1;
    };
    switch (handshakeState) {
        case 0:
            handshakeStepStart = now;
            if (handshakeWanted2) {
                Network_Say("Starting ZVS handshake for socket(%d) at t=%lld\n", id,
                            static_cast<long long>(now));
                handshakeState = 1;
                return 1;
            }
            Network_Say("ProcessZVSHandshake shouldn't happen %d\n", id);
            return 2;
        case 1: {
            char greeting[18];
            const int r = ReadExact(greeting, 18);
            if (r == 2) {
                if (std::strncmp(greeting, NetworkHandshake::kGreeting, 18) != 0) {
                    Network_Say("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
                    return 0;
                }
                uint8_t identify[16];
                Net_WriteU32(identify, NetworkHandshake::kIdentifyWordA);
                Net_WriteU32(identify + 4, NetworkHandshake::kIdentifyWordB);
                Net_WriteU32(identify + 8, 16);
                Net_WriteU32(identify + 12, 0);
                send(identify, sizeof identify);
                Network_Say("Socket(%d): Handshake step 1 completed.\n", id);
                handshakeStepStart = now;
                handshakeState = 3;
                return 1;
            }
            return notYet(r, 1);
        }
        case 3: {
            uint8_t confirm[12];
            const int r = ReadExact(confirm, 12);
            if (r == 2) {
                const uint32_t a = Net_ReadU32(confirm), b = Net_ReadU32(confirm + 4),
                               size = Net_ReadU32(confirm + 8);
                if (a == NetworkHandshake::kConfirmWordA && b == NetworkHandshake::kConfirmWordB &&
                    size == 12) {
                    Network_Say("ProcessZVSHandshakeData2 returning true %d\n", id);
                    Network_Say("Socket(%d): Handshake completed.\n", id);
                    return 2;
                }
                Network_Say("ProcessZVSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int>(a),
                            static_cast<int>(b), static_cast<int>(size));
                Network_Say("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
                return 0;
            }
            return notYet(r, 2);
        }
        default:
            return 1;
    }
}
