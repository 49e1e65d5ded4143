// Number/text conversions with the script-object rules, white space, and CRC-32.
#include "runner/core/value/number.h"

#include <atomic>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runner/core/property/property.h"
#include "runner/core/value/collected.h"

namespace {

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

struct CodePointRange {
    uint32_t first, last;
};
const CodePointRange kSpaceRanges[] = {
#include "runner/core/value/space_ranges.inc"
};

double NaNBits() {
    uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Decodes one UTF-8 code point; a byte that does not start a valid sequence stands for itself.
uint32_t DecodeUtf8(const unsigned char* p, int* length) {
    unsigned c = p[0];
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n <= 1) {
        *length = 1;
        return c;
    }
    uint32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    *length = n;
    return cp;
}

const char* SkipWhiteSpace(const char* p) {
    while (*p) {
        int n;
        uint32_t cp = DecodeUtf8(reinterpret_cast<const unsigned char*>(p), &n);
        if (!Text_IsWhiteSpace(cp)) break;
        p += n;
    }
    return p;
}

void SetReal(RValue* result, double d) {
    result->real = d;
    result->kind = VALUE_REAL;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void StringToNumber(RValue* result, const char* text, bool int64Hex) {
    SetReal(result, 0.0);
    if (!text || !*text) return;
    const char* p = SkipWhiteSpace(text);
    if (!*p) return;
    const char* end = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (!Text_IsHexDigit(p[2], 16)) {
            SetReal(result, NaNBits());
            return;
        }
        uint64_t value = 0;
        for (end = p + 2; HexDigitValue(*end) >= 0; ++end) value = value * 16 + HexDigitValue(*end);
        auto signedValue = static_cast<int64_t>(value);
        if (int64Hex || signedValue < INT32_MIN || signedValue > INT32_MAX) {
            result->i64 = signedValue;
            result->kind = VALUE_INT64;
        } else {
            SetReal(result, static_cast<double>(signedValue));
        }
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        SetReal(result, std::numeric_limits<double>::infinity());
        end = p + 8;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        SetReal(result, -std::numeric_limits<double>::infinity());
        end = p + 9;
    } else if (std::strncmp(p, "+Infinity", 9) == 0) {
        SetReal(result, std::numeric_limits<double>::infinity());
        end = p + 9;
    } else if (*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop;
        SetReal(result, std::strtod(p, &stop));
        end = stop;
    }
    if (end == p || *SkipWhiteSpace(end)) SetReal(result, NaNBits());
}

}  // namespace

int F_JS_ToNumber(RValue* result, const RValue* value, bool int64Hex) {
    switch (value->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            SetReal(result, value->real);
            return CONVERSION_OK;
        case VALUE_INT32:
        case VALUE_REF:
            SetReal(result, static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value->bits))));
            return CONVERSION_OK;
        case VALUE_INT64:
            SetReal(result, static_cast<double>(value->i64));
            return CONVERSION_OK;
        case VALUE_NULL:
        case VALUE_UNDEFINED:
            SetReal(result, 0.0);
            return CONVERSION_OK;
        case VALUE_STRING:
            StringToNumber(result, value->str ? value->str->text : nullptr, int64Hex);
            return CONVERSION_OK;
        case VALUE_OBJECT: {
            KKObjectBase* obj = value->obj;
            if (!obj) return CONVERSION_FAILED;
            if (obj->objectKind == OBJECT_KIND_INSTANCE && g_ObjectBaseHooks.instanceId) {
                SetReal(result, static_cast<double>(g_ObjectBaseHooks.instanceId(obj)));
                return CONVERSION_OK;
            }
            RValue primitive = MakeUnset();
            int code = F_JS_ToPrimitive(&primitive, value, 0);
            if (code == CONVERSION_OK) {
                // A primitive that is still a struct would loop forever.
                code = RValue_Kind(&primitive) == VALUE_OBJECT ? CONVERSION_FAILED
                                                               : F_JS_ToNumber(result, &primitive, int64Hex);
            }
            FreeValueIfCounted(&primitive);
            if (code == CONVERSION_UNWINDING) return CONVERSION_UNWINDING;
            return code == CONVERSION_OK ? CONVERSION_OK : CONVERSION_FAILED;
        }
        default:
            return CONVERSION_OK;
    }
}

bool Text_IsWhiteSpace(uint32_t cp) {
    if (cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || cp == 0x2028) return true;
    if (cp <= 0xA0 || cp >= 0x110000) return false;
    const CodePointRange* end = kSpaceRanges + sizeof kSpaceRanges / sizeof kSpaceRanges[0];
    const CodePointRange* it = std::upper_bound(
        kSpaceRanges, end, cp, [](uint32_t c, const CodePointRange& r) { return c < r.first; });
    return it != kSpaceRanges && cp <= (it - 1)->last;
}

bool Text_IsHexDigit(int ch, int count) {
    count = std::clamp(count, 0, 16);
    for (int i = 0; i < count; ++i)
        if (ch == kHexLower[i] || ch == kHexUpper[i]) return true;
    return false;
}

bool Real_IsInfOrNaN(const double* value) {
    uint64_t bits;
    std::memcpy(&bits, value, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// ---- shortest and fixed-precision digits ------------------------------------------------------

namespace {

// Decimal digits of a finite non-zero magnitude: digits without leading or trailing zeros and
// the decimal-point position e (value = 0.digits x 10^e). Returns the digit count.
int DecimalDigits(double magnitude, int precision, char* digits, int* e) {
    char text[800];
    std::to_chars_result r =
        precision <= 0 ? std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific)
                       : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                       std::min(precision, 760) - 1);
    *r.ptr = 0;
    int n = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0') --n;
    digits[n] = 0;
    *e = exponent + 1;
    return n;
}

char* CopyOut(char* buffer, const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
}

}  // namespace

char* Number_ToShortestText(char* buffer, const double* value, int precision, int size) {
    int p = std::max(precision, 0);
    if (size < p + 10) return nullptr;
    double v = *value;
    if (std::isnan(v)) return CopyOut(buffer, "NaN");
    if (std::isinf(v)) return CopyOut(buffer, v < 0 ? "-Infinity" : "Infinity");
    if (v == 0) return CopyOut(buffer, std::signbit(v) ? "-0" : "0");

    char digits[800];
    int e;
    int n = DecimalDigits(std::fabs(v), precision, digits, &e);
    bool exponential = e < -5 || e > n + 20;
    // Exact length of the text, so that a small buffer fails instead of overflowing.
    int needed = v < 0 ? 1 : 0;
    if (exponential) {
        int ex = std::abs(e - 1);
        needed += n + (n > 1 ? 1 : 0) + 2 + (ex >= 100 ? 3 : ex >= 10 ? 2 : 1);
    } else if (e > 0) {
        needed += std::max(n, e) + (n > e ? 1 : 0);
    } else {
        needed += 2 - e + n;
    }
    if (size < n + 6 || size < needed + 1) return nullptr;

    char* out = buffer;
    if (v < 0) *out++ = '-';
    if (exponential) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, n - 1);
            out += n - 1;
        }
        *out++ = 'e';
        *out++ = e - 1 < 0 ? '-' : '+';
        std::to_chars_result r = std::to_chars(out, out + 8, std::abs(e - 1));
        out = r.ptr;
    } else if (e > 0) {
        for (int i = 0; i < n; ++i) {
            if (i == e) *out++ = '.';
            *out++ = digits[i];
        }
        for (int i = n; i < e; ++i) *out++ = '0';
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -e; ++i) *out++ = '0';
        std::memcpy(out, digits, n);
        out += n;
    }
    *out = 0;
    return out;
}

// ---- CRC-32 -----------------------------------------------------------------------------------

namespace {

struct CRC32Table {
    uint32_t entries[256];
};

constexpr CRC32Table MakeCRC32Table() {
    CRC32Table t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.entries[i] = c;
    }
    return t;
}

// Built at compile time, so hashing before start-up already sees the full table.
constexpr CRC32Table kCRC32 = MakeCRC32Table();
// Set by whichever thread makes the first map; any thread may.
std::atomic<bool> g_crcTableReady{false};

}  // namespace

void Hash_InitCRC32Table() {
    g_crcTableReady = true;
}

uint32_t Hash_CRC32Bytes(const void* data, int32_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    if (length <= 0) return crc;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int32_t i = 0; i < length; ++i) crc = kCRC32.entries[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Hash_CRC32String(const char* text) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!text) return crc;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = kCRC32.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}
