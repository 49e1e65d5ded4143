#include "runner/shell/support/hash.h"

#include <cstring>

#include "runner/core/variable/string_index_map.h"

// The core's string maps already carry the hash; the shell's names are that one implementation.
uint32_t Hash_MurmurHash3(const void* bytes, size_t length, uint32_t seed) {
    return MurmurHash3_x86_32(bytes, static_cast<int32_t>(length), seed);
}

uint32_t Hash_MurmurHash3String(const char* text) {
    if (!text) text = "";
    return Hash_MurmurHash3(text, std::strlen(text), 0);
}

bool String_Equal(const char* a, const char* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return std::strcmp(a, b) == 0;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    if (n == 0 || n > 0x80000000u) return 0;
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}
