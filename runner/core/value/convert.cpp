// Conversions of values to bool, integers, reals and pointers; the text parsers they use;
// and the two value hashes.
#include "runner/core/value/convert.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runner/core/error/error.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/number.h"

namespace {

int32_t Low32(const RValue* v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v->bits));
}

const char* StringText(const RValue* v) {
    return v->str ? v->str->text : nullptr;
}

// A struct converted to a number by the script-object rules; false when it cannot be.
bool Struct_ToNumber(const RValue* v, RValue* number) {
    *number = MakeUnset();
    if (F_JS_ToNumber(number, v, false) != CONVERSION_OK || RValue_Kind(number) == VALUE_UNSET) {
        FreeValueIfCounted(number);
        return false;
    }
    return true;
}

// Reads a run of digits of `base` starting at `p` (upper-case letters only when `upperOnly`
// is false they may be either case); returns the digit count.
int ReadDigitRun(const char* p, int base, uint64_t* value, const char** end) {
    uint64_t v = 0;
    int n = 0;
    for (;; ++p, ++n) {
        int c = static_cast<unsigned char>(*p), d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base) break;
        v = v * base + d;
    }
    *value = v;
    *end = p;
    return n;
}

// What may start a run after an underscore.
bool RunStart(char c, int base) {
    if (base == 2) return c == '0' || c == '1';
    if (c >= '0' && c <= '9') return true;
    return base == 16 && c >= 'A' && c <= 'F';
}

// value = value * base^digits + run for each "_" separated run after the first.
uint64_t ReadUnderscoreRuns(const char* p, int base, uint64_t value) {
    while (*p == '_') {
        while (*p == '_') ++p;
        if (!RunStart(*p, base)) break;
        const char* end;
        errno = 0;
        uint64_t run = static_cast<uint64_t>(std::strtoll(p, const_cast<char**>(&end), base));
        for (const char* q = p; q < end; ++q) value *= static_cast<uint64_t>(base);
        value += run;
        p = end;
    }
    return value;
}

// The integer parsers of both widths; the first run saturates at the given limits.
bool ParseInteger(const char* text, int64_t minimum, int64_t maximum, int64_t* result) {
    int base = 10;
    const char* p = text;
    if (p[0] == '0' && p[1] == 'b') {
        base = 2;
        p += 2;
    } else if (p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    }
    char* end;
    long long first = std::strtoll(p, &end, base);
    if (end == p) return false;
    if (first < minimum) first = minimum;
    if (first > maximum) first = maximum;
    *result = static_cast<int64_t>(ReadUnderscoreRuns(end, base, static_cast<uint64_t>(first)));
    return true;
}

}  // namespace

int32_t Real_TruncInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t Real_TruncInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// ---- parsers ------------------------------------------------------------------------------

bool String_ParseReal(const char* text, double* result) {
    if (text[0] == '0' && text[1] == 'b') {
        const char* end;
        uint64_t value;
        if (ReadDigitRun(text + 2, 2, &value, &end) == 0) return false;
        *result = static_cast<double>(static_cast<int64_t>(ReadUnderscoreRuns(end, 2, value)));
        return true;
    }
    char* end;
    double d = std::strtod(text, &end);
    if (end != text) {
        *result = d;
        return true;
    }
    if (std::strncmp(text, "ref ", 4) == 0) {
        d = std::strtod(text + 4, &end);
        if (end != text + 4) {
            *result = d;
            return true;
        }
    }
    return false;
}

bool String_ParseBool(const char* text, bool* result) {
    double d;
    if (String_ParseReal(text, &d)) {
        *result = d > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        *result = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) {
        *result = false;
        return true;
    }
    return false;
}

bool String_ParseInt32(const char* text, int32_t* result) {
    int64_t v;
    if (!ParseInteger(text, INT32_MIN, INT32_MAX, &v)) return false;
    *result = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    return true;
}

bool String_ParseInt64(const char* text, int64_t* result) {
    return ParseInteger(text, INT64_MIN, INT64_MAX, result);
}

// ---- conversions --------------------------------------------------------------------------

bool RValue_ToBool(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return v->real > 0.5;
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (!text) return false;
            bool b;
            if (String_ParseBool(text, &b)) return b;
            Error_Raise("unable to convert string \"%s\" to bool", text);
            return false;
        }
        case VALUE_ARRAY:
            Error_Raise("bool argument is array");
            return false;
        case VALUE_PTR:
        case VALUE_OBJECT:
            return v->ptr != nullptr;
        case VALUE_UNDEFINED:
            return false;
        case VALUE_INT32:
        case VALUE_REF:
            return Low32(v) > 0;
        case VALUE_INT64:
            return v->i64 > 0;
        case VALUE_UNSET:
            Error_Raise("bool argument is unset");
            return false;
        default:
            Error_Raise("bool argument incorrect type %d", static_cast<int>(v->kind & VALUE_KIND_MASK));
            return false;
    }
}

int32_t RValue_ToInt32(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return Real_TruncInt32(v->real);
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (!text) return 0;
            int32_t i;
            if (String_ParseInt32(text, &i)) return i;
            Error_Raise("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        case VALUE_ARRAY:
            Error_Raise("I32 argument is array");
            return 0;
        case VALUE_PTR:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            return Low32(v);
        case VALUE_UNDEFINED:
            Error_Raise("I32 argument is undefined");
            return 0;
        case VALUE_OBJECT: {
            RValue number;
            if (!Struct_ToNumber(v, &number)) return 0;
            int32_t i = RValue_ToInt32(&number);
            FreeValueIfCounted(&number);
            return i;
        }
        case VALUE_UNSET:
            Error_Raise("I32 argument is unset");
            return 0;
        default:
            Error_Raise("I32 argument incorrect type %d", static_cast<int>(v->kind & VALUE_KIND_MASK));
            return 0;
    }
}

bool RValue_WholeWord(const RValue* v, int64_t* word) {
    switch (RValue_Kind(v)) {
        case VALUE_PTR:
        case VALUE_INT64:
            *word = v->i64;
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            *word = Low32(v);
            return true;
        default:
            return false;
    }
}

bool RValue_IsIdKind(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

int64_t RValue_ToInt64(const RValue* v) {
    int64_t word;
    if (RValue_WholeWord(v, &word)) return word;
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            double d = v->real;
            if (Real_IsInfOrNaN(&d)) {
                if (std::isnan(d)) return 0;
                return d > 0 ? INT64_MAX : INT64_MIN;
            }
            return Real_TruncInt64(d);
        }
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (!text) return 0;
            int64_t i;
            if (String_ParseInt64(text, &i)) return i;
            Error_Raise("unable to convert string \"%s\" to int64", text);
            return 0;
        }
        case VALUE_ARRAY:
            Error_Raise("INT64 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Error_Raise("I64 argument is undefined");
            return 0;
        case VALUE_OBJECT: {
            RValue number;
            if (!Struct_ToNumber(v, &number)) return 0;
            int64_t i = RValue_ToInt64(&number);
            FreeValueIfCounted(&number);
            return i;
        }
        case VALUE_UNSET:
            Error_Raise("I64 argument is unset");
            return 0;
        default:
            Error_Raise("I64 argument incorrect type %d", static_cast<int>(v->kind & VALUE_KIND_MASK));
            return 0;
    }
}

double RValue_ToReal(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return v->real;
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (!text) return 0.0;
            double d;
            if (String_ParseReal(text, &d)) return d;
            Error_Raise("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<double>(Low32(v));
        case VALUE_INT64:
            return static_cast<double>(v->i64);
        case VALUE_OBJECT: {
            RValue number;
            if (!Struct_ToNumber(v, &number)) return 0.0;
            double d = RValue_ToReal(&number);
            FreeValueIfCounted(&number);
            return d;
        }
        case VALUE_UNSET:
            Error_Raise("REAL argument is unset");
            return 0.0;
        default:
            Error_Raise("REAL argument incorrect type %s", RValue_KindName(v));
            return 0.0;
    }
}

intptr_t RValue_ToPointer(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return static_cast<intptr_t>(Real_TruncInt64(v->real));
        case VALUE_STRING: {
            const char* text = StringText(v);
            return text ? static_cast<intptr_t>(std::strtoull(text, nullptr, 16)) : 0;
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            return static_cast<intptr_t>(v->i64);
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<intptr_t>(Low32(v));
        case VALUE_UNDEFINED:
            Error_Raise("PTR argument is undefined");
            return 0;
        case VALUE_UNSET:
            Error_Raise("PTR argument is unset");
            return 0;
        default:
            Error_Raise("PTR argument incorrect type %d", static_cast<int>(v->kind & VALUE_KIND_MASK));
            return 0;
    }
}

// ---- hashes -------------------------------------------------------------------------------

namespace {
uint32_t StringHash(const RValue* v) {
    return v->str ? Hash_CRC32String(v->str->text) : 0;
}
}  // namespace

uint64_t RValue_Hash(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_STRING:
            return StringHash(v);
        case VALUE_UNDEFINED:
            return 1;
        case VALUE_INT32:
            return static_cast<uint64_t>(static_cast<int64_t>(Low32(v)));
        case VALUE_UNSET:
            Error_Raise("HASH argument is unset");
            return 0;
        default:
            return v->bits;
    }
}

uint32_t RValue_Hash32(const RValue* v) {
    switch (v->kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
            return static_cast<uint32_t>(Real_TruncInt32(v->real));
        case VALUE_STRING:
            return StringHash(v);
        case VALUE_ARRAY:
            return v->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
        case VALUE_UNDEFINED:
            return 1;
        case VALUE_UNSET:
            Error_Raise("HASH argument is unset");
            return 0;
        default:
            return static_cast<uint32_t>(v->bits);
    }
}
