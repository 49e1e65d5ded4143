// UTF-8 walking, encoding, measuring and comparing on NUL-terminated byte texts. A character's length
// comes from its first byte alone; a character cut short by the end of the text stops at the NUL, so no
// routine reads past a text's end. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes the character starting with this byte claims (1 to 4), without validation.
inline int32_t UTF8_LeadLength(uint8_t b) {
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    return (b & 0x20) ? 3 : 2;
}
// Bytes of the character at p that are actually there (a short tail stops at the NUL); 0 at the end.
int32_t UTF8_CharBytes(const char* p);

uint32_t UTF8_GetChar(const char** cursor);
uint32_t UTF8_PeekChar(const char* p);
void UTF8_PutChar(char** cursor, uint32_t cp);
// Bytes UTF8_PutChar writes for cp.
int32_t UTF8_EncodedLength(uint32_t cp);
int32_t UTF8_Length(const char* text);
bool UTF8_IsWhitespaceCode(uint32_t cp);
bool UTF8_IsWhitespace(const char* p);
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
int32_t UTF8_CompareNoCase(const char* a, const char* b);
const char* UTF8_FindLastOfEither(const char* text, char c1, char c2);
