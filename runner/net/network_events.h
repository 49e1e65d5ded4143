// The Networking event (Other event 68): the maps of connections, disconnections, received data and
// the outcome of non-blocking connects, queued for the asynchronous-event stage of the frame.
#pragma once

#include <cstdint>

constexpr int32_t kNetworkEventConnect = 1;
constexpr int32_t kNetworkEventDisconnect = 2;
constexpr int32_t kNetworkEventData = 3;
constexpr int32_t kNetworkEventConnectResult = 4;

void NetworkEvent_Connection(int32_t serverId, int32_t clientId, int32_t port, int32_t otherPort,
                             const char* ip, bool connected);
// The queue frees the buffer with the map after the event.
void NetworkEvent_Data(int32_t socketId, int32_t bufferId, uint32_t size, const int32_t* messageType);
void NetworkEvent_ConnectResult(int32_t socketId, bool succeeded);
