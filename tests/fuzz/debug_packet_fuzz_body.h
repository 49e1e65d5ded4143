// One input of the debugger's packet handling: the bytes are one packet after its header was
// accepted (the length word is made to match). Whatever the runner answers goes to a socket pair
// that is drained; any input must end in an answer or a clean refusal.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/debug/debug_link.h"

inline void DebugPacketFuzz_OneInput(const uint8_t* data, size_t size) {
    if (size < 16 || size > 1u << 16) return;
    std::vector<uint8_t> packet(data, data + size);
    const auto length = static_cast<uint32_t>(size);
    std::memcpy(packet.data() + 8, &length, 4);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    const int big = 1 << 22;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    g_DebuggerLink.clientFd = pair[0];
    ProcessDebugPacket(packet.data(), length);
    if (g_DebuggerLink.clientFd >= 0) ::close(g_DebuggerLink.clientFd);
    g_DebuggerLink.clientFd = -1;
    ::close(pair[1]);
    // What a packet switched on is put back, so inputs do not depend on each other.
    Debug_ClearBreakpoints();
    g_DebuggerLink.paused = false;
    g_DebuggerLink.quitRequested = false;
    g_WatchDisabled = false;
}
