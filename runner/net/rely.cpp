#include "runner/net/rely.h"

#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "runner/core/value/number.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"

RelySettings g_RelySettings;

namespace {

constexpr uint32_t kRelyHeader = sizeof(RelyPacket);
constexpr int kRing = 255;

// What one receiving socket has had from one sender: the last sequence numbers, for the duplicate
// test, and those not yet acknowledged.
struct RelyPeer {
    std::string sender;
    int32_t port = 0;
    int32_t socketId = 0;
    uint32_t ring[kRing] = {};
    uint8_t start = 0;
    uint8_t write = 0;
    int64_t lastAck = 0;
    int64_t lastHeard = 0;
    int Pending() const { return (write - start + kRing) % kRing; }
    bool InRing(uint32_t sequence) const {
        for (uint32_t number : ring)
            if (number == sequence) return true;
        return false;
    }
};

struct RelyQueued {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string host;
    int32_t port = 0;
    int32_t socketId = 0;
    int64_t lastSend = 0;
    int32_t resends = 0;
};

std::list<RelyPeer> g_Peers;
std::deque<RelyQueued> g_Queue;
// One numbering for every sequenced datagram and acknowledgement list the module sends.
uint32_t g_NextSequence = 1;

float SecondsSince(int64_t then, int64_t now) {
    return static_cast<float>(static_cast<double>(now - then) / 1e6);
}

RelyPeer* FindPeer(int32_t socketId, const char* sender, int32_t senderPort) {
    for (RelyPeer& p : g_Peers)
        if (p.socketId == socketId && p.port == senderPort && p.sender == sender) return &p;
    return nullptr;
}

uint32_t Checksum(const uint8_t* datagram, uint32_t length) {
    return Hash_CRC32Bytes(datagram + 4, static_cast<int32_t>(length - 4));
}

// A datagram of the given kind: the header, the body, and the checksum over bytes 4 onwards.
std::vector<uint8_t> Build(uint8_t kind, uint32_t sequence, const uint8_t* body, uint32_t length) {
    std::vector<uint8_t> d(kRelyHeader + length, 0);
    RelyPacket header{0, kind, {0, 0, 0}, sequence};
    std::memcpy(d.data(), &header, sizeof header);  // little-endian like the wire
    if (length) std::memcpy(d.data() + kRelyHeader, body, length);
    Net_WriteU32(d.data(), Checksum(d.data(), static_cast<uint32_t>(d.size())));
    return d;
}

void Rely_QueueResend(int32_t socketId, const char* host, int32_t port, std::vector<uint8_t> datagram,
                      uint32_t sequence) {
    RelyQueued q;
    q.sequence = sequence;
    q.datagram = std::move(datagram);
    q.host = host ? host : "";
    q.port = port;
    q.socketId = socketId;
    q.lastSend = Network_Now();
    g_Queue.push_back(std::move(q));
}

void Rely_SendAcks(RelyPeer& peer) {
    const int pending = peer.Pending();
    if (pending == 0) return;
    std::vector<uint8_t> numbers(static_cast<size_t>(pending) * 4);
    for (int i = 0; i < pending; ++i)
        Net_WriteU32(numbers.data() + 4 * i, peer.ring[(peer.start + i) % kRing]);
    const uint32_t sequence = g_NextSequence++;
    std::vector<uint8_t> d =
        Build(kRelyAcks, sequence, numbers.data(), static_cast<uint32_t>(numbers.size()));
    Rely_SendRaw(peer.socketId, peer.sender.c_str(), peer.port, d.data(), static_cast<uint32_t>(d.size()));
    Rely_QueueResend(peer.socketId, peer.sender.c_str(), peer.port, std::move(d), sequence);
    peer.start = peer.write;
    peer.lastAck = Network_Now();
}

}  // namespace

int64_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, uint32_t size) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    if (socketId < 0 || socketId >= kSocketTableSize || !g_SocketTable[socketId].inUse) return -1;
    const SocketTableEntry& e = g_SocketTable[socketId];
    kkSocket* s = e.server ? e.server->listener : e.socket;
    if (!s) return -1;
    return s->SendDatagram(host, port, bytes, size, false);
}

int64_t Rely_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* payload, uint32_t length) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    const uint32_t sequence = g_NextSequence++;
    std::vector<uint8_t> d = Build(kRelySequenced, sequence, payload, length);
    const int64_t sent = Rely_SendRaw(socketId, host, port, d.data(), static_cast<uint32_t>(d.size()));
    Rely_QueueResend(socketId, host, port, std::move(d), sequence);
    if (sent < 0) return sent;
    return sent > kRelyHeader ? sent - kRelyHeader : -4;
}

bool Rely_NoteReceived(int32_t socketId, const char* sender, int32_t senderPort, uint32_t sequence) {
    RelyPeer* peer = FindPeer(socketId, sender, senderPort);
    const int64_t now = Network_Now();
    if (!peer) {
        // Records are bounded: a flood of new senders cannot grow them without end.
        if (static_cast<int32_t>(g_Peers.size()) >= g_RelySettings.maxPeers) {
            Network_Say("RELY: too many peers, dropping packet %u from %s:%d\n", sequence, sender,
                        senderPort);
            return false;
        }
        g_Peers.emplace_back();
        peer = &g_Peers.back();
        peer->sender = sender;
        peer->port = senderPort;
        peer->socketId = socketId;
        peer->lastAck = now;
    } else if (peer->InRing(sequence)) {
        Network_Say("Already received packet %d from %s:%d\n", static_cast<int>(sequence), sender,
                    senderPort);
        peer->lastHeard = now;
        return false;
    }
    peer->lastHeard = now;
    peer->ring[peer->write] = sequence;
    peer->write = static_cast<uint8_t>((peer->write + 1) % kRing);
    if (peer->Pending() >= kRing - 1) Rely_SendAcks(*peer);
    return true;
}

const uint8_t* Rely_Receive(int32_t socketId, const uint8_t* d, uint32_t length, const char* sender,
                            int32_t senderPort) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    if (length < 8 || Net_ReadU32(d) != Checksum(d, length)) {
        Network_Say("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", sender,
                    senderPort);
        return nullptr;
    }
    const uint8_t kind = d[4];
    if (kind == kRelyPlain) return d + 8;
    if ((kind != kRelySequenced && kind != kRelyAcks) || length < kRelyHeader) {
        Network_Say("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", sender, senderPort);
        return nullptr;
    }
    // Delivered as it comes: a lost datagram holds nothing else back.
    if (!Rely_NoteReceived(socketId, sender, senderPort, Net_ReadU32(d + 8))) return nullptr;
    if (kind == kRelySequenced) return d + kRelyHeader;
    for (uint32_t at = kRelyHeader; at + 4 <= length; at += 4) {
        const uint32_t acked = Net_ReadU32(d + at);
        for (auto it = g_Queue.begin(); it != g_Queue.end(); ++it)
            if (it->sequence == acked) {
                g_Queue.erase(it);
                break;
            }
    }
    return nullptr;
}

void Rely_Update() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    const int64_t now = Network_Now();
    for (auto it = g_Peers.begin(); it != g_Peers.end();) {
        if (SecondsSince(it->lastAck, now) > g_RelySettings.ackInterval) Rely_SendAcks(*it);
        // A peer silent for longer than the time-out goes, so the bounded records free up.
        if (it->Pending() == 0 && SecondsSince(it->lastHeard, now) > g_RelySettings.peerTimeout)
            it = g_Peers.erase(it);
        else
            ++it;
    }
    while (!g_Queue.empty() && SecondsSince(g_Queue.front().lastSend, now) > g_RelySettings.resendInterval) {
        RelyQueued q = std::move(g_Queue.front());
        g_Queue.pop_front();
        // Sending on for ever to a peer that has gone would keep its packets, and the one resend a
        // frame, taken for good.
        if (q.resends >= g_RelySettings.maxResends) {
            Network_Say("RELY: giving up on packet %u to %s:%d after %d resends\n", q.sequence,
                        q.host.c_str(), q.port, q.resends);
            continue;
        }
        const int64_t r = Rely_SendRaw(q.socketId, q.host.c_str(), q.port, q.datagram.data(),
                                       static_cast<uint32_t>(q.datagram.size()));
        if (r < 0) continue;
        q.lastSend = now;
        ++q.resends;
        g_Queue.push_back(std::move(q));
        break;
    }
}

void Rely_Reset() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    g_Peers.clear();
    g_Queue.clear();
    g_NextSequence = 1;
}
int32_t Rely_QueuedCount(bool payloadsOnly) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    int32_t n = 0;
    for (const RelyQueued& q : g_Queue) n += !payloadsOnly || q.datagram[4] == kRelySequenced ? 1 : 0;
    return n;
}

int32_t Rely_PeerCount() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    return static_cast<int32_t>(g_Peers.size());
}
