#include "runner/library/string/utf8.h"

#include <cstring>
#include <cwctype>

int32_t UTF8_CharBytes(const char* p) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    if (u[0] == 0) return 0;
    const int32_t want = UTF8_LeadLength(u[0]);
    int32_t n = 1;
    while (n < want && u[n] != 0) ++n;
    return n;
}

uint32_t UTF8_GetChar(const char** cursor) {
    const auto* u = reinterpret_cast<const uint8_t*>(*cursor);
    const int32_t have = UTF8_CharBytes(*cursor);
    if (have == 0) return 0;
    // Bytes missing at the end of the text decode as zero bits.
    uint8_t b[4] = {u[0], 0, 0, 0};
    for (int32_t i = 1; i < have; ++i) b[i] = u[i];
    uint32_t cp;
    switch (UTF8_LeadLength(b[0])) {
        case 1:
            cp = b[0];
            break;
        case 2:
            cp = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
            break;
        case 3:
            cp = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
            break;
        default:
            cp = ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
            break;
    }
    *cursor += have;
    return cp;
}

uint32_t UTF8_PeekChar(const char* p) {
    return UTF8_GetChar(&p);
}

int32_t UTF8_EncodedLength(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

void UTF8_PutChar(char** cursor, uint32_t cp) {
    auto* out = reinterpret_cast<uint8_t*>(*cursor);
    const int32_t n = UTF8_EncodedLength(cp);
    switch (n) {
        case 1:
            out[0] = static_cast<uint8_t>(cp);
            break;
        case 2:
            out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            break;
        case 3:
            out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            break;
        default:
            out[0] = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 7));
            out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            break;
    }
    *cursor += n;
}

// Whole aligned words are read, possibly past the NUL but never past the word that holds it.
__attribute__((no_sanitize("address"))) int32_t UTF8_Length(const char* text) {
    if (!text) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    int64_t count = 0;
    while ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
        if (*p == 0) return static_cast<int32_t>(count);
        if ((*p & 0xC0) != 0x80) ++count;
        ++p;
    }
    constexpr uint64_t kLow = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (;;) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (((w - kLow) & ~w & kHigh) != 0) break;
        const uint64_t continuation = (~w >> 6) & (w >> 7) & kLow;
        count += 8 - static_cast<int64_t>((continuation * kLow) >> 56);
        p += 8;
    }
    for (; *p; ++p)
        if ((*p & 0xC0) != 0x80) ++count;
    return static_cast<int32_t>(count);
}

bool UTF8_IsWhitespaceCode(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

bool UTF8_IsWhitespace(const char* p) {
    return *p != 0 && UTF8_IsWhitespaceCode(UTF8_PeekChar(p));
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    if (n < 1) n = 1;
    // The end of a compares as code point 0 against b.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        if (ca == 0) break;
    }
    return 0;
}

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
    for (;;) {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        const auto la = std::towlower(static_cast<wint_t>(ca & 0xFFFF));
        const auto lb = std::towlower(static_cast<wint_t>(cb & 0xFFFF));
        if (la != lb || ca == 0) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    }
}

const char* UTF8_FindLastOfEither(const char* text, char c1, char c2) {
    const char* p = text + std::strlen(text);
    while (p > text) {
        --p;
        while (p > text && (static_cast<uint8_t>(*p) & 0xC0) == 0x80) --p;
        if (*p == c1 || *p == c2) return p;
    }
    return nullptr;
}
