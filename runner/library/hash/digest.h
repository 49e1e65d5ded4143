// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) over byte streams fed in pieces, and their digest texts.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t bits[2];   // message length in bits, low word first
    uint32_t state[4];  // A, B, C, D
    uint8_t input[64];
    uint8_t digest[16];
};
void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
void MD5_Final(MD5Context* context);

struct SHA1Context {
    uint32_t hash[5];
    uint32_t lengthLow;
    uint32_t lengthHigh;
    uint8_t block[64];
    int32_t blockIndex;
    bool computed;
    bool corrupted;  // input after the result, or a length past 2^64 - 1 bits
};
void SHA1_Reset(SHA1Context* context);
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// False when the context is corrupted; a finished context answers again unchanged.
bool SHA1_Result(SHA1Context* context);

// Lower-case hexadecimal: 32 characters and a 0 for MD5, 40 and a 0 for SHA-1.
void MD5_DigestText(const MD5Context* context, char out[33]);
void SHA1_DigestText(const SHA1Context* context, char out[41]);
