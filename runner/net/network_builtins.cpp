// The network_* built-ins: argument checks, results and messages over the socket table.
#include "runner/net/network_builtins.h"

#include <algorithm>
#include <mutex>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/net/rely.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"

namespace {

constexpr int32_t kMaxServerClients = 1014;

using Guard = std::lock_guard<std::recursive_mutex>;

// Raises for every built-in while the runner is a live wallpaper; false then.
bool Allowed(const char* name) {
    if (!g_NetworkSettings.liveWallpaper) return true;
    Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
    return false;
}

void StartSockets() {
    if (g_SocketStarted) return;
    Guard guard(SocketMutex());
    Socket_InitWinsock();
    g_SocketStarted = true;
}

bool ValidSlot(int32_t id) {
    return id >= 0 && id < kSocketTableSize && g_SocketTable[id].inUse;
}

// The socket a slot stands for: its own, or a server's listening socket.
kkSocket* SlotSocket(int32_t id) {
    if (!ValidSlot(id)) return nullptr;
    const SocketTableEntry& e = g_SocketTable[id];
    return e.server ? e.server->listener : e.socket;
}

// The bytes of a buffer argument limited to its size; null when it names no buffer.
const uint8_t* BufferBytes(RValue* args, int32_t bufferArg, int32_t sizeArg, uint32_t* size) {
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, bufferArg, REFTYPE_BUFFER, true));
    CBuffer* b = BufferManager_GetBuffer(index);
    if (!b) return nullptr;
    const int64_t wanted = Arg_GetInt32(args, sizeArg);
    *size = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 0, b->size));
    return b->data;
}

// The kind checks the socket-creating built-ins share; false after a raise.
bool KindAllowed(int32_t kind) {
    if (kind == eSocketType_bluetooth) {
        Error_Raise("Error: Bluetooth not yet implemented");
        return false;
    }
    return true;
}

// A socket of the kind in the first free slot, with its receive buffer; null after the raise.
kkSocket* NewSocket(int32_t kind) {
    if (!KindAllowed(kind)) return nullptr;
    const int32_t slot = SocketTable_Alloc();
    if (slot < 0) {
        Error_Raise("Cannot allocate any more sockets");
        return nullptr;
    }
    auto* s = new kkSocket(kind);
    s->id = slot;
    s->AllocReceiveBuffer(kSocketReceiveBuffer);
    g_SocketTable[slot].socket = s;
    return s;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_create_socket") || !Arg_HasCount(argc, 1)) return;
    StartSockets();
    Guard guard(SocketMutex());
    const int32_t kind = Arg_GetInt32(args, 0);
    kkSocket* s = NewSocket(kind);
    if (!s) return;
    const int32_t slot = s->id;
    if (Socket_IsDatagramKind(kind)) {
        s->Create();
        // Where servers listen on one address only, unbound datagram sockets take it too.
        if (s->handle >= 0 && g_NetworkSettings.bindAddress != "::") s->BindAny(0);
    }
    Arg_ResultReal(result, slot);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_create_socket_ext") || !Arg_HasCount(argc, 2)) return;
    StartSockets();
    Guard guard(SocketMutex());
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    kkSocket* s = NewSocket(kind);
    if (!s) return;
    const int32_t slot = s->id;
    s->Create();
    if (kind != 3 && (s->handle < 0 || s->BindAny(port) != 0)) {
        FreeSocket(slot);
        return;
    }
    Arg_ResultReal(result, slot);
}

void CreateServer(RValue& result, int32_t argc, RValue* args, bool raw, const char* name) {
    Arg_ResultReal(result, -1);
    if (!Allowed(name) || !Arg_HasCount(argc, 3)) return;
    StartSockets();
    Guard guard(SocketMutex());
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t maximum = Arg_GetInt32(args, 2);
    if (maximum > kMaxServerClients) {
        Error_Raise("Maximum number of clients for server must be less than %d on this platform",
                    kMaxServerClients);
        return;
    }
    if (maximum < 1) {
        Error_Raise("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (!KindAllowed(kind)) return;
    if (kind == eSocketType_wss) {
        Error_Raise("Error: WSS not yet implemented");
        return;
    }
    const int32_t slot = SocketTable_Alloc();
    if (slot < 0) {
        Error_Raise("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new kkServer(raw);
    g_SocketTable[slot].server = server;
    if (server->Listen(kind, port, maximum) < 0 || !server->listener) {
        FreeSocket(slot);
        return;
    }
    server->SetId(slot);
    Arg_ResultReal(result, slot);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CreateServer(result, argc, args, false, "network_create_server");
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CreateServer(result, argc, args, true, "network_create_server_raw");
}

// The client socket a connect built-in names; raises "Illegal socket index" otherwise.
kkSocket* ConnectSocket(RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!ValidSlot(id) || !g_SocketTable[id].socket) {
        Error_Raise("Illegal socket index");
        return nullptr;
    }
    return g_SocketTable[id].socket;
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!Allowed("network_connect")) return;
    if (argc != 3) {
        Error_Raise("Illegal argument count");
        return;
    }
    StartSockets();
    Guard guard(SocketMutex());
    kkSocket* s = ConnectSocket(args);
    if (!s) return;
    s->raw = false;
    Arg_ResultReal(result, s->ConnectWrap(Arg_GetString(args, 1), Arg_GetInt32(args, 2), true));
}

void ConnectAsync(RValue& result, int32_t argc, RValue* args, bool raw, const char* name) {
    Arg_ResultReal(result, -1);
    if (!Allowed(name)) return;
    if (!raw && argc != 3) {
        Error_Raise("Illegal argument count");
        return;
    }
    if (!Arg_HasCount(argc, 3)) return;
    StartSockets();
    Guard guard(SocketMutex());
    kkSocket* s = ConnectSocket(args);
    if (!s) return;
    const bool previous = g_network_async_connect;
    g_network_async_connect = true;
    s->raw = raw;
    const int r = s->ConnectWrap(Arg_GetString(args, 1), Arg_GetInt32(args, 2), !raw);
    g_network_async_connect = previous;
    Arg_ResultReal(result, r >= 0 ? s->id : -1);
}

void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ConnectAsync(result, argc, args, false, "network_connect_async");
}

void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ConnectAsync(result, argc, args, true, "network_connect_raw_async");
}

void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_connect_raw") || !Arg_HasCount(argc, 3)) return;
    StartSockets();
    Guard guard(SocketMutex());
    kkSocket* s = ConnectSocket(args);
    if (!s) return;
    s->raw = true;
    const char* url = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    Arg_ResultReal(result,
                   s->kind == 6 || s->kind == 7 ? s->ConnectWrap(url, port, false) : s->Connect(url, port));
}

// The socket (not a server) and the buffer's bytes that a send built-in names; null when either is
// missing.
kkSocket* SendTarget(RValue* args, const uint8_t** bytes, uint32_t* size) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!ValidSlot(id) || !g_SocketTable[id].socket) return nullptr;
    *bytes = BufferBytes(args, 1, 2, size);
    return *bytes ? g_SocketTable[id].socket : nullptr;
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_send_packet") || !Arg_HasCount(argc, 3)) return;
    Guard guard(SocketMutex());
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    kkSocket* s = SendTarget(args, &bytes, &size);
    if (!s) return;
    if (s->raw && Socket_IsStreamKind(s->kind))
        Network_Say(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw "
            "APIs.\n");
    Arg_ResultReal(
        result, static_cast<double>(s->kind == 6 || s->kind == 7 ? s->SendWebSocket(bytes, size, true, false)
                                                                 : s->SendPacket(bytes, size)));
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_send_raw") || !Arg_HasCount(argc, 3)) return;
    const int32_t options = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    // Both option bits together are refused before any other bad value, whatever else is set.
    if ((options & 3) == 3) {
        Error_Raise("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        return;
    }
    if (options > 3 || options < 0) {
        Error_Raise("network_send_raw() - Invalid 'options' parameter");
        return;
    }
    Guard guard(SocketMutex());
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    kkSocket* s = SendTarget(args, &bytes, &size);
    if (!s) return;
    if (!s->raw && Socket_IsStreamKind(s->kind))
        Network_Say(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw "
            "APIs.\n");
    if (s->kind == 6 || s->kind == 7) {
        Arg_ResultReal(result, static_cast<double>(s->SendWebSocket(bytes, size, false, (options & 2) != 0)));
        return;
    }
    if (options & 1) {
        Error_Raise(
            "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
        return;
    }
    if (options & 2) {
        Error_Raise("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
        return;
    }
    if (g_NetworkSettings.debugDump) Network_HexDump("WRI : ", bytes, size);
    Arg_ResultReal(result, static_cast<double>(s->Write(bytes, size)));
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!Allowed("network_send_broadcast") || !Arg_HasCount(argc, 4)) return;
    Guard guard(SocketMutex());
    uint32_t size = 0;
    const uint8_t* bytes = BufferBytes(args, 2, 3, &size);
    if (!bytes) {
        Error_Raise("Illegal Buffer ID");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    kkSocket* s = SlotSocket(id);
    if (!s) {
        Network_Say("network_send_broadcast - invalid socket ID specified (%d)\n", id);
        return;
    }
    if (Socket_IsStreamKind(s->kind)) {
        Network_Say("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    const int r = s->SendBroadcast(Arg_GetInt32(args, 1), bytes, size);
    Arg_ResultReal(result, r < 0 ? r : size);
}

void SendUdp(RValue& result, int32_t argc, RValue* args, bool framed, const char* name) {
    Arg_ResultReal(result, -1);
    if (!Allowed(name) || !Arg_HasCount(argc, 5)) return;
    Guard guard(SocketMutex());
    const int32_t id = Arg_GetInt32(args, 0);
    kkSocket* s = SlotSocket(id);
    uint32_t size = 0;
    const uint8_t* bytes = BufferBytes(args, 3, 4, &size);
    if (!s || !bytes) return;
    const char* url = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    if (framed && g_SocketTable[id].socket && s->reliable) {
        Arg_ResultReal(result, static_cast<double>(Rely_Send(id, url, port, bytes, size)));
        return;
    }
    Arg_ResultReal(result, static_cast<double>(s->SendDatagram(url, port, bytes, size, framed)));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SendUdp(result, argc, args, true, "network_send_udp");
}

void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SendUdp(result, argc, args, false, "network_send_udp_raw");
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Allowed("network_resolve") || !Arg_HasCount(argc, 1)) return;
    StartSockets();
    char* text = Socket_ResolveToText(Arg_GetString(args, 0));
    RValue_AssignString(&result, text ? text : "");
    delete[] text;
}

void F_NetworkDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    result.kind = VALUE_UNDEFINED;
    result.bits = 0;
    if (!Allowed("network_destroy") || !Arg_HasCount(argc, 1)) return;
    FreeSocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!Allowed("network_set_timeout") || !Arg_HasCount(argc, 3)) return;
    Guard guard(SocketMutex());
    kkSocket* s = SlotSocket(Arg_GetInt32(args, 0));
    if (!s) return;
    Arg_ResultReal(result, s->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!Allowed("network_set_config") || !Arg_HasCount(argc, 1)) return;
    Guard guard(SocketMutex());
    const int32_t option = Arg_GetInt32(args, 0);
    if (option < 0 || option > 7) {
        Arg_ResultReal(result, -1);
        Error_Raise("network_set_config : unknown parameter");
        return;
    }
    if (!Arg_HasCount(argc, option == 5 ? 3 : 2)) return;
    if (option == 0) {
        g_NetworkConnectTimeout = Arg_GetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_network_async_connect = Arg_GetBool(args, 1);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    if (!ValidSlot(id)) return;
    const SocketTableEntry& e = g_SocketTable[id];
    switch (option) {
        case 2:
        case 3:
            if (e.server) {
                Error_Raise(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                        : "unable to disable reliable UDP on a server it must be a socket");
                return;
            }
            if (e.socket) e.socket->reliable = option == 2;
            break;
        case 4:
            if (kkSocket* s = SlotSocket(id)) Arg_ResultReal(result, s->SetAbortiveClose());
            break;
        case 5:
            if (e.server) {
                Error_Raise("unable to set WS Protocol on a server it must be a socket");
                return;
            }
            if (e.socket) {
                const char* protocol = Arg_GetString(args, 2);
                e.socket->wsProtocol = protocol ? protocol : "";
            }
            break;
        default:
            if (kkSocket* s = SlotSocket(id)) s->SetMulticast(option == 6);
            break;
    }
}

}  // namespace

void Network_RegisterBuiltins() {
    // Every slot starts free; sockets of an earlier run are closed rather than forgotten.
    SocketTable_FreeAll();
    Function_Register("network_create_socket", F_NetworkCreateSocket, 1);
    Function_Register("network_create_socket_ext", F_NetworkCreateSocketExt, 2);
    Function_Register("network_create_server", F_NetworkCreateServer, 3);
    Function_Register("network_create_server_raw", F_NetworkCreateServerRaw, 3);
    Function_Register("network_connect", F_NetworkConnect, 3);
    Function_Register("network_connect_raw", F_NetworkConnectRaw, 3);
    Function_Register("network_connect_async", F_NetworkConnectAsync, 3);
    Function_Register("network_connect_raw_async", F_NetworkConnectRawAsync, 3);
    Function_Register("network_send_packet", F_NetworkSendPacket, 3);
    Function_Register("network_send_raw", F_NetworkSendRaw, 3);
    Function_Register("network_send_broadcast", F_NetworkSendBroadcast, 3);
    Function_Register("network_send_udp", F_NetworkSendUdp, 5);
    Function_Register("network_send_udp_raw", F_NetworkSendUdpRaw, 5);
    Function_Register("network_resolve", F_NetworkResolve, 1);
    Function_Register("network_destroy", F_NetworkDestroy, 1);
    Function_Register("network_set_timeout", F_NetworkSetTimeout, 3);
    Function_Register("network_set_config", F_NetworkSetConfig, -1);
}
