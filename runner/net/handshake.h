// The engine handshake: texts and words both ends of a stream connection must agree on (the network
// server's clients and the debugger link's IDE alike).
#pragma once

#include <cstdint>

struct NetworkHandshake {
    static constexpr char kGreeting[18] = "ZorvantNetHello01";  // 17 characters and the zero
    static constexpr char kRefusal[6] = {'N', 'o', 'R', 'o', 'o', 'm'};
    static constexpr uint32_t kIdentifyWordA = 0x5A4E4554, kIdentifyWordB = 0x0C1A55ED;
    static constexpr uint32_t kConfirmWordA = 0x5A4E4F4B, kConfirmWordB = 0x0ACCE97E;
};
