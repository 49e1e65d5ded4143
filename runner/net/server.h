// A listening socket with its clients: accepting, greeting and identifying them (or upgrading them
// to WebSocket first), refusing those beyond the limit, reading their data and reporting it as
// Networking events. Each accepted client is a kkSocket in its own table slot.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

#include "runner/net/socket.h"

// The polling set of one server: the listening socket and every admitted client.
class SocketSet {
  public:
    static constexpr int32_t kMaxMembers = 1024;
    // False when full; a socket already in the set is not added twice.
    bool Add(kkSocket* socket, bool readable, bool writable, bool error);
    // Whether it was a member; the last member takes its place.
    bool Remove(kkSocket* socket);
    // Waits up to ms (negative: no limit); poll's result.
    int Select(int32_t ms);
    // interest 0 readable, 1 writable, 2 error.
    bool IsSet(int32_t index, int32_t interest) const;
    int32_t Count() const { return static_cast<int32_t>(members_.size()); }
    kkSocket* At(int32_t index) const { return members_[static_cast<size_t>(index)].socket; }

  private:
    struct Member {
        kkSocket* socket;
        short events;
        short revents;
    };
    std::vector<Member> members_;
};

class kkServer {
  public:
    explicit kkServer(bool raw);
    ~kkServer();
    kkServer(const kkServer&) = delete;
    kkServer& operator=(const kkServer&) = delete;

    int Listen(int32_t kind, int32_t port, int32_t maxClients);
    void SetId(int32_t id);
    void Process();
    void AcceptClients();
    void HandleData(kkSocket* client, const uint8_t* data, uint32_t length, const int32_t* messageType);
    void UpgradeWebSocket(kkSocket* client, const uint8_t* request, uint32_t length);
    bool RemoveClient(kkSocket* client);

    kkSocket* listener = nullptr;
    SocketSet* polling = nullptr;
    std::vector<uint8_t> buffer;
    int32_t id = -1;
    bool raw = false;
    int32_t kind = 0;
    int32_t maxClients = 1014;
    int32_t clientCount = 0;

  private:
    void Accept();
    void Refuse(kkSocket* client);
    void ClientGone(kkSocket* client);
    void Discard(kkSocket* client);
    void ProcessDatagrams();
};

// The longest upgrade request a server keeps while waiting for its blank line.
constexpr uint32_t kMaxUpgradeRequest = 8192;
