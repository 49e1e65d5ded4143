#include "runner/net/network_events.h"

#include <mutex>

#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_entries.h"
#include "runner/library/ds/ds_map.h"
#include "runner/net/server.h"
#include "runner/net/socket.h"
#include "runner/shell/async/async_queue.h"

void NetworkEvent_Connection(int32_t serverId, int32_t clientId, int32_t port, int32_t otherPort,
                             const char* ip, bool connected) {
    DsLockScope ds;
    const DsMapTriple entries[] = {
        {"type", static_cast<double>(connected ? kNetworkEventConnect : kNetworkEventDisconnect), nullptr},
        {"id", static_cast<double>(serverId), nullptr},
        {"socket", static_cast<double>(clientId), nullptr},
        {"port", static_cast<double>(port), nullptr},
        {"other_port", static_cast<double>(otherPort), nullptr},
        {"ip", 0, ip ? ip : ""},
    };
    Async_QueueEvent(DsMap_CreateFromEntries(entries, 6), ASYNC_NETWORKING);
}

void NetworkEvent_Data(int32_t socketId, int32_t bufferId, uint32_t size, const int32_t* messageType) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    if (socketId < 0 || socketId >= kSocketTableSize || !g_SocketTable[socketId].inUse) {
        BufferManager_FreeBuffer(bufferId);  // nobody is left to hand it to
        return;
    }
    const SocketTableEntry& e = g_SocketTable[socketId];
    const kkSocket* s = e.server ? e.server->listener : e.socket;
    DsLockScope ds;
    const int32_t map = DsMap_Create();
    DsMap_AddReal(map, "type", kNetworkEventData);
    DsMap_AddReal(map, "id", socketId);
    DsMap_AddReal(map, "size", size);
    if (e.owner) DsMap_AddReal(map, "server", e.owner->id);
    RValue buffer = MakeRef(REFTYPE_BUFFER, bufferId);
    DsMap_AddValue(map, "buffer", &buffer);
    DsMap_AddString(map, "ip", s ? s->ip : "");
    DsMap_AddReal(map, "port", s ? s->port : 0);
    if (messageType) DsMap_AddReal(map, "message_type", *messageType);
    Async_QueueEventWithBuffer(map, bufferId, ASYNC_NETWORKING);
}

void NetworkEvent_ConnectResult(int32_t socketId, bool succeeded) {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    const kkSocket* s =
        socketId >= 0 && socketId < kSocketTableSize ? g_SocketTable[socketId].socket : nullptr;
    DsLockScope ds;
    const DsMapTriple entries[] = {
        {"type", static_cast<double>(kNetworkEventConnectResult), nullptr},
        {"socket", static_cast<double>(socketId), nullptr},
        {"id", static_cast<double>(socketId), nullptr},
        {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
        {"ip", 0, s ? s->ip : ""},
        {"port", static_cast<double>(s ? s->port : 0), nullptr},
    };
    Async_QueueEvent(DsMap_CreateFromEntries(entries, 6), ASYNC_NETWORKING);
}
