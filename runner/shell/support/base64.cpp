#include "runner/shell/support/base64.h"

#include <cstring>

#include "runner/core/error/error.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of the alphabet, or -1.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool base64_encode(const void* bytes, size_t count, char* buffer, size_t bufferSize) {
    const size_t needed = 4 * ((count + 2) / 3) + 1;
    if (bufferSize < needed) {
        Error_Raise(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer "
            "size %d\n",
            static_cast<int>(needed), static_cast<int>(bufferSize));
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(bytes);
    char* out = buffer;
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v =
            (static_cast<uint32_t>(in[i]) << 16) | (static_cast<uint32_t>(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    if (count - i == 1) {
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16;
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (count - i == 2) {
        const uint32_t v = (static_cast<uint32_t>(in[i]) << 16) | (static_cast<uint32_t>(in[i + 1]) << 8);
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = '=';
    }
    *out = 0;
    return true;
}

size_t base64_decode(const char* text, size_t bufferSize, void* buffer, bool addTerminator) {
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t room = addTerminator ? (bufferSize > 0 ? bufferSize - 1 : 0) : bufferSize;
    size_t written = 0;
    auto put = [&](uint8_t b) {
        if (written < room) out[written++] = b;
    };
    uint32_t group = 0;
    int have = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const int v = Sextet(*p);
        if (v < 0) break;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++have == 4) {
            put(static_cast<uint8_t>(group >> 16));
            put(static_cast<uint8_t>(group >> 8));
            put(static_cast<uint8_t>(group));
            group = 0;
            have = 0;
        }
    }
    if (have == 2) {
        put(static_cast<uint8_t>(group >> 4));
    } else if (have == 3) {
        put(static_cast<uint8_t>(group >> 10));
        put(static_cast<uint8_t>(group >> 2));
    }
    if (addTerminator && written < bufferSize) out[written] = 0;
    return written;
}

size_t Base64_DecodedLength(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return 0;
    const size_t rounded = (length + 3) / 4 * 4;
    const size_t lastGroup = rounded - 4;
    size_t tail = 0;
    for (size_t i = lastGroup + 1; i < length && Sextet(text[i]) >= 0; ++i) ++tail;
    return 3 * (rounded / 4 - 1) + tail;
}
