// Hashing and the small integer and text helpers of the runner's string-keyed maps.
#pragma once

#include <cstddef>
#include <cstdint>

// 32-bit MurmurHash3 (the x86 variant) of length bytes.
uint32_t Hash_MurmurHash3(const void* bytes, size_t length, uint32_t seed);
// The key hash of string-keyed maps: the text's bytes with seed 0 (null hashes as empty).
uint32_t Hash_MurmurHash3String(const char* text);
// The key comparer of the same maps: byte-equal up to and including the terminator.
bool String_Equal(const char* a, const char* b);

// The smallest power of two >= n; 0 for 0 and for n above 2^31.
uint32_t NextPowerOfTwo(uint32_t n);
