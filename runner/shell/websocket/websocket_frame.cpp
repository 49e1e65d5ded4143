#include "runner/shell/websocket/websocket.h"

#include "runner/shell/websocket/tls_library.h"

bool WebSocket_ReadFrameHeader(const uint8_t* p, size_t available, WebSocketFrameHeader* h) {
    if (available < 2) return false;
    h->first = p[0];
    h->fin = (p[0] & 0x80) != 0;
    h->opcode = p[0] & 0x0F;
    h->masked = (p[1] & 0x80) != 0;
    const int lengthCode = p[1] & 0x7F;
    size_t at = 2;
    int lengthBytes = lengthCode == 126 ? 2 : (lengthCode == 127 ? 8 : 0);
    if (available < at + static_cast<size_t>(lengthBytes) + (h->masked ? 4 : 0)) return false;
    h->length = static_cast<uint64_t>(lengthCode);
    if (lengthBytes) {
        h->length = 0;
        for (int i = 0; i < lengthBytes; ++i) h->length = (h->length << 8) | p[at++];
    }
    if (h->masked) {
        for (int i = 0; i < 4; ++i) h->mask[i] = p[at++];
    }
    h->headerSize = at;
    return true;
}

std::string WebSocket_AcceptValue(const std::string& key) {
    std::string why;
    const TlsLibrary* tls = TlsLibrary_Open(&why);
    if (!tls) return std::string();  // an empty value matches no answer, so no upgrade completes
    uint8_t digest[SHA_DIGEST_LENGTH];
    const std::string proof = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    tls->SHA1(reinterpret_cast<const unsigned char*>(proof.data()), proof.size(), digest);
    char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    tls->EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), digest, SHA_DIGEST_LENGTH);
    return out;
}
