#include <cstring>
#include <stdexcept>

#include "runner/shell/websocket/websocket.h"

namespace {

[[noreturn]] void Invalid(const char* url) {
    throw std::runtime_error(std::string("Invalid WebSocket URL '") + url + "'");
}

}  // namespace

WebSocketUrl WebSocketUrl_Parse(const char* urlText, WebSocketScheme defaultScheme) {
    const std::string url = urlText ? urlText : "";
    WebSocketUrl out;
    out.scheme = defaultScheme;
    size_t hostStart = 0;
    if (url.size() >= 3) {
        size_t p = std::string::npos;
        for (size_t i = 0; i + 2 < url.size(); ++i) {
            if (url[i] == ':' && url[i + 1] == '/' && url[i + 2] == '/') {
                p = i;
                break;
            }
        }
        if (p != std::string::npos) {
            const std::string scheme = url.substr(0, p);
            if (scheme == "ws")
                out.scheme = WebSocketScheme::Ws;
            else if (scheme == "wss")
                out.scheme = WebSocketScheme::Wss;
            else
                Invalid(url.c_str());
            hostStart = p + 1;
            while (hostStart < url.size() && url[hostStart] == '/') ++hostStart;
        }
    }
    size_t hostEnd = url.find_first_of(":/", hostStart);
    if (hostEnd == std::string::npos) hostEnd = url.size();
    if (hostEnd == hostStart) Invalid(url.c_str());
    out.host = url.substr(hostStart, hostEnd - hostStart);
    size_t at = hostEnd;
    if (at < url.size() && url[at] == ':') {
        ++at;
        const size_t digits = at;
        uint32_t port = 0;
        while (at < url.size() && url[at] >= '0' && url[at] <= '9') {
            port = port * 10 + static_cast<uint32_t>(url[at] - '0');
            if (port > 65535) Invalid(url.c_str());
            ++at;
        }
        if (at == digits) Invalid(url.c_str());
        out.port = static_cast<uint16_t>(port);
    } else {
        out.port = out.scheme == WebSocketScheme::Wss ? 443 : 80;
    }
    if (at < url.size() && url[at] != '/') Invalid(url.c_str());
    out.path = at == url.size() ? std::string(1, '/') : url.substr(at);
    return out;
}

bool WebSocket_WriteFrame(uint8_t* buffer, size_t* capacity, const uint8_t* payload, size_t length,
                          bool isText) {
    const size_t header = length < 126 ? 2 : (length < 65536 ? 4 : 10);
    const size_t needed = header + length;
    if (!buffer || *capacity < needed) {
        *capacity = needed;
        return false;
    }
    buffer[0] = isText ? 0x81 : 0x82;
    if (header == 2) {
        buffer[1] = static_cast<uint8_t>(length);
    } else if (header == 4) {
        buffer[1] = 126;
        buffer[2] = static_cast<uint8_t>(length >> 8);
        buffer[3] = static_cast<uint8_t>(length);
    } else {
        buffer[1] = 127;
        for (int i = 0; i < 8; ++i)
            buffer[2 + i] = static_cast<uint8_t>(static_cast<uint64_t>(length) >> (56 - 8 * i));
    }
    if (length) std::memcpy(buffer + header, payload, length);
    *capacity = needed;
    return true;
}
