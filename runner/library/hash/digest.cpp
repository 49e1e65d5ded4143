#include "runner/library/hash/digest.h"

#include <cstdio>
#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// ---- MD5 ----

constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMD5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void MD5_Block(uint32_t state[4], const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 | uint32_t{block[i * 4 + 2]} << 16 |
               uint32_t{block[i * 4 + 3]} << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        const uint32_t next = b + Rotl(a + f + kMD5Sine[i] + m[g], kMD5Shift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1 ----

void SHA1_Block(SHA1Context* c) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t{c->block[t * 4]} << 24 | uint32_t{c->block[t * 4 + 1]} << 16 |
               uint32_t{c->block[t * 4 + 2]} << 8 | uint32_t{c->block[t * 4 + 3]};
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = c->hash[0], b = c->hash[1], cc = c->hash[2], d = c->hash[3], e = c->hash[4];
    // One loop per round function keeps the choice of function out of the inner loop.
    auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
        const uint32_t temp = Rotl(a, 5) + f + e + word + k;
        e = d;
        d = cc;
        cc = Rotl(b, 30);
        b = a;
        a = temp;
    };
    for (int t = 0; t < 20; ++t) step((b & cc) | (~b & d), 0x5A827999, w[t]);
    for (int t = 20; t < 40; ++t) step(b ^ cc ^ d, 0x6ED9EBA1, w[t]);
    for (int t = 40; t < 60; ++t) step((b & cc) | (b & d) | (cc & d), 0x8F1BBCDC, w[t]);
    for (int t = 60; t < 80; ++t) step(b ^ cc ^ d, 0xCA62C1D6, w[t]);
    c->hash[0] += a;
    c->hash[1] += b;
    c->hash[2] += cc;
    c->hash[3] += d;
    c->hash[4] += e;
    c->blockIndex = 0;
}

}  // namespace

void MD5_Init(MD5Context* context) {
    std::memset(context, 0, sizeof *context);
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* context, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t have = (context->bits[0] >> 3) & 63;
    const uint64_t bits = (uint64_t{context->bits[1]} << 32 | context->bits[0]) + uint64_t{length} * 8;
    context->bits[0] = static_cast<uint32_t>(bits);
    context->bits[1] = static_cast<uint32_t>(bits >> 32);
    if (have) {
        const size_t take = length < 64 - have ? length : 64 - have;
        std::memcpy(context->input + have, p, take);
        have += take;
        p += take;
        length -= take;
        if (have < 64) return;
        MD5_Block(context->state, context->input);
    }
    for (; length >= 64; p += 64, length -= 64) MD5_Block(context->state, p);
    if (length) std::memcpy(context->input, p, length);
}

void MD5_Final(MD5Context* context) {
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<uint8_t>(context->bits[0] >> (8 * i));
        length[i + 4] = static_cast<uint8_t>(context->bits[1] >> (8 * i));
    }
    const size_t have = (context->bits[0] >> 3) & 63;
    static const uint8_t kPad[64] = {0x80};
    MD5_Update(context, kPad, have < 56 ? 56 - have : 120 - have);
    MD5_Update(context, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            context->digest[i * 4 + j] = static_cast<uint8_t>(context->state[i] >> (8 * j));
}

void SHA1_Reset(SHA1Context* context) {
    std::memset(context, 0, sizeof *context);
    context->hash[0] = 0x67452301;
    context->hash[1] = 0xEFCDAB89;
    context->hash[2] = 0x98BADCFE;
    context->hash[3] = 0x10325476;
    context->hash[4] = 0xC3D2E1F0;
}

void SHA1_Input(SHA1Context* context, const void* bytes, size_t length) {
    if (length == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = true;
        return;
    }
    const uint64_t total = uint64_t{context->lengthHigh} << 32 | context->lengthLow;
    if (length > (UINT64_MAX - total) / 8) {
        context->corrupted = true;
        return;
    }
    const uint64_t bits = total + uint64_t{length} * 8;
    context->lengthLow = static_cast<uint32_t>(bits);
    context->lengthHigh = static_cast<uint32_t>(bits >> 32);
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length) {
        const size_t room = 64 - static_cast<size_t>(context->blockIndex);
        const size_t take = length < room ? length : room;
        std::memcpy(context->block + context->blockIndex, p, take);
        context->blockIndex += static_cast<int32_t>(take);
        p += take;
        length -= take;
        if (context->blockIndex == 64) SHA1_Block(context);
    }
}

bool SHA1_Result(SHA1Context* context) {
    if (context->corrupted) return false;
    if (context->computed) return true;
    // Padding: 0x80, zeros to 56 bytes modulo 64, the big-endian bit length.
    context->block[context->blockIndex++] = 0x80;
    if (context->blockIndex > 56) {
        while (context->blockIndex < 64) context->block[context->blockIndex++] = 0;
        SHA1_Block(context);
    }
    while (context->blockIndex < 56) context->block[context->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        context->block[56 + i] = static_cast<uint8_t>(context->lengthHigh >> (24 - 8 * i));
        context->block[60 + i] = static_cast<uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    SHA1_Block(context);
    std::memset(context->block, 0, sizeof context->block);
    context->lengthLow = context->lengthHigh = 0;
    context->computed = true;
    return true;
}

void MD5_DigestText(const MD5Context* context, char out[33]) {
    for (int i = 0; i < 16; ++i) std::snprintf(out + i * 2, 3, "%02x", context->digest[i]);
}

void SHA1_DigestText(const SHA1Context* context, char out[41]) {
    for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", context->hash[i]);
}
