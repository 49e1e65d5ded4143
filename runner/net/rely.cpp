#include "runner/net/rely.h"

#include <arpa/inet.h>

#include <cstring>
#include <deque>
#include <list>
#include <map>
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
// Datagrams a peer may have waiting behind a gap; more are left unacknowledged for the sender to
// send again later.
constexpr size_t kMaxHeld = 1024;
constexpr size_t kMaxHeldBytes = 16u * 1024 * 1024;  // over every peer
// Ranges of numbers passed over when a gap was given up: a straggler among them is still delivered.
constexpr size_t kMaxSkippedRanges = 64;

// Sequence numbers wrap: a is before b when the distance from b to a is negative.
bool Before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}
struct SequenceOrder {
    bool operator()(uint32_t a, uint32_t b) const { return Before(a, b); }
};

// A datagram that arrived ahead of a gap in its sender's numbering; an acknowledgement list holds
// its place only (its numbers were acted on when it arrived).
struct RelyHeld {
    bool payload = false;
    std::vector<uint8_t> bytes;
    int64_t arrived = 0;
};

struct RelyPeer {
    std::string sender;
    int32_t port = 0;
    int32_t socketId = 0;
    uint32_t ring[kRing] = {};
    uint8_t start = 0;
    uint8_t write = 0;
    int64_t lastAck = 0;
    int64_t lastHeard = 0;
    int64_t created = 0;
    // Every sender numbers what it sends to each destination from 1 up, so the numbers from one
    // peer have no gaps but losses; next is the one the script gets next.
    uint32_t next = 1;
    std::map<uint32_t, RelyHeld, SequenceOrder> held;
    std::vector<std::pair<uint32_t, uint32_t>> skipped;  // first number, count
    int Pending() const { return (write - start + kRing) % kRing; }
    bool InRing(uint32_t sequence) const {
        for (uint32_t number : ring)
            if (number == sequence) return true;
        return false;
    }
    bool Skipped(uint32_t sequence) const {
        for (const auto& [first, count] : skipped)
            if (sequence - first < count) return true;
        return false;
    }
    void Unskip(uint32_t sequence) {
        for (size_t i = 0; i < skipped.size(); ++i) {
            auto [first, count] = skipped[i];
            if (sequence - first >= count) continue;
            skipped.erase(skipped.begin() + static_cast<std::ptrdiff_t>(i));
            if (sequence != first) skipped.push_back({first, sequence - first});
            if (sequence - first + 1 < count)
                skipped.push_back({sequence + 1, count - (sequence - first) - 1});
            return;
        }
    }
};

// The numbering of what one socket sends to one destination (address as the receiver reports it).
struct RelyStream {
    std::string address;
    int32_t port = 0;
    int32_t socketId = 0;
    uint32_t next = 1;
    int64_t lastSend = 0;
};

// A payload let out of the hold, waiting for its socket's next receive pass.
struct RelyReady {
    int32_t socketId = 0;
    std::string sender;
    int32_t port = 0;
    std::vector<uint8_t> payload;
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
std::list<RelyStream> g_Streams;
std::deque<RelyReady> g_Ready;
size_t g_HeldBytes = 0;
std::map<std::string, std::string> g_NumericHosts;  // host text as given -> as a receiver reports it

float SecondsSince(int64_t then, int64_t now) {
    return static_cast<float>(static_cast<double>(now - then) / 1e6);
}

// The address text a receiver's records use for this host, so that payloads sent to "localhost"
// and acknowledgements sent back to "127.0.0.1" share one numbering. Numeric hosts are remembered;
// names are looked up every time, as the send itself does.
std::string CanonicalHost(const char* host) {
    if (!host) return std::string();
    auto found = g_NumericHosts.find(host);
    if (found != g_NumericHosts.end()) return found->second;
    char* text = Socket_ResolveToText(host);
    if (!text) return host;  // the send fails too; the text as given still names the stream
    std::string canonical = text;
    delete[] text;
    uint8_t probe[16];
    if (inet_pton(AF_INET, host, probe) == 1 || inet_pton(AF_INET6, host, probe) == 1 ||
        std::strcmp(host, "localhost") == 0) {
        if (g_NumericHosts.size() >= 256) g_NumericHosts.clear();
        g_NumericHosts.emplace(host, canonical);
    }
    return canonical;
}

// The next number for a datagram from this socket to that destination.
uint32_t NextSequence(int32_t socketId, const std::string& address, int32_t port) {
    RelyStream* stream = nullptr;
    for (RelyStream& s : g_Streams)
        if (s.socketId == socketId && s.port == port && s.address == address) {
            stream = &s;
            break;
        }
    if (!stream) {
        g_Streams.emplace_back();
        stream = &g_Streams.back();
        stream->address = address;
        stream->port = port;
        stream->socketId = socketId;
    }
    stream->lastSend = Network_Now();
    return stream->next++;
}

bool Queued(const RelyStream& s) {
    for (const RelyQueued& q : g_Queue)
        if (q.socketId == s.socketId && q.port == s.port && q.host == s.address) return true;
    return false;
}

RelyPeer* FindPeer(int32_t socketId, const char* sender, int32_t senderPort) {
    for (RelyPeer& p : g_Peers)
        if (p.socketId == socketId && p.port == senderPort && p.sender == sender) return &p;
    return nullptr;
}

// Hands the held datagrams that now follow on without a gap to the ready list.
void ReleaseHeld(RelyPeer& peer) {
    for (auto it = peer.held.begin(); it != peer.held.end() && it->first == peer.next;
         it = peer.held.erase(it), ++peer.next) {
        g_HeldBytes -= it->second.bytes.size();
        if (it->second.payload)
            g_Ready.push_back(RelyReady{peer.socketId, peer.sender, peer.port, std::move(it->second.bytes)});
    }
}

// A little longer than a sender keeps sending a packet again.
float GapWait() {
    return g_RelySettings.resendInterval * static_cast<float>(g_RelySettings.maxResends + 2);
}

// A gap whose first held follower has waited longer than the sender keeps trying is given up: the
// missing numbers are passed over so that what follows reaches the script.
void GiveUpStaleGaps(RelyPeer& peer, int64_t now) {
    const float wait = GapWait();
    while (!peer.held.empty() && SecondsSince(peer.held.begin()->second.arrived, now) > wait) {
        const uint32_t first = peer.held.begin()->first;
        Network_Say("RELY: gave up waiting for packets %u to %u from %s:%d\n", peer.next, first - 1,
                    peer.sender.c_str(), peer.port);
        if (peer.skipped.size() >= kMaxSkippedRanges) peer.skipped.erase(peer.skipped.begin());
        peer.skipped.push_back({peer.next, first - peer.next});
        peer.next = first;
        ReleaseHeld(peer);
    }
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
    const uint32_t sequence = NextSequence(peer.socketId, peer.sender, peer.port);
    std::vector<uint8_t> d =
        Build(kRelyAcks, sequence, numbers.data(), static_cast<uint32_t>(numbers.size()));
    Rely_SendRaw(peer.socketId, peer.sender.c_str(), peer.port, d.data(), static_cast<uint32_t>(d.size()));
    Rely_QueueResend(peer.socketId, peer.sender.c_str(), peer.port, std::move(d), sequence);
    peer.start = peer.write;
    peer.lastAck = Network_Now();
}

// Where a datagram that passed the duplicate test goes in its sender's order: true when it is the
// next one (or a straggler of a given-up gap) and goes to the script now; false when it was held.
bool TakeInOrder(RelyPeer& peer, uint32_t sequence, bool payload, const uint8_t* bytes, uint32_t length) {
    if (sequence == peer.next) {
        ++peer.next;
        ReleaseHeld(peer);
        return true;
    }
    if (Before(sequence, peer.next)) {
        peer.Unskip(sequence);
        return true;
    }
    RelyHeld& h = peer.held[sequence];
    h.payload = payload;
    if (payload) h.bytes.assign(bytes, bytes + length);
    g_HeldBytes += length;
    h.arrived = Network_Now();
    return false;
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
    const std::string address = CanonicalHost(host);
    const uint32_t sequence = NextSequence(socketId, address, port);
    std::vector<uint8_t> d = Build(kRelySequenced, sequence, payload, length);
    const int64_t sent =
        Rely_SendRaw(socketId, address.c_str(), port, d.data(), static_cast<uint32_t>(d.size()));
    Rely_QueueResend(socketId, address.c_str(), port, std::move(d), sequence);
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
        peer->created = now;
    } else {
        // A number 1 long after the sender's first one could still be on its way comes from a sender
        // that started again on the same address and port: its new numbering starts afresh here.
        if (sequence == 1 && peer->next != 1 && SecondsSince(peer->created, now) > GapWait()) {
            Network_Say("RELY: %s:%d numbers its packets from 1 again, starting afresh\n", sender,
                        senderPort);
            for (const auto& [number, h] : peer->held) g_HeldBytes -= h.bytes.size();
            const std::string keptSender = peer->sender;
            *peer = RelyPeer{};
            peer->sender = keptSender;
            peer->port = senderPort;
            peer->socketId = socketId;
            peer->lastAck = now;
            peer->created = now;
        }
        // Numbers already handed on are duplicates however long ago they came; the ring only
        // remembers the last few.
        if (peer->held.count(sequence) != 0 || (Before(sequence, peer->next) && !peer->Skipped(sequence)) ||
            peer->InRing(sequence)) {
            Network_Say("Already received packet %d from %s:%d\n", static_cast<int>(sequence), sender,
                        senderPort);
            peer->lastHeard = now;
            return false;
        }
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
    if (kind != kRelySequenced && kind != kRelyAcks) {
        Network_Say("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", sender, senderPort);
        return nullptr;
    }
    if (length < kRelyHeader) {
        Network_Say("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", sender, senderPort);
        return nullptr;
    }
    const uint32_t sequence = Net_ReadU32(d + 8);
    const RelyPeer* known = FindPeer(socketId, sender, senderPort);
    const bool ahead = known && sequence != known->next && !Before(sequence, known->next);
    if (ahead && !known->held.count(sequence) &&
        (known->held.size() >= kMaxHeld || g_HeldBytes + length > kMaxHeldBytes)) {
        // Left unacknowledged: the sender tries again once the gap has closed.
        Network_Say("RELY: too many packets waiting from %s:%d, dropping packet %u\n", sender, senderPort,
                    sequence);
        return nullptr;
    }
    if (!Rely_NoteReceived(socketId, sender, senderPort, sequence)) return nullptr;
    RelyPeer& peer = *FindPeer(socketId, sender, senderPort);
    if (kind == kRelySequenced)
        return TakeInOrder(peer, sequence, true, d + kRelyHeader, length - kRelyHeader) ? d + kRelyHeader
                                                                                        : nullptr;
    for (uint32_t at = kRelyHeader; at + 4 <= length; at += 4) {
        const uint32_t acked = Net_ReadU32(d + at);
        for (auto it = g_Queue.begin(); it != g_Queue.end(); ++it)
            if (it->sequence == acked && it->socketId == socketId && it->port == senderPort &&
                it->host == sender) {
                g_Queue.erase(it);
                break;
            }
    }
    TakeInOrder(peer, sequence, false, nullptr, 0);
    return nullptr;
}

bool Rely_TakeReady(int32_t socketId, std::vector<uint8_t>* payload, std::string* sender,
                    int32_t* senderPort) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    for (auto it = g_Ready.begin(); it != g_Ready.end(); ++it) {
        if (it->socketId != socketId) continue;
        *payload = std::move(it->payload);
        *sender = std::move(it->sender);
        *senderPort = it->port;
        g_Ready.erase(it);
        return true;
    }
    return false;
}

void Rely_Update() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    const int64_t now = Network_Now();
    for (auto it = g_Peers.begin(); it != g_Peers.end();) {
        if (SecondsSince(it->lastAck, now) > g_RelySettings.ackInterval) Rely_SendAcks(*it);
        GiveUpStaleGaps(*it, now);
        // A peer silent for longer than the time-out goes, so the bounded records free up.
        if (it->Pending() == 0 && it->held.empty() &&
            SecondsSince(it->lastHeard, now) > g_RelySettings.peerTimeout)
            it = g_Peers.erase(it);
        else
            ++it;
    }
    // A numbering unused for longer than a receiver keeps its record starts again from 1, as the
    // receiver's new record will expect.
    const float idle = g_RelySettings.peerTimeout + g_RelySettings.resendInterval;
    for (auto it = g_Streams.begin(); it != g_Streams.end();)
        if (SecondsSince(it->lastSend, now) > idle && !Queued(*it))
            it = g_Streams.erase(it);
        else
            ++it;
    // Payloads for sockets that went away, or stopped being reliable, are not kept.
    for (auto it = g_Ready.begin(); it != g_Ready.end();) {
        const SocketTableEntry* e =
            it->socketId >= 0 && it->socketId < kSocketTableSize ? &g_SocketTable[it->socketId] : nullptr;
        if (e && e->inUse && e->socket && e->socket->reliable)
            ++it;
        else
            it = g_Ready.erase(it);
    }
    while (!g_Queue.empty() && SecondsSince(g_Queue.front().lastSend, now) > g_RelySettings.resendInterval) {
        RelyQueued q = std::move(g_Queue.front());
        g_Queue.pop_front();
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
    g_Streams.clear();
    g_Ready.clear();
    g_HeldBytes = 0;
    g_NumericHosts.clear();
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
