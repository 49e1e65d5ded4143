// Reliable UDP: sequenced datagrams with a checksum, kept by the sender until the receiver
// acknowledges them with lists of sequence numbers, and resent meanwhile. A receiver hands each
// payload on as it arrives and drops the copies it has already had. Everything runs under
// SocketMutex on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kinds of reliable datagram, as the head's kind byte carries them.
constexpr uint8_t kRelyPlain = 0, kRelySequenced = 1, kRelyAcks = 2;

// The head of every reliable datagram (little-endian); the checksum covers bytes 4 to the end.
struct RelyPacket {
    uint32_t checksum;
    uint8_t kind;  // kRelyPlain, kRelySequenced or kRelyAcks
    uint8_t reserved[3];
    uint32_t sequence;  // sequenced and acknowledgement lists; a plain datagram's payload starts here
};
static_assert(sizeof(RelyPacket) == 12, "the head is twelve bytes");

struct RelySettings {
    float resendInterval = 3.0f;  // seconds
    float ackInterval = 1.0f;     // seconds
    int32_t maxResends = 10;      // a packet still unacknowledged after these many resends is given up
    float peerTimeout = 60.0f;    // seconds without a datagram before a peer's record goes
    int32_t maxPeers = 256;       // records made by datagrams from new peers
};
extern RelySettings g_RelySettings;

// Sent payload bytes, or a negative result.
int64_t Rely_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* payload, uint32_t length);
// The payload inside the datagram (it runs to the datagram's end), or null for a damaged datagram,
// a copy already had, or an acknowledgement list.
const uint8_t* Rely_Receive(int32_t socketId, const uint8_t* datagram, uint32_t length, const char* sender,
                            int32_t senderPort);
// False for a duplicate (or a sender the bounded records cannot take).
bool Rely_NoteReceived(int32_t socketId, const char* sender, int32_t senderPort, uint32_t sequence);
// What network_send_udp_raw answers for these bytes on that socket.
int64_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, uint32_t size);
void Rely_Update();
// Forgets every record and queued packet (game end).
void Rely_Reset();
// Queued packets (sequenced payloads only, or with the acknowledgement lists too) and peer records.
int32_t Rely_QueuedCount(bool payloadsOnly = false);
int32_t Rely_PeerCount();
