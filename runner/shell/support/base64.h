// Base64 into and out of caller buffers, with the standard alphabet and "=" padding.
#pragma once

#include <cstddef>
#include <cstdint>

// Encodes count bytes and a terminating 0 into buffer. The text needs 4 * ceil(count / 3) + 1 bytes;
// a smaller buffer raises a runtime error, writes nothing and gives false.
bool base64_encode(const void* bytes, size_t count, char* buffer, size_t bufferSize);

// Decodes text up to its first "=" or other character outside the alphabet. Bytes are written while
// they fit (one byte less when addTerminator asks for a 0 after them, which follows when there is
// room). Returns the number of bytes written, terminator not counted.
size_t base64_decode(const char* text, size_t bufferSize, void* buffer, bool addTerminator);

// The number of bytes text decodes to, counted by groups of four characters; 0 for an empty text.
size_t Base64_DecodedLength(const char* text);
