// Connecting client sockets (TCP and WebSocket) with the engine handshake, at once or frame by frame,
// and the per-frame update that drives every socket.
#include <mutex>
#include <stdexcept>

#include "runner/net/network_events.h"
#include "runner/net/network_update.h"
#include "runner/net/rely.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"

namespace {

bool InTime(int64_t start, int64_t now) {
    return (now - start) / 1000 <= g_NetworkConnectTimeout;
}

}  // namespace

int kkSocket::ConnectWrap(const char* target, int32_t targetPort, bool handshake) {
    std::string host = target ? target : "";
    int32_t remotePort = targetPort;
    const bool webSocket = kind == 6 || kind == 7;
    if (webSocket) {
        WebSocketUrl url;
        try {
            url = WebSocketUrl_Parse(target, kind == 7 ? WebSocketScheme::Wss : WebSocketScheme::Ws);
        } catch (const std::runtime_error& e) {
            Network_Say("%s\n", e.what());
            return -1;
        }
        if (kind == 7 && url.scheme != WebSocketScheme::Wss) {
            Network_Say("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                        target);
            url.scheme = WebSocketScheme::Wss;
            if (url.port == 80) url.port = 443;
        }
        if (targetPort != 0) url.port = static_cast<uint16_t>(targetPort);
        wsUrl = std::make_unique<WebSocketUrl>(url);
        host = url.host;
        remotePort = url.port;
    }
    handshakeWanted = handshakeWanted2 = handshake;
    connectStart = Network_Now();
    if (!webSocket) {
        const int r = Connect(host.c_str(), remotePort);
        if (r != 0) {
            const int result = r < 0 ? r : -1;
            Network_Say("Socket ConnectWrap failed error:%d\n", result);
            return result;
        }
    } else {
        std::snprintf(ip, sizeof ip, "%s", host.c_str());
        port = remotePort;
        wsClient = std::make_unique<WinHTTPWebSocketClient>(
            id, *wsUrl, wsProtocol.empty() ? nullptr : wsProtocol.c_str());
        wsConnectPending = true;
    }
    if (g_network_async_connect) {
        Network_Say("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                    handshake ? 1 : 0, id);
        return 0;
    }
    if (webSocket) {
        Network_Say("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id,
                    host.c_str());
        uint8_t state = 0;
        while (state == 0) {
            if (!InTime(connectStart, Network_Now())) {
                state = 2;
                break;
            }
            state = wsClient->WaitConnected(50);
            if (state == 0) Network_ServeServers();
        }
        wsConnectPending = false;
        if (state != 1) {
            wsClient.reset();
            return -1;
        }
    }
    if (handshake) {
        handshakeState = 0;
        int r;
        while ((r = ProcessZVSHandshake()) == 1) Network_ServeServers();
        if (r == 0) {
            wsClient.reset();
            wsConnectPending = false;
            Close();
            return -1;
        }
    }
    Network_Say("Socket(%d): Synchronous connection completed\n", id);
    return 0;
}

bool kkSocket::ConnectionMade(bool connected) {
    if (!connected) {
        NetworkEvent_ConnectResult(id, false);
        return false;
    }
    // A wanted handshake runs from the next step on; without one the connection is complete.
    if (handshakeWanted2) {
        handshakeState = 0;
        handshakePending = true;
    } else {
        NetworkEvent_ConnectResult(id, true);
    }
    return true;
}

void kkSocket::UpdateConnect() {
    const int64_t now = Network_Now();
    if (connectPending) {
        const int r = PollConnect();
        if (r == 0) {
            if (InTime(connectStart, now)) return;
            Network_Say("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                        static_cast<long long>(connectStart), static_cast<long long>(now));
            connectPending = false;
            Close();
            NetworkEvent_ConnectResult(id, false);
            return;
        }
        connectPending = false;
        if (r < 0) Close();
        if (!ConnectionMade(r > 0)) return;
    }
    if (wsConnectPending) {
        const uint8_t state = wsClient ? wsClient->PollConnect() : 2;
        if (state == 0) {
            if (InTime(connectStart, now)) return;
            Network_Say("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                        static_cast<long long>(connectStart), static_cast<long long>(now));
            wsClient.reset();
            wsConnectPending = false;
            NetworkEvent_ConnectResult(id, false);
            return;
        }
        wsConnectPending = false;
        if (state != 1) wsClient.reset();
        if (!ConnectionMade(state == 1)) return;
    }
    if (handshakePending) {
        const int r = ProcessZVSHandshake();
        if (r == 0) {
            wsClient.reset();
            wsConnectPending = false;
            Close();
            handshakePending = false;
            NetworkEvent_ConnectResult(id, false);
        } else if (r == 2) {
            handshakePending = false;
            NetworkEvent_ConnectResult(id, true);
        }
    }
}

void Network_ServeServers() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    for (SocketTableEntry& e : g_SocketTable)
        if (e.inUse && e.server) e.server->Process();
}

void Network_Update() {
    const bool changed = Socket_RefreshInterfaces();
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    for (SocketTableEntry& e : g_SocketTable) {
        if (!e.inUse) continue;
        if (e.server) {
            if (changed && e.server->listener && e.server->listener->multicast)
                e.server->listener->SyncMulticastGroups(Socket_Interfaces());
            e.server->Process();
            continue;
        }
        kkSocket* s = e.socket;
        if (!s) continue;
        if (changed && s->multicast) s->SyncMulticastGroups(Socket_Interfaces());
        s->UpdateConnect();
        if (!e.inUse || e.socket != s) continue;
        if (s->receiveBuffer.empty() || e.owner || s->connectPending || s->wsConnectPending ||
            s->handshakePending)
            continue;
        if (Socket_IsStreamKind(s->kind))
            s->ReceiveStream(nullptr);
        else if (Socket_IsDatagramKind(s->kind))
            s->ReceiveUDP();
    }
    Rely_Update();
}

void Network_Shutdown() {
    SocketTable_FreeAll();
    Rely_Reset();
}
