#include "runner/core/value/value_compare.h"

#include <array>
#include <cmath>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/value/convert.h"

namespace {

// What a pair of kinds does; looked up once per comparison.
enum class Rule : uint8_t {
    Other,         // -1 when the first is a real, else 1
    RealReal,      // reals and bools, double precision with tolerance
    RealSingle,    // a real against an int32 or a reference, single precision
    RealInt64,     // a real against an int64
    Integer,       // integer kinds (and a bool against them), exact
    StringString,  // byte order
    StringNumber,  // the string parsed as the number's kind
    ArrayArray,
    ArrayUndefined,
    ArrayNumber,  // 1, and "Illegal array use" when raising
    UndefinedUndefined,
    UndefinedNumber,  // -2
    SameAddress,      // two pointers or two objects
};

constexpr bool IsNumeric(uint32_t k) {
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
constexpr bool IsRealLike(uint32_t k) {
    return k == VALUE_REAL || k == VALUE_BOOL;
}
constexpr bool IsIntegerLike(uint32_t k) {
    return k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF;
}

constexpr Rule RuleFor(uint32_t a, uint32_t b) {
    if (IsRealLike(a) && IsRealLike(b)) return Rule::RealReal;
    if (a == VALUE_REAL && (b == VALUE_INT32 || b == VALUE_REF)) return Rule::RealSingle;
    if (b == VALUE_REAL && (a == VALUE_INT32 || a == VALUE_REF)) return Rule::RealSingle;
    if ((a == VALUE_REAL && b == VALUE_INT64) || (a == VALUE_INT64 && b == VALUE_REAL))
        return Rule::RealInt64;
    if (IsNumeric(a) && IsNumeric(b)) return Rule::Integer;  // what is left: integer kinds and bools
    if (a == VALUE_STRING && b == VALUE_STRING) return Rule::StringString;
    if ((a == VALUE_STRING && IsNumeric(b)) || (IsNumeric(a) && b == VALUE_STRING)) return Rule::StringNumber;
    if (a == VALUE_ARRAY && b == VALUE_ARRAY) return Rule::ArrayArray;
    if ((a == VALUE_ARRAY && b == VALUE_UNDEFINED) || (a == VALUE_UNDEFINED && b == VALUE_ARRAY))
        return Rule::ArrayUndefined;
    if ((a == VALUE_ARRAY && (IsNumeric(b) || b == VALUE_OBJECT)) ||
        (b == VALUE_ARRAY && (IsNumeric(a) || a == VALUE_OBJECT)))
        return Rule::ArrayNumber;
    if (a == VALUE_ARRAY || b == VALUE_ARRAY) return Rule::Other;
    if (a == VALUE_UNDEFINED && b == VALUE_UNDEFINED) return Rule::UndefinedUndefined;
    if ((a == VALUE_UNDEFINED && (IsNumeric(b) || b == VALUE_OBJECT)) ||
        (b == VALUE_UNDEFINED && (IsNumeric(a) || a == VALUE_OBJECT)))
        return Rule::UndefinedNumber;
    if (a == b && (a == VALUE_PTR || a == VALUE_OBJECT)) return Rule::SameAddress;
    return Rule::Other;
}

constexpr std::array<Rule, 256> MakeRuleTable() {
    std::array<Rule, 256> table{};
    for (uint32_t a = 0; a < 16; ++a)
        for (uint32_t b = 0; b < 16; ++b) table[a * 16 + b] = RuleFor(a, b);
    return table;
}
constexpr std::array<Rule, 256> kRules = MakeRuleTable();

int32_t Sign3(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}
template <typename T>
int32_t Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Rule for two doubles; a NaN difference gives `nanResult` unless both are infinities.
int32_t CompareDoubles(double a, double b, double epsilon, bool nanGivesOne) {
    double d = a - b;
    if (std::isnan(d)) {
        if (std::isinf(a) && std::isinf(b)) return 0;
        if (nanGivesOne) return 1;
        d = 2 * epsilon;
    }
    return Sign3(d, epsilon);
}

// An integer-like operand in the width the other side asks for: a reference is its index against
// anything but another reference.
int64_t IntegerOf(const RValue* v, uint32_t otherKind, bool wide) {
    switch (RValue_Kind(v)) {
        case VALUE_INT32:
            return v->i32;
        case VALUE_INT64:
            return v->i64;
        case VALUE_REF:
            return otherKind == VALUE_REF ? v->i64 : static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
        default:  // bool
            return wide ? Real_TruncInt64(v->real) : Real_TruncInt32(v->real);
    }
}

int32_t CompareIntegers(const RValue* a, const RValue* b) {
    const uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    const bool wide = ka == VALUE_INT64 || kb == VALUE_INT64 || (ka == VALUE_REF && kb == VALUE_REF);
    return Order(IntegerOf(a, kb, wide), IntegerOf(b, ka, wide));
}

float SingleOf(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
            return static_cast<float>(v->real);
        case VALUE_INT32:
            return static_cast<float>(v->i32);
        default:  // reference: its index
            return static_cast<float>(static_cast<int32_t>(v->bits & 0xFFFFFFFFu));
    }
}

double RealOf(const RValue* v) {
    return RValue_Kind(v) == VALUE_INT64 ? static_cast<double>(v->i64) : v->real;
}

const char* TextOf(const RValue* v) {
    return v->str && v->str->text ? v->str->text : nullptr;
}

int32_t CompareStrings(const RValue* a, const RValue* b) {
    const char* x = TextOf(a);
    const char* y = TextOf(b);
    if (!x || !y) {
        const char* other = x ? x : y;
        return (!other || !*other) ? 0 : 1;
    }
    // strcmp orders as unsigned bytes.
    return Order(std::strcmp(x, y), 0);
}

// The string parsed as the kind of the number it meets; 1 when it does not parse.
int32_t CompareStringWithNumber(const RValue* a, const RValue* b, double epsilon, bool raise) {
    const bool stringFirst = RValue_Kind(a) == VALUE_STRING;
    const RValue* s = stringFirst ? a : b;
    const RValue* n = stringFirst ? b : a;
    const char* text = TextOf(s) ? TextOf(s) : "";
    auto orient = [stringFirst](int32_t r) { return stringFirst ? r : -r; };
    switch (RValue_Kind(n)) {
        case VALUE_REAL: {
            double parsed;
            if (!String_ParseReal(text, &parsed)) {
                if (raise) Error_Raise("unable to convert string \"%s\" to float", text);
                return 1;
            }
            return stringFirst ? CompareDoubles(parsed, n->real, epsilon, true)
                               : CompareDoubles(n->real, parsed, epsilon, true);
        }
        case VALUE_BOOL: {
            bool parsed;
            if (!String_ParseBool(text, &parsed)) {
                if (raise) Error_Raise("unable to convert string \"%s\" to bool", text);
                return 1;
            }
            return orient(Order<int32_t>(parsed ? 1 : 0, Real_TruncInt32(n->real)));
        }
        default: {  // int32, int64, reference
            int64_t parsed;
            if (!String_ParseInt64(text, &parsed)) {
                if (raise) Error_Raise("unable to convert string \"%s\" to int64", text);
                return 1;
            }
            if (RValue_Kind(n) == VALUE_INT64) return orient(Order(parsed, n->i64));
            return orient(Order<int64_t>(static_cast<int32_t>(parsed), IntegerOf(n, VALUE_INT32, false)));
        }
    }
}

}  // namespace

int32_t RValue_Compare(const RValue* first, const RValue* second, double epsilon, bool raise) {
    const uint32_t ka = RValue_Kind(first), kb = RValue_Kind(second);
    if (ka > 15 || kb > 15) {
        const uint32_t other = ka > 15 ? kb : ka;
        const bool refused =
            other == VALUE_UNSET || IsNumeric(other) || other == VALUE_ARRAY || other == VALUE_OBJECT;
        if (refused) {
            Error_Raise("Cannot compare unset variables");
            return 0;
        }
        return ka == VALUE_REAL ? -1 : 1;
    }
    switch (kRules[ka * 16 + kb]) {
        case Rule::RealReal:
            return CompareDoubles(first->real, second->real, epsilon, false);
        case Rule::RealSingle:
            return Sign3(static_cast<double>(SingleOf(first) - SingleOf(second)), epsilon);
        case Rule::RealInt64:
            return CompareDoubles(RealOf(first), RealOf(second), epsilon, true);
        case Rule::Integer:
            return CompareIntegers(first, second);
        case Rule::StringString:
            return CompareStrings(first, second);
        case Rule::StringNumber:
            return CompareStringWithNumber(first, second, epsilon, raise);
        case Rule::ArrayArray:
            return (first->arr && first->arr == second->arr) ? 0 : 1;
        case Rule::ArrayUndefined:
            return (ka == VALUE_ARRAY ? first : second)->arr ? 1 : 0;
        case Rule::ArrayNumber:
            if (raise) Error_Raise("Illegal array use");
            return 1;
        case Rule::UndefinedUndefined:
            return 0;
        case Rule::UndefinedNumber:
            return -2;
        case Rule::SameAddress:
            if (first->bits == second->bits) return 0;
            return first->bits < second->bits ? 1 : -1;
        case Rule::Other:
            break;
    }
    return ka == VALUE_REAL ? -1 : 1;
}
