#include "runner/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/net/server.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/timing.h"

NetworkSettings g_NetworkSettings;
bool g_network_async_connect = false;
int32_t g_NetworkConnectTimeout = 50000;
bool g_SocketStarted = false;
SocketTableEntry g_SocketTable[kSocketTableSize];

namespace {

std::atomic<bool> g_InterfacesChanged{true};
int g_InterfaceWatch = -1;  // routing messages about links and IPv6 addresses
std::set<uint32_t> g_Interfaces;
char g_FromText[256];

int LastError() {
    return errno;
}

void SetBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

bool IsLinkLocal(const in6_addr& a) {
    return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80;
}

bool IsMapped(const in6_addr& a) {
    return IN6_IS_ADDR_V4MAPPED(&a);
}

// An IPv4 address as the IPv4-mapped IPv6 address the dual-stack sockets use.
void MapToSix(const sockaddr_in& in, sockaddr_in6* out) {
    std::memset(out, 0, sizeof *out);
    out->sin6_family = AF_INET6;
    out->sin6_port = in.sin_port;
    out->sin6_addr.s6_addr[10] = 0xFF;
    out->sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(&out->sin6_addr.s6_addr[12], &in.sin_addr, 4);
}

void SetPort(sockaddr_storage* a, int32_t port) {
    if (a->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(a)->sin6_port = htons(static_cast<uint16_t>(port));
    else if (a->ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(a)->sin_port = htons(static_cast<uint16_t>(port));
}

int PortOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    return 0;
}

// The writable-or-error test of a pending connect: 1 connected, 0 pending, -1 failed (*error set).
int ConnectReady(int fd, int waitMs, int* error) {
    pollfd p{fd, POLLOUT, 0};
    int n;
    while ((n = poll(&p, 1, waitMs)) < 0 && errno == EINTR) {
    }
    if (n == 0) return 0;
    *error = -1;
    socklen_t len = sizeof *error;
    int soError = 0;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0) *error = soError;
    if (n > 0 && (p.revents & POLLOUT) && *error == 0) return 1;
    return -1;
}

}  // namespace

int64_t Network_Now() {
    return g_NetworkSettings.clock ? g_NetworkSettings.clock() : Timing_GetMicroseconds();
}

std::recursive_mutex& SocketMutex() {
    static std::recursive_mutex lock;
    return lock;
}
void SocketMutex_Lock() {
    SocketMutex().lock();
}
void SocketMutex_Unlock() {
    SocketMutex().unlock();
}

void Network_Say(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (MainConsole) MainConsole->Output("%s", line);
}

void Network_HexDump(const char* label, const uint8_t* bytes, size_t length) {
    std::string out = label;
    char cell[16];
    for (size_t row = 0; row < length; row += 16) {
        std::snprintf(cell, sizeof cell, "%08x :: ", static_cast<unsigned>(row));
        out += cell;
        const size_t end = std::min(length, row + 16);
        for (size_t i = row; i < end; ++i) {
            std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
            out += cell;
        }
        out += '\t';
        for (size_t i = row; i < end; ++i) {
            const char c = static_cast<char>(bytes[i]);
            out += ' ';
            out += std::isalnum(static_cast<unsigned char>(c)) ? c : '.';
        }
        out += '\n';
    }
    Network_Say("%s", out.c_str());
}

// ---- start-up and queries --------------------------------------------------------------------

int Socket_InitWinsock() {
    // POSIX sockets need no start-up; the interface changes arrive as routing messages that the
    // per-frame refresh reads.
    if (g_InterfaceWatch < 0) {
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl a{};
        a.nl_family = AF_NETLINK;
        a.nl_groups = RTMGRP_LINK | RTMGRP_IPV6_IFADDR;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            g_InterfaceWatch = fd;
        } else {
            Network_Say("Unable to register for network interface change events (%u)\n",
                        static_cast<unsigned>(LastError()));
            if (fd >= 0) close(fd);
        }
    }
    return 0;
}

int32_t Socket_GetNetworkStatus() {
    return Platform_IsNetworkConnected() ? 2 : 0;
}
int32_t Socket_GetNetworkStatusAttempt() {
    return Socket_GetNetworkStatus();
}
int32_t Socket_GetNetworkStatusMode(int32_t) {
    return Socket_GetNetworkStatus();
}

void Socket_LogError() {
    struct Known {
        int code;
        const char* line;
    };
    static const Known kKnown[] = {
        {EINTR, "Error (WSAEINTR): interrupted system call\n"},
        {EBADF, "Error (WSAEBADF): bad file number\n"},
        {EACCES, "Error (WSAEACCES): permission denied\n"},
        {EFAULT, "Error (WSAEFAULT): bad address\n"},
        {EINVAL, "Error (WSAEINVAL): invalid argument\n"},
        {EMFILE, "Error (WSAEMFILE): too many open files\n"},
        {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
        {EALREADY, "Error (WSAEALREADY): operation already in progress\n"},
        {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
        {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
        {EMSGSIZE, "Error (WSAEMSGSIZE): message too long\n"},
        {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
        {ENOPROTOOPT, "Error (WSAENOPROTOOPT): bad protocol option / protocol not available\n"},
        {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
        {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
        {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
        {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
    };
    const int code = LastError();
    for (const Known& k : kKnown)
        if (k.code == code) {
            Network_Say("%s", k.line);
            return;
        }
}

sockaddr_storage* Socket_Resolve(const char* hostText) {
    if (!hostText) return nullptr;
    const char* host = std::strcmp(hostText, "localhost") == 0 ? "127.0.0.1" : hostText;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        // Loopback-only machines report no configured address; numeric hosts still resolve.
        hints.ai_flags = AI_NUMERICHOST;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return nullptr;
    }
    sockaddr_in6 four{}, six{};
    bool haveFour = false, haveSix = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            MapToSix(*reinterpret_cast<const sockaddr_in*>(a->ai_addr), &four);
            haveFour = true;
        } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            const auto& s = *reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            if (IsMapped(s.sin6_addr)) {
                four = s;
                haveFour = true;
            } else {
                six = s;
                haveSix = true;
            }
        }
    }
    freeaddrinfo(found);
    if (!haveFour && !haveSix) return nullptr;
    auto* out = new sockaddr_storage{};
    std::memcpy(out, haveFour ? &four : &six, sizeof(sockaddr_in6));
    return out;
}

bool Socket_AddressToText(const sockaddr* address, char* buffer, size_t size) {
    if (!address || !buffer || size == 0) return false;
    buffer[0] = '\0';
    if (address->sa_family == AF_INET) {
        return inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buffer,
                         static_cast<socklen_t>(size)) != nullptr;
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* s = reinterpret_cast<const sockaddr_in6*>(address);
    if (IsMapped(s->sin6_addr))
        return inet_ntop(AF_INET, &s->sin6_addr.s6_addr[12], buffer, static_cast<socklen_t>(size)) != nullptr;
    if (!inet_ntop(AF_INET6, &s->sin6_addr, buffer, static_cast<socklen_t>(size))) return false;
    if (IsLinkLocal(s->sin6_addr)) {
        const size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, size - used, "%%%u", s->sin6_scope_id);
    }
    return true;
}

char* Socket_ResolveToText(const char* host) {
    sockaddr_storage* a = Socket_Resolve(host);
    if (!a) return nullptr;
    char* text = new char[64];
    const bool ok = Socket_AddressToText(reinterpret_cast<sockaddr*>(a), text, 64);
    delete a;
    if (!ok) {
        delete[] text;
        return nullptr;
    }
    return text;
}

void Socket_NoteInterfacesChanged() {
    g_InterfacesChanged.store(true);
}

const std::set<uint32_t>& Socket_Interfaces() {
    return g_Interfaces;
}

bool Socket_RefreshInterfaces() {
    if (g_InterfaceWatch >= 0) {
        char message[8192];
        while (recv(g_InterfaceWatch, message, sizeof message, MSG_DONTWAIT) > 0)
            g_InterfacesChanged.store(true);
    }
    if (!g_InterfacesChanged.exchange(false)) return false;
    g_Interfaces.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6) continue;
        const auto* s = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
        if (!IsLinkLocal(s->sin6_addr)) continue;
        const unsigned index = if_nametoindex(i->ifa_name);
        if (index) g_Interfaces.insert(index);
    }
    freeifaddrs(list);
    return true;
}

// ---- kkSocket --------------------------------------------------------------------------------

kkSocket::kkSocket(int32_t k) : kind(k) {}

kkSocket::kkSocket(int64_t h, int32_t k, bool withBuffer) : handle(h), kind(k) {
    if (withBuffer) AllocReceiveBuffer(kSocketClientBuffer);
}

kkSocket::~kkSocket() {
    wsClient.reset();
    SyncMulticastGroups({});
    Close();
}

void kkSocket::AllocReceiveBuffer(int32_t size) {
    receiveBuffer.assign(static_cast<size_t>(size), 0);
}

int kkSocket::Create() {
    int type;
    if (kind == 0 || kind == 6 || kind == 7)
        type = SOCK_STREAM;
    else if (kind == 1)
        type = SOCK_DGRAM;
    else
        return -1;
    if (handle < 0) {
        const int fd = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Network_Say("Error: Can't create socket\n");
            return -1;
        }
        handle = fd;
    }
    const int fd = static_cast<int>(handle);
    int r;
    if (kind != 1) {
        const int one = 1;
        if ((r = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one)) != 0) {
            Network_Say("Error (0x%8x): Could not set socket option\n", LastError());
            return r;
        }
        linger l{0, 0};
        if ((r = setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l)) != 0) {
            Network_Say("Error (0x%08x): Could not set socket option\n", LastError());
            return r;
        }
    }
    const int zero = 0;
    if ((r = setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero)) != 0) {
        Network_Say("Error attempting to set IPV6_V6ONLY\n");
        return r;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        Network_Say("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int kkSocket::Connect(const char* host, int32_t remotePort) {
    std::unique_ptr<sockaddr_storage> address(Socket_Resolve(host));
    if (!address) return -1;
    SetPort(address.get(), remotePort);
    if (!Socket_AddressToText(reinterpret_cast<sockaddr*>(address.get()), ip, sizeof ip)) {
        Network_Say("Socket WSAAddressToStringA failed\n");
        return EINVAL;
    }
    port = remotePort;
    // A kind that makes no system socket goes on with no handle: the connect below then fails with
    // the system's error and says so, like every other I/O on such a socket.
    if (handle < 0) Create();
    const int fd = static_cast<int>(handle);
    const int one = 1, zero = 0;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    linger l{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
        Network_Say("Error (0x%08x): Could not set socket option\n", LastError());
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    SetBlocking(fd, false);
    if (connect(fd, reinterpret_cast<sockaddr*>(address.get()), sizeof(sockaddr_in6)) != 0 &&
        errno != EINPROGRESS) {
        Network_Say("Socket(%d): Connection to %s failed (%u)\n", id, host, static_cast<unsigned>(errno));
        Close();
        return -1;
    }
    if (g_network_async_connect) {
        connectPending = true;
        connectStart = Network_Now();
        return 0;
    }
    int error = 0;
    switch (ConnectReady(fd, g_NetworkConnectTimeout, &error)) {
        case 1:
            SetBlocking(fd, true);
            return 0;
        case 0:
            Network_Say("Socket(%d): Connection to %s failed (timeout)\n", id, host);
            break;
        default:
            if (error < 0)
                Network_Say("Socket(%d): Connection to %s failed (unknown error)\n", id, host);
            else
                Network_Say("Socket(%d): Connection to %s failed (%u)\n", id, host,
                            static_cast<unsigned>(error));
            break;
    }
    Close();
    return -1;
}

int kkSocket::PollConnect() {
    int error = 0;
    const int r = ConnectReady(static_cast<int>(handle), 0, &error);
    if (r < 0) {
        if (error < 0)
            Network_Say("Socket(%d): Connection failed (unknown error)\n", id);
        else
            Network_Say("Socket(%d): Connection failed (%u)\n", id, static_cast<unsigned>(error));
    }
    return r;
}

int kkSocket::Bind(const sockaddr* address, socklen_t length) {
    const int fd = static_cast<int>(handle);
    int r = bind(fd, address, length);
    if (r == 0) return 0;
    Network_Say("Error (0x%8x): Can't bind port\n", LastError());
    Network_Say("Setting SO_REUSEADDR and retrying...");
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    r = bind(fd, address, length);
    if (r != 0) Network_Say("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", LastError());
    return r;
}

int kkSocket::BindAny(int32_t localPort) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(localPort));
    if (inet_pton(AF_INET6, g_NetworkSettings.bindAddress.c_str(), &a.sin6_addr) != 1)
        a.sin6_addr = in6addr_any;
    return Bind(reinterpret_cast<sockaddr*>(&a), sizeof a);
}

int kkSocket::Listen(int backlog) {
    const int r = listen(static_cast<int>(handle), backlog);
    if (r != 0) Network_Say("Error: Can't listen to socket\n");
    return r;
}

int64_t kkSocket::Accept() {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd =
        accept4(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        Socket_LogError();
        return -1;
    }
    return fd;
}

int32_t kkSocket::BytesAvailable() {
    if (handle < 0) return 0;
    int n = 0;
    if (ioctl(static_cast<int>(handle), FIONREAD, &n) != 0) return 0;
    return n;
}

int64_t kkSocket::Read(void* buffer, size_t size, int flags) {
    if (handle < 0) return -1;
    return recv(static_cast<int>(handle), buffer, size, flags | MSG_DONTWAIT);
}

int64_t kkSocket::Write(const void* data, size_t length) {
    if (handle < 0) return -1;
    // A peer that went away answers with an error, not a signal that ends the process.
    return send(static_cast<int>(handle), data, length, MSG_NOSIGNAL);
}

int64_t kkSocket::ReadFrom(void* buffer, size_t size, int flags, const char** addressText,
                           int32_t* fromPort) {
    if (handle < 0) return -1;
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(static_cast<int>(handle), buffer, size, flags | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0) {
        if (addressText) {
            Socket_AddressToText(reinterpret_cast<sockaddr*>(&from), g_FromText, sizeof g_FromText);
            *addressText = g_FromText;
        }
        if (fromPort) *fromPort = PortOf(from);
    }
    return n;
}

int kkSocket::SendTo(const char* host, int32_t toPort, const void* data, size_t length) {
    std::unique_ptr<sockaddr_storage> address(Socket_Resolve(host));
    if (!address) return -1;
    SetPort(address.get(), toPort);
    const ssize_t n = sendto(static_cast<int>(handle), data, length, MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(address.get()), sizeof(sockaddr_in6));
    if (n < 0) {
        Socket_LogError();
        return -2;
    }
    return static_cast<size_t>(n) == length ? 0 : -3;
}

void kkSocket::Close() {
    if (handle >= 0) close(static_cast<int>(handle));
    handle = -1;
}

void kkSocket::GetPeerName() {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (handle < 0 || getpeername(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return;
    Socket_AddressToText(reinterpret_cast<sockaddr*>(&peer), ip, sizeof ip);
    if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) otherPort = PortOf(peer);
}

int kkSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    // Without a handle the options fail with the system's error like any other I/O; the values are
    // kept for the handle a later Create makes.
    timeval r{receiveMs / 1000, (receiveMs % 1000) * 1000};
    timeval s{sendMs / 1000, (sendMs % 1000) * 1000};
    int result = setsockopt(static_cast<int>(handle), SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    if (result != 0) return result;
    return setsockopt(static_cast<int>(handle), SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s);
}

int kkSocket::SetAbortiveClose() {
    linger l{1, 0};
    const int r = setsockopt(static_cast<int>(handle), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    if (r != 0) Network_Say("Error (0x%08x): Could not set socket option\n", LastError());
    return r;
}

int kkSocket::SendBroadcast(int32_t toPort, const void* data, size_t length) {
    int result = 0;
    const int fd = static_cast<int>(handle);
    bool send4 = true;
    if (!broadcastEnabled) {
        const int one = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0) {
            broadcastEnabled = true;
        } else {
            Network_Say("Error setting SO_BROADCAST option (%u)\n", static_cast<unsigned>(LastError()));
            result = -1;
            send4 = false;
        }
    }
    if (send4) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(toPort));
        inet_pton(AF_INET6, "::ffff:255.255.255.255", &a.sin6_addr);
        const ssize_t n = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (n < 0) {
            Network_Say("Error sending broadcast message to 255.255.255.255:%d (%u)\n", toPort,
                        static_cast<unsigned>(LastError()));
            result = -2;
        } else if (static_cast<size_t>(n) != length) {
            result = -3;
        }
    }
    if (multicast) {
        for (uint32_t index : g_Interfaces) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(toPort));
            a.sin6_scope_id = index;
            inet_pton(AF_INET6, "ff02::1", &a.sin6_addr);
            if (sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
                Network_Say("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, toPort,
                            static_cast<unsigned>(LastError()));
                result = -2;
            }
        }
    }
    return result;
}

void kkSocket::SetMulticast(bool enable) {
    multicast = enable;
    if (kind == 1) SyncMulticastGroups(enable ? g_Interfaces : std::set<uint32_t>{});
}

void kkSocket::SyncMulticastGroups(const std::set<uint32_t>& target) {
    ipv6_mreq group{};
    inet_pton(AF_INET6, "ff02::1", &group.ipv6mr_multiaddr);
    for (auto it = joinedGroups.begin(); it != joinedGroups.end();) {
        if (target.count(*it)) {
            ++it;
            continue;
        }
        group.ipv6mr_interface = *it;
        if (handle < 0 ||
            setsockopt(static_cast<int>(handle), IPPROTO_IPV6, IPV6_LEAVE_GROUP, &group, sizeof group) != 0)
            Network_Say("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", id, *it,
                        static_cast<unsigned>(LastError()));
        it = joinedGroups.erase(it);
    }
    for (uint32_t index : target) {
        if (joinedGroups.count(index)) continue;
        group.ipv6mr_interface = index;
        if (handle >= 0 &&
            setsockopt(static_cast<int>(handle), IPPROTO_IPV6, IPV6_JOIN_GROUP, &group, sizeof group) == 0)
            joinedGroups.insert(index);
        else
            Network_Say("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", id, index,
                        static_cast<unsigned>(LastError()));
    }
}

// ---- the table -------------------------------------------------------------------------------

int32_t SocketTable_Alloc() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_SocketTable[i].inUse) continue;
        g_SocketTable[i] = SocketTableEntry{};
        g_SocketTable[i].inUse = true;
        return i;
    }
    return -1;
}

void FreeSocket(int32_t index) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    if (index < 0 || index >= kSocketTableSize) {
        Network_Say("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    SocketTableEntry& e = g_SocketTable[index];
    if (!e.inUse) return;
    e.inUse = false;
    if (e.server) {
        for (SocketTableEntry& c : g_SocketTable) {
            if (c.owner != e.server || !c.socket) continue;
            e.server->RemoveClient(c.socket);
            delete c.socket;
            c = SocketTableEntry{};
        }
        delete e.server;
    }
    if (e.socket) {
        if (e.owner) e.owner->RemoveClient(e.socket);
        e.socket->Close();
        e.socket->connectionState = ServerPeerState::Closed;
        delete e.socket;
    }
    e = SocketTableEntry{};
}

int32_t FreeSocket(kkSocket* socket) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_SocketTable[i].inUse && g_SocketTable[i].socket == socket) {
            FreeSocket(i);
            return i;
        }
    }
    return -1;
}

void SocketTable_FreeAll() {
    for (int32_t i = 0; i < kSocketTableSize; ++i) FreeSocket(i);
}
