// The bottom of the networking module: one system socket with its buffers and flags (kkSocket),
// the table of 1024 sockets and servers that scripts name by index, the lock that guards them,
// host-name resolution and the module's settings. Sockets are IPv6 in dual-stack mode, so IPv4 peers
// are reached through mapped addresses and shown as dotted text.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runner/net/handshake.h"
#include "runner/shell/websocket/websocket.h"

enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};
inline bool Socket_IsStreamKind(int32_t kind) {
    return kind == 0 || kind == 3 || kind == 6 || kind == 7;
}
inline bool Socket_IsDatagramKind(int32_t kind) {
    return kind == 1 || kind == 4 || kind == 5;
}

// Where a server's client is in its life: fresh, sending its identification, announced to the
// game, gone, or being upgraded to a web socket.
enum class ServerPeerState : int32_t { New = 0, Identifying = 1, Connected = 2, Closed = 3, Upgrading = 4 };

constexpr int32_t kSocketTableSize = 1024;
constexpr int32_t kSocketReceiveBuffer = 65536;
constexpr int32_t kSocketClientBuffer = 4096;
constexpr uint32_t kNetworkPacketTag = 0xDEADC0DE;
constexpr uint32_t kNetworkPacketHeader = 12;
constexpr uint32_t kDebuggerPacketTag = 0xBE11C0DE;
constexpr uint32_t kDebuggerPacketHeader = 44;

// The header in front of every framed payload, as little-endian words.
struct NetworkPacket {
    uint32_t tag;         // kNetworkPacketTag
    uint32_t headerSize;  // kNetworkPacketHeader
    uint32_t length;      // payload bytes after the header
    // Writes the header for a payload of length bytes at out.
    static void WriteHeader(uint8_t* out, uint32_t length);
};
static_assert(sizeof(NetworkPacket) == kNetworkPacketHeader, "the header is three words");

// Settings of the module. Peers never size a block beyond maxMessage bytes: one that announces more
// is dropped.
struct NetworkSettings {
    uint64_t maxMessage = 16u * 1024 * 1024;
    bool liveWallpaper = false;  // every built-in raises
    bool debugDump = false;      // hex dumps of what is sent and received
    // The address servers and bound datagram sockets listen on ("::" every interface); datagram
    // sockets made without a port are bound to it too when it is another address.
    std::string bindAddress = "::";
    int64_t (*clock)() = nullptr;  // microseconds; null: the runner's clock
};
extern NetworkSettings g_NetworkSettings;
int64_t Network_Now();

// Module state of the connection driver.
extern bool g_network_async_connect;
extern int32_t g_NetworkConnectTimeout;  // milliseconds

class kkServer;

class kkSocket {
  public:
    explicit kkSocket(int32_t kind);
    kkSocket(int64_t handle, int32_t kind, bool withBuffer);
    ~kkSocket();
    kkSocket(const kkSocket&) = delete;
    kkSocket& operator=(const kkSocket&) = delete;

    void AllocReceiveBuffer(int32_t size);
    int Create();
    int Connect(const char* host, int32_t port);
    int PollConnect();
    int Bind(const sockaddr* address, socklen_t length);
    int BindAny(int32_t port);  // the settings' bind address at the port
    int Listen(int backlog);
    int64_t Accept();
    int32_t BytesAvailable();
    int64_t Read(void* buffer, size_t size, int flags);
    int64_t Write(const void* data, size_t length);
    int64_t ReadFrom(void* buffer, size_t size, int flags, const char** addressText, int32_t* port);
    int SendTo(const char* host, int32_t port, const void* data, size_t length);
    void Close();
    void GetPeerName();
    int SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int SetAbortiveClose();
    int SendBroadcast(int32_t port, const void* data, size_t length);
    void SetMulticast(bool enable);
    void SyncMulticastGroups(const std::set<uint32_t>& target);

    // Framing, receiving and sending (packet.cpp).
    bool UnpackZVS(const uint8_t** cursor, const uint8_t** end, const uint8_t** payload, uint32_t* length);
    void ReceiveUDP();
    // Unpacks one datagram's payload and hands it to the script.
    void DeliverDatagram(const uint8_t* start, const uint8_t* end);
    bool ReceiveStream(kkServer* server);
    bool ReadWebSocketFrame(const uint8_t** cursor, const uint8_t** end, uint8_t** message, uint32_t* length,
                            bool* isText);
    int ReadExact(void* buffer, int32_t size);
    void Deliver(uint32_t length, const uint8_t* payload, const int32_t* messageType);
    int64_t SendPacket(const void* data, uint32_t length);
    int64_t SendDatagram(const char* host, int32_t port, const void* data, uint32_t length, bool framed);
    int64_t SendWebSocket(const void* data, uint32_t length, bool framed, bool text);
    int ProcessZVSHandshake();

    // The connection driver (connect.cpp).
    int ConnectWrap(const char* target, int32_t port, bool handshake);
    void UpdateConnect();

    // A peer that announced more than the settings allow: logged, and the connection ends (a
    // server's client through its server's disconnect, any other socket with a disconnect event).
    void DropOversizedPeer(uint64_t announced);

    int64_t handle = -1;
    int32_t kind = 0;
    ServerPeerState connectionState = ServerPeerState::New;  // server side only
    bool connectPending = false;
    bool wsConnectPending = false;
    bool handshakeWanted = false;
    bool handshakeWanted2 = false;
    bool handshakePending = false;
    bool reliable = false;
    bool raw = false;
    bool multicast = false;
    bool broadcastEnabled = false;
    bool peerDropped = false;
    bool discarded = false;  // a server refused it while reading it: freed after the read  // set by
                             // DropOversizedPeer until the batch ends
    int32_t handshakeState = 0;
    int64_t handshakeStepStart = 0;
    int64_t connectStart = 0;
    std::vector<uint8_t> receiveBuffer;
    std::vector<uint8_t> sendScratch;
    std::vector<uint8_t> reassembly;
    std::vector<uint8_t> unpackWork;  // kept bytes joined with new ones while they are unpacked
    std::vector<uint8_t> wsRemainder;
    std::vector<uint8_t> wsMessage;
    std::vector<uint8_t> wsWork;       // a kept frame's bytes joined with new ones
    std::vector<uint8_t> wsDelivered;  // the last message put together from fragments
    bool wsMessageText = false;
    int32_t id = -1;
    char ip[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t receiveTimeout = 120, sendTimeout = 120;
    std::string wsProtocol;
    std::unique_ptr<WebSocketUrl> wsUrl;
    std::unique_ptr<WebSocketClient> wsClient;
    kkServer* server = nullptr;
    std::set<uint32_t> joinedGroups;

  private:
    bool CheckAnnounced(uint64_t announced);
    // A pending connection finished: the failure event, or the handshake's start or the success
    // event; false when it failed.
    bool ConnectionMade(bool connected);
};

// Start-up and queries.
int Socket_InitWinsock();
extern bool g_SocketStarted;
int32_t Socket_GetNetworkStatus();
int32_t Socket_GetNetworkStatusAttempt();
int32_t Socket_GetNetworkStatusMode(int32_t mode);
void Socket_LogError();
// A new 128-byte address (the caller frees it with delete), or null.
sockaddr_storage* Socket_Resolve(const char* host);
bool Socket_AddressToText(const sockaddr* address, char* buffer, size_t size);
// A new 64-character text (delete[]), or null.
char* Socket_ResolveToText(const char* host);
// Rebuilds the set of interfaces with a link-local IPv6 address when they changed; true when it did.
bool Socket_RefreshInterfaces();
const std::set<uint32_t>& Socket_Interfaces();
void Socket_NoteInterfacesChanged();

// The table, guarded by SocketMutex.
struct SocketTableEntry {
    bool inUse = false;
    kkSocket* socket = nullptr;
    kkServer* server = nullptr;
    kkServer* owner = nullptr;
};
extern SocketTableEntry g_SocketTable[kSocketTableSize];
int32_t SocketTable_Alloc();
void FreeSocket(int32_t index);
int32_t FreeSocket(kkSocket* socket);
void SocketTable_FreeAll();
void SocketMutex_Lock();
void SocketMutex_Unlock();
std::recursive_mutex& SocketMutex();

// Console output of the module, and the hex dump of "-networkdebug".
void Network_Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Network_HexDump(const char* label, const uint8_t* bytes, size_t length);

// Little-endian words of the wire formats.
inline uint32_t Net_ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Net_WriteU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void NetworkPacket::WriteHeader(uint8_t* out, uint32_t length) {
    Net_WriteU32(out, kNetworkPacketTag);
    Net_WriteU32(out + 4, kNetworkPacketHeader);
    Net_WriteU32(out + 8, length);
}
