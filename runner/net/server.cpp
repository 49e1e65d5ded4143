#include "runner/net/server.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "runner/net/network_events.h"

// ---- SocketSet -------------------------------------------------------------------------------

bool SocketSet::Add(kkSocket* socket, bool readable, bool writable, bool error) {
    const short events =
        static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0) | (error ? POLLPRI : 0));
    for (Member& m : members_)
        if (m.socket == socket) {
            m.events = static_cast<short>(m.events | events);
            return true;
        }
    if (Count() >= kMaxMembers) return false;
    members_.push_back(Member{socket, events, 0});
    return true;
}

bool SocketSet::Remove(kkSocket* socket) {
    for (size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].socket != socket) continue;
        members_[i] = members_.back();
        members_.pop_back();
        return true;
    }
    return false;
}

int SocketSet::Select(int32_t ms) {
    std::vector<pollfd> fds(members_.size());
    for (size_t i = 0; i < members_.size(); ++i)
        fds[i] = pollfd{static_cast<int>(members_[i].socket->handle), members_[i].events, 0};
    int n;
    while ((n = poll(fds.data(), fds.size(), ms < 0 ? -1 : ms)) < 0 && errno == EINTR) {
    }
    for (size_t i = 0; i < members_.size(); ++i) members_[i].revents = n > 0 ? fds[i].revents : 0;
    return n;
}

bool SocketSet::IsSet(int32_t index, int32_t interest) const {
    if (index < 0 || index >= Count()) return false;
    const short r = members_[static_cast<size_t>(index)].revents;
    switch (interest) {
        case 0:
            // A peer that closed or failed reads as readable: the read then finds nothing.
            return (r & (POLLIN | POLLHUP | POLLERR)) != 0;
        case 1:
            return (r & POLLOUT) != 0;
        default:
            return (r & (POLLPRI | POLLERR)) != 0;
    }
}

// ---- kkServer --------------------------------------------------------------------------------

kkServer::kkServer(bool isRaw) : buffer(kSocketReceiveBuffer), raw(isRaw) {
    if (!g_SocketStarted) {
        Socket_InitWinsock();
        g_SocketStarted = true;
    }
}

kkServer::~kkServer() {
    delete listener;
    delete polling;
}

int kkServer::Listen(int32_t k, int32_t port, int32_t maximum) {
    maxClients = maximum;
    kind = k;
    if (k == 2 || k > 7 || k < 0) return -1;
    delete listener;
    listener = nullptr;
    auto* s = new kkSocket(k);
    s->Create();
    if (s->handle < 0) {
        Network_Say("Error: Can't open main server socket\n");
        delete s;
        return -1;
    }
    int r = s->BindAny(port);
    if (r != 0) {
        Network_Say("cannot bind port ");
        delete s;
        return r;
    }
    if (Socket_IsStreamKind(k) && (r = s->Listen(5)) != 0) {
        Network_Say("cannot listen on selected port");
        delete s;
        return r;
    }
    listener = s;
    listener->port = port;
    listener->id = id;
    delete polling;
    polling = new SocketSet();
    polling->Add(listener, true, false, false);
    return 0;
}

void kkServer::SetId(int32_t serverId) {
    id = serverId;
    if (listener) listener->id = serverId;
}

void kkServer::Process() {
    if (!listener || !polling) return;
    if (Socket_IsStreamKind(kind))
        AcceptClients();
    else
        ProcessDatagrams();
}

void kkServer::ProcessDatagrams() {
    if (polling->Select(0) <= 0) return;
    for (int32_t i = 0; i < polling->Count(); ++i) {
        if (!polling->IsSet(i, 0)) continue;
        kkSocket* s = polling->At(i);
        for (;;) {
            const int32_t waiting = s->BytesAvailable();
            while (waiting > static_cast<int32_t>(buffer.size())) buffer.resize(buffer.size() + 32768);
            if (waiting <= 0) break;
            const char* from = nullptr;
            int32_t fromPort = 0;
            const int64_t n = s->ReadFrom(buffer.data(), buffer.size(), 0, &from, &fromPort);
            if (n <= 0) break;
            std::snprintf(listener->ip, sizeof listener->ip, "%s", from ? from : "");
            listener->port = fromPort;
            listener->otherPort = fromPort;
            HandleData(listener, buffer.data(), static_cast<uint32_t>(n), nullptr);
        }
    }
}

void kkServer::Discard(kkSocket* client) {
    // The client's read is still running: its slot is freed once the read returns.
    RemoveClient(client);
    client->discarded = true;
}

bool kkServer::RemoveClient(kkSocket* client) {
    if (!polling || !polling->Remove(client)) return false;
    --clientCount;
    return true;
}

void kkServer::Refuse(kkSocket* client) {
    client->GetPeerName();
    Network_Say("Client Refused: %s\n", client->ip);
    if (client->Write(NetworkHandshake::kRefusal, sizeof NetworkHandshake::kRefusal) <
        static_cast<int64_t>(sizeof NetworkHandshake::kRefusal))
        Network_Say("send error");
    client->Close();
    delete client;
}

void kkServer::Accept() {
    auto* client = new kkSocket(listener->Accept(), kind, true);
    client->server = this;
    client->raw = raw;
    if (clientCount >= maxClients) {
        Refuse(client);
        return;
    }
    const int32_t slot = SocketTable_Alloc();
    if (slot < 0) {
        Refuse(client);
        return;
    }
    g_SocketTable[slot].socket = client;
    g_SocketTable[slot].owner = this;
    ++clientCount;
    if (client->handle < 0) {
        // Not yet in the polling set, so the count goes back by hand.
        --clientCount;
        FreeSocket(slot);
        return;
    }
    polling->Add(client, true, false, false);
    client->GetPeerName();
    Network_Say("Client(%d) Connected: %s\n", slot, client->ip);
    client->port = listener->port;
    if (!raw && kind != eSocketType_ws) {
        client->connectionState = ServerPeerState::Identifying;
        if (client->Write(NetworkHandshake::kGreeting, sizeof NetworkHandshake::kGreeting) <
            static_cast<int64_t>(sizeof NetworkHandshake::kGreeting)) {
            RemoveClient(client);
            Network_Say("send error");
        }
    }
    client->id = slot;
    if (kind == eSocketType_ws) {
        client->connectionState = ServerPeerState::Upgrading;
    } else if (raw) {
        client->connectionState = ServerPeerState::Connected;
        NetworkEvent_Connection(id, slot, client->port, client->otherPort, client->ip, true);
    }
}

void kkServer::ClientGone(kkSocket* client) {
    Network_Say("Client(%d) Disconnected: %s\n", client->id, client->ip);
    const int32_t port = client->port, otherPort = client->otherPort;
    const std::string ip = client->ip;
    const ServerPeerState stateBefore = client->connectionState;
    RemoveClient(client);
    client->Close();
    client->connectionState = ServerPeerState::Closed;
    const int32_t slot = FreeSocket(client);
    if (stateBefore != ServerPeerState::New && stateBefore != ServerPeerState::Identifying)
        NetworkEvent_Connection(id, slot, port, otherPort, ip.c_str(), false);
}

void kkServer::AcceptClients() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    const int n = polling->Select(0);
    if (n == 0) return;
    if (n < 0) Socket_LogError();
    for (int32_t i = 0; i < polling->Count(); ++i) {
        if (!polling->IsSet(i, 0)) continue;
        kkSocket* s = polling->At(i);
        if (s == listener) {
            Accept();
        } else if (!s->ReceiveStream(this)) {
            ClientGone(s);
        } else if (s->discarded) {
            FreeSocket(s);
        }
    }
}

void kkServer::HandleData(kkSocket* client, const uint8_t* data, uint32_t length,
                          const int32_t* messageType) {
    const bool datagram = Socket_IsDatagramKind(kind);
    if (!datagram && client->connectionState == ServerPeerState::Upgrading) {
        UpgradeWebSocket(client, data, length);
        return;
    }
    if (!datagram && client->connectionState == ServerPeerState::Identifying) {
        if (length >= 12 && Net_ReadU32(data) == NetworkHandshake::kIdentifyWordA &&
            Net_ReadU32(data + 4) == NetworkHandshake::kIdentifyWordB && Net_ReadU32(data + 8) == 16) {
            uint8_t confirm[12];
            Net_WriteU32(confirm, NetworkHandshake::kConfirmWordA);
            Net_WriteU32(confirm + 4, NetworkHandshake::kConfirmWordB);
            Net_WriteU32(confirm + 8, 12);
            if (kind == eSocketType_ws)
                client->SendWebSocket(confirm, sizeof confirm, false, false);
            else
                client->Write(confirm, sizeof confirm);
            NetworkEvent_Connection(id, client->id, client->port, client->otherPort, client->ip, true);
            client->connectionState = ServerPeerState::Connected;
        } else {
            Network_Say("ERROR: login failed\n");
            Discard(client);
        }
        return;
    }
    if (datagram || client->connectionState == ServerPeerState::Connected) {
        if (Socket_IsDatagramKind(client->kind) && length >= kNetworkPacketHeader &&
            Net_ReadU32(data) == kNetworkPacketTag && Net_ReadU32(data + 4) == kNetworkPacketHeader &&
            Net_ReadU32(data + 8) <= length - kNetworkPacketHeader) {
            const uint32_t payload = Net_ReadU32(data + 8);
            data += kNetworkPacketHeader;
            length = payload;
        }
        client->Deliver(length, data, messageType);
    }
}

namespace {

bool StartsWith(const std::string& s, size_t at, const char* prefix) {
    return s.compare(at, std::strlen(prefix), prefix) == 0;
}

}  // namespace

void kkServer::UpgradeWebSocket(kkSocket* client, const uint8_t* request, uint32_t length) {
    auto fail = [&](const char* reason) {
        Network_Say("Socket(%d): WS handshake failed (%s).\n", client->id, reason);
        Discard(client);
    };
    if (length < 4 || std::memcmp(request, "GET", 3) != 0) {
        std::string dump = "Request data:";
        char cell[8];
        for (uint32_t i = 0; i < length; ++i) {
            if (request[i] >= 32 && request[i] <= 127)
                std::snprintf(cell, sizeof cell, " %c", request[i]);
            else
                std::snprintf(cell, sizeof cell, " %02x", request[i]);
            dump += cell;
        }
        Network_Say("Socket(%d): WS handshake failed (%s).\n", client->id,
                    "first packet isn't a HTTP request");
        Network_Say("%s\n", dump.c_str());
        Discard(client);
        return;
    }
    const std::string text(reinterpret_cast<const char*>(request), length);
    // A request split over several reads waits, within bounds, for the blank line that ends it.
    if (text.find("\r\n\r\n") == std::string::npos && text.find("\n\n") == std::string::npos) {
        if (length > kMaxUpgradeRequest) {
            fail("request too long");
            return;
        }
        client->reassembly.assign(request, request + length);
        return;
    }
    bool sawUpgrade = false, sawConnection = false, sawKey = false;
    std::string key;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) break;  // bytes after the last line end are not examined
        const std::string line = text.substr(at, end - at);
        at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        // The value starts two characters after the colon; a line that ends sooner has none.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (name == "Upgrade") {
            if (!StartsWith(value, 0, "websocket")) {
                fail("'Upgrade' is not 'websocket'");
                return;
            }
            sawUpgrade = true;
        } else if (name == "Connection") {
            if (line.find("Upgrade", colon + 1) == std::string::npos) {
                fail("'Connection' does not contain 'Upgrade'");
                return;
            }
            sawConnection = true;
        } else if (name == "Sec-WebSocket-Key") {
            key = value;
            sawKey = true;
        }
    }
    if (!sawKey) return fail("'Sec-WebSocket-Key' was not sent");
    if (!sawConnection) return fail("'Connection' was not sent");
    if (!sawUpgrade) return fail("'Upgrade' was not sent");
    const std::string reply =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocket_AcceptValue(key) + "\r\n\r\n";
    client->Write(reply.data(), reply.size());
    Network_Say("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
    if (raw) {
        client->connectionState = ServerPeerState::Connected;
        NetworkEvent_Connection(id, client->id, client->port, client->otherPort, client->ip, true);
    } else {
        client->connectionState = ServerPeerState::Identifying;
        client->SendWebSocket(NetworkHandshake::kGreeting, sizeof NetworkHandshake::kGreeting, false, false);
    }
}
