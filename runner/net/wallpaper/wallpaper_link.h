// The live wallpaper's link with its host application on the local machine: the game's
// configuration definition and subscriptions go out, configuration updates and subscribed data come
// in, as length-prefixed JSON packets over one TCP connection that a ping every ten seconds keeps
// up (and brings back after a failure).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kkSocket;

class NetworkManager {
  public:
    static constexpr int32_t kBufferSize = 65536;
    static constexpr int32_t kHostPort = 38183;
    static constexpr int64_t kPingInterval = 10'000'000;
    // A packet announcing more than this is damage: the connection is dropped.
    static constexpr uint32_t kMaxPacket = 16u << 20;

    static NetworkManager* Get();
    // Start-up in wallpaper mode: the one link, connecting at once.
    static void Create();
    static void Destroy();

    void Connect();
    // Once a frame: the ping (connecting first when needed), then every whole packet received.
    void Process();
    // The u32 length and the bytes as one write; -1 without a connection.
    int64_t SendPacket(const void* bytes, uint32_t length);
    void HandlePacket(const std::string& text);
    bool Connected() const { return socket_ && connected_; }

  private:
    void DropSocket();

    kkSocket* socket_ = nullptr;
    bool connected_ = false;
    int64_t lastPing_ = 0;
    std::string host_ = "127.0.0.1";
    std::vector<uint8_t> received_;
};

// The host's port (38183); tests point the link at a listener of their own.
void WallpaperLink_SetPort(int32_t port);

// Sent in wallpaper mode, each when its text exists.
void Wallpaper_SendConfigDefinition();
void Wallpaper_SendSubscriptions();
void Wallpaper_SendConfig();

// The per-frame hook of the run (wallpaper mode only).
void Wallpaper_ProcessMessages();

// wallpaper_set_config, wallpaper_set_subscriptions and the two read-only variables.
void Wallpaper_RegisterBuiltins();
void Wallpaper_RegisterVariables();
// Drops the wrappers and stored texts (game end).
void Wallpaper_Reset();
